/*
 * Decides whether a request's fields may be acted on. The library's own requests go through
 * ReadOwnRequest, which both checks the fields and copies them into OwnFields; the application's
 * go through CheckApplicationRequest, which checks them against a table and keeps nothing. Both
 * report by error text, where empty means fit, and stop at the first error. KnownRequests joins
 * the names of the two groups.
 */
#include "RequestFields.h"

#include "JsonRequest.h"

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

// One row of the table: the fields listed are all required, and m_bMoreArguments decides whether
// others may come along.
struct Rule
{
  const char* m_request;
  std::vector<Field> m_fields;
  // The window a "windowAutomationRequest" names reads its own arguments as texts or true and false.
  bool m_bMoreArguments;
};

// KnownRequests lists these names, but ReadOwnRequest compares against its own literals, so a new
// request has to be added in both.
const char* const kOwnRequests[] = { "click", "mouse", "key", "typeText", "getRecords", "followRecords" };

const std::vector<Rule>& Rules()
{
  // An empty list, as for getMenuBarInfo, means that the request takes no fields at all. That
  // differs from having no row, where loose values are let through.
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

bool IsOneOf(const std::string& text, std::initializer_list<const char*> choices)
{
  for (const char* choice : choices)
    if (text == choice)
      return true;
  return false;
}

// A field no rule names: a text, a number or true or false, nothing nested. The value checked is the
// one at hand, never one looked up again by name.
std::string CheckLoose(const std::string& name, const nlohmann::json& value, bool numbers)
{
  // Null, arrays and objects fall through to the error; a number does too when numbers is false,
  // as for a window's own arguments.
  if (value.is_boolean() || (numbers && value.is_number()))
    return std::string();
  if (value.is_string())
    return JsonRequest::CheckText(name, value, RequestFields::kMaxText);
  return FieldError(name, numbers ? "must be a text, a number, true or false" : "must be a text, true or false");
}

// Points on the screen, in X's 16-bit coordinates.
constexpr long long kLowest = -32768;
constexpr long long kHighest = 32767;

std::string ReadPointer(const std::string& name, const JsonRequest& request, RequestFields::OwnFields& fields)
{
  // ReadInt takes a fallback by address; button and count may be left out and then read as 1.
  static const int one = 1;
  std::string error;
  if (name == "click")
  {
    // Each step runs only while the error is empty, so the first failure is the one returned.
    // Unknown names go first: { "x": 1, "z": 2 } is refused for "z", not for the missing "y".
    if ((error = RequestFields::OnlyThese(request, { "x", "y", "button", "count" })).empty() &&
        (error = request.ReadInt("x", kLowest, kHighest, fields.m_x)).empty() &&
        (error = request.ReadInt("y", kLowest, kHighest, fields.m_y)).empty() &&
        (error = request.ReadInt("button", 1, 5, fields.m_button, &one)).empty())
      error = request.ReadInt("count", 1, 3, fields.m_count, &one);
    return error;
  }
  // Any name but click is read as mouse here, so the caller must let no other name in.
  if ((error = RequestFields::OnlyThese(request, { "action", "x", "y", "button" })).empty() &&
      (error = request.ReadText("action", 16, fields.m_action)).empty() &&
      (error = IsOneOf(fields.m_action, { "move", "down", "up" }) ? "" : "field \"action\": must be move, down or up").empty() &&
      (error = request.ReadInt("x", kLowest, kHighest, fields.m_x)).empty() &&
      (error = request.ReadInt("y", kLowest, kHighest, fields.m_y)).empty())
    error = request.ReadInt("button", 1, 5, fields.m_button, &one);
  return error;
}

} // namespace

const std::vector<std::string>& RequestFields::KnownRequests()
{
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all(std::begin(kOwnRequests), std::end(kOwnRequests));
    for (const Rule& rule : Rules())
      all.push_back(rule.m_request);
    return all;
  }();
  return names;
}

bool RequestFields::ReadOwnRequest(const std::string& name, const JsonRequest& request, OwnFields& fields,
                                   std::string& error)
{
  if (name == "click" || name == "mouse")
    error = ReadPointer(name, request, fields);
  else if (name == "key")
  {
    // The action needs its own test after the reads, because ReadText accepts other texts of up to
    // 16 bytes too.
    if ((error = OnlyThese(request, { "keys", "action" })).empty() &&
        (error = request.ReadText("keys", 256, fields.m_text)).empty() &&
        (error = request.ReadText("action", 16, fields.m_action, "tap")).empty() &&
        !IsOneOf(fields.m_action, { "tap", "down", "up" }))
      error = "field \"action\": must be tap, down or up";
  }
  else if (name == "typeText")
  {
    if ((error = OnlyThese(request, { "text" })).empty())
      error = request.ReadText("text", kMaxTypedText, fields.m_text);
  }
  else if (name == "getRecords" || name == "followRecords")
  {
    // A since of 0 and one left out both read as 0; this flag keeps them apart.
    fields.m_bSinceGiven = request.Find("since") != nullptr;
    if ((error = OnlyThese(request, { "since" })).empty())
      error = request.ReadUInt64("since", fields.m_since, 0);
  }
  else
  {
    // Leaves error untouched, so the caller must look at the result before the error.
    return false;
  }
  return true;
}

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
    // A request without a row has no required fields; only the kind of each value is checked.
    for (auto field = request.GetParams().begin(); field != request.GetParams().end(); ++field)
    {
      const std::string error = CheckLoose(field.key(), field.value(), true);
      if (!error.empty())
        return error;
    }
    return std::string();
  }
  // First pass: each listed field must be present with its type. The values read are dropped, only
  // the error counts.
  for (const Field& field : rule->m_fields)
  {
    std::string text;
    bool flag = false;
    const std::string error = field.m_kind == Kind::Text ? request.ReadText(field.m_name, kMaxText, text)
                                                         : request.ReadBool(field.m_name, flag);
    if (!error.empty())
      return error;
  }
  // Second pass: whatever the table does not list. For windowAutomationRequest an extra "row": "3"
  // passes and "row": 3 is refused; for getWidgetInfo both are refused.
  for (auto field = request.GetParams().begin(); field != request.GetParams().end(); ++field)
  {
    bool listed = false;
    for (const Field& known : rule->m_fields)
      listed = listed || field.key() == known.m_name;
    if (listed)
      continue;
    if (!rule->m_bMoreArguments)
      return FieldError(field.key(), "not a field of this request");
    const std::string error = CheckLoose(field.key(), field.value(), false);
    if (!error.empty())
      return error;
  }
  return std::string();
}

} // namespace TestAutomation
