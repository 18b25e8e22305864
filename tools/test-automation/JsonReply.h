#pragma once

#include "TestAutomation/RPCReply.h"

#include <nlohmann/json.hpp>

namespace TestAutomation {

// The reply line of one request: values in the order set (a name set twice appears twice) and errors.
class JsonReply : public RPCReply
{
public:
  explicit JsonReply(const nlohmann::json& id);
  ~JsonReply() = default;

  void SetBool(bool value, const char* name) override { Add(name, value); }
  void SetUInt(unsigned int value, const char* name) override { Add(name, value); }
  void SetInt64(long long value, const char* name) override { Add(name, value); }
  void SetInt(int value, const char* name) override { Add(name, value); }
  void SetUInt64(unsigned long long value, const char* name) override { Add(name, value); }
  void SetNull(const char* name) override { Add(name, nullptr); }
  void SetFloat(float value, const char* name) override { Add(name, static_cast<double>(value)); }
  void SetDouble(double value, const char* name) override { Add(name, value); }
  void SetString(const char* value, const char* name) override { Add(name, value ? value : ""); }
  void ClearErrors() override { m_errors.clear(); }
  void SetError(const char* message) override { m_errors.push_back(message ? message : ""); }
  bool HasError() override { return !m_errors.empty(); }

  void Add(const char* name, nlohmann::json value);
  // The line to send, without its line feed; text that is not UTF-8 is replaced, never thrown on.
  std::string Dump() const;

private:
  nlohmann::json m_id;
  nlohmann::json m_values = nlohmann::json::array();
  nlohmann::json m_errors = nlohmann::json::array();
};

} // namespace TestAutomation
