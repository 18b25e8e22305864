// What the controls tell the automation bridge: the class names its clients know with the state they
// read, and the entries of lists brought into view for a click. Kept in one file so that the names and
// fields the bridge's clients rely on are read in one place.

#include "Controller/FloatParam.h"
#include "TestAutomation/RPCReply.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"

#include <algorithm>
#include <vector>

namespace UI {

namespace {

const char* ReplyText(const String& text)
{
  return text.IsNull() ? "" : text.c_str();
}

} // namespace

bool Knob::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI4KnobE", "classname");
  const Controller::FloatParam* param = GetController();
  std::pair<float, float> range = param ? param->GetRange() : std::pair<float, float>(0.0f, 0.0f);
  if (GetValueRange().IsValid())
    range = GetValueRange().GetValue();
  reply.SetFloat(param ? param->Get() : 0.0f, "value");
  reply.SetFloat(range.first, "min");
  reply.SetFloat(range.second, "max");
  return false;
}

bool OnOffButton::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI11OnOffButtonE", "classname");
  reply.SetBool(IsOn(), "isOn");
  return true;
}

bool PushButton::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI10PushButtonE", "classname");
  reply.SetBool(IsDown(), "isPressed");
  return true;
}

bool Text::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI4TextE", "classname");
  reply.SetString(ReplyText(GetText()), "text");
  return false;
}

bool Edit::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI4EditE", "classname");
  reply.SetString(ReplyText(GetText()), "text");
  return false;
}

bool ComboBox::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI8ComboBoxE", "classname");
  reply.SetString(ReplyText(GetLabelText()), "label");
  for (const String& item : GetItemTexts())
    reply.SetString(ReplyText(item), "item");
  reply.SetString(ReplyText(GetText()), "caption");
  const checked_value<unsigned int>& selection = GetSelection();
  const bool named = selection.IsValid() && selection.GetValue() < GetItemCount();
  reply.SetString(named ? ReplyText(GetItemTexts()[selection.GetValue()]) : "<no item selected>", "selectedItem");
  reply.SetInt(GetLabelSpacing(), "labelSpacing");
  return false;
}

bool FileExplorerView::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("PN2UI16FileExplorerViewE", "classname");
  const checked_value<String> selected = GetLastSelectedPath();
  reply.SetString(selected.IsValid() ? ReplyText(selected.GetValue()) : "", "selectedItem");
  reply.SetString(ReplyText(GetRootFolder()), "rootDir");
  return false;
}

bool ScrollView::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  reply.SetString("ScrollView", "classname");
  return true;
}

bool FileExplorerView::EnsureAutomationEntryVisible(const String& item, const Point& screenOrigin,
                                                    TestAutomation::RPCReply& reply)
{
  const String path = GetRootFolder() + item;
  GetExplorer().ExpandToPaths(std::vector<String>{path});
  Refresh();
  ScrollToPath(path);
  Refresh();
  const checked_value<unsigned int> row = FindRow(path);
  if (!row.IsValid())
  {
    reply.SetError(String("The selection '%1' was not found").Arg(path).c_str());
    return true;
  }
  if (ScrollBar* bar = GetScrollBar())
  {
    const long long position = static_cast<long long>(row.GetValue()) * GetRowHeight();
    bar->SetRange(bar->GetRange(), static_cast<int>(std::min<long long>(position, 0x7FFFFFFF)), bar->GetPage());
    Refresh();
  }
  // Only a row between the top row and the last one in view can be clicked.
  const unsigned int top = GetTopRow();
  const unsigned int shown = static_cast<unsigned int>(std::max(0, GetVisibleRowCount()));
  if (row.GetValue() < top || row.GetValue() - top >= shown)
  {
    reply.SetError(String("Selection row for '%1' could not be made visible").Arg(path).c_str());
    return true;
  }
  const int y = static_cast<int>(row.GetValue() - top) * GetRowHeight();
  reply.SetInt(screenOrigin.x + GetCanvasPosition().x + GetWidth() / 2, "x");
  reply.SetInt(screenOrigin.y + GetCanvasPosition().y + y + GetRowHeight() / 2, "y");
  return true;
}

bool ListBox::EnsureAutomationEntryVisible(const String& item, const Point& screenOrigin,
                                           TestAutomation::RPCReply& reply)
{
  // The first row of that text answers; the rows are read by index, so no row gets a window of its own
  // for being looked at.
  const size_t count = GetItemCount();
  for (unsigned int i = 0; i < count; ++i)
  {
    if (GetItemText(i) != item)
      continue;
    ScrollItemIntoView(checked_value<unsigned int>(i));
    Invalidate();
    // The entry's own place: the list's parent may be absent, and the entry's x is in canvas pixels.
    const Rect rect = GetItemRect(i);
    const Point& position = GetCanvasPosition();
    reply.SetInt(screenOrigin.x + position.x + rect.left + rect.Width() / 2, "x");
    reply.SetInt(screenOrigin.y + position.y + rect.top + 2, "y");
    return true;
  }
  reply.SetError(String("ListBox could not find ListItem '%1'").Arg(item).c_str());
  return true;
}

} // namespace UI
