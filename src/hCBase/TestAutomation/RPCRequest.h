#pragma once

namespace TestAutomation {

// The named parameters of one automation request, as the automation server hands them over.
class RPCRequest
{
public:
  virtual ~RPCRequest() = default;

  virtual bool GetBool(const char* name) = 0;
  // A NUL-terminated text, or null when the request has no such parameter.
  virtual const char* GetString(const char* name) = 0;
};

} // namespace TestAutomation
