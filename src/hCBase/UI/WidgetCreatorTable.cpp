/*
 * Holds one boost::function per kind of sub-widget and makes the widgets by calling them. A slot
 * is filled by a Set method or taken from another table by a Copy method, and the matching Create
 * method then passes its arguments to that slot through CallOrNull. The table stores the function
 * objects by value and keeps no pointer to the widgets they return. GetDefaultWidgetCreators hands
 * out one shared table by reference, so a change made through it is seen by later callers, while a
 * copied table goes its own way.
 */
#include "UI/WidgetCreatorTable.h"

namespace UI {

namespace {

// Result comes first because it has to be named at the call; the function and argument types are
// deduced.
template <class Result, class Function, class... Args>
Result* CallOrNull(const Function& creator, Args&&... args)
{
  // Calling an empty boost::function throws bad_function_call, so the test turns an unfilled slot
  // into a null result that the caller has to check for.
  if (creator.empty())
    return nullptr;
  return creator(std::forward<Args>(args)...);
}

} // namespace

// Every slot starts empty, so each Create method returns null until a Set or Copy method has
// filled its slot.
WidgetCreatorTable::WidgetCreatorTable() = default;

// Copies the function objects themselves: setting a slot in one table later leaves the other as it
// was. Whatever a creator holds by pointer or reference is still shared by both.
WidgetCreatorTable::WidgetCreatorTable(const WidgetCreatorTable& other)
  : m_fnFocusIndicator(other.m_fnFocusIndicator)
  , m_fnToolTip(other.m_fnToolTip)
  , m_fnPushButton(other.m_fnPushButton)
  , m_fnScrollBar(other.m_fnScrollBar)
  , m_fnComboBox(other.m_fnComboBox)
  , m_fnComboBoxPopup(other.m_fnComboBoxPopup)
  , m_fnCheckBox(other.m_fnCheckBox)
  , m_fnSpare7(other.m_fnSpare7)
  , m_fnSplitter(other.m_fnSplitter)
  , m_fnSpare9(other.m_fnSpare9)
  , m_fnSpare10(other.m_fnSpare10)
{
}

// Replaces all eleven slots, so an empty slot in other also empties a filled one here. To take
// over single slots and keep the rest, use the Copy methods.
WidgetCreatorTable& WidgetCreatorTable::operator=(const WidgetCreatorTable& other)
{
  m_fnFocusIndicator = other.m_fnFocusIndicator;
  m_fnToolTip = other.m_fnToolTip;
  m_fnPushButton = other.m_fnPushButton;
  m_fnScrollBar = other.m_fnScrollBar;
  m_fnComboBox = other.m_fnComboBox;
  m_fnComboBoxPopup = other.m_fnComboBoxPopup;
  m_fnCheckBox = other.m_fnCheckBox;
  m_fnSpare7 = other.m_fnSpare7;
  m_fnSplitter = other.m_fnSplitter;
  m_fnSpare9 = other.m_fnSpare9;
  m_fnSpare10 = other.m_fnSpare10;
  return *this;
}

// Releases the stored function objects, last slot first, which is also the order in which the
// members would be destroyed. Widgets made earlier are not touched.
WidgetCreatorTable::~WidgetCreatorTable()
{
  m_fnSpare10.clear();
  m_fnSpare9.clear();
  m_fnSplitter.clear();
  m_fnSpare7.clear();
  m_fnCheckBox.clear();
  m_fnComboBoxPopup.clear();
  m_fnComboBox.clear();
  m_fnScrollBar.clear();
  m_fnPushButton.clear();
  m_fnToolTip.clear();
  m_fnFocusIndicator.clear();
}

// Defines the Set and Copy methods of one slot. A new slot needs more than a line below: the copy
// constructor, the assignment operator and the destructor list the members by hand, and a slot
// left out of the first two would be lost in copies.
#define HC_CREATOR_SLOT(Name, member)                                                                      \
  WidgetCreatorTable& WidgetCreatorTable::Set##Name##Creator(const Name##Creator& creator)                 \
  {                                                                                                        \
    member = creator;                                                                                      \
    return *this;                                                                                          \
  }                                                                                                        \
  WidgetCreatorTable& WidgetCreatorTable::Copy##Name##Creator(const WidgetCreatorTable& other)             \
  {                                                                                                        \
    member = other.member;                                                                                 \
    return *this;                                                                                          \
  }

// The first argument is pasted into names declared in the header: ToolTip yields
// SetToolTipCreator, CopyToolTipCreator and the parameter type ToolTipCreator, so its spelling
// must match the typedef.
HC_CREATOR_SLOT(FocusIndicator, m_fnFocusIndicator)
HC_CREATOR_SLOT(ToolTip, m_fnToolTip)
HC_CREATOR_SLOT(PushButton, m_fnPushButton)
HC_CREATOR_SLOT(ScrollBar, m_fnScrollBar)
HC_CREATOR_SLOT(ComboBox, m_fnComboBox)
HC_CREATOR_SLOT(ComboBoxPopup, m_fnComboBoxPopup)
HC_CREATOR_SLOT(CheckBox, m_fnCheckBox)
HC_CREATOR_SLOT(Spare7, m_fnSpare7)
HC_CREATOR_SLOT(Splitter, m_fnSplitter)
HC_CREATOR_SLOT(Spare9, m_fnSpare9)
HC_CREATOR_SLOT(Spare10, m_fnSpare10)

#undef HC_CREATOR_SLOT

FocusIndicator* WidgetCreatorTable::CreateFocusIndicator(Frame* frame, Window* parent) const
{
  return CallOrNull<FocusIndicator>(m_fnFocusIndicator, frame, parent);
}

ToolTip* WidgetCreatorTable::CreateToolTip(Frame* frame, Window* parent) const
{
  return CallOrNull<ToolTip>(m_fnToolTip, frame, parent);
}

PushButton* WidgetCreatorTable::CreatePushButton(Frame* frame, Window* parent, const String& name,
                                                 const String& caption, const String& label) const
{
  return CallOrNull<PushButton>(m_fnPushButton, frame, parent, name, caption, label);
}

ScrollBar* WidgetCreatorTable::CreateScrollBar(Frame* frame, Window* parent, const String& name,
                                               Orientation orientation) const
{
  return CallOrNull<ScrollBar>(m_fnScrollBar, frame, parent, name, orientation);
}

ComboBox* WidgetCreatorTable::CreateComboBox(Frame* frame, Window* parent, const String& name, const String& text,
                                             Controller::EnumParam* param) const
{
  return CallOrNull<ComboBox>(m_fnComboBox, frame, parent, name, text, param);
}

ComboBoxPopup* WidgetCreatorTable::CreateComboBoxPopup(Native::HostWindow* popupHost, ComboBox* owner) const
{
  // The popup is the one widget here made from a native host window and its combo box instead of a
  // frame and a parent.
  return CallOrNull<ComboBoxPopup>(m_fnComboBoxPopup, popupHost, owner);
}

CheckBox* WidgetCreatorTable::CreateCheckBox(Frame* frame, Window* parent, const String& name,
                                             const String& label) const
{
  return CallOrNull<CheckBox>(m_fnCheckBox, frame, parent, name, label);
}

Window* WidgetCreatorTable::CreateSpare7(Frame* frame, Window* parent, const String& first, const String& second,
                                         int value) const
{
  return CallOrNull<Window>(m_fnSpare7, frame, parent, first, second, value);
}

Splitter* WidgetCreatorTable::CreateSplitter(Frame* frame, Window* parent, const String& name,
                                             Orientation orientation, bool live) const
{
  return CallOrNull<Splitter>(m_fnSplitter, frame, parent, name, orientation, live);
}

Window* WidgetCreatorTable::CreateSpare9(Frame* frame, Window* parent, const String& text, int first,
                                         int second) const
{
  return CallOrNull<Window>(m_fnSpare9, frame, parent, text, first, second);
}

Window* WidgetCreatorTable::CreateSpare10(Frame* frame, Window* parent, const String& first, const String& second,
                                          int third, int fourth) const
{
  return CallOrNull<Window>(m_fnSpare10, frame, parent, first, second, third, fourth);
}

WidgetCreatorTable& GetDefaultWidgetCreators()
{
  // Built on first use rather than before main; the control classes fill in their default creators
  // (focus indicator, simple push button, scroll bar, combo box and popup, check box, splitter, tooltip).
  static WidgetCreatorTable defaults;
  // The caller gets the shared object itself; the creators that windows use change with it unless
  // they have copied the table first.
  return defaults;
}

} // namespace UI
