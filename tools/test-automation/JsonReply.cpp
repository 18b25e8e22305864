/*
 * Gathers what a handler sets as [name, value] pairs in call order, then prints id, values and
 * errors as one line of JSON.
 */
#include "JsonReply.h"

namespace TestAutomation {

JsonReply::JsonReply(const nlohmann::json& id)
  : m_id(id)
{
}

void JsonReply::Add(const char* name, nlohmann::json value)
{
  m_values.push_back(nlohmann::json::array({ name ? name : "", std::move(value) }));
}

std::string JsonReply::Dump() const
{
  const nlohmann::json line = { { "id", m_id }, { "values", m_values }, { "errors", m_errors } };
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace TestAutomation
