#pragma once

#include "UI/LifeFlag.h"
#include "Util/CheckedValue.h"
#include "Util/Object.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace Util {
class ConfigFile;
class FilePath;
} // namespace Util

namespace UI {

class Canvas;
class CanvasUICodeToken;
class DrawContext;
class Frame;
struct Size;

namespace Native {

class DIBSection;
class Menu;

// The eight style flags of a host window, copied whole into the native window when it is made.
struct HostWindowStyle
{
  bool m_bBorderless = false;
  bool m_bUtility = false;
  bool m_bResizable = true;
  bool m_bMinimizeBox = true;
  bool m_bZoomBox = true;
  bool m_bCloseBox = true;
  bool m_bSeventhFlag = false;
  bool m_bHideTitleButtons = false;

  HostWindowStyle() = default;
  HostWindowStyle(bool borderless, bool utility, bool resizable, bool minimizeBox, bool zoomBox, bool closeBox,
                  bool seventh, bool hideTitleButtons)
    : m_bBorderless(borderless)
    , m_bUtility(utility)
    , m_bResizable(resizable)
    , m_bMinimizeBox(minimizeBox)
    , m_bZoomBox(zoomBox)
    , m_bCloseBox(closeBox)
    , m_bSeventhFlag(seventh)
    , m_bHideTitleButtons(hideTitleButtons)
  {
  }
};

// Optional key hooks consulted before (phase 0) and after (phase 1) the frame.
class KeyboardMessageHandler
{
public:
  virtual ~KeyboardMessageHandler() = default;
  virtual bool HandleKeyMessage(int phase, int type, unsigned int key, int character, unsigned int flags, bool repeat,
                                bool* stop) = 0;
};

// The abstract native window (or embedded view) that shows one frame. It owns the frame and the
// frame's draw context; the native layer derives from it and implements the window-system slots.
class HostWindow : public Object
{
public:
  typedef std::function<void(void*)> IdleCallback;
  typedef std::function<void*(void* context, unsigned int eventId, void* data)> CustomEventHandler;

  HostWindow(Canvas* canvas, const String& name, Frame* frame = nullptr, Util::ConfigFile* configFile = nullptr);
  virtual ~HostWindow();

  // --- window-system slots, in this order ---------------------------------------------------------
  virtual void Close() = 0;
  virtual bool IsMouseInside();
  virtual void CloseLater() = 0;
  virtual void RepaintPending() = 0;
  virtual void InvalidateRect(const Rect& rect);
  virtual String GetTitle() = 0;
  virtual void SetTitle(const String& title, bool documentEdited) = 0;
  virtual void SetRepresentedFile(const Util::FilePath& path);
  virtual void SetParentWindow(void* parentView);
  virtual void SetResizable(bool resizable, bool force) = 0;
  virtual void OrderFront() = 0;
  virtual void SetWindowRect(int left, int top, int width, int height) = 0;
  virtual Rect GetNativeWindowRect() = 0;
  virtual Rect GetWindowRect() = 0;
  virtual Point GetNativeWindowPosition() = 0;
  virtual Point GetWindowPosition() = 0;
  virtual bool IsMaximized();
  virtual void SetMaximized(bool maximized) = 0;
  virtual void Minimize() = 0;
  virtual void Show(bool activate) = 0;
  virtual void Hide() = 0;
  virtual void BringToFront(bool show, bool activate) = 0;
  virtual void SendToBack(bool show, bool makeKey) = 0;
  virtual bool IsMainWindow() = 0;
  virtual void SetCustomEventHandler(CustomEventHandler handler, void* context, const std::vector<unsigned int>& ids) = 0;
  virtual void AcceptFileDrops() = 0;
  virtual void StartFileDrag(const String& path, const Point& screenPoint, const DIBSection& image,
                             const Point& offset) = 0;
  virtual void SetAccessible(bool accessible);
  virtual bool IsAccessible();
  virtual void* GetPaintContext();
  virtual void CreateNativeWindow(void* parentView, void* embedView, const String& title) = 0;
  virtual void Destroy(bool closeWindow) = 0;
  virtual void SyncRectsFromNative() = 0;
  virtual void ApplyClientRect() = 0;
  virtual void OnDestroying() = 0;

  // The idle timer belongs to the window system: the base only records the request.
  virtual void StartIdleTimer(int intervalMs);
  virtual void SetIdleTimerInterval(int intervalMs);
  virtual void StopIdleTimer();

  // --- creation and the rest ----------------------------------------------------------------------
  void Create(void* parentView, void* embedView, const String& title, const Rect& windowRect, bool maximized,
              bool show, const HostWindowStyle& style, bool constrainToDisplay);
  void CreateWithSavedGeometry(void* parentView, void* embedView, const String& title, const Rect& windowRect,
                               bool maximized, bool show, const HostWindowStyle& style, bool keepSize,
                               bool constrainToDisplay);
  void SetFrame(Frame* frame);
  // Virtual so that the window system can hand the new token on to its idle timer.
  virtual void SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token);
  // The menu bar: null without a frame; made on first use through the platform services. The window
  // system's host class, which knows the menu classes, deletes it with itself.
  Menu* GetMenu();
  void SetVisible(bool visible, bool recordOnly);
  void SetIdleCallback(IdleCallback callback, void* userData);
  void OnIdleTimer();
  void ApplySizeLimits();
  void SetKeyForwardView(void* view, bool flag);
  void SetKeyForwardValue(unsigned int value, bool flag);
  // The common first step of Destroy.
  void OnDestroy();
  // Resizes the window so that its client area gets the size; the window keeps its position.
  void SetClientSize(const Size& size);

  Frame* GetFrame() const { return m_pFrame.get(); }
  void* GetNativeView() const { return m_pView; }
  bool IsShown() const { return m_bVisible; }
  Canvas* GetCanvas() const { return m_pCanvas; }
  DrawContext* GetDrawContext() const { return m_pDrawContext.get(); }
  bool IsIdleTimerRunning() const { return m_bIdleTimerRunning; }
  int GetIdleTimerInterval() const { return m_idleIntervalMs; }

  // "%1/%2.%3" with "HostWindowGeometry", the name and the field ("Geometry" or "Maximized").
  String GetGeometryKey(const String& field) const;

  Signal<HostWindow*> m_sigDestroyed;
  Signal<> m_sigCloseRequested;
  Signal<HostWindow*> m_sigClosing;
  Signal<> m_sigActivated;
  Signal<> m_sigDeactivated;
  Signal<const std::vector<String>&> m_sigFilesDropped;
  Signal<const Point&> m_sigDragEntered;
  Signal<> m_sigDragExited;

  Canvas* m_pCanvas = nullptr;
  Util::ConfigFile* m_pConfigFile = nullptr;
  boost::shared_ptr<CanvasUICodeToken> m_pToken;
  bool m_bOwnsWindow = false;
  void* m_pView = nullptr;
  bool m_bCloseVetoed = false;
  bool m_bClosing = false;
  bool m_bKeepOpenOnClose = false;
  std::unique_ptr<DrawContext> m_pDrawContext;
  std::unique_ptr<Frame> m_pFrame;
  Menu* m_pMenu = nullptr;
  bool m_bVisible = false;
  bool m_bMaximized = false;
  bool m_bManagedGeometry = false;
  HostWindowStyle m_style;
  Rect m_windowRect;
  Rect m_clientRect;
  bool m_bAccessible = true;
  // Set before Create for the canvas's tooltip window: the window system then makes it a tooltip that
  // never takes the focus.
  bool m_bToolTip = false;
  // Set before Create for a window that asks something of the user: assistive technology is told it
  // is a dialog, so that a screen reader reads what the window says as it opens, not only its title
  // and the focused control.
  bool m_bAccessibleDialog = false;
  checked_value<int> m_minWidth;
  checked_value<int> m_minHeight;
  checked_value<int> m_maxWidth;
  checked_value<int> m_maxHeight;
  IdleCallback m_fnIdleCallback;
  void* m_pIdleUserData = nullptr;
  bool m_bInIdleCallback = false;
  KeyboardMessageHandler* m_pPreKeyHandler = nullptr;
  KeyboardMessageHandler* m_pPostKeyHandler = nullptr;
  void* m_pKeyForwardView = nullptr;
  unsigned int m_uKeyForwardValue = 0;
  bool m_bKeyForwardFlag = false;
  CustomEventHandler m_fnCustomEventHandler;
  void* m_pCustomEventContext = nullptr;
  std::vector<unsigned int> m_customEventIDs;
  String m_title;

protected:
  bool m_bIdleTimerRunning = false;
  int m_idleIntervalMs = 0;
  // Tells the host's own methods whether outside code they called (a hook, a signal) deleted the host.
  LifeFlag m_life;
};

} // namespace Native
} // namespace UI
