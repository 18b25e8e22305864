#pragma once

#include "TestAutomation/RPCRequest.h"

#include <nlohmann/json.hpp>

#include <string>

namespace TestAutomation {

// One request line's parameters. A parameter that is missing or of another type reads as null text or
// false, never as a crash; the Read functions check a field strictly and answer an error that names it.
class JsonRequest : public RPCRequest
{
public:
  JsonRequest(const std::string& name, const nlohmann::json& params);

  const char* GetName() override { return m_name.c_str(); }
  bool HasParameter(const char* name) override;
  bool GetBool(const char* name) override;
  int GetInt(const char* name) override;
  // Text holding a NUL would arrive cut short: it reads as no text at all.
  const char* GetString(const char* name) override;

  const nlohmann::json* Find(const char* name) const;
  const nlohmann::json& GetParams() const { return m_params; }

  // Each returns an empty text when the field is there and fits, else an error naming the field; value is
  // set only then. A field given a fallback may be left out.
  std::string ReadInt(const char* name, long long low, long long high, int& value, const int* fallback = nullptr) const;
  std::string ReadUInt64(const char* name, unsigned long long& value, unsigned long long fallback) const;
  std::string ReadText(const char* name, size_t maxBytes, std::string& value, const char* fallback = nullptr) const;
  std::string ReadBool(const char* name, bool& value) const;
  // The checks of ReadText on a field's value at hand, named as given.
  static std::string CheckText(const std::string& name, const nlohmann::json& field, size_t maxBytes);

  // Whether the text holds an array or object nested deeper than the limit, judged on the bytes before
  // any parsing: copying, comparing and printing a parsed value recurse once per level.
  static bool NestsDeeperThan(const std::string& line, size_t limit);

private:
  std::string m_name;
  nlohmann::json m_params;
};

} // namespace TestAutomation
