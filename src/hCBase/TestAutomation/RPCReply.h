#pragma once

namespace TestAutomation {

// The reply to one automation request: named results and an error. A name set twice is passed on
// twice (lists are built that way).
class RPCReply
{
public:
  virtual ~RPCReply() = default;

  virtual void SetBool(bool value, const char* name) = 0;
  virtual void SetInt(int value, const char* name) = 0;
  virtual void SetFloat(float value, const char* name) = 0;
  virtual void SetString(const char* value, const char* name) = 0;
  virtual void SetError(const char* message) = 0;
  virtual bool HasError() = 0;
};

} // namespace TestAutomation
