#pragma once

namespace TestAutomation {

// The reply to one automation request: named results and errors, passed on in the order set (a name set
// twice is passed on twice; lists are built that way). The bridge calls it by position and never deletes
// one, so the table has no destructor and the order of the declarations is a binary interface: never
// reorder, insert or remove one. The positions the bridge does not call are the library's own; they answer
// nothing unless the library overrides them.
class RPCReply
{
public:
  // 0
  virtual void SetBool(bool value, const char* name) = 0;
  // 1, 2
  virtual void SetUInt(unsigned int, const char*) {}
  virtual void SetInt64(long long, const char*) {}
  // 3
  virtual void SetInt(int value, const char* name) = 0;
  // 4 to 6
  virtual void SetUInt64(unsigned long long, const char*) {}
  virtual void SetNull(const char*) {}
  virtual void SetJSON(const char*, const char*) {}
  // 7
  virtual void SetFloat(float value, const char* name) = 0;
  // 8
  virtual void SetDouble(double, const char*) {}
  // 9
  virtual void SetString(const char* value, const char* name) = 0;
  // 10
  virtual void ClearErrors() {}
  // 11
  virtual void SetError(const char* message) = 0;
  // 12
  virtual bool HasError() = 0;

protected:
  ~RPCReply() = default;
};

} // namespace TestAutomation
