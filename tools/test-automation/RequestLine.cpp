#include "RequestLine.h"

#include "JsonRequest.h"

#include <cstring>

namespace TestAutomation {

namespace {

bool HoldsNul(const std::string& text)
{
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// Handlers look fields up by C strings, which end at the first NUL: a name holding one would be read
// as another field, or as none.
std::string NulInName(const nlohmann::json& object)
{
  for (auto field = object.begin(); field != object.end(); ++field)
  {
    if (!HoldsNul(field.key()))
      continue;
    // Errors travel as C strings too: the name is shown with its NULs spelt out.
    std::string shown;
    for (char c : field.key())
      shown += c == '\0' ? std::string("\\u0000") : std::string(1, c);
    return "field \"" + shown + "\": a name must not hold a NUL character";
  }
  return std::string();
}

} // namespace

RequestLine::RequestLine(const std::string& line, size_t maxDepth)
{
  Parse(line, maxDepth);
}

void RequestLine::Parse(const std::string& line, size_t maxDepth)
{
  // Copying and printing a parsed value recurse once per level: a deep one is refused unparsed.
  if (JsonRequest::NestsDeeperThan(line, maxDepth))
  {
    m_error = "nested deeper than " + std::to_string(maxDepth) + " levels";
    return;
  }
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded())
  {
    m_error = "bad JSON";
    return;
  }
  if (!parsed.is_object())
  {
    m_error = "a request is an object";
    return;
  }
  auto id = parsed.find("id");
  if (id != parsed.end())
  {
    if (id->is_structured())
    {
      m_error = "field \"id\": must be a text, a number, true, false or null";
      return;
    }
    m_id = *id;
  }
  m_error = NulInName(parsed);
  if (!m_error.empty())
    return;
  auto name = parsed.find("request");
  if (name == parsed.end() || !name->is_string())
  {
    m_error = "no request name";
    return;
  }
  if (HoldsNul(name->get_ref<const std::string&>()))
  {
    m_error = "field \"request\": must not hold a NUL character";
    return;
  }
  m_name = name->get<std::string>();
  auto params = parsed.find("params");
  if (params == parsed.end())
    return;
  if (!params->is_object())
  {
    m_error = "field \"params\": must be an object";
    return;
  }
  m_error = NulInName(*params);
  if (m_error.empty())
    m_params = *params;
}

} // namespace TestAutomation
