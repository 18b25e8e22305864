#pragma once

#include "UI/KeyEventType.h"
#include "UI/LifeFlag.h"
#include "UI/MouseEventType.h"
#include "Util/CheckedValue.h"
#include "Util/PropertyHolder.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/core/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace UI {

class Box;
class Cursor;
class DrawContext;
class Frame;
class PushButton;
class Text;
class Window;

namespace Native {
class HostWindow;
class PopupMenu;
} // namespace Native

// The runtime layout designer every frame carries. While Caps Lock is on (and the developer's
// preferences allow it) it takes the frame's mouse and keys: windows are selected, moved, resized,
// aligned, edited, created and deleted, and layouts are saved and reloaded, while a small readout
// window below the frame tells what is selected.
class Design : private boost::noncopyable
{
public:
  explicit Design(Frame* frame);
  ~Design();

  // --- called by the frame ------------------------------------------------------------------------
  void Update();
  bool OnMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta);
  bool OnKeyEvent(KeyEventType type, unsigned int key, unsigned int flags, bool repeat);
  void Draw(DrawContext& dc);
  bool IsActive() const { return m_bActive; }
  bool IsSuppressed() const { return m_bSuppressed; }
  void SetSuppressed(bool suppressed) { m_bSuppressed = suppressed; }
  Rect GetTrimRect() const;
  // A window leaves the frame (deleted or moved elsewhere): every reference to it and its subtree goes.
  void ForgetWindow(Window* window);

  // --- shared by the concerns ---------------------------------------------------------------------
  void ClearPrompt();
  void UpdateReadout();
  void SetReadoutText(const String& text);
  void SelectOnly(Window* window);
  void InvalidateWindow(Window* window);
  void InvalidateSelection();
  void InvalidateRubberBand();
  void InvalidateClient();
  void CancelRubberBand();
  void EndPropertyMode();
  bool IsSelected(const Window* window) const;
  // The metric mode ends when the first selected window has no value at the selected index.
  void ApplyMetricCheck();

  // --- keys ---------------------------------------------------------------------------------------
  void HandleKey(KeyEventType type, unsigned int key, unsigned int flags, bool repeat);
  void HandleArrowKey(unsigned int key, unsigned int flags);
  void HandleCommandKey(unsigned int key, unsigned int flags, bool* messageShown);
  void ApplyPendingCommand(unsigned int key);
  void Align(char command, unsigned int key);
  void Space(char command, unsigned int key);
  void WalkSelection(unsigned int key, bool shift);

  // --- editing commands ---------------------------------------------------------------------------
  void StepMetricMode(bool backwards);
  void StepPropertyMode(bool backwards);
  void EditProperty();
  void AcceptPrompt();
  void EditPrompt(unsigned int key, bool shift);
  void FindWindow(bool askForText, bool forward, bool listOnly);
  void CreateChildWindow();
  void DeleteSelection();
  void ToggleNoSelect();
  void SaveLayout();
  void LoadLayout();
  void SaveActiveDialogLayout();
  // True when it put a message of its own in the readout (or the designer went meanwhile).
  bool HandleScreenshotKey(unsigned int flags);
  void SetButtonCaption(PushButton* button, const String& caption);
  // Runs the inline editor over the frame; false when cancelled or when the designer went away meanwhile.
  bool AskForText(String& text);

  // --- mouse --------------------------------------------------------------------------------------
  void HandleMouseEvent(MouseEventType type, const Point& point, unsigned int flags);
  void OnLeftDown(const Point& point, unsigned int flags);
  void OnTrimLeftDown(const Point& point);
  void OnLeftUp();
  void OnLeftDoubleClick();
  void OnMouseMove(const Point& point, unsigned int flags);
  void OnTrimMouseMove(const Point& point, unsigned int flags);
  void OnRightDown(const Point& point);
  Window* HitTest(const Point& point, Window* window) const;
  Window* HitTestTopLevel(const Point& point) const;
  static int HitTestHandles(int x, int y, const Rect& rect, bool fixedWidth, bool fixedHeight);
  checked_value<int> HandleAtPoint(const Point& point) const;
  int HandleAtWindow(Window* window, const Point& point) const;
  static Cursor GetHandleCursor(int handle);
  void ApplyDrag(Point delta, bool constrain);
  void SetWindowEdges(Window* window, Point topLeft, Point bottomRight, int handle);
  boost::shared_ptr<Native::PopupMenu> BuildWindowMenu(Window* window, const Point& point);
  void AppendMenuItem(const boost::shared_ptr<Native::PopupMenu>& menu, const String& text, unsigned int id);
  void CaptureMouse();
  void ReleaseProxyCapture();

  // --- state --------------------------------------------------------------------------------------
  Signal<> m_sigChanged;
  Frame* m_pFrame;
  bool m_bActive = false;
  bool m_bSuppressed = false;
  bool m_bPrevented = false;
  bool m_bDisabled = true;
  Window* m_pMouseProxyWindow = nullptr;
  std::unique_ptr<Native::HostWindow> m_pReadoutHostWindow;
  Box* m_pReadoutBox = nullptr;
  Text* m_pReadoutText = nullptr;
  std::vector<Window*> m_noSelectWindows;
  checked_value<Point> m_bandStart;
  checked_value<Point> m_bandEnd;
  Window* m_pBandContainer = nullptr;
  std::vector<Window*> m_selection;
  checked_value<unsigned int> m_metricIndex;
  // Property mode: the holder and the name of its current property (a name stays meaningful when the
  // holder's map changes; an iterator would not).
  struct CurrentProperty
  {
    Window* m_pHolder = nullptr;
    String m_name;
    bool m_bOn = false;
  } m_currentProperty;
  checked_value<Point> m_dragStart;
  int m_dragHandle = 0;
  std::vector<Rect> m_dragStartRects;
  checked_value<char> m_pendingCommand;
  checked_value<char> m_newPrompt;
  checked_value<char> m_editPrompt;
  String m_promptName;
  String m_promptText;
  bool m_bPromptSecondField = false;
  std::vector<Window*> m_menuWindows;
  bool m_bShowSelection = true;
  bool m_bTrimMode = false;
  bool m_bTrimEntireFrame = true;
  Rect m_trimRect = Rect(0, -1, 0, -1);
  String m_findText;
  // Set while the designer is destroyed or a window is forgotten, and bumped whenever the activity
  // changes, so that a nested loop (menu, editor, message box) can tell that its caller's state is gone.
  unsigned int m_uGeneration = 0;
  LifeFlag m_life;
};

} // namespace UI
