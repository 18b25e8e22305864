#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <vector>

namespace UI {

class Box;
class Line;
class Text;

namespace Dialog {

// Base of the in-window dialogs: a panel above the other windows of its frame with a border, an optional
// title bar and caption, and an interior for the subclass's controls. Showing and hiding are animated
// through the frame's animator, chained by animation id; while shown the dialog is the frame's active
// dialog and gets keys before the focused window.
class Base : public Window
{
public:
  enum State
  {
    kHidden = 0,
    kShowing = 1,
    kShown = 2,
    kHiding = 3
  };

  Base(Frame* frame, Window* parent, const String& name, const String& caption, int style, bool modal,
       bool hideCaption);
  virtual ~Base();

  void Show();
  void Hide(bool animate);
  void SetAnimated(bool animated);
  void SetInteriorAlpha(uint8_t alpha);
  void AddAnimatedContainer(Window* container);
  void RemoveAnimatedContainer(Window* container);
  bool LoadLayout();

  int GetState() const { return m_iState; }
  bool IsModal() const { return m_bModal; }
  const String& GetCaption() const { return m_caption; }
  int GetStyle() const { return m_iStyle; }

  // --- window operations --------------------------------------------------------------------------
  void OnRectChanged() override;
  void ApplyPalette() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnRightUp(const Point& local, unsigned int flags) override;
  bool OnRightDblClk(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;

  // --- the dialog's own virtual operations, in this order ------------------------------------------
  virtual void OnShowing();
  virtual void GetTabOrder(std::vector<Window*>& order) = 0;
  virtual bool OnDialogKeyPress(unsigned int key, unsigned int flags, bool repeat);
  virtual bool OnDialogKeyRelease(unsigned int key, unsigned int flags);
  virtual void OnAccept();
  virtual void OnCancel();
  virtual void OnShown();
  virtual void OnHidden();
  virtual bool SetInitialFocus();
  virtual void OnAnimateShow(const checked_value<unsigned int>& group, unsigned int durationMs,
                             const checked_value<unsigned int>& afterId);
  virtual void OnAnimateHide(const checked_value<unsigned int>& group, unsigned int durationMs,
                             const checked_value<unsigned int>& afterId);
  virtual void OnHideAnimationDone(const checked_value<unsigned int>& group, unsigned int durationMs,
                                   const checked_value<unsigned int>& afterId);

  Signal<> m_shown;
  Signal<> m_hidden;

  static constexpr unsigned int kDefaultBackgroundColor = 0xE1505050u;
  static constexpr unsigned int kDefaultForegroundColor = 0xFF919191u;
  static constexpr int kTitleBarHeight = 6;

protected:
  // The animator group of this dialog's animations.
  checked_value<unsigned int> GetAnimationGroup() const { return m_animationGroup; }
  void OnShowAnimationDone();
  void FinishHide();
  // Depth first, children before their parent: the windows of the containers' subtrees that fade.
  void CollectFadingWindows(std::vector<Window*>& fading, std::vector<Window*>& bracketSets) const;
  static bool IsFadingKind(Window* window);

public:
  Box* m_pBorderBox = nullptr;
  Box* m_pTopBox = nullptr;
  Box* m_pInteriorBox = nullptr;
  Text* m_pCaptionText = nullptr;
  Line* m_pCaptionLine = nullptr;
  bool m_bAnimateCaption = true;
  String m_caption;
  int m_iStyle = 0;
  bool m_bModal = false;
  bool m_bHideCaption = false;
  bool m_bSwallowMouse = true;
  bool m_bCacheText = false;
  unsigned int m_uBoxAnimationMs = 155;
  unsigned int m_uCaptionAnimationMs = 155;
  unsigned int m_uFadeAnimationMs = 155;
  int m_iState = kHidden;
  checked_value<Point> m_zoomOrigin;
  checked_value<unsigned int> m_firstAnimationId;
  std::vector<Window*> m_fadeContainers;

private:
  checked_value<unsigned int> m_animationGroup;
};

} // namespace Dialog
} // namespace UI
