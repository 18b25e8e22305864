#include "JsonRequest.h"

namespace TestAutomation {

JsonRequest::JsonRequest(const char* name, const nlohmann::json& params)
  : m_name(name)
  , m_params(params.is_object() ? params : nlohmann::json::object())
{
}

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
  const nlohmann::json* value = Find(name);
  return value && value->is_number_integer() ? value->get<int>() : 0;
}

const char* JsonRequest::GetString(const char* name)
{
  const nlohmann::json* value = Find(name);
  return value && value->is_string() ? value->get_ref<const std::string&>().c_str() : nullptr;
}

} // namespace TestAutomation
