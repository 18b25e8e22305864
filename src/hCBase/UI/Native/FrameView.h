#pragma once

#include "UI/Native/ClickCounter.h"

#include <boost/shared_ptr.hpp>

#include <set>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDragContext GdkDragContext;
typedef struct _GtkSelectionData GtkSelectionData;
typedef union _GdkEvent GdkEvent;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace UI {

class CanvasUICodeToken;
class Frame;

namespace Native {

class DIBSection;
class HostWindow;

// The native view that shows a frame and feeds it input: a focusable GtkFixed with its own GdkWindow
// (so that it can hold native children such as the comment box). Its "draw" paints the host's back
// buffer as an RGB24 cairo surface over the same memory; its input handlers turn GDK events into the
// frame's mouse, wheel, enter, exit and key events. The widget owns this object; the host window is
// its delegate and detaches itself (SetHost(nullptr)) before it goes, after which the view is inert.
class FrameView
{
public:
  // The frame, entered in the canvas's code token for as long as the held frame lives; null (and no
  // token) without a host.
  class HeldFrame
  {
  public:
    explicit HeldFrame(const FrameView& view);
    ~HeldFrame();
    HeldFrame(const HeldFrame&) = delete;
    HeldFrame& operator=(const HeldFrame&) = delete;
    Frame* Get() const { return m_pFrame; }

  private:
    boost::shared_ptr<CanvasUICodeToken> m_pToken;
    Frame* m_pFrame = nullptr;
  };

  // Makes the widget, floating (its container takes it). embedded: the view lives in a container of
  // another owner, and its going away destroys the host's native side.
  static FrameView* Create(HostWindow* host, bool embedded);
  // The frame view of a widget, or null when the widget is none.
  static FrameView* FromWidget(const void* widget);

  GtkWidget* GetWidget() const { return m_pWidget; }
  HostWindow* GetHost() const { return m_pHost; }
  void SetHost(HostWindow* host);

  bool IsPopup() const { return m_bIsPopup; }
  void SetPopup(bool popup);
  // A popup holds the seat while it is shown (without a window manager a click moves no focus): a press
  // outside it is consumed and ends it as a loss of key status would.
  bool HoldsSeatGrab() const { return m_bSeatGrabbed; }
  // Whether the pointer is inside; true until the first crossing or map tells otherwise.
  bool IsMouseInside() const { return !m_bMouseInsideKnown || m_bMouseInside; }
  void AcceptFileDrops();

  // Calls the host's custom-event handler; null when there is none.
  void* DeliverCustomEvent(unsigned int id, void* data);

  // The frame view the pointer is over now (last entered, not yet left), or null.
  static FrameView* GetViewUnderPointer();

private:
  FrameView(HostWindow* host, bool embedded);
  ~FrameView();
  static void Free(void* view);

  bool OnDraw(cairo_t* cr);
  static void PresentSurface(cairo_t* cr, cairo_surface_t* surface, int x = 0, int y = 0);
  // The rectangles of the shown GL children, or null when there is none.
  cairo_region_t* GetGLAreas() const;
  void PresentAroundGLAreas(cairo_t* cr, cairo_region_t* glAreas);
  bool OnButtonPress(GdkEvent* event);
  bool OnButtonRelease(GdkEvent* event);
  bool OnMotion(GdkEvent* event);
  bool OnScroll(GdkEvent* event);
  bool OnCrossing(GdkEvent* event, bool enter);
  bool OnKey(GdkEvent* event, bool press);
  bool OnFocus(int direction);
  void OnMap();
  void OnSizeAllocate();
  void OnDestroy();
  bool OnDragMotion(GdkDragContext* context, int x, int y, unsigned time);
  void OnDragLeave();
  bool OnDragDrop(GdkDragContext* context, unsigned time);
  void OnDragDataReceived(GdkDragContext* context, GtkSelectionData* data, unsigned time);
  void CancelPendingDragExit();
  void SendMouse(int code, double x, double y, unsigned flags, int wheelDelta);
  void SetMouseInside(bool inside);
  // Takes the seat; while a button is held elsewhere (the press that opened the popup) it retries.
  void GrabSeat();
  void ReleaseSeat();
  static int RetrySeatGrab(void* self);

  GtkWidget* m_pWidget = nullptr;
  HostWindow* m_pHost = nullptr;
  bool m_bEmbedded = false;
  bool m_bIsPopup = false;
  bool m_bMouseInsideKnown = false;
  bool m_bMouseInside = false;
  bool m_bConvertCtrlClick = false;
  ClickCounter m_clicks;
  std::set<unsigned> m_keysDown;
  unsigned m_dragExitSource = 0;
  bool m_bSeatGrabbed = false;
  unsigned m_seatGrabRetrySource = 0;
  // The back buffer as a cairo surface over its own memory, made again only when the buffer changes;
  // the buffer is held for as long as the surface points into it.
  boost::shared_ptr<DIBSection> m_pPaintedSection;
  cairo_surface_t* m_pPaintedSurface = nullptr;
  // A GL area was shown in the window, or GDK_GL asks for every window so: GDK composes it through GL
  // from then on.
  bool m_bComposedByGL = false;
};

} // namespace Native
} // namespace UI
