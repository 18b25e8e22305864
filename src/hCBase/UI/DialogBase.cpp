/*
 * Runs a dialog through four states: Show takes it from hidden through showing to shown, Hide from
 * shown through hiding to hidden. On showing, the boxes move first, then the caption, its line and
 * the brackets follow, then the controls fade in; hiding runs the other way round. Each stage
 * waits on an animation id of the stage before. The end states are set in OnShowAnimationDone and
 * FinishHide, which animated runs reach through a completion callback. Both lay the boxes out
 * afresh, because the animations work on the same rectangles that the next Show reads as its
 * targets.
 */
#include "UI/DialogBase.h"

#include "TestAutomation/TestAutomation.h"
#include "UI/AnimationHandler.h"
#include "UI/Canvas.h"
#include "UI/Controls/BracketSet.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/Line.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/PixmapButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/RadioButton.h"
#include "UI/Controls/SimpleSliderGroup.h"
#include "UI/Controls/Tab.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"

#include <boost/bind/bind.hpp>

#include <algorithm>

namespace UI {
namespace Dialog {

namespace {

const unsigned int kEscapeKey = 27;

// Every dialog animates in a group of its own, so that cancelling one dialog's animations never
// leaves another half-faded. The first dialog gets the key 1.
unsigned int NextAnimationGroup()
{
  static unsigned int next = 0;
  return ++next;
}

Rect MovedVertically(Rect rect, int dy)
{
  rect.Offset(0, dy);
  return rect;
}

// Edges are inclusive, so a right edge one less than the left means zero width. The point (10, 20)
// gives left 10, right 9, top 20, bottom 19.
Rect EmptyAt(const Point& point)
{
  return Rect(point.x, point.x - 1, point.y, point.y - 1);
}

// Top and bottom are equal here, which with inclusive edges leaves one row of pixels, not an empty
// rectangle.
Rect TopRow(const Rect& rect)
{
  return Rect(rect.left, rect.right, rect.top, rect.top);
}

// Zero width at full height, so a line animated from here to its own rectangle grows from left to
// right.
Rect LineStart(const Rect& rect)
{
  return Rect(rect.left, rect.left - 1, rect.top, rect.bottom);
}

} // namespace

Base::Base(Frame* frame, Window* parent, const String& name, const String& caption, int style, bool modal,
           bool hideCaption)
  : Window(frame, parent, String("Dialog %1").Arg(name))
  , m_caption(caption)
  , m_iStyle(style)
  , m_bModal(modal)
  , m_bHideCaption(hideCaption)
  , m_animationGroup(NextAnimationGroup())
{
  m_fadeContainers.clear();
  m_pBorderBox = new Box(frame, this, "Border Box", true, 4);
  m_pTopBox = new Box(frame, this, "Top Box", false, 4);
  m_pInteriorBox = new Box(frame, this, "Interior Box", false, 4);
  m_pCaptionText = new Text(frame, this, "Caption Text", caption, checked_value<unsigned int>(), 4,
                            checked_value<unsigned int>(), checked_value<unsigned int>(), checked_value<String>(), true);
  m_pCaptionLine = new Line(frame, this, "Caption Line", 4);
  if (hideCaption || style == 1 || style == 2)
  {
    m_pCaptionText->Hide();
    m_pCaptionLine->Hide();
  }
  // A virtual call in a constructor reaches only this class's version. A subclass with its own
  // palette work has to apply it in its own constructor.
  ApplyPalette();
  // Qualified because Base::Hide takes an argument and runs the state machine. Here only the
  // window's own flag is wanted, as m_iState already starts at kHidden.
  Window::Hide();
  SetRect(50, 50, 300, 100);
  // The dialog is its own first container, so controls placed in it fade without being registered.
  m_fadeContainers.push_back(this);
}

Base::~Base()
{
  // A dialog destroyed while active must not stay the frame's active dialog.
  if (m_pFrame && m_pFrame->m_pActiveDialog == this)
    m_pFrame->ClearActiveDialog(this);
  // The completions are bound to the bare this pointer, so the group must be gone from the
  // animator before the object is.
  if (m_pFrame && m_pFrame->GetAnimator())
    m_pFrame->GetAnimator()->CancelGroup(m_animationGroup);
}

// Zero durations do not skip the animator: Show and Hide take the same path and still rely on the
// completions to reach their end states.
void Base::SetAnimated(bool animated)
{
  const unsigned int duration = animated ? 155u : 0u;
  m_uBoxAnimationMs = duration;
  m_uCaptionAnimationMs = duration;
  m_uFadeAnimationMs = duration;
}

// Lasts only until the next ApplyPalette, which sets the interior's alpha from the background
// colour again.
void Base::SetInteriorAlpha(uint8_t alpha)
{
  if (m_pInteriorBox)
    m_pInteriorBox->SetAlpha(alpha);
}

// The list holds bare pointers and does not own them. A container that dies before the dialog must
// be taken out with RemoveAnimatedContainer first, or the next Show or Hide walks a dead window.
void Base::AddAnimatedContainer(Window* container)
{
  m_fadeContainers.push_back(container);
}

void Base::RemoveAnimatedContainer(Window* container)
{
  m_fadeContainers.erase(std::remove(m_fadeContainers.begin(), m_fadeContainers.end(), container),
                         m_fadeContainers.end());
}

bool Base::LoadLayout()
{
  return Window::LoadLayout();
}

// --- layout and palette -------------------------------------------------------------------------------

void Base::OnRectChanged()
{
  // The size may be set before all five parts exist, and the layout below needs every one of them.
  if (!m_pBorderBox || !m_pTopBox || !m_pInteriorBox || !m_pCaptionText || !m_pCaptionLine)
    return;
  const int w = GetWidth();
  const int h = GetHeight();
  m_pBorderBox->SetRect(0, 0, w, h);
  switch (m_iStyle)
  {
  case 0:
    m_pTopBox->SetRect(1, 1, w - 2, kTitleBarHeight);
    m_pInteriorBox->SetRect(1, 7, w - 2, h - 7);
    break;
  case 1:
    // Style 1 has its bar at the bottom. With w 300 and h 100 the bar takes rows 93 to 98 and the
    // interior rows 1 to 92.
    m_pTopBox->SetRect(1, h - 7, w - 2, kTitleBarHeight);
    m_pInteriorBox->SetRect(1, 1, w - 2, h - 8);
    break;
  case 2:
  case 3:
  case 4:
    // Styles 2 to 4 have no bar, so its box shrinks to nothing and the interior fills all but the
    // one-pixel border.
    m_pTopBox->SetRect(0, 0, 0, 0);
    m_pInteriorBox->SetRect(1, 1, w - 2, h - 2);
    break;
  default:
    return;
  }
  m_pCaptionText->MoveTo(13, 18, 0);
  // Read after MoveTo, since the line is placed from the caption's new position: one pixel high,
  // just under the text, with equal margins. A caption.left of 13 and w 300 give a width of 274.
  const Rect& caption = m_pCaptionText->m_rect;
  m_pCaptionLine->SetRect(caption.left, caption.bottom + 1, w - 2 * caption.left, 1);
}

// The top byte of a colour is its alpha and is passed on separately for the boxes. The default
// background 0xE1505050 gives the interior an alpha of 0xE1, or 225.
void Base::ApplyPalette()
{
  if (!m_pBorderBox || !m_pTopBox || !m_pInteriorBox || !m_pCaptionText || !m_pCaptionLine)
    return;
  const unsigned int background = GetPaletteColor("DialogBackgroundColor").GetValueOr(kDefaultBackgroundColor);
  const unsigned int foreground = GetPaletteColor("DialogForegroundColor").GetValueOr(kDefaultForegroundColor);
  const uint8_t foregroundAlpha = static_cast<uint8_t>(foreground >> 24);
  m_pBorderBox->SetColor(foreground);
  m_pBorderBox->SetAlpha(foregroundAlpha);
  m_pTopBox->SetColor(foreground);
  m_pTopBox->SetAlpha(foregroundAlpha);
  m_pInteriorBox->SetColor(background);
  m_pInteriorBox->SetAlpha(static_cast<uint8_t>(background >> 24));
  m_pCaptionText->SetColor(foreground);
  m_pCaptionLine->SetColor(foreground);
}

// --- mouse --------------------------------------------------------------------------------------------

bool Base::OnLeftDown(const Point&, unsigned int)
{
  // All eight mouse handlers ignore their arguments and give this same answer, so clearing
  // m_bSwallowMouse changes them together.
  return m_bSwallowMouse;
}

bool Base::OnLeftUp(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnLeftDblClk(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnRightDown(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnRightUp(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnRightDblClk(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnMouseMove(const Point&, unsigned int)
{
  return m_bSwallowMouse;
}

bool Base::OnMouseWheel(const Point&, int, unsigned int)
{
  return m_bSwallowMouse;
}

// --- fading controls ----------------------------------------------------------------------------------

bool Base::IsFadingKind(Window* window)
{
  // A new control class has to be added here to fade with the dialog, unless it derives from a
  // listed one. Boxes, lines and bracket sets are left out because Show and Hide animate them by
  // other calls. Null gives false.
  return dynamic_cast<SimpleSliderGroup*>(window) || dynamic_cast<PushButton*>(window) ||
         dynamic_cast<CheckBox*>(window) || dynamic_cast<Text*>(window) || dynamic_cast<ComboBox*>(window) ||
         dynamic_cast<ListBox*>(window) || dynamic_cast<FileExplorerView*>(window) ||
         dynamic_cast<RadioButton*>(window) || dynamic_cast<MultiText*>(window) || dynamic_cast<Edit*>(window) ||
         dynamic_cast<Tab*>(window) || dynamic_cast<PixmapButton*>(window);
}

namespace {

// Appends the window itself after its children, so the root comes last in the list.
void CollectDepthFirst(Window* window, std::vector<Window*>& out)
{
  for (Window* child : window->m_children)
  {
    if (child)
      CollectDepthFirst(child, out);
  }
  out.push_back(window);
}

} // namespace

void Base::CollectFadingWindows(std::vector<Window*>& fading, std::vector<Window*>& bracketSets) const
{
  for (Window* container : m_fadeContainers)
  {
    if (!container)
      continue;
    std::vector<Window*> subtree;
    CollectDepthFirst(container, subtree);
    for (Window* window : subtree)
    {
      // The caption has an animation of its own in Show and Hide while m_bAnimateCaption is set.
      // With the flag off it fades here like other text.
      if (m_bAnimateCaption && window == m_pCaptionText)
        continue;
      if (dynamic_cast<BracketSet*>(window))
        bracketSets.push_back(window);
      else if (IsFadingKind(window))
        fading.push_back(window);
    }
  }
}

// --- show and hide ------------------------------------------------------------------------------------

void Base::Show()
{
  // A second Show while showing or shown does nothing, so the hooks and signals are not repeated.
  if (m_iState == kShowing || m_iState == kShown || !m_pFrame)
    return;
  AnimationHandler* animator = m_pFrame->GetAnimator();
  const checked_value<unsigned int> group = m_animationGroup;
  if (m_iState == kHiding)
  {
    animator->CancelGroup(group);
    // The cancelled hide may have left the boxes and the caption line part of the way out. Their
    // rectangles serve as the targets below, so they must be put back first.
    OnRectChanged();
  }

  m_iState = kShowing;
  Window::Show();
  BringToFront(nullptr);
  m_pFrame->SetFocusedWindow(nullptr);
  m_pFrame->SetActiveDialog(this);
  OnShowing();
  // Asked for after OnShowing, so a subclass can still create or change controls there and have
  // them in the tab order.
  std::vector<Window*> order;
  GetTabOrder(order);
  m_pFrame->SetTabOrder(order);

  // Style 4 appears without animation, so the steps of OnShowAnimationDone are done here directly.
  if (m_iStyle == 4)
  {
    m_iState = kShown;
    m_firstAnimationId.Reset();
    if (!SetInitialFocus())
      m_pFrame->FocusFirst();
    OnRectChanged();
    TestAutomation::RecordEvent(m_caption, "FullyVisible");
  }
  else
  {
    const int w = GetWidth();
    const int h = GetHeight();
    Box* boxes[3] = { m_pBorderBox, m_pTopBox, m_pInteriorBox };
    std::vector<std::pair<Box*, Rect>> starts;
    if (m_iStyle == 3)
    {
      const Point mouse = m_pFrame->GetMousePosition();
      // Style 3 grows out of the mouse position, or out of the dialog's middle when the mouse is
      // outside the range tested below. The position is made relative to the dialog: a mouse at
      // (200, 150) over a dialog at (50, 50) gives (150, 100).
      Point origin(w / 2, h / 2);
      if (mouse.x >= 0 && mouse.x <= 482 && mouse.y >= 0 && mouse.y <= 345)
        origin = Point(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y);
      // Kept so that Hide can shrink the boxes back to the same point.
      m_zoomOrigin = origin;
      for (Box* box : boxes)
        starts.emplace_back(box, EmptyAt(origin));
    }
    else if (m_iStyle == 2)
    {
      // Style 2 unrolls downwards from the top row. The top box is left out, as the layout gives
      // it no size in this style.
      starts.emplace_back(m_pBorderBox, TopRow(m_pBorderBox->m_rect));
      starts.emplace_back(m_pInteriorBox, TopRow(m_pInteriorBox->m_rect));
    }
    else
    {
      // Style 0 slides up from one dialog height below its place, the others handled here slide
      // down from one height above. With h 100, a box at rows 0 to 99 starts at 100 to 199 in
      // style 0.
      const int dy = m_iStyle == 0 ? h : -h;
      for (Box* box : boxes)
        starts.emplace_back(box, MovedVertically(box->m_rect, dy));
    }
    m_firstAnimationId.Reset();
    for (const auto& start : starts)
    {
      const Rect target = start.first->m_rect;
      const unsigned int id = animator->AnimateRect(group, start.first, static_cast<int>(m_uBoxAnimationMs),
                                                    start.second, target);
      // The first box's id is what the caption, the line and the brackets wait for.
      if (!m_firstAnimationId.IsValid())
        m_firstAnimationId = id;
    }

    // A duration of zero still goes through the animator, so the caption gets its text and the
    // chain of ids stays the same.
    const int d = (m_iStyle != 1 && m_bAnimateCaption) ? static_cast<int>(m_uCaptionAnimationMs) : 0;
    const unsigned int captionId = animator->FadeInText(group, m_pCaptionText, d, String(""), m_caption,
                                                        m_firstAnimationId);
    const Rect lineRect = m_pCaptionLine->m_rect;
    animator->AnimateRect(group, m_pCaptionLine, d, LineStart(lineRect), lineRect, m_firstAnimationId);
    std::vector<Window*> fading;
    std::vector<Window*> bracketSets;
    CollectFadingWindows(fading, bracketSets);
    for (Window* container : m_fadeContainers)
    {
      // Only direct children are searched for brackets, whereas CollectFadingWindows walks the
      // whole subtree. A null container stands for no children.
      for (Window* child : container ? container->m_children : ChildList())
      {
        if (BracketSet* brackets = dynamic_cast<BracketSet*>(child))
          brackets->AnimateBracketIn(group, d, m_firstAnimationId);
      }
    }

    // With no caption animation to wait for (id 0), the controls follow the first box instead.
    const checked_value<unsigned int> afterId =
      captionId != 0 ? checked_value<unsigned int>(captionId) : m_firstAnimationId;
    // A subclass gets the dialog's group, so its own animations are cancelled together with the
    // rest, and the id after which the controls start.
    OnAnimateShow(group, m_uFadeAnimationMs, afterId);

    bool completionGiven = false;
    // The completion is the last thing of the show to run when every animation takes its end at once.
    for (Window* window : fading)
    {
      AnimationHandler::OptionalCompletion done;
      // Only the first fading window carries the completion, so the show is finished once and not
      // once per control.
      if (!completionGiven)
        done = AnimationHandler::Completion(boost::bind(&Base::OnShowAnimationDone, this));
      completionGiven = true;
      animator->FadeIn(group, window, static_cast<int>(m_uFadeAnimationMs), afterId, done);
    }
    for (Window* window : bracketSets)
      static_cast<BracketSet*>(window)->FadeCaptionIn(group, static_cast<int>(m_uCaptionAnimationMs), afterId);

    // The state is tested again because OnAnimateShow is a subclass hook and may have hidden the
    // dialog.
    if (!completionGiven && m_iState == kShowing)
    {
      // No control fades: the show completes with the last of its own animations, or at once when
      // none runs, so that the frame's input is never left blocked in state 1.
      if (animator->HasAnimations(group))
      {
        unsigned int lastId = 0;
        for (const auto& entry : animator->GetAnimations())
        {
          if (entry.second.group == group)
            lastId = entry.first;
        }
        // Start and end are the same value, so nothing visible changes; the animation is there to
        // run the completion after lastId.
        animator->AnimateValue(group, this, 1, m_fAnimatedValue, m_fAnimatedValue, lastId,
                               AnimationHandler::Completion(boost::bind(&Base::OnShowAnimationDone, this)));
      }
      else
      {
        OnShowAnimationDone();
      }
    }
  }

  // FinishHide undoes this under the same flag, so m_bCacheText must not change while the dialog
  // is up.
  if (m_bCacheText && GetCanvas())
    GetCanvas()->SetTextCachingWindow(this, true);
  // These tell that Show has done its setup, not that the animation has ended: the state can still
  // be kShowing. For the end of the animation, look at m_iState.
  OnShown();
  m_shown.Emit();
}

void Base::OnShowAnimationDone()
{
  // Ignores a completion that arrives once the dialog has left the showing state.
  if (m_iState != kShowing || !m_pFrame)
    return;
  m_iState = kShown;
  m_firstAnimationId.Reset();
  // Show cleared the focus, and it is given out only now. A subclass that sets it itself returns
  // true, which keeps FocusFirst from moving it.
  if (!SetInitialFocus())
    m_pFrame->FocusFirst();
  OnRectChanged();
  TestAutomation::RecordEvent(m_caption, "FullyVisible");
}

void Base::Hide(bool animate)
{
  // A hide already under way is left to run, so Hide(false) does not cut short an earlier
  // Hide(true).
  if (m_iState == kHidden || m_iState == kHiding || !m_pFrame)
    return;
  AnimationHandler* animator = m_pFrame->GetAnimator();
  const checked_value<unsigned int> group = m_animationGroup;
  // A dialog still on its way in is not animated back out: its animations are cancelled and it is
  // hidden at once.
  if (m_iStyle == 4 || m_iState == kShowing || !animate)
  {
    if (m_iState == kShowing)
      animator->CancelGroup(group);
    FinishHide();
    return;
  }

  m_iState = kHiding;
  m_pFrame->SetFocusedWindow(nullptr);
  OnAnimateHide(group, m_uFadeAnimationMs, checked_value<unsigned int>());

  std::vector<Window*> fading;
  std::vector<Window*> bracketSets;
  CollectFadingWindows(fading, bracketSets);
  m_firstAnimationId.Reset();
  for (Window* window : fading)
  {
    const unsigned int id = animator->FadeOut(group, window, static_cast<int>(m_uFadeAnimationMs));
    // The first control's fade is what the caption, line and brackets wait for. When no control
    // fades the id stays unset.
    if (!m_firstAnimationId.IsValid())
      m_firstAnimationId = id;
  }
  for (Window* window : bracketSets)
    static_cast<BracketSet*>(window)->FadeCaptionOut(group, static_cast<int>(m_uCaptionAnimationMs),
                                                    checked_value<unsigned int>());

  const int d = (m_iStyle != 1 && m_bAnimateCaption) ? static_cast<int>(m_uCaptionAnimationMs) : 0;
  unsigned int captionId = 0;
  // With the flag off the caption is already among the fading windows, and a second fade here
  // would double it.
  if (m_bAnimateCaption)
    captionId = animator->FadeOut(group, m_pCaptionText, d, m_firstAnimationId);
  const Rect lineRect = m_pCaptionLine->m_rect;
  animator->AnimateRect(group, m_pCaptionLine, d, lineRect, LineStart(lineRect), m_firstAnimationId);
  for (Window* container : m_fadeContainers)
  {
    for (Window* child : container ? container->m_children : ChildList())
    {
      if (BracketSet* brackets = dynamic_cast<BracketSet*>(child))
        brackets->AnimateBracketOut(group, d, m_firstAnimationId);
    }
  }

  const checked_value<unsigned int> afterId =
    captionId != 0 ? checked_value<unsigned int>(captionId) : m_firstAnimationId;
  const int h = GetHeight();
  const int boxMs = static_cast<int>(m_uBoxAnimationMs);
  // Given only to the last box animation of each style, so that FinishHide runs once, at the end
  // of the chain.
  const AnimationHandler::OptionalCompletion done =
    AnimationHandler::Completion(boost::bind(&Base::FinishHide, this));
  if (m_iStyle == 3)
  {
    const Point origin = m_zoomOrigin.GetValueOr(Point(GetWidth() / 2, h / 2));
    animator->AnimateRect(group, m_pBorderBox, boxMs, m_pBorderBox->m_rect, EmptyAt(origin), afterId);
    animator->AnimateRect(group, m_pTopBox, boxMs, m_pTopBox->m_rect, EmptyAt(origin), afterId);
    m_zoomOrigin.Reset();
    animator->AnimateRect(group, m_pInteriorBox, boxMs, m_pInteriorBox->m_rect, EmptyAt(origin), afterId, done);
  }
  else if (m_iStyle == 2)
  {
    animator->AnimateRect(group, m_pBorderBox, boxMs, m_pBorderBox->m_rect, TopRow(m_pBorderBox->m_rect), afterId);
    animator->AnimateRect(group, m_pInteriorBox, boxMs, m_pInteriorBox->m_rect, TopRow(m_pInteriorBox->m_rect),
                          afterId, done);
  }
  else
  {
    // The reverse of Show: style 0 leaves downwards by one dialog height, the others upwards.
    const int dy = m_iStyle == 0 ? h : -h;
    animator->AnimateRect(group, m_pBorderBox, boxMs, m_pBorderBox->m_rect,
                          MovedVertically(m_pBorderBox->m_rect, dy), afterId);
    animator->AnimateRect(group, m_pTopBox, boxMs, m_pTopBox->m_rect, MovedVertically(m_pTopBox->m_rect, dy),
                          afterId);
    animator->AnimateRect(group, m_pInteriorBox, boxMs, m_pInteriorBox->m_rect,
                          MovedVertically(m_pInteriorBox->m_rect, dy), afterId, done);
  }
}

void Base::FinishHide()
{
  if (m_iState == kHidden)
    return;
  // Set before the hooks and the signal, so that code they call sees the dialog as hidden. Members
  // are still used after m_hidden has been emitted, so a handler must not delete the dialog.
  m_iState = kHidden;
  m_firstAnimationId.Reset();
  Window::Hide();
  OnHidden();
  m_hidden.Emit();
  if (m_bCacheText && GetCanvas())
    GetCanvas()->SetTextCachingWindow(this, false);
  if (m_pFrame)
    m_pFrame->ClearActiveDialog(this);
  // Puts back the rectangles that the hide animation moved. The next Show takes them as its
  // targets, and with the window already hidden the jump is not seen.
  OnRectChanged();
  // Runs after every hide, including one that had no animation.
  OnHideAnimationDone(m_animationGroup, m_uFadeAnimationMs, checked_value<unsigned int>());
  TestAutomation::RecordEvent(m_caption, "FullyHidden");
}

// --- keys and the default virtual operations ----------------------------------------------------------

bool Base::OnDialogKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  if (key != kEscapeKey)
    return false;
  Window* focused = m_pFrame ? m_pFrame->GetFocusedWindow() : nullptr;
  // A focused control that wants Escape for itself gets it first; false passes the key on and the
  // dialog stays open.
  if (focused && focused->WantsKey(key, flags, repeat))
    return false;
  OnCancel();
  return true;
}

bool Base::OnDialogKeyRelease(unsigned int, unsigned int)
{
  return false;
}

void Base::OnShowing() {}

// Accepting and cancelling do the same by default. An override that should still close the dialog
// has to call Hide or this version.
void Base::OnAccept()
{
  Hide(true);
}

void Base::OnCancel()
{
  Hide(true);
}

void Base::OnShown() {}
void Base::OnHidden() {}

bool Base::SetInitialFocus()
{
  // False makes the caller fall back to the frame's FocusFirst.
  return false;
}

void Base::OnAnimateShow(const checked_value<unsigned int>&, unsigned int, const checked_value<unsigned int>&) {}
void Base::OnAnimateHide(const checked_value<unsigned int>&, unsigned int, const checked_value<unsigned int>&) {}
void Base::OnHideAnimationDone(const checked_value<unsigned int>&, unsigned int, const checked_value<unsigned int>&)
{
}

} // namespace Dialog
} // namespace UI
