/*
 * Hosts a canvas in GTK, either in a top-level window of its own or as a view embedded in a
 * container of the process. CreateNativeWindow builds one of the two and enters the host in a
 * registry that the static lookups search; Destroy, or Close for an embedded view, takes it out
 * again. A set m_pView marks the host as open, and m_pWindow is set just for a host with its own
 * window, so many methods test these two first. GTK signals flow back into the host as close
 * requests, rectangle updates and activation. Slots run on the way may close or even delete the
 * host, which is why state is checked again after such calls.
 */
#include "UI/Native/HostWindowCocoa.h"

#include "TestAutomation/TestAutomation.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/WindowActivationTeller.h"
#include "UI/Native/CodeTokenBracket.h"
#include "UI/Native/DecorationInsets.h"
#include "UI/Native/FileDragSource.h"
#include "UI/Native/FrameView.h"
#include "UI/Native/MainMenuBar.h"
#include "UI/Native/Menu.h"
#include "UI/Native/UpdateTimer.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace UI::Native {

namespace {

// The pointers are not owned. A host enters when its native window or view is created and must
// leave through Unregister before it dies, or the lookups would read a dead object.
std::vector<HostWindowCocoa*>& Registry()
{
  static std::vector<HostWindowCocoa*> registry;
  return registry;
}

// The host of kind Normal that was last activated. Deactivation does not clear it, so it stays set
// while a utility window or another application has the focus; Unregister clears it.
HostWindowCocoa* g_pMainHost = nullptr;

// Whether a window manager gives windows the keys when asked; without one GDK sets the X input focus
// itself.
bool WindowManagerActivates(GtkWidget* window)
{
  return gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(window),
                                             gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

} // namespace

HostWindowCocoa::HostWindowCocoa(Canvas* canvas, const String& name, Frame* frame, Util::ConfigFile* configFile)
  : HostWindow(canvas, name, frame, configFile)
{
}

HostWindowCocoa::~HostWindowCocoa()
{
  // Does nothing if the host was closed before. Otherwise it must come first, while the parent
  // reference, timer and menu still exist for whatever runs during the teardown.
  Destroy(true);
  if (m_pParentView)
    g_object_unref(m_pParentView);
  m_pParentView = nullptr;
  if (m_pIdleTimer)
    m_pIdleTimer->Stop();
  m_pIdleTimer.reset();
  delete m_pMenu;
  m_pMenu = nullptr;
}

WindowKind HostWindowCocoa::GetWindowClass(const HostWindowStyle& style)
{
  // Borderless wins when a style is both borderless and utility.
  return style.m_bBorderless ? WindowKind::Borderless : style.m_bUtility ? WindowKind::Utility : WindowKind::Normal;
}

const std::vector<HostWindowCocoa*>& HostWindowCocoa::GetRegistry()
{
  return Registry();
}

HostWindowCocoa* HostWindowCocoa::FindByWindowNumber(unsigned long windowNumber)
{
  // GetWindowNumber gives 0 for a host that is not realized or is embedded, so searching for 0
  // would return the first such host as if it matched.
  if (windowNumber == 0)
    return nullptr;
  for (HostWindowCocoa* pHost : Registry())
    if (pHost->GetWindowNumber() == windowNumber)
      return pHost;
  return nullptr;
}

HostWindowCocoa* HostWindowCocoa::FindByView(const void* view)
{
  // The view is compared by address and never dereferenced, so a pointer to a widget that is
  // already gone simply finds nothing.
  if (!view)
    return nullptr;
  for (HostWindowCocoa* pHost : Registry())
    if (pHost->m_pView == view)
      return pHost;
  return nullptr;
}

HostWindowCocoa* HostWindowCocoa::GetMainHost()
{
  return g_pMainHost;
}

// The X11 window id, or 0 for an embedded host, before the window is realized, or on a display
// that is not X11.
unsigned long HostWindowCocoa::GetWindowNumber() const
{
  if (!m_pWindow || !gtk_widget_get_realized(m_pWindow))
    return 0;
  GdkWindow* pWindow = gtk_widget_get_window(m_pWindow);
  return pWindow && GDK_IS_X11_WINDOW(pWindow) ? GDK_WINDOW_XID(pWindow) : 0;
}

// Calling it for a host that is not in the registry is harmless: remove finds nothing and erase
// gets an empty range.
void HostWindowCocoa::Unregister()
{
  auto& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
  if (g_pMainHost == this)
    g_pMainHost = nullptr;
}

// --- creation --------------------------------------------------------------------------------------

void HostWindowCocoa::CreateNativeWindow(void* parentView, void* embedView, const String& title)
{
  // With embedView the host gets just a view inside that container; without it, a window. The
  // steps after the branch are shared and rely on m_pFrameView having been set by either path.
  m_title = title;
  if (embedView)
  {
    // An embedded view has no decoration of its own, whatever style was asked for. The style has
    // to be changed before the traits are derived from it.
    m_style.m_bBorderless = true;
    m_bOwnsWindow = false;
    m_traits = WindowTraits::FromStyle(m_style);
    m_pFrameView = FrameView::Create(this, true);
    GtkWidget* pView = m_pFrameView->GetWidget();
    // An empty rectangle still asks for 1 by 1, so the view never requests a zero or negative
    // size.
    const int width = std::max(m_windowRect.Width(), 1);
    const int height = std::max(m_windowRect.Height(), 1);
    gtk_widget_set_size_request(pView, width, height);
    // Embedding works in a container of this process; a GtkFixed places the view where asked.
    GtkWidget* pContainer = static_cast<GtkWidget*>(embedView);
    if (GTK_IS_FIXED(pContainer))
      gtk_fixed_put(GTK_FIXED(pContainer), pView, m_windowRect.left, m_windowRect.top);
    else if (GTK_IS_CONTAINER(pContainer))
      gtk_container_add(GTK_CONTAINER(pContainer), pView);
    gtk_widget_show(pView);
  }
  else
  {
    m_bOwnsWindow = true;
    CreateOwnWindow();
  }
  // The host holds a reference to the parent view, so the pointer stays usable until
  // SetParentWindow replaces it or the destructor drops it.
  if (parentView && parentView != m_pParentView)
  {
    if (m_pParentView)
      g_object_unref(m_pParentView);
    m_pParentView = g_object_ref(parentView);
  }
  // From here on the host counts as open. UpdateWindowLevel returns early without m_pView and the
  // parent, so both must be set before it is called.
  m_pView = m_pFrameView->GetWidget();
  UpdateWindowLevel();
  Registry().push_back(this);
  if (m_pFrame)
    m_pFrame->SetViewOffset(Point(0, 0));
  ApplyClientRect();
  m_pDrawContext.reset(new MemoryDrawContext(String("%1 Memory DrawContext").Arg(GetName())));
  // AcceptFileDrops called before there was a view could do no more than set the flag; the request
  // is carried out now.
  if (m_bAcceptsFileDrops)
    AcceptFileDrops();
}

void HostWindowCocoa::CreateOwnWindow()
{
  // Shown before the bridge to assistive technology listens, the window would become active unheard.
  WindowActivationTeller::Install();
  m_traits = WindowTraits::FromStyle(m_style);
  // These override what the style gave, so they must follow FromStyle and precede the calls below
  // that hand the traits to GTK.
  if (m_bToolTip)
  {
    m_traits.typeHint = GDK_WINDOW_TYPE_HINT_TOOLTIP;
    m_traits.bAcceptFocus = false;
  }
  m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* pWindow = GTK_WINDOW(m_pWindow);
  if (m_bAccessibleDialog)
    atk_object_set_role(gtk_widget_get_accessible(m_pWindow), ATK_ROLE_DIALOG);
  // Positions are those of the content, which is what the rectangles minus the insets give, with or
  // without a window manager.
  gtk_window_set_gravity(pWindow, GDK_GRAVITY_STATIC);
  gtk_window_set_decorated(pWindow, m_traits.bDecorated);
  gtk_window_set_type_hint(pWindow, static_cast<GdkWindowTypeHint>(m_traits.typeHint));
  gtk_window_set_keep_above(pWindow, m_traits.bKeepAbove);
  gtk_window_set_accept_focus(pWindow, m_traits.bAcceptFocus);
  gtk_window_set_resizable(pWindow, m_traits.bResizable);
  gtk_window_set_title(pWindow, m_title.c_str() ? m_title.c_str() : "");
  if (m_traits.kind == WindowKind::Borderless)
    gtk_window_set_skip_taskbar_hint(pWindow, TRUE);

  m_pFrameView = FrameView::Create(this, false);
  GtkWidget* pView = m_pFrameView->GetWidget();
  gtk_container_add(GTK_CONTAINER(m_pWindow), pView);
  gtk_widget_show(pView);
  // Keys should reach the frame view as soon as the window becomes active.
  gtk_window_set_focus(pWindow, pView);

  const Rect content = DecorationInsets::ContentForFrame(m_windowRect, m_traits.kind);
  gtk_window_move(pWindow, content.left, content.top);
  // With an empty rectangle there is no usable size to set, so GTK chooses one.
  if (!content.IsEmpty())
    SetNativeContentSize(content.Width(), content.Height());
  ApplyGeometryHints();

  // TRUE keeps GTK from destroying the window itself. WindowShouldClose asks the listeners and
  // destroys it if nobody objects.
  g_signal_connect(m_pWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, HostWindowCocoa* self) -> gboolean {
                     self->WindowShouldClose();
                     return TRUE;
                   }),
                   this);
  // GTK's own handler ends the emission when only the position changed, so a move is taken before it
  // (or the place saved at close would be the old one); a new size is taken after it.
  g_signal_connect(m_pWindow, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, HostWindowCocoa* self) -> gboolean {
                     self->SyncPositionFromNative();
                     return FALSE;
                   }),
                   this);
  g_signal_connect_after(m_pWindow, "configure-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEvent*, HostWindowCocoa* self) -> gboolean {
                           CodeTokenBracket bracket(self->m_pToken);
                           self->SyncRectsFromNative();
                           return FALSE;
                         }),
                         this);
  g_signal_connect_after(m_pWindow, "realize",
                         G_CALLBACK(+[](GtkWidget* widget, HostWindowCocoa* self) {
                           self->ApplyMotifHints();
                           // Adds to the event mask GDK has already chosen; setting the property
                           // bit alone would cut off the window's other events.
                           gdk_window_set_events(gtk_widget_get_window(widget),
                                                 static_cast<GdkEventMask>(gdk_window_get_events(gtk_widget_get_window(widget)) |
                                                                           GDK_PROPERTY_CHANGE_MASK));
                         }),
                         this);
  // Someone else destroying the window (the toolkit shutting down) is a close like any other.
  g_signal_connect(m_pWindow, "destroy", G_CALLBACK(+[](GtkWidget* window, HostWindowCocoa* self) {
                     // The handlers go first and m_pWindow is cleared, so Destroy, reached through
                     // WindowWillClose, does not destroy the same window again and deals with the
                     // view alone.
                     g_signal_handlers_disconnect_by_data(window, self);
                     self->m_pWindow = nullptr;
                     self->WindowWillClose();
                   }),
                   this);
  g_signal_connect(m_pWindow, "notify::is-active",
                   G_CALLBACK(+[](GObject*, GParamSpec*, HostWindowCocoa* self) { self->OnActiveChanged(); }), this);
  g_signal_connect(m_pWindow, "property-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventProperty* e, HostWindowCocoa* self) -> gboolean {
                     // The window manager announces the size of its decoration by changing this
                     // property, often only after the window is mapped, so it cannot be read once
                     // at creation.
                     if (e->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
                       self->OnFrameExtentsChanged();
                     return FALSE;
                   }),
                   this);
  // Set before realizing, so that property changes are reported from the start.
  gtk_widget_add_events(m_pWindow, GDK_PROPERTY_CHANGE_MASK);
}

void HostWindowCocoa::ApplyMotifHints()
{
  if (!m_pWindow || !gtk_widget_get_realized(m_pWindow))
    return;
  // GTK writes its own hints while it realizes the window (and would for gtk_window_set_deletable), so
  // ours go on afterwards and are the ones the window manager reads.
  GdkWindow* pWindow = gtk_widget_get_window(m_pWindow);
  // Reads m_traits, so after a change of style the traits must be renewed before this is called,
  // as SetResizable does.
  gdk_window_set_functions(pWindow, static_cast<GdkWMFunction>(m_traits.motifFunctions));
  gdk_window_set_decorations(pWindow, static_cast<GdkWMDecoration>(m_traits.motifDecorations));
}

void HostWindowCocoa::ApplyGeometryHints()
{
  // A window that is not resizable takes its size from the view's request, so limits have no part
  // to play.
  if (!m_pWindow || !m_traits.bResizable)
    return;
  GdkGeometry geometry = {};
  int mask = 0;
  if (m_minWidth.IsValid() || m_minHeight.IsValid())
  {
    // A limit set for one direction leaves the other open. A minimum width of 300 alone gives 300
    // by 1, and a maximum width of 200 alone gives 200 by G_MAXSHORT. With both set, the minimum
    // width is then lowered from 300 to 200.
    geometry.min_width = std::max(m_minWidth.GetValueOr(1), 1);
    geometry.min_height = std::max(m_minHeight.GetValueOr(1), 1);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (m_maxWidth.IsValid() || m_maxHeight.IsValid())
  {
    geometry.max_width = m_maxWidth.GetValueOr(G_MAXSHORT);
    geometry.max_height = m_maxHeight.GetValueOr(G_MAXSHORT);
    // The maximum wins over the minimum, as when the limits are applied in order.
    if (mask & GDK_HINT_MIN_SIZE)
    {
      geometry.min_width = std::min(geometry.min_width, geometry.max_width);
      geometry.min_height = std::min(geometry.min_height, geometry.max_height);
    }
    mask |= GDK_HINT_MAX_SIZE;
  }
  // With no limits left the mask is 0 and the geometry null, which lifts limits set by an earlier
  // call.
  gtk_window_set_geometry_hints(GTK_WINDOW(m_pWindow), nullptr, mask ? &geometry : nullptr,
                                static_cast<GdkWindowHints>(mask));
}

void HostWindowCocoa::SetNativeContentSize(int width, int height)
{
  // GTK does not accept a size of zero or less for a window, so such a request leaves the present
  // size.
  if (!m_pWindow || width <= 0 || height <= 0)
    return;
  // A fixed window takes its size from the view's request; a resizable one from the window's size,
  // with the view free to shrink.
  if (m_traits.bResizable)
    gtk_widget_set_size_request(m_pFrameView->GetWidget(), -1, -1);
  else
    gtk_widget_set_size_request(m_pFrameView->GetWidget(), width, height);
  gtk_window_resize(GTK_WINDOW(m_pWindow), width, height);
}

void HostWindowCocoa::UpdateWindowLevel()
{
  // Called again from Show and SetParentWindow, since the parent view may have been put into a
  // window after this host was made.
  if (!m_pParentView || !m_pView || !m_bOwnsWindow || !m_pWindow)
    return;
  GtkWidget* pParentTop = gtk_widget_get_toplevel(static_cast<GtkWidget*>(m_pParentView));
  // A parent view that is not yet in a window has some other widget as its top level. A window
  // must not be made transient for itself either.
  if (!GTK_IS_WINDOW(pParentTop) || pParentTop == m_pWindow)
    return;
  if (gtk_window_get_transient_for(GTK_WINDOW(m_pWindow)) != GTK_WINDOW(pParentTop))
    gtk_window_set_transient_for(GTK_WINDOW(m_pWindow), GTK_WINDOW(pParentTop));
  // A modal parent holds a grab in its window group; a child of it must work all the same.
  if (gtk_window_get_modal(GTK_WINDOW(pParentTop)) &&
      gtk_window_get_group(GTK_WINDOW(m_pWindow)) == gtk_window_get_group(GTK_WINDOW(pParentTop)))
  {
    GtkWindowGroup* pGroup = gtk_window_group_new();
    // The window keeps its own reference to the group, so ours can be dropped. On the next call
    // the two groups differ and no further one is made.
    gtk_window_group_add_window(pGroup, GTK_WINDOW(m_pWindow));
    g_object_unref(pGroup);
  }
}

void HostWindowCocoa::MakePopup()
{
  // Needs the window made by CreateOwnWindow. The traits are changed along with the GTK settings
  // because Show reads bAcceptFocus from them when it activates the window.
  if (!m_pWindow)
    return;
  GtkWindow* pWindow = GTK_WINDOW(m_pWindow);
  gtk_window_set_accept_focus(pWindow, TRUE);
  gtk_window_set_focus_on_map(pWindow, TRUE);
  gtk_window_set_keep_above(pWindow, TRUE);
  // A popup of ours is a combo box's list: window managers place, stack and animate a drop-down list
  // as one, where a popup menu would be treated as a context menu.
  m_traits.typeHint = GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU;
  gtk_window_set_type_hint(pWindow, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
  m_traits.bAcceptFocus = true;
  // In a group of its own the popup still gets input while another window holds a GTK grab, such
  // as a modal dialog.
  GtkWindowGroup* pGroup = gtk_window_group_new();
  gtk_window_group_add_window(pGroup, pWindow);
  g_object_unref(pGroup);
  if (m_pFrameView)
    m_pFrameView->SetPopup(true);
}

// --- closing and destruction -----------------------------------------------------------------------

bool HostWindowCocoa::WindowShouldClose()
{
  // Asks first, then announces, then closes. A slot of the first signal can refuse through
  // m_bCloseVetoed; one of the second can no longer refuse, but m_bKeepOpenOnClose still leaves
  // the window up. Returns true when the window was closed here, and false also when a slot has
  // deleted the host.
  CodeTokenBracket bracket(m_pToken);
  // Tells whether the host still exists without touching a member, which would be a read of freed
  // memory once a slot has deleted it.
  const auto alive = m_life.Watch();
  // A refusal of an earlier request must not count for this one.
  m_bCloseVetoed = false;
  m_sigCloseRequested();
  // A slot may have closed, destroyed or deleted the host.
  if (!*alive)
    return false;
  if (m_bCloseVetoed)
    return false;
  // Set before the signal, so a CloseLater called from a slot does not queue a second close.
  m_bClosing = true;
  m_sigClosing(this);
  if (!*alive)
    return false;
  // A slot may have closed the host without deleting it, and then m_pView is null and nothing is
  // left to close.
  if (m_pView && !m_bKeepOpenOnClose)
  {
    WindowWillClose();
    return true;
  }
  // The window stays open, so it is not closing: a later CloseLater must still work.
  m_bClosing = false;
  return false;
}

// Closes without asking anyone. The flag goes up first so that CloseLater does nothing while the
// teardown runs.
void HostWindowCocoa::WindowWillClose()
{
  CodeTokenBracket bracket(m_pToken);
  m_bClosing = true;
  Destroy(false);
}

void HostWindowCocoa::Close()
{
  if (!m_pView)
    return;
  if (m_bOwnsWindow)
  {
    WindowWillClose();
    return;
  }
  // An embedded host lets go of its view but does not destroy the widget, which stays in its
  // container. Cutting the view's link to the host keeps later events from reaching it.
  if (m_pFrameView)
    m_pFrameView->SetHost(nullptr);
  m_pFrameView = nullptr;
  Unregister();
  m_pView = nullptr;
}

void HostWindowCocoa::CloseLater()
{
  if (!m_pView || !m_bOwnsWindow || m_bClosing)
    return;
  // Set at once, not when the idle runs, so repeated calls queue a single close.
  m_bClosing = true;
  m_closeLaterSource = g_idle_add(
    +[](gpointer data) -> gboolean {
      auto* self = static_cast<HostWindowCocoa*>(data);
      // The source ends by the return value below. With the id cleared, Destroy, called through
      // Close, does not try to remove the source that is running.
      self->m_closeLaterSource = 0;
      // Closing may lead to the host's deletion, so nothing of it is touched after this call.
      self->Close();
      return G_SOURCE_REMOVE;
    },
    this);
}

void HostWindowCocoa::CancelCloseLater()
{
  // The queued source holds a bare pointer to the host, so it has to be removed before the host
  // goes.
  if (m_closeLaterSource)
  {
    g_source_remove(m_closeLaterSource);
    m_closeLaterSource = 0;
  }
}

// The common end of a host, reached from the destructor, from WindowWillClose and through it from
// the window's destroy signal. A second call finds m_pView null and returns.
void HostWindowCocoa::Destroy(bool closeWindow)
{
  if (!m_pView)
    return;
  CancelCloseLater();
  OnDestroy();
  // OnDestroy may itself have closed the host, and then the work below is already done.
  if (!m_pView)
    return;
  GtkWidget* pView = static_cast<GtkWidget*>(m_pView);
  gtk_widget_hide(pView);
  if (m_pFrameView)
    m_pFrameView->SetHost(nullptr);
  m_pFrameView = nullptr;
  // The lookups must stop finding the host before its pointers are cleared.
  Unregister();
  m_pView = nullptr;
  if (m_pWindow)
  {
    // Nothing of the window may call back into a host that is going.
    g_signal_handlers_disconnect_by_data(m_pWindow, this);
    // The member is cleared before the destruction, so code that runs meanwhile and comes back to
    // the host sees no window instead of a half-destroyed one.
    GtkWidget* pWindow = m_pWindow;
    m_pWindow = nullptr;
    gtk_widget_destroy(pWindow);
  }
  else if (!gtk_widget_in_destruction(pView))
  {
    // Reached by an embedded host, or when the window is being destroyed from outside. A view
    // already on its way out must not be destroyed twice.
    gtk_widget_destroy(pView);
  }
  m_bOwnsWindow = false;
  (void)closeWindow;
  TestAutomation::Notify("Destroy", m_title, GetName());
}

void HostWindowCocoa::OnDestroying()
{
}

// --- showing ---------------------------------------------------------------------------------------

void HostWindowCocoa::Show(bool activate)
{
  // A host that is already visible is left as it is, even when activation is asked for;
  // BringToFront presents the window separately for that reason.
  if (!m_pView || !m_bOwnsWindow || m_bVisible || !m_pWindow)
    return;
  UpdateWindowLevel();
  ApplyGeometryHints();
  GtkWindow* pWindow = GTK_WINDOW(m_pWindow);
  if (activate)
  {
    gtk_window_set_focus_on_map(pWindow, m_traits.bAcceptFocus);
    // Without a window manager the keys go to the window under the pointer until someone sets the
    // focus: a window that maps there would have them by the pointer first, then lose them and take
    // them again when it asks, and a screen reader would hear it open twice. They go nowhere while it
    // maps, then to it.
    const bool focusItself = m_traits.bAcceptFocus && !gtk_widget_get_mapped(m_pWindow) &&
                             GDK_IS_X11_SCREEN(gtk_widget_get_screen(m_pWindow)) &&
                             !WindowManagerActivates(m_pWindow);
    if (focusItself)
      XSetInputFocus(GDK_SCREEN_XDISPLAY(gtk_widget_get_screen(m_pWindow)), None, RevertToNone, CurrentTime);
    gtk_window_present(pWindow);
    // The X server refuses focus to a window that is not yet viewable, so this has to follow the
    // presentation.
    if (focusItself && gtk_widget_get_window(m_pWindow))
      gdk_window_focus(gtk_widget_get_window(m_pWindow), GDK_CURRENT_TIME);
  }
  else
  {
    // Asks the window manager not to focus the window when it appears, so the user's present
    // window keeps the keys.
    gtk_window_set_focus_on_map(pWindow, FALSE);
    gtk_widget_show(m_pWindow);
  }
  m_bVisible = true;
  TestAutomation::Notify("Show", m_title, GetName());
}

void HostWindowCocoa::Hide()
{
  if (!m_pView || !m_bVisible)
    return;
  // The window is hidden, not destroyed: the host stays registered and Show can bring it back. An
  // embedded host has just its view to hide.
  if (m_bOwnsWindow && m_pWindow)
    gtk_widget_hide(m_pWindow);
  else
    gtk_widget_hide(static_cast<GtkWidget*>(m_pView));
  m_bVisible = false;
  TestAutomation::Notify("Hide", m_title, GetName());
}

void HostWindowCocoa::OrderFront()
{
  // Changes the stacking order without asking for the keys.
  if (m_pWindow && gtk_widget_get_realized(m_pWindow))
    gdk_window_raise(gtk_widget_get_window(m_pWindow));
}

void HostWindowCocoa::BringToFront(bool show, bool activate)
{
  if (!m_bOwnsWindow || !m_pWindow)
    return;
  if (show)
    Show(activate);
  // Showing can run handlers that close the host, so the window is checked again before use.
  if (!m_pWindow)
    return;
  if (activate)
    gtk_window_present(GTK_WINDOW(m_pWindow));
  else
    OrderFront();
}

void HostWindowCocoa::SendToBack(bool show, bool makeKey)
{
  if (!m_bOwnsWindow || !m_pWindow)
    return;
  if (show)
    Show(makeKey);
  if (!m_pWindow)
    return;
  // Presenting also raises the window, so lowering has to come second, or the window would end up
  // in front.
  if (makeKey)
    gtk_window_present(GTK_WINDOW(m_pWindow));
  if (gtk_widget_get_realized(m_pWindow))
    gdk_window_lower(gtk_widget_get_window(m_pWindow));
}

bool HostWindowCocoa::IsMainWindow()
{
  // Stays true after the window loses the focus, until another host of kind Normal is activated.
  return m_pView && g_pMainHost == this;
}

void HostWindowCocoa::OnActiveChanged()
{
  if (!m_pWindow)
    return;
  CodeTokenBracket bracket(m_pToken);
  if (gtk_window_is_active(GTK_WINDOW(m_pWindow)))
  {
    // Utility and borderless windows, such as popups and embedded panels, do not take over as main
    // window when they become active.
    if (m_traits.kind == WindowKind::Normal)
    {
      g_pMainHost = this;
      // Menus put in the bar while no main window was there show from now on.
      MainMenuBar::OnChanged();
    }
    // Focus given while the window was not key (a list handing the focus back to its box) lands now.
    Frame* pFrame = GetFrame();
    if (pFrame && pFrame->GetPendingFocus())
      pFrame->RestorePendingFocus();
    // Sent last, so a slot finds the main host and the keyboard focus already up to date.
    m_sigActivated();
  }
  else
  {
    m_sigDeactivated();
  }
}

void HostWindowCocoa::OnFrameExtentsChanged()
{
  DecorationInsets::Insets insets;
  if (!m_pWindow || !DecorationInsets::Read(gtk_widget_get_window(m_pWindow), insets))
    return;
  // Window managers may write the property again with the same values; nothing needs recomputing
  // then.
  if (insets == DecorationInsets::Get(m_traits.kind))
    return;
  // Insets are kept by window kind, not by window, so what one window learns here also places the
  // next one of its kind when CreateOwnWindow turns its rectangle into a content area.
  DecorationInsets::Set(m_traits.kind, insets);
  CodeTokenBracket bracket(m_pToken);
  SyncRectsFromNative();
}

// --- titles and traits -----------------------------------------------------------------------------

String HostWindowCocoa::GetTitle()
{
  // An embedded host has no title and gives an empty string.
  if (!m_bOwnsWindow || !m_pWindow)
    return String("");
  const char* pTitle = gtk_window_get_title(GTK_WINDOW(m_pWindow));
  return String(pTitle ? pTitle : "");
}

void HostWindowCocoa::SetTitle(const String& title, bool documentEdited)
{
  if (!m_bOwnsWindow || !m_pWindow)
    return;
  // GTK needs a real string here, so a null one becomes empty. This leaves m_title alone, and
  // m_title is the name that the test notifications carry.
  gtk_window_set_title(GTK_WINDOW(m_pWindow), title.c_str() ? title.c_str() : "");
  (void)documentEdited;
}

void HostWindowCocoa::SetParentWindow(void* parentView)
{
  // The same parent given again keeps its reference, but the level is still updated, as that view
  // may sit in a different window by now.
  if (parentView != m_pParentView)
  {
    if (m_pParentView)
      g_object_unref(m_pParentView);
    m_pParentView = parentView ? g_object_ref(parentView) : nullptr;
  }
  UpdateWindowLevel();
}

void HostWindowCocoa::SetResizable(bool resizable, bool force)
{
  // With force the settings are applied again even when the style already agrees.
  if (m_style.m_bResizable == resizable && !force)
    return;
  m_style.m_bResizable = resizable;
  // The wish is recorded in the style even when there is no window to apply it to.
  if (!m_bOwnsWindow || !m_pWindow || m_style.m_bBorderless)
    return;
  // The calls below read the traits, so these must be renewed first.
  m_traits = WindowTraits::FromStyle(m_style);
  gtk_window_set_resizable(GTK_WINDOW(m_pWindow), resizable);
  const Rect content = m_clientRect;
  // The way a size is held differs between the two modes, so it is set again. A window of 640 by
  // 480 that becomes fixed needs that size as the view's request, or GTK would shrink it to the
  // view's minimum.
  if (!content.IsEmpty())
    SetNativeContentSize(content.Width(), content.Height());
  ApplyGeometryHints();
  ApplyMotifHints();
}

bool HostWindowCocoa::IsMaximized()
{
  return m_pWindow && gtk_window_is_maximized(GTK_WINDOW(m_pWindow));
}

void HostWindowCocoa::SetMaximized(bool maximized)
{
  // Maximizing is a request to the window manager, so IsMaximized may give the old answer until
  // the manager has acted.
  if (!m_pWindow || IsMaximized() == maximized)
    return;
  if (maximized)
    gtk_window_maximize(GTK_WINDOW(m_pWindow));
  else
    gtk_window_unmaximize(GTK_WINDOW(m_pWindow));
}

void HostWindowCocoa::Minimize()
{
  if (m_bOwnsWindow && m_pWindow)
    gtk_window_iconify(GTK_WINDOW(m_pWindow));
}

bool HostWindowCocoa::IsMouseInside()
{
  return m_pFrameView && m_pFrameView->IsMouseInside();
}

void HostWindowCocoa::RepaintPending()
{
}

void HostWindowCocoa::InvalidateRect(const Rect& rect)
{
  if (!m_pFrame || !m_pView)
    return;
  // Marks the area, in the view's coordinates, for the next frame. Nothing is painted during this
  // call.
  gtk_widget_queue_draw_area(static_cast<GtkWidget*>(m_pView), rect.left, rect.top, rect.Width(), rect.Height());
}

void* HostWindowCocoa::GetPaintContext()
{
  return nullptr;
}

void HostWindowCocoa::SetCustomEventHandler(CustomEventHandler handler, void* context,
                                             const std::vector<unsigned int>& ids)
{
  // Handler, context and ids are replaced together, so a host has one custom handler at a time.
  m_fnCustomEventHandler = std::move(handler);
  m_pCustomEventContext = context;
  m_customEventIDs = ids;
}

void HostWindowCocoa::AcceptFileDrops()
{
  const bool bAlready = m_bAcceptsFileDrops;
  m_bAcceptsFileDrops = true;
  // Skipped when the view already has a target list. The flag alone is not enough to tell, since
  // it may have been set before the view existed.
  if (m_pFrameView && !(bAlready && gtk_drag_dest_get_target_list(m_pFrameView->GetWidget())))
    m_pFrameView->AcceptFileDrops();
}

// --- dragging a file out ---------------------------------------------------------------------------

void HostWindowCocoa::StartFileDrag(const String& path, const Point& screenPoint, const DIBSection& image,
                                    const Point& offset)
{
  if (m_pView)
    FileDragSource::Start(static_cast<GtkWidget*>(m_pView), path, screenPoint, image, offset);
}

// --- idle timer ------------------------------------------------------------------------------------

void HostWindowCocoa::SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token)
{
  // The timer has been given a token of its own, so a new one must be passed on or the timer would
  // go on with the old one.
  HostWindow::SetCodeToken(token);
  if (m_pIdleTimer)
    m_pIdleTimer->SetCodeToken(token);
}

void HostWindowCocoa::StartIdleTimer(int intervalMs)
{
  if (!m_pFrame)
    return;
  // The timer is made on first use and then kept, so a later start just changes its interval.
  if (!m_pIdleTimer)
  {
    m_pIdleTimer.reset(new UpdateTimer(this, intervalMs));
    m_pIdleTimer->SetCodeToken(m_pToken);
  }
  m_pIdleTimer->SetInterval(intervalMs);
  m_pIdleTimer->Start();
  m_bIdleTimerRunning = true;
  m_idleIntervalMs = intervalMs;
}

void HostWindowCocoa::SetIdleTimerInterval(int intervalMs)
{
  // Without a timer the interval is not remembered; StartIdleTimer brings its own.
  if (!m_pIdleTimer)
    return;
  m_pIdleTimer->SetInterval(intervalMs);
  m_idleIntervalMs = intervalMs;
}

void HostWindowCocoa::StopIdleTimer()
{
  // The timer is stopped but kept, with its token, for the next start.
  if (m_pIdleTimer)
    m_pIdleTimer->Stop();
  m_bIdleTimerRunning = false;
}

} // namespace UI::Native
