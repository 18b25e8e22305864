// Widget lookup, widget information and the entries of lists: the requests that name a widget by path.

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Canvas.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"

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
  if (canvas)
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

void TestAutomationCore::FillWidgetInfo(UI::Window* window, RPCReply* reply)
{
  if (!window)
  {
    reply->SetString("PN2UI6WindowE", "classname");
    return;
  }
  if (auto* button = dynamic_cast<UI::OnOffButton*>(window))
  {
    reply->SetString("PN2UI11OnOffButtonE", "classname");
    reply->SetBool(button->IsOn(), "isOn");
    SendWidgetCommand("GetInfo", window, reply);
  }
  else if (auto* button = dynamic_cast<UI::PushButton*>(window))
  {
    reply->SetString("PN2UI10PushButtonE", "classname");
    reply->SetBool(button->IsDown(), "isPressed");
    SendWidgetCommand("GetInfo", window, reply);
  }
  else if (auto* text = dynamic_cast<UI::Text*>(window))
  {
    reply->SetString("PN2UI4TextE", "classname");
    reply->SetString(Text(text->GetText()), "text");
  }
  else if (auto* edit = dynamic_cast<UI::Edit*>(window))
  {
    reply->SetString("PN2UI4EditE", "classname");
    reply->SetString(Text(edit->GetText()), "text");
  }
  else if (dynamic_cast<UI::ComboBox*>(window))
  {
    // The label, items, caption, selection and spacing follow once the combo box has its behaviour.
    reply->SetString("PN2UI8ComboBoxE", "classname");
  }
  else if (dynamic_cast<UI::FileExplorerView*>(window))
  {
    // The selected path and the root folder follow once the view has its behaviour.
    reply->SetString("PN2UI16FileExplorerViewE", "classname");
  }
  else if (dynamic_cast<UI::ScrollView*>(window))
  {
    reply->SetString("ScrollView", "classname");
    SendWidgetCommand("GetInfo", window, reply);
  }
  else
  {
    reply->SetString("PN2UI6WindowE", "classname");
  }
}

void TestAutomationCore::EnsureVisibleInList(UI::Window* window, const String& item, RPCReply* reply)
{
  if (dynamic_cast<UI::FileExplorerView*>(window))
  {
    // A view with no rows yet: the path is never found.
    reply->SetError(String("The selection '%1' was not found").Arg(item).c_str());
    return;
  }
  if (dynamic_cast<UI::ListBox*>(window))
  {
    // A list box with no items yet: the item is never found.
    reply->SetError(String("ListBox could not find ListItem '%1'").Arg(item).c_str());
    return;
  }
  reply->SetError("fileExplorerViewEnsureVis could not find the right control");
}

} // namespace TestAutomation
