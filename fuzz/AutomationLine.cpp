#include "JsonRequest.h"
#include "RequestFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

size_t Depth(const nlohmann::json& value)
{
  size_t deepest = 0;
  if (value.is_structured())
    for (const auto& element : value)
      deepest = std::max(deepest, Depth(element));
  return value.is_structured() ? deepest + 1 : 0;
}

} // namespace

// One request line of the automation socket: a line the depth check lets through parses no deeper than
// it said, and checking its fields never throws.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using TestAutomation::JsonRequest;
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (JsonRequest::NestsDeeperThan(line, 32))
    return 0;
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded())
    return 0;
  if (Depth(parsed) > 32)
    std::abort();
  const auto params = parsed.is_object() ? parsed.find("params") : parsed.end();
  JsonRequest request("fuzz", params == parsed.end() ? nlohmann::json::object() : *params);
  for (const char* name : { "getWidgetInfo", "windowAutomationRequest", "dualListBoxEnsureVis", "other" })
    TestAutomation::RequestFields::CheckApplicationRequest(name, request);
  int number = 0;
  std::string text;
  unsigned long long since = 0;
  request.ReadInt("x", -32768, 32767, number);
  request.ReadText("text", 1000, text);
  request.ReadUInt64("since", since, 0);
  request.GetString("widget");
  return 0;
}
