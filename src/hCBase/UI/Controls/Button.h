#pragma once

#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/Rect.h"
#include "Util/Signal.h"

namespace UI {

// The base of every clickable control. It owns the whole input behaviour (which mouse and key events
// it takes, when it holds the mouse capture, when it is down, which signal fires) and draws nothing:
// derived classes paint from the down and highlighted states.
class Button : public Window
{
public:
  enum Type
  {
    Push = 0,
    Sticky = 1,
    FireOnPress = 2,
    Toggle = 3
  };

  Button(Frame* frame, Window* parent, const String& name, Type type = Push);
  ~Button() override;

  void SetDown(bool down);
  void SetHighlighted(bool highlighted);
  bool IsDown() const { return m_bDown; }
  bool IsHighlighted() const { return m_bHighlighted; }
  bool IsRightDown() const { return m_bRightDown; }
  Type GetType() const { return m_type; }
  // The hit rectangle, or the local window rectangle while it is empty.
  Rect GetHitRect() const;
  // True while this button holds its frame's mouse capture.
  bool HoldsCapture() const;

  // --- Window ---
  void Draw(DrawContext& dc) override = 0;
  String GetWindowType() override;
  String GetBoundParameterName() override;
  bool HasAccessibleChildren() override;
  void OnEnabledChanged(bool enabled) override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnRightUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  bool OnKeyRelease(unsigned int key, unsigned int flags) override;
  bool OnChar(unsigned int character, unsigned int flags, bool repeat) override;

  // --- its own operations ---
  // A left press and release at the centre; answers what the release answered.
  virtual bool PerformClick();
  virtual uint8_t GetDisabledOpacity();
  // Called after every change of the down state.
  virtual void OnDownChanged();
  virtual bool HitTest(const Point& local);

  Signal<> m_clicked;
  Signal<> m_doubleClicked;
  Signal<> m_rightClicked;
  // A press with Alt held, of the mouse or of an activation key: no click follows it.
  Signal<> m_optionClicked;
  Signal<> m_pressed;
  Signal<> m_released;
  Signal<> m_focusGained;

  bool m_bDown = false;
  bool m_bHighlighted = false;
  bool m_bRightDown = false;
  Type m_type;
  Rect m_hitRect;
  bool m_bRightClickEnabled = false;
  bool m_bFocusOnClick = true;
  bool m_bEmitPressRelease = false;
  bool m_bReturnActivates = false;
  bool m_bDoubleClickEnabled = false;
  // The button that Return presses wherever the focus is in its window (the window's keys do it):
  // assistive technology says it is the default.
  bool m_bDefault = false;

protected:
  // Stores a new down state, tells the subclass and repaints; nothing when unchanged.
  void ChangeDown(bool down);
  bool IsActivationKey(unsigned int key) const;

  LifeFlag m_life;
};

} // namespace UI
