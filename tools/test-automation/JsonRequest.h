#pragma once

#include "TestAutomation/RPCRequest.h"

#include <nlohmann/json.hpp>

namespace TestAutomation {

// One request line's parameters. A parameter that is missing or of another type reads as null text or
// false, never as a crash.
class JsonRequest : public RPCRequest
{
public:
  JsonRequest(const char* name, const nlohmann::json& params);

  const char* GetName() override { return m_name.c_str(); }
  bool HasParameter(const char* name) override;
  bool GetBool(const char* name) override;
  int GetInt(const char* name) override;
  const char* GetString(const char* name) override;

  const nlohmann::json* Find(const char* name) const;

private:
  std::string m_name;
  nlohmann::json m_params;
};

} // namespace TestAutomation
