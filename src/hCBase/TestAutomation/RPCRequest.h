#pragma once

namespace TestAutomation {

// The named parameters of one automation request, as the library's server hands them over. The bridge
// calls it by position (GetBool 5, GetString 23), so the order of the declarations is a binary interface:
// never reorder, insert or remove one. The positions the bridge does not call are the library's own; they answer
// nothing unless the library overrides them.
class RPCRequest
{
public:
  // 0, 1
  virtual ~RPCRequest() = default;

  // 2 to 4
  virtual const char* GetName() { return nullptr; }
  virtual bool HasParameter(const char*) { return false; }
  virtual int GetParameterCount() { return 0; }
  // 5: false when the request has no such bool parameter.
  virtual bool GetBool(const char* name) = 0;
  // 6 to 22
  virtual int GetInt(const char*) { return 0; }
  virtual unsigned int GetUInt(const char*) { return 0; }
  virtual long long GetInt64(const char*) { return 0; }
  virtual float GetFloat(const char*) { return 0; }
  virtual double GetDouble(const char*) { return 0; }
  virtual bool IsNull(const char*) { return false; }
  virtual bool IsBool(const char*) { return false; }
  virtual bool IsNumber(const char*) { return false; }
  virtual bool IsString(const char*) { return false; }
  virtual bool IsArray(const char*) { return false; }
  virtual bool IsObject(const char*) { return false; }
  virtual int GetArraySize(const char*) { return 0; }
  virtual const char* GetParameterName(int) { return nullptr; }
  virtual int GetId() { return 0; }
  virtual const char* GetClientName() { return nullptr; }
  virtual int GetClientId() { return 0; }
  virtual const char* GetRawText() { return nullptr; }
  // 23: a NUL-terminated UTF-8 text, or null when the request has no such string parameter.
  virtual const char* GetString(const char* name) = 0;
};

} // namespace TestAutomation
