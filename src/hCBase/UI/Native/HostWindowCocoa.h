#pragma once

#include "UI/HostWindow.h"
#include "UI/Native/WindowTraits.h"

#include <memory>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace UI {

class UpdateTimer;

namespace Native {

class FrameView;

// The host window on GTK: an own GtkWindow whose only child is the frame view, or a frame view put
// into a GtkContainer of this process. Every live host with a native view is in one registry, found by
// its X window id (the window number) or by its view.
class HostWindowCocoa : public HostWindow
{
public:
  HostWindowCocoa(Canvas* canvas, const String& name, Frame* frame = nullptr, Util::ConfigFile* configFile = nullptr);
  ~HostWindowCocoa() override;

  void Close() override;
  bool IsMouseInside() override;
  void CloseLater() override;
  void RepaintPending() override;
  void InvalidateRect(const Rect& rect) override;
  String GetTitle() override;
  void SetTitle(const String& title, bool documentEdited) override;
  void SetParentWindow(void* parentView) override;
  void SetResizable(bool resizable, bool force) override;
  void OrderFront() override;
  void SetWindowRect(int left, int top, int width, int height) override;
  Rect GetNativeWindowRect() override;
  Rect GetWindowRect() override;
  Point GetNativeWindowPosition() override;
  Point GetWindowPosition() override;
  bool IsMaximized() override;
  void SetMaximized(bool maximized) override;
  void Minimize() override;
  void Show(bool activate) override;
  void Hide() override;
  void BringToFront(bool show, bool activate) override;
  void SendToBack(bool show, bool makeKey) override;
  bool IsMainWindow() override;
  void SetCustomEventHandler(CustomEventHandler handler, void* context, const std::vector<unsigned int>& ids) override;
  void AcceptFileDrops() override;
  void StartFileDrag(const String& path, const Point& screenPoint, const DIBSection& image,
                     const Point& offset) override;
  void* GetPaintContext() override;
  void CreateNativeWindow(void* parentView, void* embedView, const String& title) override;
  void Destroy(bool closeWindow) override;
  void SyncRectsFromNative() override;
  void ApplyClientRect() override;
  void OnDestroying() override;

  void SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token) override;
  void StartIdleTimer(int intervalMs) override;
  void SetIdleTimerInterval(int intervalMs) override;
  void StopIdleTimer() override;

  // The kind of native window a style makes (the panel class for utility and borderless styles).
  static WindowKind GetWindowClass(const HostWindowStyle& style);
  static HostWindowCocoa* FindByWindowNumber(unsigned long windowNumber);
  // The registered host whose view is view, or null.
  static HostWindowCocoa* FindByView(const void* view);
  static const std::vector<HostWindowCocoa*>& GetRegistry();
  // The host whose own window was last made active among the normal (not panel) windows, or null.
  static HostWindowCocoa* GetMainHost();

  // The X window id of the own window (0 without one, or before it is realized).
  unsigned long GetWindowNumber() const;
  GtkWidget* GetGtkWindow() const { return m_pWindow; }
  FrameView* GetFrameView() const { return m_pFrameView; }
  const WindowTraits& GetTraits() const { return m_traits; }
  UpdateTimer* GetIdleTimer() const { return m_pIdleTimer.get(); }

  // Lets a borderless window take the focus in a window group of its own, above the others (the
  // platform's popup service).
  void MakePopup();

  bool m_bAcceptsFileDrops = false;
  void* m_pParentView = nullptr;

private:
  void CreateOwnWindow();
  void UpdateWindowLevel();
  void ApplyMotifHints();
  void ApplyGeometryHints();
  void SetNativeContentSize(int width, int height);
  bool WindowShouldClose();
  void WindowWillClose();
  void OnActiveChanged();
  void OnFrameExtentsChanged();
  // Takes a new position of the own window whose size is the one recorded.
  void SyncPositionFromNative();
  void Unregister();
  void CancelCloseLater();

  GtkWidget* m_pWindow = nullptr;
  FrameView* m_pFrameView = nullptr;
  WindowTraits m_traits;
  unsigned m_closeLaterSource = 0;
  std::unique_ptr<UpdateTimer> m_pIdleTimer;
};

} // namespace Native
} // namespace UI
