/*
 * Supplies a default accessibility root that ignores notifications, plus static helpers that turn
 * windows into names, values and rectangles for assistive technology. Create asks the factory held
 * by CurrentFactory for a root and falls back to the base class. The helpers keep no state of
 * their own; several pick their behaviour by dynamic_cast on the control, so the order of the
 * casts decides which rule applies. Screen rectangles combine a window's size, its canvas position
 * and its frame's screen origin, with inclusive right and bottom edges.
 */
#include "UI/AccessibilityServerRoot.h"

#include "UI/Controls/Button.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/RadioButton.h"
#include "UI/Controls/SimpleSliderGroup.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <algorithm>
#include <climits>

namespace UI {
namespace Native {

namespace {

// A function-local static is built on first use, so SetFactory works even while other static
// objects are still being initialised.
AccessibilityServerRoot::Factory& CurrentFactory()
{
  static AccessibilityServerRoot::Factory factory;
  return factory;
}

// The suffix carries its leading space: with " Knob", "Cutoff Knob" becomes "Cutoff", while a
// window named just "Knob" keeps its name.
String WithoutSuffix(const String& name, const char* suffix)
{
  const String tail(suffix);
  if (!name.EndsWith(tail, false))
    return name;
  return name.Left(name.Length() - tail.Length());
}

} // namespace

AccessibilityServerRoot::AccessibilityServerRoot(Frame* frame)
  : m_pFrame(frame)
{
}

AccessibilityServerRoot::~AccessibilityServerRoot() = default;

AccessibilityServerRoot* AccessibilityServerRoot::Create(Frame* frame)
{
  const Factory& factory = CurrentFactory();
  if (factory)
  {
    // A factory may decline a frame by returning null; the base object then takes over, so callers
    // get a root either way.
    if (AccessibilityServerRoot* root = factory(frame))
      return root;
  }
  return new AccessibilityServerRoot(frame);
}

void AccessibilityServerRoot::SetFactory(Factory factory)
{
  // Affects roots created from now on. An empty factory brings the null object back.
  CurrentFactory() = std::move(factory);
}

void AccessibilityServerRoot::OnWindowAdded(Window*) {}
void AccessibilityServerRoot::OnWindowRemoved(Window*, bool) {}
void AccessibilityServerRoot::OnFocusChanged(Window*) {}
void AccessibilityServerRoot::Invalidate() {}
void AccessibilityServerRoot::Release() {}

bool AccessibilityServerRoot::IsLeafWindow(Window* window)
{
  return window && !window->HasAccessibleChildren();
}

String AccessibilityServerRoot::GetWindowTypeName(Window* window)
{
  return window ? window->GetWindowType() : String();
}

String AccessibilityServerRoot::GetBoundParameterName(Window* window)
{
  return window ? window->GetBoundParameterName() : String();
}

String AccessibilityServerRoot::GetAccessibleName(Window* window)
{
  if (!window)
    return String("");
  const String& name = window->GetName();
  // The inner call strips first: "Play Button PushButton" loses " PushButton", then " Button", and
  // leaves "Play".
  if (dynamic_cast<PushButton*>(window))
    return WithoutSuffix(WithoutSuffix(name, " PushButton"), " Button");
  if (auto* radio = dynamic_cast<RadioButton*>(window))
    return radio->GetLabelText();
  if (dynamic_cast<Button*>(window))
    return WithoutSuffix(name, " Button");
  if (auto* group = dynamic_cast<SimpleSliderGroup*>(window))
  {
    // A group's own label wins over its window name; an empty label falls through to the suffix
    // rule below.
    const String label = group->GetAccessibleLabel();
    if (!label.IsEmpty())
      return label;
  }
  if (dynamic_cast<SimpleSliderGroup*>(window) || dynamic_cast<Slider*>(window))
    return WithoutSuffix(WithoutSuffix(name, " Slider"), " SliderGroup");
  if (dynamic_cast<Edit*>(window))
    return WithoutSuffix(WithoutSuffix(name, " Edit"), " Text");
  if (dynamic_cast<ListBox*>(window))
    return WithoutSuffix(name, " ListBox");
  if (dynamic_cast<Text*>(window))
    return WithoutSuffix(name, " Label");
  if (dynamic_cast<ComboBox*>(window))
    return WithoutSuffix(name, " ComboBox");
  if (dynamic_cast<Knob*>(window))
    return WithoutSuffix(name, " Knob");
  return name;
}

bool AccessibilityServerRoot::SetValueFromText(Window* window, String& text)
{
  if (!window)
    return false;
  if (auto* edit = dynamic_cast<Edit*>(window))
  {
    edit->SetText(text);
    // Fired after SetText, so that listeners find the new text in place.
    edit->m_textEntered();
    return true;
  }
  if (auto* group = dynamic_cast<SimpleSliderGroup*>(window))
  {
    // A group takes a float value, a bare slider an integer position. Text that doesn't parse
    // leaves either one unchanged.
    const checked_value<float> value = text.ToFloat();
    if (!value.IsValid())
      return false;
    group->SetValue(value.GetValue());
    return true;
  }
  if (auto* slider = dynamic_cast<Slider*>(window))
  {
    const checked_value<unsigned int> position = text.ToUInt(10);
    if (!position.IsValid())
      return false;
    // Past the end the slider holds its last position; the position must not wrap to a negative one.
    const unsigned int capped = std::min(position.GetValue(), static_cast<unsigned int>(INT_MAX));
    // A parsed position of 4000000000 arrives here as 2147483647.
    slider->SetPositionAsUser(static_cast<int>(capped));
    return true;
  }
  // The box takes the first item containing the text; the answer stays false, chosen or not.
  if (auto* comboBox = dynamic_cast<ComboBox*>(window))
  {
    comboBox->SelectItemByText(text);
    return false;
  }
  if (auto* checkBox = dynamic_cast<CheckBox*>(window))
  {
    // Lower-casing lets "True" and "TRUE" match. Another word leaves the box as it is and ends in
    // the false below.
    text = text.ToLower();
    if (text == String("true") || text == String("false"))
    {
      checkBox->SetChecked(text == String("true"));
      return true;
    }
  }
  return false;
}

Window* AccessibilityServerRoot::GetFocusedWindow(Frame* frame)
{
  return frame ? MapSliderToGroup(frame->GetFocusedWindow()) : nullptr;
}

Window* AccessibilityServerRoot::MapSliderToGroup(Window* window)
{
  // The slider of a slider group is part of the group's one element.
  if (dynamic_cast<Slider*>(window) && window->GetParent())
    return window->GetParent();
  // A slider without a parent, another kind of window and null come back unchanged.
  return window;
}

Rect AccessibilityServerRoot::GetWindowScreenRect(Window* window)
{
  return GetWindowScreenRect(window, FrameOrigin(window));
}

Rect AccessibilityServerRoot::GetWindowScreenRect(Window* window, const Point& frameOrigin)
{
  Rect rect = GetWindowOwnScreenRect(window, frameOrigin);
  auto* button = dynamic_cast<Button*>(window);
  // Edges are inclusive, so left equal to right is still one pixel wide; only an inverted
  // rectangle counts as having no hit area.
  if (button && button->m_hitRect.right >= button->m_hitRect.left && button->m_hitRect.bottom >= button->m_hitRect.top)
  {
    // The hit rectangle is relative to the button, so its corner is saved before rect is
    // overwritten. With the button at x = 100, a hit range of 2..21 becomes 102..121.
    const int left = rect.left;
    const int top = rect.top;
    rect = button->m_hitRect;
    rect.Offset(left, top);
  }
  return rect;
}

Point AccessibilityServerRoot::FrameOrigin(Window* window)
{
  Frame* frame = window->GetFrame();
  return frame ? frame->GetScreenOrigin() : Point(0, 0);
}

Rect AccessibilityServerRoot::GetWindowOwnScreenRect(Window* window)
{
  return GetWindowOwnScreenRect(window, FrameOrigin(window));
}

Rect AccessibilityServerRoot::GetWindowOwnScreenRect(Window* window, const Point& frameOrigin)
{
  const Rect& own = window->GetRect();
  // Rect takes left, right, top, bottom. Only the extent of the window's own rectangle is used:
  // 10..29 becomes 0..19, and a canvas x of 40 in a frame at 100 moves it to 140..159.
  Rect rect(0, own.right - own.left, 0, own.bottom - own.top);
  const Point& offset = window->GetCanvasPosition();
  rect.Offset(offset.x + frameOrigin.x, offset.y + frameOrigin.y);
  return rect;
}

Rect AccessibilityServerRoot::GetCanvasScreenRect(Frame* frame)
{
  // With inclusive edges, 0..-1 has a width of -1 - 0 + 1 = 0, an empty rectangle.
  if (!frame)
    return Rect(0, -1, 0, -1);
  const Point origin = frame->GetScreenOrigin();
  const Rect& client = frame->GetClientRect();
  // An origin of 100 and a client width of 800 give 100..899.
  return Rect(origin.x, origin.x + client.Width() - 1, origin.y, origin.y + client.Height() - 1);
}

} // namespace Native
} // namespace UI
