/*
 * Ties one GTK widget to the Frame of a HostWindow: the frame's pixel buffer is painted on draw,
 * and GTK's mouse, key, focus and drop signals become calls on the frame or signals of the host.
 * The widget owns the view and deletes it. Calls into the frame go through HeldFrame, which enters
 * the host's code token first. Such a call may detach the host, so m_pHost is tested again where
 * it is needed afterwards. Popups also grab the seat, to learn of presses outside them.
 */
#include "UI/Native/FrameView.h"

#include "Platform/KeyvalTable.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Native/CodeTokenBracket.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/KeyEventType.h"
#include "UI/Keyboard.h"
#include "UI/MouseEventType.h"
#include "UI/Native/Accessibility/FrameViewAccessible.h"
#include "UI/Native/FrameInput.h"
#include "UI/Native/NativeCursors.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace UI::Native {

namespace {

// The widget's data slot under this name holds the owning link to its FrameView; FromWidget reads
// it back.
const char* const kViewKey = "hc-frame-view";
// Set on enter, on motion and on mapping under the pointer; cleared on leave, destroy and
// deletion, so it does not outlive its view.
FrameView* g_pViewUnderPointer = nullptr;

// A state may hold Super only as one of the Mod bits, while FrameInput tests the Super bit itself;
// the display's keymap supplies the match.
unsigned WithVirtualModifiers(GtkWidget* widget, unsigned state)
{
  GdkModifierType full = static_cast<GdkModifierType>(state);
  gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), &full);
  return static_cast<unsigned>(full);
}

GtkTargetEntry g_uriTarget = {const_cast<gchar*>("text/uri-list"), 0, 0};

// Whether GDK composes every window through GL, as the environment may ask it to (GDK_GL holding
// "always"): it reads the variable once, when it starts, by the words of its own debug switches.
bool EveryWindowComposedByGL()
{
  // Worked out once, on the first call; later changes of the variable have no effect.
  static const bool always = [] {
    const char* flags = std::getenv("GDK_GL");
    if (flags == nullptr)
      return false;
    bool asked = false;
    bool disabled = false;
    std::string word;
    // The end of the string counts as a separator too, so the last word is tested before the loop
    // breaks: "Always" gives true, "always,disable" false.
    for (const char* c = flags;; ++c)
    {
      if (*c != '\0' && std::string(":;, \t").find(*c) == std::string::npos)
      {
        word += static_cast<char>(g_ascii_tolower(*c));
        continue;
      }
      asked = asked || word == "always";
      // "all" switches every flag on, the one that turns GL off among them.
      disabled = disabled || word == "disable" || word == "all";
      word.clear();
      if (*c == '\0')
        break;
    }
    return asked && !disabled;
  }();
  return always;
}

} // namespace

// The token is remembered as well as entered, so the destructor leaves the very one entered here
// even when the host has been detached meanwhile. With no host nothing is entered, hence the
// callers' test of Get().
FrameView::HeldFrame::HeldFrame(const FrameView& view)
{
  if (!view.m_pHost)
    return;
  m_pToken = view.m_pHost->m_pToken;
  if (m_pToken)
    m_pToken->Enter();
  m_pFrame = view.m_pHost->GetFrame();
}

FrameView::HeldFrame::~HeldFrame()
{
  if (m_pToken)
    m_pToken->Leave();
}

FrameView::FrameView(HostWindow* host, bool embedded)
  : m_pHost(host)
  , m_bEmbedded(embedded)
{
  m_pWidget = FrameViewAccessible::NewViewWidget();
  // A GtkFixed has no GdkWindow of its own by default; the handlers need one to tell the view's
  // events from a child's by comparing e.window.
  gtk_widget_set_has_window(m_pWidget, TRUE);
  gtk_widget_set_can_focus(m_pWidget, TRUE);
  gtk_widget_set_app_paintable(m_pWidget, TRUE);
  gtk_widget_add_events(m_pWidget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                     GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  // From here the widget owns this object: Free runs when the widget's data is cleared, after its
  // destroy signal.
  g_object_set_data_full(G_OBJECT(m_pWidget), kViewKey, this, &FrameView::Free);

  GtkSettings* pSettings = gtk_widget_get_settings(m_pWidget);
  gint doubleClickTime = 400;
  gint doubleClickDistance = 5;
  g_object_get(pSettings, "gtk-double-click-time", &doubleClickTime, "gtk-double-click-distance",
               &doubleClickDistance, nullptr);
  m_clicks.SetLimits(static_cast<unsigned>(doubleClickTime), doubleClickDistance);

  g_signal_connect(m_pWidget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, FrameView* self) -> gboolean {
                     return self->OnDraw(cr);
                   }),
                   this);
  g_signal_connect(m_pWidget, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnButtonPress(e); }),
                   this);
  g_signal_connect(m_pWidget, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnButtonRelease(e); }),
                   this);
  g_signal_connect(m_pWidget, "motion-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnMotion(e); }),
                   this);
  g_signal_connect(m_pWidget, "scroll-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnScroll(e); }),
                   this);
  g_signal_connect(m_pWidget, "enter-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnCrossing(e, true); }),
                   this);
  g_signal_connect(m_pWidget, "leave-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnCrossing(e, false); }),
                   this);
  g_signal_connect(m_pWidget, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnKey(e, true); }),
                   this);
  g_signal_connect(m_pWidget, "key-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent* e, FrameView* self) -> gboolean { return self->OnKey(e, false); }),
                   this);
  g_signal_connect(m_pWidget, "focus", G_CALLBACK(+[](GtkWidget*, GtkDirectionType d, FrameView* self) -> gboolean {
                     return self->OnFocus(d);
                   }),
                   this);
  // Connected after the default handler, so the widget is already mapped when OnMap asks for the
  // pointer and the grab.
  g_signal_connect_after(m_pWidget, "map", G_CALLBACK(+[](GtkWidget*, FrameView* self) { self->OnMap(); }), this);
  g_signal_connect_after(m_pWidget, "size-allocate",
                         G_CALLBACK(+[](GtkWidget*, GdkRectangle*, FrameView* self) { self->OnSizeAllocate(); }), this);
  g_signal_connect(m_pWidget, "destroy", G_CALLBACK(+[](GtkWidget*, FrameView* self) { self->OnDestroy(); }), this);
}

// The widget is on its way out here, so only what does not need it is released; the seat was given
// back in OnDestroy.
FrameView::~FrameView()
{
  if (m_pPaintedSurface)
    cairo_surface_destroy(m_pPaintedSurface);
  CancelPendingDragExit();
  if (g_pViewUnderPointer == this)
    g_pViewUnderPointer = nullptr;
}

void FrameView::Free(void* view)
{
  delete static_cast<FrameView*>(view);
}

// The result belongs to its widget: destroy the widget, do not delete the view.
FrameView* FrameView::Create(HostWindow* host, bool embedded)
{
  return new FrameView(host, embedded);
}

FrameView* FrameView::FromWidget(const void* widget)
{
  // The type check reads the object, so the pointer must be null or a live GObject; a widget
  // without a view gives null.
  if (!widget || !GTK_IS_WIDGET(widget))
    return nullptr;
  return static_cast<FrameView*>(g_object_get_data(G_OBJECT(widget), kViewKey));
}

FrameView* FrameView::GetViewUnderPointer()
{
  return g_pViewUnderPointer;
}

// Null detaches the view: the handlers then find no host and fall back or do nothing.
void FrameView::SetHost(HostWindow* host)
{
  m_pHost = host;
}

// --- drawing ----------------------------------------------------------------------------------------

bool FrameView::OnDraw(cairo_t* cr)
{
  HeldFrame held(*this);
  Frame* pFrame = held.Get();
  MemoryDrawContext* pContext = pFrame ? dynamic_cast<MemoryDrawContext*>(pFrame->GetDrawContext()) : nullptr;
  // With no frame, drawing turned off or another kind of context there is no buffer to show, so
  // the view is filled with a plain colour.
  if (!pFrame || !pFrame->IsDrawingEnabled() || !pContext)
  {
    const unsigned color = pFrame ? pFrame->GetBackgroundColor().GetValueOr(0xFF000000u) : 0xFF000000u;
    // The colour is 0xAARRGGBB and its alpha is not used: 0xFF336699 gives 0.2, 0.4 and 0.6.
    cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    cairo_paint(cr);
    return FALSE;
  }
  pFrame->Draw();
  // Drawing may have closed the window; the buffer then belongs to nobody we still know.
  if (!m_pHost)
    return FALSE;
  boost::shared_ptr<DIBSection> pSection = pContext->GetDIBSection();
  // The cairo surface is kept as long as the context keeps the same section, and is made anew when
  // it switches to another.
  if (pSection != m_pPaintedSection)
  {
    if (m_pPaintedSurface)
      cairo_surface_destroy(m_pPaintedSurface);
    m_pPaintedSurface = pSection ? pSection->CreateCGImage() : nullptr;
    // Remembered only when the surface was made; after a failure the next draw sees a difference
    // and tries again.
    m_pPaintedSection = m_pPaintedSurface ? pSection : boost::shared_ptr<DIBSection>();
  }
  if (m_pPaintedSurface)
  {
    // The frame wrote the pixels behind cairo's back.
    cairo_surface_mark_dirty(m_pPaintedSurface);
    cairo_region_t* glAreas = GetGLAreas();
    // Once GDK composes the window through GL it keeps doing so, with or without an area; asked to, it
    // composes every window so from the start.
    m_bComposedByGL = m_bComposedByGL || glAreas || EveryWindowComposedByGL();
    // PresentAroundGLAreas takes over the region and destroys it, so an empty one is made when
    // there is no GL area.
    if (m_bComposedByGL)
      PresentAroundGLAreas(cr, glAreas ? glAreas : cairo_region_create());
    else
      PresentSurface(cr, m_pPaintedSurface);
  }
  // FALSE lets GtkFixed paint the native children on top.
  return FALSE;
}

// GTK has clipped the context to the area being drawn; the buffer is opaque.
void FrameView::PresentSurface(cairo_t* cr, cairo_surface_t* surface, int x, int y)
{
  // SOURCE copies the pixels instead of blending them; OVER is put back because the children are
  // painted with the same context.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, x, y);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Null when no GL area is showing; otherwise the caller must destroy the region. The children's
// allocations count from the view's own window, the same origin the draw context has.
cairo_region_t* FrameView::GetGLAreas() const
{
  cairo_region_t* areas = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(m_pWidget));
  for (GList* entry = children; entry; entry = entry->next)
  {
    GtkWidget* child = GTK_WIDGET(entry->data);
    if (!GTK_IS_GL_AREA(child) || !gtk_widget_is_drawable(child))
      continue;
    GtkAllocation allocation;
    gtk_widget_get_allocation(child, &allocation);
    if (!areas)
      areas = cairo_region_create();
    cairo_region_union_rectangle(areas, &allocation);
  }
  g_list_free(children);
  return areas;
}

// With a GL area in the window GDK composes the window through GL and drops an RGB24 source: the
// buffer goes through a copy of the target's own kind. What the opaque GL areas cover is not drawn.
void FrameView::PresentAroundGLAreas(cairo_t* cr, cairo_region_t* glAreas)
{
  // The clip cannot always be given as rectangles; on a failed status the region stays empty and
  // nothing is presented in this pass.
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  cairo_region_t* region = cairo_region_create();
  if (clips->status == CAIRO_STATUS_SUCCESS)
  {
    for (int i = 0; i < clips->num_rectangles; ++i)
    {
      const cairo_rectangle_t& clip = clips->rectangles[i];
      // The position is cut down and the size rounded up to whole pixels: a width of 10.25 becomes
      // 11, one of 10 stays 10.
      const cairo_rectangle_int_t rect = {static_cast<int>(clip.x), static_cast<int>(clip.y),
                                          static_cast<int>(clip.width + 0.999), static_cast<int>(clip.height + 0.999)};
      cairo_region_union_rectangle(region, &rect);
    }
  }
  cairo_rectangle_list_destroy(clips);
  cairo_region_subtract(region, glAreas);
  cairo_region_destroy(glAreas);
  if (!cairo_region_is_empty(region))
  {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    // Sized to the region's bounding box. For a box at x 40 the buffer is drawn at -40, so its
    // pixel 40 lands on the copy's 0; drawing the copy at 40 puts it back.
    cairo_surface_t* copy =
      cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR, extents.width, extents.height);
    cairo_t* copyContext = cairo_create(copy);
    PresentSurface(copyContext, m_pPaintedSurface, -extents.x, -extents.y);
    cairo_destroy(copyContext);
    cairo_save(cr);
    // The rectangles together form the clip, so parts of the box that lie under a GL area stay
    // untouched.
    for (int i = 0, count = cairo_region_num_rectangles(region); i < count; ++i)
    {
      cairo_rectangle_int_t rect;
      cairo_region_get_rectangle(region, i, &rect);
      cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    }
    cairo_clip(cr);
    PresentSurface(cr, copy, extents.x, extents.y);
    cairo_restore(cr);
    cairo_surface_destroy(copy);
  }
  cairo_region_destroy(region);
}

// --- mouse -----------------------------------------------------------------------------------------

void FrameView::SendMouse(int code, double x, double y, unsigned flags, int wheelDelta)
{
  if (code < 0)
    return;
  HeldFrame held(*this);
  // Fractions are cut toward zero, so 12.9 arrives as 12. Positions may lie outside the view, even
  // below zero, while a drag goes on.
  if (Frame* pFrame = held.Get())
    pFrame->OnMouseEvent(static_cast<MouseEventType>(code), Point(static_cast<int>(x), static_cast<int>(y)), flags,
                         wheelDelta);
}

bool FrameView::OnButtonPress(GdkEvent* event)
{
  const GdkEventButton& e = event->button;
  // GDK's own double and triple click events repeat presses we already counted.
  if (e.type != GDK_BUTTON_PRESS)
    return TRUE;
  // While the seat is grabbed, presses elsewhere arrive on this window too, with coordinates
  // outside it. Such a press gives up the seat and tells the host it was deactivated; the frame
  // does not hear of it.
  if (m_bSeatGrabbed && e.window == gtk_widget_get_window(m_pWidget))
  {
    GtkAllocation allocation;
    gtk_widget_get_allocation(m_pWidget, &allocation);
    if (e.x < 0 || e.y < 0 || e.x >= allocation.width || e.y >= allocation.height)
    {
      ReleaseSeat();
      if (HostWindow* pHost = m_pHost)
      {
        CodeTokenBracket bracket(pHost->m_pToken);
        pHost->m_sigDeactivated();
      }
      return TRUE;
    }
  }
  if (e.window != gtk_widget_get_window(m_pWidget) || (e.button != 1 && e.button != 3))
    return FALSE;
  if (gtk_widget_get_can_focus(m_pWidget) && !gtk_widget_has_focus(m_pWidget))
    gtk_widget_grab_focus(m_pWidget);
  // Counted before the frame hears of the press, because the count decides between a single and a
  // double click code.
  const int clicks = m_clicks.Press(e.button, e.time, static_cast<int>(e.x_root), static_cast<int>(e.y_root));
  // Records in m_bConvertCtrlClick whether this press went out as a right click; OnButtonRelease
  // hands that back to FrameInput.
  const FrameInput::MouseEvent mouse =
    FrameInput::Press(e.button, clicks, WithVirtualModifiers(m_pWidget, e.state), m_bConvertCtrlClick);
  SendMouse(mouse.code, e.x, e.y, mouse.flags, 0);
  return TRUE;
}

bool FrameView::OnButtonRelease(GdkEvent* event)
{
  const GdkEventButton& e = event->button;
  if (e.window != gtk_widget_get_window(m_pWidget) || (e.button != 1 && e.button != 3))
    return FALSE;
  const FrameInput::MouseEvent mouse =
    FrameInput::Release(e.button, WithVirtualModifiers(m_pWidget, e.state), m_bConvertCtrlClick);
  SendMouse(mouse.code, e.x, e.y, mouse.flags, 0);
  return TRUE;
}

bool FrameView::OnMotion(GdkEvent* event)
{
  const GdkEventMotion& e = event->motion;
  if (e.window != gtk_widget_get_window(m_pWidget))
    return FALSE;
  g_pViewUnderPointer = this;
  SendMouse(kMouseMove, e.x, e.y, FrameInput::MouseFlags(WithVirtualModifiers(m_pWidget, e.state)), 0);
  return TRUE;
}

bool FrameView::OnScroll(GdkEvent* event)
{
  const GdkEventScroll& e = event->scroll;
  if (e.window != gtk_widget_get_window(m_pWidget))
    return FALSE;
  // With smooth scrolling GDK also sends discrete events it made up from the smooth ones.
  if (e.direction != GDK_SCROLL_SMOOTH && gdk_event_get_pointer_emulated(event))
    return TRUE;
  // Anything but the four discrete directions stays Smooth, and only then do the deltas count: a
  // delta_y of 1.5 gives -180.
  FrameInput::ScrollDirection direction = FrameInput::ScrollDirection::Smooth;
  switch (e.direction)
  {
  case GDK_SCROLL_UP:
    direction = FrameInput::ScrollDirection::Up;
    break;
  case GDK_SCROLL_DOWN:
    direction = FrameInput::ScrollDirection::Down;
    break;
  case GDK_SCROLL_LEFT:
    direction = FrameInput::ScrollDirection::Left;
    break;
  case GDK_SCROLL_RIGHT:
    direction = FrameInput::ScrollDirection::Right;
    break;
  default:
    break;
  }
  const int delta = FrameInput::WheelDelta(direction, e.delta_x, e.delta_y);
  SendMouse(kMouseWheel, e.x, e.y, FrameInput::MouseFlags(WithVirtualModifiers(m_pWidget, e.state)), delta);
  return TRUE;
}

void FrameView::SetMouseInside(bool inside)
{
  m_bMouseInsideKnown = true;
  m_bMouseInside = inside;
}

bool FrameView::OnCrossing(GdkEvent* event, bool enter)
{
  const GdkEventCrossing& e = event->crossing;
  // Moving into or out of a native child is no crossing of the view.
  if (e.detail == GDK_NOTIFY_INFERIOR || e.window != gtk_widget_get_window(m_pWidget))
    return FALSE;
  if (enter)
  {
    g_pViewUnderPointer = this;
    NativeCursors::ShowCurrentOn(m_pWidget);
    if (!IsMouseInside())
    {
      // Stored before the frame is told, so code the frame runs in turn already sees the new
      // state.
      SetMouseInside(true);
      HeldFrame held(*this);
      if (Frame* pFrame = held.Get())
        pFrame->OnMouseEntered();
    }
    // Repeated for a view that already counted as inside: this marks the state as known in that
    // case too.
    SetMouseInside(true);
    SendMouse(kMouseCursorUpdate, e.x, e.y, FrameInput::MouseFlags(WithVirtualModifiers(m_pWidget, e.state)), 0);
  }
  else
  {
    // Another view may have claimed the pointer already; its entry must not be wiped.
    if (g_pViewUnderPointer == this)
      g_pViewUnderPointer = nullptr;
    if (IsMouseInside())
    {
      SetMouseInside(false);
      HeldFrame held(*this);
      if (Frame* pFrame = held.Get())
        pFrame->OnMouseExited();
    }
  }
  return FALSE;
}

void FrameView::OnMap()
{
  if (m_bIsPopup)
    GrabSeat();
  // Where the pointer is when the view appears decides the first crossing: outside, the frame hears
  // the exit it would have had from a tracking area that assumed the pointer inside.
  GdkWindow* pWindow = gtk_widget_get_window(m_pWidget);
  GdkSeat* pSeat = gdk_display_get_default_seat(gtk_widget_get_display(m_pWidget));
  GdkDevice* pPointer = pSeat ? gdk_seat_get_pointer(pSeat) : nullptr;
  if (!pWindow || !pPointer)
    return;
  int rootX = 0;
  int rootY = 0;
  gdk_device_get_position(pPointer, nullptr, &rootX, &rootY);
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(pWindow, &originX, &originY);
  GtkAllocation allocation;
  gtk_widget_get_allocation(m_pWidget, &allocation);
  // Root coordinates against a half-open box: origin 100 and width 50 take in 100 to 149.
  const bool bInside = rootX >= originX && rootY >= originY && rootX < originX + allocation.width &&
                       rootY < originY + allocation.height;
  if (bInside)
  {
    SetMouseInside(true);
    g_pViewUnderPointer = this;
  }
  else if (IsMouseInside())
  {
    SetMouseInside(false);
    HeldFrame held(*this);
    if (Frame* pFrame = held.Get())
      pFrame->OnMouseExited();
  }
}

// --- keys ------------------------------------------------------------------------------------------

bool FrameView::OnKey(GdkEvent* event, bool press)
{
  const GdkEventKey& e = event->key;
  // A key that a native child (the comment box, the inline editor) left unhandled bubbles up here; it
  // was never the frame's.
  GtkWidget* pToplevel = gtk_widget_get_toplevel(m_pWidget);
  if (GTK_IS_WINDOW(pToplevel) && gtk_window_get_focus(GTK_WINDOW(pToplevel)) != m_pWidget)
    return FALSE;
  if (e.is_modifier)
    return FALSE;

  // An insert that finds the keycode already present is auto-repeat. The hardware code is used
  // because it stays the same when Shift changes between press and release, while the keyval may
  // not.
  bool repeat = false;
  if (press)
    repeat = !m_keysDown.insert(e.hardware_keycode).second;
  else
    m_keysDown.erase(e.hardware_keycode);

  // The key as typed with Shift and Caps Lock only, so Ctrl+Shift+A is the key "A" with two flags.
  GdkKeymap* pKeymap = gdk_keymap_get_for_display(gtk_widget_get_display(m_pWidget));
  guint keyval = e.keyval;
  gdk_keymap_translate_keyboard_state(pKeymap, e.hardware_keycode,
                                      static_cast<GdkModifierType>(e.state & (GDK_SHIFT_MASK | GDK_LOCK_MASK)),
                                      e.group, &keyval, nullptr, nullptr, nullptr);
  const uint16_t character = Platform::KeyvalTable::KeyvalToMacCharacter(keyval);
  const unsigned key = character ? Keyboard::MacCharacterToKeyCode(character) : 0;
  const char keyCharacter = static_cast<char>(FrameInput::KeyCharacter(key));
  const unsigned flags = FrameInput::ModifierFlags(WithVirtualModifiers(m_pWidget, e.state));
  const int type = press ? kKeyEventPress : kKeyEventRelease;

  bool handled = false;
  bool stop = false;
  {
    // Three receivers in turn: the host's pre-handler, the frame, the post-handler. The first that
    // handles the key ends the chain; stop ends it too, even when the key counts as unhandled. The
    // token is left with this block, before GTK gets the key.
    HeldFrame held(*this);
    HostWindow* pHost = m_pHost;
    if (pHost && pHost->m_pPreKeyHandler)
      handled = pHost->m_pPreKeyHandler->HandleKeyMessage(0, type, key, keyCharacter, flags, repeat, &stop);
    if (held.Get() && !handled && !stop)
      handled = held.Get()->OnKeyEvent(static_cast<KeyEventType>(type), key, keyCharacter, flags, repeat);
    // Read again, as the frame may have closed its window and detached the host while handling the
    // key.
    pHost = m_pHost;
    if (pHost && pHost->m_pPostKeyHandler && !handled && !stop)
      handled = pHost->m_pPostKeyHandler->HandleKeyMessage(1, type, key, keyCharacter, flags, repeat, &stop);
  }
  if (handled)
    return TRUE;
  // Of the keys the frame leaves, only Tab and Shift+Tab go on, to GTK's focus moves between native
  // children; the arrows and the rest would otherwise move the focus out of the frame.
  if (e.keyval == GDK_KEY_Tab || e.keyval == GDK_KEY_ISO_Left_Tab || e.keyval == GDK_KEY_KP_Tab)
    return FALSE;
  // Keys still unhandled go to the window of the forward view. The view's own window is excluded:
  // its focus is this widget, so the key would come straight back here and recurse without end.
  if (m_pHost && m_pHost->m_pKeyForwardView)
  {
    GtkWidget* pTarget = gtk_widget_get_toplevel(static_cast<GtkWidget*>(m_pHost->m_pKeyForwardView));
    if (GTK_IS_WINDOW(pTarget) && pTarget != pToplevel)
      gtk_window_propagate_key_event(GTK_WINDOW(pTarget), const_cast<GdkEventKey*>(&e));
  }
  return TRUE;
}

// --- focus moves ----------------------------------------------------------------------------------

bool FrameView::OnFocus(int direction)
{
  // A focusable container is a leaf to GTK: Tab would never reach the native children. The frame and
  // its children take turns instead: the frame, then each child that takes the focus, then the frame.
  const bool bBackward = direction == GTK_DIR_TAB_BACKWARD || direction == GTK_DIR_UP || direction == GTK_DIR_LEFT;
  GList* pChildren = gtk_container_get_children(GTK_CONTAINER(m_pWidget));
  if (bBackward)
    pChildren = g_list_reverse(pChildren);
  GtkWidget* pFocusChild = gtk_container_get_focus_child(GTK_CONTAINER(m_pWidget));
  bool bMoved = false;
  // With two children and the focus in the first, Tab lets the first move the focus within itself,
  // then tries the second, and after that the frame takes it. From the frame with no willing child
  // the result is false, and GTK moves on out of the view.
  if (gtk_widget_has_focus(m_pWidget) || pFocusChild)
  {
    // Past the child that has the focus (or from the frame itself: from the first child on).
    bool bPast = !pFocusChild;
    for (GList* p = pChildren; p && !bMoved; p = p->next)
    {
      GtkWidget* pChild = static_cast<GtkWidget*>(p->data);
      if (!bPast)
      {
        bPast = pChild == pFocusChild;
        if (bPast && gtk_widget_child_focus(pChild, static_cast<GtkDirectionType>(direction)))
          bMoved = true;
        continue;
      }
      if (gtk_widget_is_drawable(pChild) && gtk_widget_child_focus(pChild, static_cast<GtkDirectionType>(direction)))
        bMoved = true;
    }
    if (!bMoved && pFocusChild)
    {
      gtk_widget_grab_focus(m_pWidget);
      bMoved = true;
    }
  }
  else
  {
    gtk_widget_grab_focus(m_pWidget);
    bMoved = true;
  }
  g_list_free(pChildren);
  return bMoved;
}

// --- life ------------------------------------------------------------------------------------------

void FrameView::OnSizeAllocate()
{
  if (m_pHost)
    m_pHost->SyncRectsFromNative();
}

void FrameView::OnDestroy()
{
  // The widget can still be asked for its display at this point, so the seat is given back here
  // and not in the destructor.
  ReleaseSeat();
  CancelPendingDragExit();
  if (g_pViewUnderPointer == this)
    g_pViewUnderPointer = nullptr;
  // An embedding container that goes away takes the view, and with it the host's native side.
  if (m_bEmbedded && m_pHost)
  {
    // The link is cut before Destroy, so nothing the host does on the way can reach it again
    // through this view.
    HostWindow* pHost = m_pHost;
    m_pHost = nullptr;
    pHost->m_bClosing = true;
    pHost->Destroy(false);
  }
}

void FrameView::SetPopup(bool popup)
{
  m_bIsPopup = popup;
  // The window may be on the screen already when it becomes a popup.
  if (popup && gtk_widget_get_mapped(m_pWidget))
    GrabSeat();
  else if (!popup)
    ReleaseSeat();
}

void FrameView::GrabSeat()
{
  GdkWindow* pWindow = gtk_widget_get_window(m_pWidget);
  GdkSeat* pSeat = gdk_display_get_default_seat(gtk_widget_get_display(m_pWidget));
  if (m_bSeatGrabbed || !pWindow || !pSeat || !gtk_widget_get_mapped(m_pWidget))
    return;
  // A popup opened by a press waits for the release: until then the implicit grab of the window that
  // was pressed carries the drag and the release (a press, a drag into the list and a release choose).
  GdkModifierType buttons = static_cast<GdkModifierType>(0);
  if (GdkDevice* pPointer = gdk_seat_get_pointer(pSeat))
    gdk_device_get_state(pPointer, pWindow, nullptr, &buttons);
  const bool bButtonHeld = (buttons & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
  // A held button is treated like a failed grab, so both cases share the retry below. FALSE for
  // owner events has presses over the application's other windows reported to this one, which
  // OnButtonPress relies on.
  const GdkGrabStatus status = bButtonHeld ? GDK_GRAB_ALREADY_GRABBED :
    gdk_seat_grab(pSeat, pWindow, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr, nullptr, nullptr);
  if (status == GDK_GRAB_SUCCESS)
  {
    m_bSeatGrabbed = true;
    if (m_seatGrabRetrySource)
    {
      g_source_remove(m_seatGrabRetrySource);
      m_seatGrabRetrySource = 0;
    }
    return;
  }
  // At most one retry is pending; it comes back after 50 ms and is cancelled by ReleaseSeat.
  if (!m_seatGrabRetrySource)
    m_seatGrabRetrySource = g_timeout_add(50, &FrameView::RetrySeatGrab, this);
}

int FrameView::RetrySeatGrab(void* self)
{
  FrameView* pView = static_cast<FrameView*>(self);
  // Cleared first: GrabSeat can then set a new timer, and does not remove the one that is running.
  pView->m_seatGrabRetrySource = 0;
  pView->GrabSeat();
  return G_SOURCE_REMOVE;
}

void FrameView::ReleaseSeat()
{
  // A waiting retry must go too, or it would grab the seat for a view that is no longer a popup.
  if (m_seatGrabRetrySource)
  {
    g_source_remove(m_seatGrabRetrySource);
    m_seatGrabRetrySource = 0;
  }
  if (!m_bSeatGrabbed)
    return;
  m_bSeatGrabbed = false;
  if (GdkSeat* pSeat = gdk_display_get_default_seat(gtk_widget_get_display(m_pWidget)))
    gdk_seat_ungrab(pSeat);
}

// The host and its handler are looked up only after the token is entered; without either the
// answer is null.
void* FrameView::DeliverCustomEvent(unsigned int id, void* data)
{
  HeldFrame held(*this);
  if (!m_pHost || !m_pHost->m_fnCustomEventHandler)
    return nullptr;
  return m_pHost->m_fnCustomEventHandler(m_pHost->m_pCustomEventContext, id, data);
}

// --- file drops ------------------------------------------------------------------------------------

void FrameView::AcceptFileDrops()
{
  // With no default behaviour set, GTK leaves the status reply, the data request and the finish to
  // the handlers below. Each call connects them anew, so a second call would handle every drop
  // twice.
  gtk_drag_dest_set(m_pWidget, static_cast<GtkDestDefaults>(0), &g_uriTarget, 1, GDK_ACTION_COPY);
  g_signal_connect(m_pWidget, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, gint x, gint y, guint t, FrameView* self) -> gboolean {
                     return self->OnDragMotion(c, x, y, t);
                   }),
                   this);
  g_signal_connect(m_pWidget, "drag-leave",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, FrameView* self) { self->OnDragLeave(); }), this);
  g_signal_connect(m_pWidget, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, gint, gint, guint t, FrameView* self) -> gboolean {
                     return self->OnDragDrop(c, t);
                   }),
                   this);
  g_signal_connect(m_pWidget, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, gint, gint, GtkSelectionData* d, guint, guint t,
                                  FrameView* self) { self->OnDragDataReceived(c, d, t); }),
                   this);
}

bool FrameView::OnDragMotion(GdkDragContext* context, int x, int y, unsigned time)
{
  CancelPendingDragExit();
  // Both must hold: the source offers a URI list and allows copying. Otherwise the status of 0
  // shows the drag as refused.
  const bool bFiles = gtk_drag_dest_find_target(m_pWidget, context, nullptr) != GDK_NONE &&
                      (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY);
  gdk_drag_status(context, bFiles ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  if (m_pHost)
    m_pHost->m_sigDragEntered(Point(x, y));
  return TRUE;
}

void FrameView::OnDragLeave()
{
  // GTK sends a leave just before every drop; only a leave that no drop follows is an exit.
  CancelPendingDragExit();
  m_dragExitSource = g_idle_add(
    +[](gpointer data) -> gboolean {
      auto* self = static_cast<FrameView*>(data);
      self->m_dragExitSource = 0;
      if (self->m_pHost)
        self->m_pHost->m_sigDragExited();
      return G_SOURCE_REMOVE;
    },
    this);
}

void FrameView::CancelPendingDragExit()
{
  if (m_dragExitSource)
  {
    g_source_remove(m_dragExitSource);
    m_dragExitSource = 0;
  }
}

bool FrameView::OnDragDrop(GdkDragContext* context, unsigned time)
{
  CancelPendingDragExit();
  const GdkAtom target = gtk_drag_dest_find_target(m_pWidget, context, nullptr);
  if (target == GDK_NONE || !(gdk_drag_context_get_actions(context) & GDK_ACTION_COPY))
  {
    // Finishing here tells the source that the drop failed; TRUE still claims the drop, as it has
    // been dealt with.
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  // Only asks for the data: the answer arrives in OnDragDataReceived, which then finishes the
  // drag.
  gtk_drag_get_data(m_pWidget, context, target, time);
  return TRUE;
}

void FrameView::OnDragDataReceived(GdkDragContext* context, GtkSelectionData* data, unsigned time)
{
  std::vector<String> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data))
  {
    for (gchar** pUri = uris; *pUri; ++pUri)
    {
      // Only local files: other schemes name nothing the application could open as a path.
      if (g_ascii_strncasecmp(*pUri, "file:", 5) != 0)
        continue;
      if (gchar* pPath = g_filename_from_uri(*pUri, nullptr, nullptr))
      {
        paths.push_back(String(pPath));
        g_free(pPath);
      }
    }
    g_strfreev(uris);
  }
  bool bAccepted = false;
  {
    HeldFrame held(*this);
    // A frame that does not take input refuses files as well; the host is tested under the token.
    if (!paths.empty() && m_pHost && held.Get() && held.Get()->IsInputEnabled())
    {
      // Listeners have no say in this: the drop counts as accepted once a path was found, so one
      // file URI among others is enough.
      bAccepted = true;
      m_pHost->m_sigFilesDropped(paths);
    }
  }
  // FALSE for deletion, since only copying is offered. The finish is sent for refused data too, or
  // the source would be left waiting.
  gtk_drag_finish(context, bAccepted, FALSE, time);
}

} // namespace UI::Native
