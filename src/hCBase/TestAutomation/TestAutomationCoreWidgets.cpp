// Widget lookup, widget information and the entries of lists: the requests that name a widget by path.

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomationCore.h"
#include "TestAutomation/WidgetNameIndex.h"
#include "UI/Canvas.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"
#include "Controller/FloatParam.h"
#include "UI/Frame.h"

#include <algorithm>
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

void TestAutomationCore::FillWidgetInfo(UI::Window* window, RPCReply* reply)
{
  if (!window)
  {
    reply->SetString("PN2UI6WindowE", "classname");
    return;
  }
  if (auto* knob = dynamic_cast<UI::Knob*>(window))
  {
    reply->SetString("PN2UI4KnobE", "classname");
    const Controller::FloatParam* param = knob->GetController();
    std::pair<float, float> range = param ? param->GetRange() : std::pair<float, float>(0.0f, 0.0f);
    if (knob->GetValueRange().IsValid())
      range = knob->GetValueRange().GetValue();
    reply->SetFloat(param ? param->Get() : 0.0f, "value");
    reply->SetFloat(range.first, "min");
    reply->SetFloat(range.second, "max");
  }
  else if (auto* button = dynamic_cast<UI::OnOffButton*>(window))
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
  else if (auto* combo = dynamic_cast<UI::ComboBox*>(window))
  {
    reply->SetString("PN2UI8ComboBoxE", "classname");
    reply->SetString(Text(combo->GetLabelText()), "label");
    for (const String& item : combo->GetItemTexts())
      reply->SetString(Text(item), "item");
    reply->SetString(Text(combo->GetText()), "caption");
    const checked_value<unsigned int>& selection = combo->GetSelection();
    const bool named = selection.IsValid() && selection.GetValue() < combo->GetItemCount();
    reply->SetString(named ? Text(combo->GetItemTexts()[selection.GetValue()]) : "<no item selected>", "selectedItem");
    reply->SetInt(combo->GetLabelSpacing(), "labelSpacing");
  }
  else if (auto* view = dynamic_cast<UI::FileExplorerView*>(window))
  {
    reply->SetString("PN2UI16FileExplorerViewE", "classname");
    const checked_value<String> selected = view->GetLastSelectedPath();
    reply->SetString(selected.IsValid() ? Text(selected.GetValue()) : "", "selectedItem");
    reply->SetString(Text(view->GetRootFolder()), "rootDir");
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
  const UI::Point origin = window && window->GetFrame() ? window->GetFrame()->GetScreenOrigin() : UI::Point(0, 0);
  if (auto* view = dynamic_cast<UI::FileExplorerView*>(window))
  {
    const String path = view->GetRootFolder() + item;
    view->GetExplorer().ExpandToPaths(std::vector<String>{path});
    view->Refresh();
    view->ScrollToPath(path);
    view->Refresh();
    const checked_value<unsigned int> row = view->FindRow(path);
    if (!row.IsValid())
    {
      reply->SetError(String("The selection '%1' was not found").Arg(path).c_str());
      return;
    }
    if (UI::ScrollBar* bar = view->GetScrollBar())
    {
      const long long position = static_cast<long long>(row.GetValue()) * view->GetRowHeight();
      bar->SetRange(bar->GetRange(), static_cast<int>(std::min<long long>(position, 0x7FFFFFFF)), bar->GetPage());
      view->Refresh();
    }
    // Only a row between the top row and the last one in view can be clicked.
    const unsigned int top = view->GetTopRow();
    const unsigned int shown = static_cast<unsigned int>(std::max(0, view->GetVisibleRowCount()));
    if (row.GetValue() < top || row.GetValue() - top >= shown)
    {
      reply->SetError(String("Selection row for '%1' could not be made visible").Arg(path).c_str());
      return;
    }
    const int y = static_cast<int>(row.GetValue() - top) * view->GetRowHeight();
    reply->SetInt(origin.x + view->GetCanvasPosition().x + view->GetWidth() / 2, "x");
    reply->SetInt(origin.y + view->GetCanvasPosition().y + y + view->GetRowHeight() / 2, "y");
    return;
  }
  if (auto* list = dynamic_cast<UI::ListBox*>(window))
  {
    // The first row of that text answers; the rows are read by index, so no row gets a window of its own
    // for being looked at.
    const size_t count = list->GetItemCount();
    for (unsigned int i = 0; i < count; ++i)
    {
      if (list->GetItemText(i) != item)
        continue;
      list->ScrollItemIntoView(checked_value<unsigned int>(i));
      list->Invalidate();
      // The entry's own place: the list's parent may be absent, and the entry's x is in canvas pixels.
      const UI::Rect rect = list->GetItemRect(i);
      const UI::Point& position = list->GetCanvasPosition();
      reply->SetInt(origin.x + position.x + rect.left + rect.Width() / 2, "x");
      reply->SetInt(origin.y + position.y + rect.top + 2, "y");
      return;
    }
    reply->SetError(String("ListBox could not find ListItem '%1'").Arg(item).c_str());
    return;
  }
  reply->SetError("fileExplorerViewEnsureVis could not find the right control");
}

} // namespace TestAutomation
