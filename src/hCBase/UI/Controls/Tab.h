#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

namespace UI {

class Text;

// One tab header: a caption that is white while the tab is the selected one and grey otherwise, and a
// signal for clicks. Whoever owns the tabs decides which is selected; the tab only shows it.
class Tab : public Window
{
public:
  static const uint32_t kSelectedTextColor = 0xffffffffu;
  static const uint32_t kTextColor = 0xffafafafu;

  Tab(Frame* frame, Window* parent, const String& name, const String& caption = String(""),
      checked_value<unsigned int> fontIndex = checked_value<unsigned int>());
  ~Tab() override;

  void SetText(const String& text);
  String GetText() const;
  void SetDimmed(bool dimmed);
  bool IsSelected() const { return m_bSelected; }
  bool IsDimmed() const { return m_bDimmed; }
  Text* GetCaption() const { return m_pText; }

  // --- its own operations, in this order ---
  virtual void SetSelected(bool selected);
  // A press and a release at the centre.
  virtual void PerformClick();
  virtual void UpdateTextColor();

  // --- Window ---
  void OnEnabledChanged(bool enabled) override;
  void OnAlphaChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  Signal<> m_clicked;
  Text* m_pText;
  bool m_bSelected = false;
  bool m_bDimmed = false;
};

} // namespace UI
