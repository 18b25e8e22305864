#include "RequestFields.h"

#include "JsonRequest.h"

#include <cstring>
#include <vector>

namespace TestAutomation {

namespace {

enum class Kind
{
  Text,
  Bool
};

struct Field
{
  const char* m_name;
  Kind m_kind;
};

struct Rule
{
  const char* m_request;
  std::vector<Field> m_fields;
  // The window a "windowAutomationRequest" names reads its own arguments as texts or true and false.
  bool m_bMoreArguments;
};

const std::vector<Rule>& Rules()
{
  static const std::vector<Rule> rules = {
    { "appAutomationRequest", { { "req", Kind::Text } }, false },
    { "windowAutomationRequest", { { "widget", Kind::Text }, { "request", Kind::Text } }, true },
    { "pluginAutomationRequest", { { "req", Kind::Text } }, false },
    { "dualListBoxEnsureVis", { { "widget", Kind::Text }, { "item", Kind::Text }, { "leftSide", Kind::Bool } }, false },
    { "executeConsoleCommand", { { "command", Kind::Text } }, false },
    { "fileExplorerViewEnsureVis", { { "widget", Kind::Text }, { "item", Kind::Text } }, false },
    { "getWidgetInfo", { { "widget", Kind::Text } }, false },
    { "getMenuBarInfo", {}, false },
    { "getPluginInfo", {}, false },
  };
  return rules;
}

std::string FieldError(const std::string& name, const char* what)
{
  return "field \"" + name + "\": " + what;
}

// A field no rule names: a text, a number or true or false, nothing nested.
std::string CheckLoose(const JsonRequest& request, const std::string& name, bool numbers)
{
  const nlohmann::json* field = request.Find(name.c_str());
  if (field->is_boolean() || (numbers && field->is_number()))
    return std::string();
  if (field->is_string())
  {
    std::string text;
    return request.ReadText(name.c_str(), RequestFields::kMaxText, text);
  }
  return FieldError(name, numbers ? "must be a text, a number, true or false" : "must be a text, true or false");
}

} // namespace

std::string RequestFields::OnlyThese(const JsonRequest& request, std::initializer_list<const char*> names)
{
  for (auto field = request.GetParams().begin(); field != request.GetParams().end(); ++field)
  {
    bool known = false;
    for (const char* name : names)
      known = known || field.key() == name;
    if (!known)
      return FieldError(field.key(), "not a field of this request");
  }
  return std::string();
}

std::string RequestFields::CheckApplicationRequest(const std::string& name, const JsonRequest& request)
{
  const Rule* rule = nullptr;
  for (const Rule& candidate : Rules())
    if (name == candidate.m_request)
      rule = &candidate;
  if (!rule)
  {
    for (auto field = request.GetParams().begin(); field != request.GetParams().end(); ++field)
    {
      const std::string error = CheckLoose(request, field.key(), true);
      if (!error.empty())
        return error;
    }
    return std::string();
  }
  for (const Field& field : rule->m_fields)
  {
    std::string text;
    bool flag = false;
    const std::string error = field.m_kind == Kind::Text ? request.ReadText(field.m_name, kMaxText, text)
                                                         : request.ReadBool(field.m_name, flag);
    if (!error.empty())
      return error;
  }
  for (auto field = request.GetParams().begin(); field != request.GetParams().end(); ++field)
  {
    bool listed = false;
    for (const Field& known : rule->m_fields)
      listed = listed || field.key() == known.m_name;
    if (listed)
      continue;
    if (!rule->m_bMoreArguments)
      return FieldError(field.key(), "not a field of this request");
    const std::string error = CheckLoose(request, field.key(), false);
    if (!error.empty())
      return error;
  }
  return std::string();
}

} // namespace TestAutomation
