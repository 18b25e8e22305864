#pragma once

#include "UI/Orientation.h"
#include "Util/String.h"

#include <boost/function.hpp>

namespace Controller {
class EnumParam;
}

namespace UI {

class CheckBox;
class ComboBox;
class ComboBoxPopup;
class FocusIndicator;
class Frame;
class PushButton;
class ScrollBar;
class Splitter;
class ToolTip;
class Window;

namespace Native {
class HostWindow;
}

// The creators of the sub-widgets the framework makes itself (focus indicators, scroll bars, combo box
// popups...), so that an application can swap in its own skins. Each creator returns a new widget
// owned by its parent (or, for top-level ones, by the frame); an empty slot creates nothing (null).
class WidgetCreatorTable
{
public:
  typedef boost::function<FocusIndicator*(Frame*, Window*)> FocusIndicatorCreator;
  typedef boost::function<ToolTip*(Frame*, Window*)> ToolTipCreator;
  typedef boost::function<PushButton*(Frame*, Window*, const String&, const String&, const String&)>
    PushButtonCreator;
  typedef boost::function<ScrollBar*(Frame*, Window*, const String&, Orientation)> ScrollBarCreator;
  typedef boost::function<ComboBox*(Frame*, Window*, const String&, const String&, Controller::EnumParam*)>
    ComboBoxCreator;
  typedef boost::function<ComboBoxPopup*(Native::HostWindow*, ComboBox*)> ComboBoxPopupCreator;
  typedef boost::function<CheckBox*(Frame*, Window*, const String&, const String&)> CheckBoxCreator;
  // The spare slots: nothing fills or calls them; only their argument counts are fixed.
  typedef boost::function<Window*(Frame*, Window*, const String&, const String&, int)> Spare7Creator;
  typedef boost::function<Splitter*(Frame*, Window*, const String&, Orientation, bool)> SplitterCreator;
  typedef boost::function<Window*(Frame*, Window*, const String&, int, int)> Spare9Creator;
  typedef boost::function<Window*(Frame*, Window*, const String&, const String&, int, int)> Spare10Creator;

  WidgetCreatorTable();
  WidgetCreatorTable(const WidgetCreatorTable& other);
  WidgetCreatorTable& operator=(const WidgetCreatorTable& other);
  ~WidgetCreatorTable();

  // Setters, one per slot; each returns the table so that calls chain.
  WidgetCreatorTable& SetFocusIndicatorCreator(const FocusIndicatorCreator& creator);
  WidgetCreatorTable& SetToolTipCreator(const ToolTipCreator& creator);
  WidgetCreatorTable& SetPushButtonCreator(const PushButtonCreator& creator);
  WidgetCreatorTable& SetScrollBarCreator(const ScrollBarCreator& creator);
  WidgetCreatorTable& SetComboBoxCreator(const ComboBoxCreator& creator);
  WidgetCreatorTable& SetComboBoxPopupCreator(const ComboBoxPopupCreator& creator);
  WidgetCreatorTable& SetCheckBoxCreator(const CheckBoxCreator& creator);
  WidgetCreatorTable& SetSpare7Creator(const Spare7Creator& creator);
  WidgetCreatorTable& SetSplitterCreator(const SplitterCreator& creator);
  WidgetCreatorTable& SetSpare9Creator(const Spare9Creator& creator);
  WidgetCreatorTable& SetSpare10Creator(const Spare10Creator& creator);

  // Creation, one per slot: the slot's creator with the arguments unchanged, or null when it is empty.
  FocusIndicator* CreateFocusIndicator(Frame* frame, Window* parent) const;
  ToolTip* CreateToolTip(Frame* frame, Window* parent) const;
  PushButton* CreatePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                               const String& label) const;
  ScrollBar* CreateScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation) const;
  ComboBox* CreateComboBox(Frame* frame, Window* parent, const String& name, const String& text,
                           Controller::EnumParam* param) const;
  ComboBoxPopup* CreateComboBoxPopup(Native::HostWindow* popupHost, ComboBox* owner) const;
  CheckBox* CreateCheckBox(Frame* frame, Window* parent, const String& name, const String& label) const;
  Window* CreateSpare7(Frame* frame, Window* parent, const String& first, const String& second, int value) const;
  Splitter* CreateSplitter(Frame* frame, Window* parent, const String& name, Orientation orientation,
                           bool live) const;
  Window* CreateSpare9(Frame* frame, Window* parent, const String& text, int first, int second) const;
  Window* CreateSpare10(Frame* frame, Window* parent, const String& first, const String& second, int third,
                        int fourth) const;

  // Per-slot copies: the slot becomes a copy of other's (an empty slot copies as empty).
  WidgetCreatorTable& CopyFocusIndicatorCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyToolTipCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyPushButtonCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyScrollBarCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyComboBoxCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyComboBoxPopupCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopyCheckBoxCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopySpare7Creator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopySplitterCreator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopySpare9Creator(const WidgetCreatorTable& other);
  WidgetCreatorTable& CopySpare10Creator(const WidgetCreatorTable& other);

private:
  FocusIndicatorCreator m_fnFocusIndicator;
  ToolTipCreator m_fnToolTip;
  PushButtonCreator m_fnPushButton;
  ScrollBarCreator m_fnScrollBar;
  ComboBoxCreator m_fnComboBox;
  ComboBoxPopupCreator m_fnComboBoxPopup;
  CheckBoxCreator m_fnCheckBox;
  Spare7Creator m_fnSpare7;
  SplitterCreator m_fnSplitter;
  Spare9Creator m_fnSpare9;
  Spare10Creator m_fnSpare10;
};

// The process-wide table of the framework's default creators, built on first use. Controls add their
// creators to it as they are built; a canvas copies the ones it wants into its own table.
WidgetCreatorTable& GetDefaultWidgetCreators();

} // namespace UI
