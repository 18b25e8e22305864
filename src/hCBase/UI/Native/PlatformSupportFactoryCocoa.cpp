/*
 * Answers the framework's requests for host windows, menus, pointer and modifier state, screen
 * geometry and custom events with GTK and GDK, and with Xlib where the stacking order of windows
 * matters. Views travel as untyped pointers to GTK widgets, and a query that finds no window or
 * display gives an empty value. Custom events go through the main context, except that a send from
 * the main thread is delivered directly. The constructor must run on the main thread, because the
 * thread it records decides between those two ways.
 */
#include "UI/Native/PlatformSupportFactoryCocoa.h"

#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/DecorationInsets.h"
#include "UI/Native/FrameView.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/KeyWait.h"
#include "UI/Native/MenuCocoa.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace UI::Native {

namespace {

// Written by the constructor and compared in SendCustomEvent to choose between direct delivery and
// waiting.
std::thread::id g_mainThread;

bool IsMainThread()
{
  return std::this_thread::get_id() == g_mainThread;
}

// Null for a null pointer, for something that is not a widget, and for a widget that is not
// realized yet, so callers need just one test.
GdkWindow* ViewWindow(void* view)
{
  return view && GTK_IS_WIDGET(view) ? gtk_widget_get_window(static_cast<GtkWidget*>(view)) : nullptr;
}

GdkDevice* Pointer()
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  GdkSeat* pSeat = pDisplay ? gdk_display_get_default_seat(pDisplay) : nullptr;
  return pSeat ? gdk_seat_get_pointer(pSeat) : nullptr;
}

// The modifier state of the event being handled, else the keyboard's state now, with the virtual
// modifiers (Super among them) filled in. hasEvent tells which.
unsigned ModifierState(bool* hasEvent = nullptr)
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  // hasEvent is not written on this path, so a caller has to initialise its variable.
  if (!pDisplay)
    return 0;
  GdkKeymap* pKeymap = gdk_keymap_get_for_display(pDisplay);
  GdkModifierType state = static_cast<GdkModifierType>(0);
  const bool bEvent = gtk_get_current_event_state(&state);
  if (!bEvent)
    state = static_cast<GdkModifierType>(gdk_keymap_get_modifier_state(pKeymap));
  // X reports Super as one of the numbered Mod bits. Without this step a test against
  // GDK_SUPER_MASK could fail while the key is held.
  gdk_keymap_add_virtual_modifiers(pKeymap, &state);
  if (hasEvent)
    *hasEvent = bEvent;
  return static_cast<unsigned>(state);
}

// One custom event on its way to the main thread. Posted events are shared between the idle that
// delivers them and, for a send from another thread, the waiting sender: whichever lets go last frees it.
struct CustomEvent
{
  CustomEvent(void* view, unsigned int eventId, void* eventValue)
    : id(eventId)
    , value(eventValue)
  {
    // The event may wait in the queue while its view is destroyed. A weak reference then reads as
    // null instead of dangling, and it does not keep the view alive.
    g_weak_ref_init(&viewRef, view);
  }
  ~CustomEvent() { g_weak_ref_clear(&viewRef); }
  CustomEvent(const CustomEvent&) = delete;
  CustomEvent& operator=(const CustomEvent&) = delete;

  GWeakRef viewRef;
  unsigned int id = 0;
  void* value = nullptr;
  void* result = nullptr;
  bool bDone = false;
  // Guards result and bDone, which the main thread writes while a sender on another thread waits
  // for them.
  std::mutex mutex;
  std::condition_variable done;
};

typedef std::shared_ptr<CustomEvent> CustomEventPtr;

void* Deliver(CustomEvent& event)
{
  void* result = nullptr;
  // Getting the weak reference yields a strong one, so the view's memory outlasts the handler even
  // if the handler closes the window. The unref below balances it.
  if (gpointer pView = g_weak_ref_get(&event.viewRef))
  {
    // A view whose host has gone (or that is being destroyed) receives nothing.
    FrameView* pFrameView = FrameView::FromWidget(pView);
    if (pFrameView && !gtk_widget_in_destruction(static_cast<GtkWidget*>(pView)))
      result = pFrameView->DeliverCustomEvent(event.id, event.value);
    g_object_unref(pView);
  }
  return result;
}

// The first call wins. After a normal delivery FreePosted calls this again with null, and the
// bDone test keeps that from overwriting the handler's result.
void Finish(CustomEvent& event, void* result)
{
  {
    std::lock_guard<std::mutex> lock(event.mutex);
    if (event.bDone)
      return;
    event.result = result;
    event.bDone = true;
  }
  event.done.notify_all();
}

// Removing the source makes GLib call FreePosted, which drops the queue's share of the event.
gboolean DeliverPosted(gpointer data)
{
  CustomEvent& event = **static_cast<CustomEventPtr*>(data);
  Finish(event, Deliver(event));
  return G_SOURCE_REMOVE;
}

void FreePosted(gpointer data)
{
  auto* pHolder = static_cast<CustomEventPtr*>(data);
  // Dropped without running (the context went away): a waiting sender is released all the same.
  Finish(**pHolder, nullptr);
  delete pHolder;
}

// Can be called from any thread. The source owns a heap copy of the shared pointer, so the event
// outlives the poster's own. The default priority puts it ahead of ordinary idles and GTK's
// redraws, and events posted this way are delivered in posting order.
void PostToMainContext(const CustomEventPtr& event)
{
  g_idle_add_full(G_PRIORITY_DEFAULT, &DeliverPosted, new CustomEventPtr(event), &FreePosted);
}

// The far edges are outside: with a width of 100, x may be 0 to 99.
bool Contains(const GtkAllocation& allocation, int x, int y)
{
  return x >= 0 && y >= 0 && x < allocation.width && y < allocation.height;
}

// The deepest visible widget under a point given in the widget's own coordinates.
GtkWidget* DeepestAt(GtkWidget* widget, int x, int y)
{
  if (!GTK_IS_CONTAINER(widget))
    return widget;
  GList* pChildren = gtk_container_get_children(GTK_CONTAINER(widget));
  // The widget itself is the answer when no mapped child holds the point.
  GtkWidget* pFound = widget;
  // Later children paint on top.
  for (GList* p = g_list_last(pChildren); p; p = p->prev)
  {
    GtkWidget* pChild = static_cast<GtkWidget*>(p->data);
    if (!gtk_widget_get_mapped(pChild))
      continue;
    int cx = 0;
    int cy = 0;
    GtkAllocation allocation;
    gtk_widget_get_allocation(pChild, &allocation);
    if (gtk_widget_translate_coordinates(widget, pChild, x, y, &cx, &cy) && Contains(allocation, cx, cy))
    {
      // The search stays in the topmost child that holds the point; siblings painted beneath it
      // are not tried.
      pFound = DeepestAt(pChild, cx, cy);
      break;
    }
  }
  g_list_free(pChildren);
  return pFound;
}

// The registered host whose own window is the X window w or lies inside it (a window manager's frame).
HostWindowCocoa* HostInTopWindow(Display* pDisplay, ::Window top)
{
  for (HostWindowCocoa* pHost : HostWindowCocoa::GetRegistry())
  {
    ::Window w = pHost->GetWindowNumber();
    // Climbs from the host's window towards the root. With a window manager the chain may be host,
    // frame, root: the frame matches top on the second pass. A parent equal to the root ends the
    // climb, and the next host is tried.
    while (w)
    {
      if (w == top)
        return pHost;
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* pChildren = nullptr;
      unsigned count = 0;
      if (!XQueryTree(pDisplay, w, &root, &parent, &pChildren, &count))
        break;
      // Only the parent is needed, but Xlib allocates the child list on each query and leaves
      // freeing it to the caller.
      if (pChildren)
        XFree(pChildren);
      w = parent == root ? 0 : parent;
    }
  }
  return nullptr;
}

} // namespace

PlatformSupportFactoryCocoa::PlatformSupportFactoryCocoa()
{
  g_mainThread = std::this_thread::get_id();
}

PlatformSupportFactoryCocoa::~PlatformSupportFactoryCocoa() = default;

// Builds the mask from independent bits, with borderless overriding them all. A close box also
// sets the bit of the minimize box: a resizable window with just a close box gives 1 + 8 + 4 + 2 =
// 15, and a plain titled one gives 1.
unsigned GetStyleMask(const HostWindowStyle& style)
{
  if (style.m_bBorderless)
    return 0;
  unsigned mask = 1;
  if (style.m_bUtility)
    mask |= 0x10;
  if (style.m_bResizable || style.m_bZoomBox)
    mask |= 8;
  if (style.m_bMinimizeBox || style.m_bCloseBox)
    mask |= 4;
  if (style.m_bCloseBox)
    mask |= 2;
  return mask;
}

HostWindow* PlatformSupportFactoryCocoa::CreateHostWindow(Canvas* canvas, const String& name, Frame* frame,
                                                          Util::ConfigFile* preferenceDomain)
{
  return new HostWindowCocoa(canvas, name, frame, preferenceDomain);
}

void PlatformSupportFactoryCocoa::MakePopupWindow(HostWindow* host)
{
  // A null host or one of another class fails the cast and is left alone.
  if (auto* pHost = dynamic_cast<HostWindowCocoa*>(host))
    pHost->MakePopup();
}

Rect PlatformSupportFactoryCocoa::GetFrameRectForContentRect(const Rect& client, bool, const HostWindowStyle& style,
                                                             const String&)
{
  return DecorationInsets::FrameForContent(client, HostWindowCocoa::GetWindowClass(style));
}

Rect PlatformSupportFactoryCocoa::GetContentRectForFrameRect(const Rect& frameRect, bool,
                                                             const HostWindowStyle& style, const String&)
{
  return DecorationInsets::ContentForFrame(frameRect, HostWindowCocoa::GetWindowClass(style));
}

bool PlatformSupportFactoryCocoa::IsKeyWindow(void* view)
{
  if (!view || !GTK_IS_WIDGET(view))
    return false;
  GtkWidget* pTop = gtk_widget_get_toplevel(static_cast<GtkWidget*>(view));
  // For a widget that is not in a window, GTK returns the topmost ancestor, possibly the widget
  // itself, so the type has to be tested before the cast.
  return GTK_IS_WINDOW(pTop) && gtk_window_is_active(GTK_WINDOW(pTop));
}

void PlatformSupportFactoryCocoa::MakeKeyWindow(void* view)
{
  if (!view || !GTK_IS_WIDGET(view))
    return;
  GtkWidget* pTop = gtk_widget_get_toplevel(static_cast<GtkWidget*>(view));
  if (GTK_IS_WINDOW(pTop))
    gtk_window_present(GTK_WINDOW(pTop));
}

Point PlatformSupportFactoryCocoa::GetMousePositionInFrame(Frame* frame)
{
  HostWindow* pHost = frame ? frame->GetHostWindow() : nullptr;
  GdkWindow* pWindow = pHost ? ViewWindow(pHost->m_pView) : nullptr;
  GdkDevice* pPointer = Pointer();
  if (!pWindow || !pPointer)
    return Point();
  int x = 0;
  int y = 0;
  // The result is relative to the view's window, so a pointer to the left of it or above it gives
  // negative coordinates.
  gdk_window_get_device_position(pWindow, pPointer, &x, &y, nullptr);
  return Point(x, y);
}

Point PlatformSupportFactoryCocoa::GetFrameScreenPosition(Frame* frame)
{
  HostWindow* pHost = frame ? frame->GetHostWindow() : nullptr;
  GdkWindow* pWindow = pHost ? ViewWindow(pHost->m_pView) : nullptr;
  if (!pWindow)
    return Point();
  int x = 0;
  int y = 0;
  // Gives the position of the view's own window in root coordinates, so the decorations around it
  // are not counted in.
  gdk_window_get_origin(pWindow, &x, &y);
  return Point(x, y);
}

Menu* PlatformSupportFactoryCocoa::CreateMenu()
{
  return new MenuCocoa();
}

PopupMenu* PlatformSupportFactoryCocoa::CreatePopupMenu()
{
  return new PopupMenuCocoa();
}

void PlatformSupportFactoryCocoa::PresentBits(DIBSection&, void*, void*, const Point&, const Rect&, const Point&,
                                              const Rect&)
{
  // The frame view paints the whole back buffer in its own "draw"; nothing is copied here.
}

bool PlatformSupportFactoryCocoa::RunInlineEditor(Frame* frame, const Point& centre, String& text,
                                                  const checked_value<int>& width,
                                                  const std::vector<uint8_t>& refusedCharacters, bool flag,
                                                  int alignment)
{
  return InlineEditor::Run(frame, centre, text, width, refusedCharacters, flag, alignment);
}

bool PlatformSupportFactoryCocoa::WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift,
                                                  bool* option, bool* command, int* key, void* reserved2,
                                                  bool reservedFlag)
{
  return KeyWait::Run(frame, reserved, control, shift, option, command, key, reserved2, reservedFlag);
}

// Returns at once and drops the handler's result. The value travels as a bare pointer, so what it
// points to must stay valid until the later delivery.
void PlatformSupportFactoryCocoa::PostCustomEvent(void* view, void*, void*, unsigned int id, void* value)
{
  if (!view)
    return;
  // Always through the main context, also on the main thread: the handler runs on a later pass.
  PostToMainContext(std::make_shared<CustomEvent>(view, id, value));
}

void* PlatformSupportFactoryCocoa::SendCustomEvent(void* view, void*, unsigned int id, void* value)
{
  if (!view)
    return nullptr;
  // Queueing and waiting here would deadlock, since the main thread would be waiting for a
  // delivery that only it can make. The handler therefore runs inside this call, ahead of events
  // already posted.
  if (IsMainThread())
  {
    CustomEvent event(view, id, value);
    return Deliver(event);
  }
  CustomEventPtr event = std::make_shared<CustomEvent>(view, id, value);
  PostToMainContext(event);
  std::unique_lock<std::mutex> lock(event->mutex);
  // The predicate covers a delivery that finishes before the wait begins as well as spurious
  // wakeups. The sender blocks until the main context runs the event or drops it; null comes back
  // if the view has gone by then.
  event->done.wait(lock, [&] { return event->bDone; });
  return event->result;
}

Rect PlatformSupportFactoryCocoa::GetViewScreenRect(void* view)
{
  GdkWindow* pWindow = ViewWindow(view);
  if (!pWindow)
    return Rect();
  int x = 0;
  int y = 0;
  gdk_window_get_origin(pWindow, &x, &y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(static_cast<GtkWidget*>(view), &allocation);
  // Rect takes left, right, top, bottom with inclusive edges: an origin x of 10 and a width of 100
  // give 10 to 109.
  return Rect(x, x + allocation.width - 1, y, y + allocation.height - 1);
}

// Works in three steps: find the topmost X window at the point, match it to one of our hosts, then
// descend through that host's widgets. The point is in root coordinates.
void* PlatformSupportFactoryCocoa::GetViewAtScreenPoint(const Point& point)
{
  GdkDisplay* pGdkDisplay = gdk_display_get_default();
  if (!pGdkDisplay || !GDK_IS_X11_DISPLAY(pGdkDisplay) || HostWindowCocoa::GetRegistry().empty())
    return nullptr;
  Display* pDisplay = GDK_DISPLAY_XDISPLAY(pGdkDisplay);
  // Other programs' windows can vanish between the query and the calls that follow. The trap
  // absorbs the resulting X errors, which GDK would otherwise treat as fatal, so each return has
  // to come after the matching pop.
  gdk_x11_display_error_trap_push(pGdkDisplay);
  // The stacking order of the root's children, bottom first: the first viewable one from the top that
  // holds the point is what the user sees there.
  ::Window root = DefaultRootWindow(pDisplay);
  ::Window rootReturn = 0;
  ::Window parent = 0;
  ::Window* pChildren = nullptr;
  unsigned count = 0;
  ::Window top = 0;
  if (XQueryTree(pDisplay, root, &rootReturn, &parent, &pChildren, &count))
  {
    // Testing before the decrement lets an unsigned index count down to 0: with three children it
    // visits 2, 1, 0. A found window ends the loop.
    for (unsigned i = count; i-- > 0 && !top;)
    {
      XWindowAttributes attributes;
      // InputOnly windows show nothing on the screen, so they must not hide the window beneath
      // them.
      if (!XGetWindowAttributes(pDisplay, pChildren[i], &attributes) || attributes.map_state != IsViewable ||
          attributes.c_class == InputOnly)
        continue;
      if (point.x >= attributes.x && point.y >= attributes.y && point.x < attributes.x + attributes.width &&
          point.y < attributes.y + attributes.height)
        top = pChildren[i];
    }
    if (pChildren)
      XFree(pChildren);
  }
  // When another program's window is on top, no host matches and the result is null, even if one
  // of our windows lies underneath.
  HostWindowCocoa* pHost = top ? HostInTopWindow(pDisplay, top) : nullptr;
  gdk_x11_display_error_trap_pop_ignored(pGdkDisplay);
  if (!pHost || !pHost->m_pView)
    return nullptr;
  GtkWidget* pView = static_cast<GtkWidget*>(pHost->m_pView);
  GdkWindow* pViewWindow = gtk_widget_get_window(pView);
  if (!pViewWindow)
    return nullptr;
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(pViewWindow, &originX, &originY);
  GtkAllocation allocation;
  gtk_widget_get_allocation(pView, &allocation);
  const int x = point.x - originX;
  const int y = point.y - originY;
  // The X window found may include the window manager's frame, so a point on the title bar gets
  // this far but lies outside the view. For example, a view origin y of 130 and a point y of 110
  // give -20.
  if (!Contains(allocation, x, y))
    return nullptr;
  return DeepestAt(pView, x, y);
}

void* PlatformSupportFactoryCocoa::GetMainWindowContentView()
{
  HostWindowCocoa* pMain = HostWindowCocoa::GetMainHost();
  return pMain ? pMain->m_pView : nullptr;
}

// Control is read from the Super key and Command from the Ctrl key (see IsCommandKeyDown), so
// callers must go by the framework's names and not by the key caps.
bool PlatformSupportFactoryCocoa::IsControlKeyDown()
{
  return (ModifierState() & GDK_SUPER_MASK) != 0;
}

bool PlatformSupportFactoryCocoa::IsShiftKeyDown()
{
  return (ModifierState() & GDK_SHIFT_MASK) != 0;
}

// Reads the keyboard directly, where IsShiftKeyDown prefers the state stored in the event being
// handled. The two can differ when Shift was released after that event was queued.
bool PlatformSupportFactoryCocoa::IsShiftKeyDownNow()
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  if (!pDisplay)
    return false;
  return (gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(pDisplay)) & GDK_SHIFT_MASK) != 0;
}

// Mod1 is the bit that X keyboard layouts normally give to Alt.
bool PlatformSupportFactoryCocoa::IsOptionKeyDown()
{
  return (ModifierState() & GDK_MOD1_MASK) != 0;
}

bool PlatformSupportFactoryCocoa::IsCommandKeyDown()
{
  return (ModifierState() & GDK_CONTROL_MASK) != 0;
}

bool PlatformSupportFactoryCocoa::IsCapsLockOn()
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  if (!pDisplay)
    return false;
  bool bEvent = false;
  const unsigned state = ModifierState(&bEvent);
  // While an event is handled its own lock bit decides, so the answer fits the moment of that key
  // press. Otherwise the keymap is asked for the present lock state.
  if (bEvent)
    return (state & GDK_LOCK_MASK) != 0;
  return gdk_keymap_get_caps_lock_state(gdk_keymap_get_for_display(pDisplay));
}

// No key is mapped to this modifier here, so the answer is constant.
bool PlatformSupportFactoryCocoa::IsExtraModifierDown()
{
  return false;
}

} // namespace UI::Native
