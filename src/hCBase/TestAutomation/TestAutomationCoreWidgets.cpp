// Widget lookup, widget information and the entries of lists: the requests that name a widget by path.

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomationCore.h"
#include "TestAutomation/WidgetNameIndex.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <vector>

namespace TestAutomation {

namespace {

const char* Text(const String& text)
{
  return text.IsNull() ? "" : text.c_str();
}

} // namespace

UI::Window* TestAutomationCore::FindWidget(const String& path, UI::Canvas* canvas, RPCReply* reply)
{
  std::vector<String> pieces;
  path.Split('|', pieces);
  std::list<String> parts(pieces.begin(), pieces.end());
  if (parts.empty())
    parts.push_back(String(""));
  UI::Window* found = nullptr;
  if (parts.size() == 1)
  {
    // One name finds the first window of that name in the walk's order, which the index keeps.
    found = WidgetNameIndex::Shared().FindFirst(canvas, parts.front());
  }
  else if (canvas)
  {
    for (UI::Frame* frame : canvas->GetFrames())
    {
      for (unsigned int i = 0; frame && !found && i < frame->GetWindows().size(); ++i)
      {
        UI::Window* top = frame->GetWindow(i);
        if (top && !parts.empty())
          found = FindChildWidget(parts, top);
      }
      if (found)
        break;
    }
  }
  if (!found)
  {
    reply->SetError("Widget not found");
    return nullptr;
  }
  reply->SetString(Text(GetHierarchy(found)), "hierarchy");
  return found;
}

// The parts are one list for the whole search: a part that matched is not put back when its branch
// finds nothing, so a later part may match outside the window that matched the earlier one.
UI::Window* TestAutomationCore::FindChildWidget(std::list<String>& parts, UI::Window* window)
{
  if (parts.empty())
    return nullptr;
  String current = parts.front();
  if (window->GetName() == current)
  {
    parts.pop_front();
    if (parts.empty())
      return window;
  }
  for (size_t i = 0; i < window->GetChildCount(); ++i)
  {
    UI::Window* child = window->GetChild(static_cast<unsigned int>(i));
    if (!child)
      continue;
    UI::Window* result = nullptr;
    if (child->GetName() == current)
    {
      parts.pop_front();
      if (parts.empty())
        return child;
      current = parts.front();
    }
    result = FindChildWidget(parts, child);
    if (result)
      return result;
    if (parts.empty())
      return nullptr;
  }
  return nullptr;
}

String TestAutomationCore::GetHierarchy(UI::Window* window)
{
  String text = window->GetName().IsNull() ? String("") : window->GetName();
  for (UI::Window* parent = window->GetParent(); parent; parent = parent->GetParent())
    text = String("%1|%2").Arg(text).Arg(parent->GetName().IsNull() ? String("") : parent->GetName());
  const String frameName = window->GetFrame() ? window->GetFrame()->GetName() : String("");
  return String("%1[%2]").Arg(text).Arg(frameName);
}

// Each window answers for itself, so the bridge knows no control by type.
void TestAutomationCore::FillWidgetInfo(UI::Window* window, RPCReply* reply)
{
  if (!window)
  {
    reply->SetString("PN2UI6WindowE", "classname");
    return;
  }
  if (window->FillAutomationInfo(*reply))
    SendWidgetCommand("GetInfo", window, reply);
}

void TestAutomationCore::EnsureVisibleInList(UI::Window* window, const String& item, RPCReply* reply)
{
  const UI::Point origin = window && window->GetFrame() ? window->GetFrame()->GetScreenOrigin() : UI::Point(0, 0);
  if (!window || !window->EnsureAutomationEntryVisible(item, origin, *reply))
    reply->SetError("fileExplorerViewEnsureVis could not find the right control");
}

} // namespace TestAutomation
