#include "JsonRequest.h"
#include "RequestFields.h"
#include "RequestLine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// One request line of the automation socket along the whole way the server takes it before anything acts:
// depth, parse, id, name and parameters, then the field checks of every request the library knows, of the
// line's own and of an unknown one, and the handlers' reads of each parameter. A line let through parses
// no deeper than the depth check said, and no step throws or crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace TestAutomation;
  const std::string line(reinterpret_cast<const char*>(data), size);
  const RequestLine parsed(line, 32);
  if (!parsed.IsValid())
    return 0;
  if (Depth(nlohmann::json::parse(line)) > 32)
    std::abort();
  JsonRequest request(parsed.GetName(), parsed.GetParams());
  std::vector<std::string> names = RequestFields::KnownRequests();
  names.insert(names.end(), { parsed.GetName(), "unknownRequest" });
  for (const std::string& name : names)
  {
    RequestFields::OwnFields fields;
    std::string error;
    if (!RequestFields::ReadOwnRequest(name, request, fields, error))
      RequestFields::CheckApplicationRequest(name, request);
  }
  for (auto field = parsed.GetParams().begin(); field != parsed.GetParams().end(); ++field)
  {
    request.GetString(field.key().c_str());
    request.GetBool(field.key().c_str());
    request.GetInt(field.key().c_str());
  }
  return 0;
}
