/*
 * Looks up the parameters of one request and checks them against what the caller allows. Lookups
 * go through Find; the RPC getters turn a missing or unfit field into null, false or 0, while the
 * Read functions turn it into an error text that RequestFields hands on. The depth scan works on
 * raw text and needs no request object.
 */
#include "JsonRequest.h"

#include <climits>
#include <cstring>

namespace TestAutomation {

namespace {

std::string FieldError(const std::string& name, const std::string& what)
{
  return "field \"" + name + "\": " + what;
}

bool HoldsNul(const std::string& text)
{
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

} // namespace

// Parameters that are not an object become an empty one, so callers can loop over them and call
// key(), which throws on an array.
JsonRequest::JsonRequest(const std::string& name, const nlohmann::json& params)
  : m_name(name)
  , m_params(params.is_object() ? params : nlohmann::json::object())
{
}

// The pointer leads into m_params, so it lasts no longer than this request.
const nlohmann::json* JsonRequest::Find(const char* name) const
{
  if (!name)
    return nullptr;
  auto found = m_params.find(name);
  return found == m_params.end() ? nullptr : &*found;
}

bool JsonRequest::HasParameter(const char* name)
{
  return Find(name) != nullptr;
}

bool JsonRequest::GetBool(const char* name)
{
  const nlohmann::json* value = Find(name);
  return value && value->is_boolean() && value->get<bool>();
}

int JsonRequest::GetInt(const char* name)
{
  // A missing, mistyped or too large number gives 0, the same as a real 0; HasParameter tells only
  // whether the field exists.
  int value = 0;
  return ReadInt(name, INT_MIN, INT_MAX, value).empty() ? value : 0;
}

const char* JsonRequest::GetString(const char* name)
{
  const nlohmann::json* value = Find(name);
  if (!value || !value->is_string() || HoldsNul(value->get_ref<const std::string&>()))
    return nullptr;
  return value->get_ref<const std::string&>().c_str();
}

std::string JsonRequest::ReadInt(const char* name, long long low, long long high, int& value, const int* fallback) const
{
  const nlohmann::json* field = Find(name);
  if (!field)
  {
    if (!fallback)
      return FieldError(name, "missing");
    // The fallback is taken as given, not checked against the range.
    value = *fallback;
    return std::string();
  }
  const std::string range = "must be an integer from " + std::to_string(low) + " to " + std::to_string(high);
  // Unsigned first: a number past the signed range must not wrap into it.
  if (field->is_number_unsigned())
  {
    const unsigned long long number = field->get<unsigned long long>();
    // A negative high is tested before the cast: as unsigned, -1 would become the largest number
    // and let everything through.
    if (high < 0 || number > static_cast<unsigned long long>(high) ||
        (low > 0 && number < static_cast<unsigned long long>(low)))
      return FieldError(name, range);
    value = static_cast<int>(number);
    return std::string();
  }
  // A parsed 3.0 is stored as a float and ends here; -5 is stored signed and goes on.
  if (!field->is_number_integer())
    return FieldError(name, range);
  const long long number = field->get<long long>();
  if (number < low || number > high)
    return FieldError(name, range);
  value = static_cast<int>(number);
  return std::string();
}

std::string JsonRequest::ReadUInt64(const char* name, unsigned long long& value, unsigned long long fallback) const
{
  const nlohmann::json* field = Find(name);
  if (!field)
  {
    value = fallback;
    return std::string();
  }
  // The parser stores 7 as unsigned but -7 as signed and 7.0 as a float, so this one test refuses
  // both.
  if (!field->is_number_unsigned())
    return FieldError(name, "must be an integer of 0 or more");
  value = field->get<unsigned long long>();
  return std::string();
}

std::string JsonRequest::ReadText(const char* name, size_t maxBytes, std::string& value, const char* fallback) const
{
  const nlohmann::json* field = Find(name);
  if (!field)
  {
    if (!fallback)
      return FieldError(name, "missing");
    value = fallback;
    return std::string();
  }
  const std::string error = CheckText(name, *field, maxBytes);
  if (error.empty())
    value = field->get_ref<const std::string&>();
  return error;
}

std::string JsonRequest::CheckText(const std::string& name, const nlohmann::json& field, size_t maxBytes)
{
  if (!field.is_string())
    return FieldError(name, "must be a text");
  const std::string& text = field.get_ref<const std::string&>();
  if (HoldsNul(text))
    return FieldError(name, "must not hold a NUL character");
  if (text.size() > maxBytes)
    return FieldError(name, "longer than " + std::to_string(maxBytes) + " bytes");
  return std::string();
}

std::string JsonRequest::ReadBool(const char* name, bool& value) const
{
  const nlohmann::json* field = Find(name);
  if (!field)
    return FieldError(name, "missing");
  if (!field->is_boolean())
    return FieldError(name, "must be true or false");
  value = field->get<bool>();
  return std::string();
}

bool JsonRequest::NestsDeeperThan(const std::string& line, size_t limit)
{
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i)
  {
    const char c = line[i];
    if (inString)
    {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and a bracket behind it is not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    }
    else if (c == '"')
      inString = true;
    else if (c == '[' || c == '{')
    {
      // With limit 2, "[[]]" passes and "[[[" stops at the third bracket.
      if (++depth > limit)
        return true;
    }
    else if ((c == ']' || c == '}') && depth > 0)
      --depth;
  }
  return false;
}

} // namespace TestAutomation
