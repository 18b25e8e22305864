#pragma once

#include "Controller/KeyValueCoding.h"
#include "UI/KeyEventType.h"
#include "UI/LifeFlag.h"
#include "UI/MouseEventType.h"
#include "Util/CheckedValue.h"
#include "Util/FolderPath.h"
#include "Util/Object.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace UI {

class AnimationHandler;
class Canvas;
class Design;
class DIBits;
class DrawContext;
class FocusIndicator;
class Menu;
class Window;

namespace Dialog {
class Base;
}

namespace Native {
class AccessibilityServerRoot;
class HostWindow;
} // namespace Native

// Mouse and key flags of the host.
enum InputFlags
{
  kInputLeftButton = 0x1,
  kInputMiddleButton = 0x2,
  kInputRightButton = 0x4,
  kInputControl = 0x8,
  kInputShift = 0x10,
  kInputCommand = 0x20
};

// One tree of windows shown in one host window: it collects invalidated rectangles and paints them,
// routes mouse and keys, keeps the focus, the capture, the hover set and the window timers, and owns the
// animator and the focus indicator.
class Frame : public Object, public Controller::KeyValueCoding
{
public:
  struct TimerInfo
  {
    int m_nID = 0;
    int m_nIntervalMs = 0;
    uint32_t m_uLastFire = 0;
    Window* m_pWindow = nullptr;
    bool m_bEnabled = true;
    bool m_bOneShot = false;
  };

  Frame(Canvas* canvas, void* nativeView, DrawContext* drawContext, const Point& viewOffset, const String& name,
        const Rect& clientRect);
  virtual ~Frame();

  // --- attachment ---------------------------------------------------------------------------------
  void SetNativeView(void* nativeView, DrawContext* drawContext);
  void SetClientRect(const Rect& clientRect);
  void SetViewOffset(const Point& viewOffset);
  void SetDrawingEnabled(bool enabled) { m_bDrawingEnabled = enabled; }
  void SetRootWindow(Window* window);
  void SetHostWindow(Native::HostWindow* hostWindow) { m_pHostWindow = hostWindow; }
  void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled; }

  // --- window list --------------------------------------------------------------------------------
  void AddWindow(Window* window);
  void BringWindowToFront(Window* window, Window* above);
  void SendWindowToBack(Window* window, Window* below);
  Window* GetWindow(unsigned int index) const;
  Window* GetWindowAt(unsigned int index) const { return GetWindow(index); }
  checked_value<unsigned int> GetWindowIndex(const Window* window) const;
  Window* FindWindow(const String& name) const;
  void OnWindowCreated(Window* window);
  void OnWindowRemoved(Window* window, bool leavingFrame);
  Menu* GetPopupMenu() const { return m_pPopupMenu; }
  // The frame's shared context menu; not owned.
  void SetPopupMenu(Menu* menu) { m_pPopupMenu = menu; }

  // --- invalidation and painting ------------------------------------------------------------------
  void Invalidate(const Rect& canvasRect, bool updateNow);
  void InvalidateAndPaint(const Rect& canvasRect);
  void Paint(bool consumeDirtyRects);
  void Draw() { Paint(true); }
  void RequestRepaint();
  void SetBackgroundColor(checked_value<unsigned int> argb) { m_backgroundColor = argb; }
  checked_value<unsigned int> GetBackgroundColor() const { return m_backgroundColor; }
  void SetBackgroundBitmap(boost::shared_ptr<DIBits> bitmap) { m_pBackgroundBitmap = bitmap; }

  // --- layouts, translation, designer, accessibility, key-value coding ----------------------------
  bool SaveLayout();
  bool LoadLayout(const Util::FolderPath& folder = Util::FolderPath());
  String Translate(const String& text, const String& context) const;
  bool IsDesignSuppressed() const;
  void SetDesignSuppressed(bool suppressed);
  Native::AccessibilityServerRoot* GetAccessibilityRoot();
  void InvalidateAccessibility();
  // A prompt that labels a control for assistive technology, as the text beside a field does on the
  // screen. The pair is forgotten when either window leaves the frame.
  void SetAccessibleLabel(Window* control, Window* label);
  Window* GetAccessibleLabel(const Window* control) const;
  // The control a prompt labels, or null.
  Window* GetLabelledWindow(const Window* label) const;
  // Texts and links shown side by side as one sentence, in reading order: assistive technology reads
  // them as one text, in which each link is a link. Forgotten when a piece leaves the frame.
  void SetAccessibleSentence(const std::vector<Window*>& pieces);
  // The pieces of the sentence that holds the window, or none.
  std::vector<Window*> GetAccessibleSentence(const Window* piece) const;
  boost::any ValueForKey(const String& key) override;

  // --- mouse --------------------------------------------------------------------------------------
  bool OnMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta);
  bool HandleMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta);
  virtual bool InterceptMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta);
  bool DispatchMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int delta,
                          Window** cursorWindow, bool hitTestOnly);
  bool DispatchMouseEventToWindow(Window* window, MouseEventType type, const Point& point, unsigned int flags,
                                  int delta, Window** cursorWindow, bool hitTestOnly);
  bool SendMouseEvent(MouseEventType type, Window* window, const Point& localPoint, unsigned int flags, int delta);
  void OnMouseEntered();
  void OnMouseExited();
  void UpdateHoverWindows(Window* underMouse);
  int AccumulateWheelDelta(const void* key, float delta);
  Point GetMousePosition() const;
  Point GetScreenOrigin() const;

  // --- capture ------------------------------------------------------------------------------------
  void SetMouseCapture(Window* window);
  void ReleaseMouseCapture() { m_pCapture = nullptr; }
  Window* GetMouseCapture() const { return m_pCapture; }
  // The window that is losing the capture to another, only while SetMouseCapture sends it its release:
  // that release is no user's, so a control ends its press without acting on it.
  Window* GetWindowLosingCapture() const { return m_pLosingCapture; }

  // --- keys ---------------------------------------------------------------------------------------
  bool OnKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat);
  bool HandleKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat);
  bool DispatchKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat,
                        bool* handledByDesigner);
  void EmitTabPressed(bool shift) { m_tabPressed.Emit(shift); }

  // --- focus --------------------------------------------------------------------------------------
  void SetFocusedWindow(Window* window);
  Window* GetFocusedWindow() const { return m_focusedWindow; }
  Window* GetPendingFocus() const { return m_pendingFocus; }
  void SetTabOrder(const std::vector<Window*>& order);
  const std::vector<Window*>& GetTabOrder() const { return m_tabOrder; }
  void FocusFirst();
  void MoveFocus(bool forward);
  void FocusNext() { MoveFocus(true); }
  void FocusPrevious() { MoveFocus(false); }
  void ActivateHostWindow();
  void RestorePendingFocus();
  void SuspendFocus();
  void UpdateFocusIndicator(bool immediate);
  void ShowFocusIndicator();
  void SetFocusIndicatorTimeout(checked_value<unsigned int> timeoutMs);
  bool IsFocusIndicatorShown() const { return m_focusIndicatorShownAt.IsValid(); }
  FocusIndicator* GetFocusIndicator() const { return m_pFocusIndicator; }

  // --- active dialog ------------------------------------------------------------------------------
  void SetActiveDialog(Dialog::Base* dialog);
  void ClearActiveDialog(Dialog::Base* dialog);
  Dialog::Base* GetActiveDialog() const;

  // --- timers -------------------------------------------------------------------------------------
  int AddTimer(Window* window, int intervalMs, bool oneShot);
  void RemoveTimer(int id);
  void OnIdle();
  const std::vector<TimerInfo>& GetTimers() const { return m_timers; }

  // --- accessors ----------------------------------------------------------------------------------
  Canvas* GetCanvas() const { return m_pCanvas; }
  Native::HostWindow* GetHostWindow() const { return m_pHostWindow; }
  void* GetNativeView() const { return m_pNativeView; }
  DrawContext* GetDrawContext() const { return m_pDrawContext; }
  AnimationHandler* GetAnimator() const { return m_pAnimator.get(); }
  Design* GetDesign() const { return m_pDesign.get(); }
  // Reads false once the frame is gone, for code that runs a nested loop or a dialog over it.
  std::shared_ptr<const bool> WatchLife() const { return m_life.Watch(); }
  Window* GetRootWindow() const { return m_pRootWindow; }
  const Rect& GetClientRect() const { return m_clientRect; }
  const Point& GetDrawOffset() const { return m_drawOffset; }
  const Point& GetViewOffset() const { return m_viewOffset; }
  const std::vector<Window*>& GetWindows() const { return m_windows; }
  const std::vector<Rect>& GetDirtyRects() const { return m_dirtyRects; }
  const std::set<Window*>& GetHoverWindows() const { return m_hoverWindows; }
  bool IsInputEnabled() const { return m_bInputEnabled; }
  bool IsDrawingEnabled() const { return m_bDrawingEnabled; }
  bool IsDestroying() const { return m_bDestroying; }
  unsigned int GetDefaultColor(unsigned int index) const
  {
    return index < m_defaultColors.size() ? m_defaultColors[index] : 0;
  }

  Signal<> m_dialogClosed;
  Signal<bool> m_tabPressed;

private:
  // Adds a rectangle of the client area (clipped, not empty) to the dirty list by the merge rule.
  void AddDirtyRect(const Rect& r);
  void MoveFocusIndicatorToEnd();
  bool DeliverMouseEvent(Window* window, MouseEventType type, const Point& canvasPoint, unsigned int flags, int delta);
  bool DeliverKeyEvent(Window* window, KeyEventType type, unsigned int key, char character, unsigned int flags,
                       bool repeat);
  bool IsDialogAnimating() const;
  void ForgetWindow(Window* window, bool leavingFrame);
  void RemoveTimerAt(size_t index);
  bool IsInFrame(const Window* window) const;

public:
  Canvas* m_pCanvas;
  Native::HostWindow* m_pHostWindow = nullptr;
  void* m_pNativeView;
  std::unique_ptr<Native::AccessibilityServerRoot> m_pAccessibilityRoot;
  DrawContext* m_pDrawContext;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  bool m_bDrawingEnabled = false;
  bool m_bInputEnabled = true;
  Point m_drawOffset;
  Point m_viewOffset;
  Rect m_clientRect;
  std::unique_ptr<AnimationHandler> m_pAnimator;
  Window* m_pRootWindow = nullptr;
  std::vector<Window*> m_windows;
  bool m_bDestroying = false;
  Window* m_focusedWindow = nullptr;
  Window* m_pendingFocus = nullptr;
  checked_value<unsigned int> m_focusIndicatorTimeout = checked_value<unsigned int>(3000);
  checked_value<unsigned int> m_focusIndicatorShownAt;
  std::vector<Window*> m_tabOrder;
  // Each control with its prompt.
  std::vector<std::pair<Window*, Window*>> m_accessibleLabels;
  std::vector<std::vector<Window*>> m_accessibleSentences;
  FocusIndicator* m_pFocusIndicator = nullptr;
  Window* m_pCapture = nullptr;
  Window* m_pLosingCapture = nullptr;
  String m_layoutName;
  Dialog::Base* m_pActiveDialog = nullptr;
  Menu* m_pPopupMenu = nullptr;
  checked_value<unsigned int> m_backgroundColor = checked_value<unsigned int>(0xFF000000u);
  boost::shared_ptr<DIBits> m_pBackgroundBitmap;
  std::vector<Rect> m_dirtyRects;
  bool m_bOverlayWasActive = false;
  bool m_bOverlayFlagWas = false;
  unsigned int m_overlayModeWas = 0;
  const void* m_pWheelTarget = nullptr;
  float m_wheelRemainder = 0.0f;
  std::vector<unsigned int> m_defaultColors;
  std::vector<TimerInfo> m_timers;
  checked_value<unsigned int> m_currentTimer;
  checked_value<unsigned int> m_timerScanEnd;
  std::unique_ptr<Design> m_pDesign;
  std::set<Window*> m_hoverWindows;
  bool m_bMouseInside = false;
  bool m_bHoverUpdatePending = false;
  // Set while the idle step runs, so that a nested main loop reaching it again skips this frame.
  bool m_bInIdle = false;
  // The window that sets the cursor, while the mouse dispatch that chose it runs window code.
  Window* m_pDispatchCursorWindow = nullptr;
  // A key's or a click's handler may close the host window, which deletes this frame.
  LifeFlag m_life;
};

} // namespace UI
