/*
 * Waits in a nested loop for one key press and reports its key code and modifiers through the
 * caller's pointers. Run puts a WaitSession on its stack, and an event filter passes each event to
 * HandleEvent while the loop runs. A key that has a code ends the wait with true; a left or right
 * click, or the view's destruction, ends it with false. The ending click is kept and dispatched
 * again after the session's hooks are removed.
 */
#include "UI/Native/KeyWait.h"

#include "Platform/KeyvalTable.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/Native/EventFilter.h"
#include "UI/Native/NestedLoop.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

struct WaitSession
{
  NestedLoop loop;
  GtkWidget* pView = nullptr;
  bool bResult = false;
  bool bDone = false;
  bool* pControl = nullptr;
  bool* pShift = nullptr;
  bool* pOption = nullptr;
  bool* pCommand = nullptr;
  int* pKey = nullptr;
  GdkEvent* pReplay = nullptr;

  // The first outcome stands: a later call changes neither the result nor the loop.
  void End(bool result)
  {
    if (bDone)
      return;
    bDone = true;
    bResult = result;
    loop.Quit();
  }
};

void Write(bool* target, bool value)
{
  if (target)
    *target = value;
}

// A key press: its character as typed with Shift and Caps Lock only, then the framework's key code.
void HandleKey(WaitSession& session, const GdkEventKey& event)
{
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
  guint keyval = event.keyval;
  // Control and Alt are left out of the translation, so Ctrl+A yields the same character as A
  // alone.
  gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                      static_cast<GdkModifierType>(event.state & (GDK_SHIFT_MASK | GDK_LOCK_MASK)),
                                      event.group, &keyval, nullptr, nullptr, nullptr);
  const uint16_t character = Platform::KeyvalTable::KeyvalToMacCharacter(keyval);
  // A key without a character leaves the outputs untouched and the wait goes on.
  if (character == 0)
    return;
  GdkModifierType state = static_cast<GdkModifierType>(event.state);
  // Super usually arrives as a plain Mod bit; this adds GDK_SUPER_MASK, which the test below
  // needs.
  gdk_keymap_add_virtual_modifiers(keymap, &state);
  // Super fills control and the Control key fills command: Ctrl+Shift+A sets command and shift
  // true, control and option false.
  Write(session.pControl, (state & GDK_SUPER_MASK) != 0);
  Write(session.pShift, (state & GDK_SHIFT_MASK) != 0);
  Write(session.pOption, (state & GDK_MOD1_MASK) != 0);
  Write(session.pCommand, (state & GDK_CONTROL_MASK) != 0);
  const unsigned int code = Keyboard::MacCharacterToKeyCode(character);
  if (session.pKey)
    *session.pKey = static_cast<int>(code);
  // Code 0 keeps waiting although the outputs are already written; the next key with a character
  // overwrites them.
  if (code != 0)
    session.End(true);
}

bool HandleEvent(WaitSession& session, GdkEvent* event)
{
  if (session.bDone)
    return false;
  switch (event->type)
  {
  case GDK_KEY_PRESS:
    HandleKey(session, event->key);
    return true;
  case GDK_BUTTON_PRESS:
  case GDK_2BUTTON_PRESS:
  case GDK_3BUTTON_PRESS:
    // Other buttons are swallowed without ending the wait.
    if (event->button.button == 1 || event->button.button == 3)
    {
      // A copy, since the event itself need not outlive this callback; Run frees it.
      if (!session.pReplay)
        session.pReplay = gdk_event_copy(event);
      session.End(false);
    }
    return true;
  case GDK_KEY_RELEASE:
  case GDK_BUTTON_RELEASE:
  case GDK_MOTION_NOTIFY:
  case GDK_SCROLL:
  case GDK_ENTER_NOTIFY:
  case GDK_LEAVE_NOTIFY:
  case GDK_TOUCH_BEGIN:
  case GDK_TOUCH_UPDATE:
  case GDK_TOUCH_END:
  case GDK_TOUCH_CANCEL:
  case GDK_TOUCHPAD_SWIPE:
  case GDK_TOUCHPAD_PINCH:
    return true;
  default:
    // Drawing, configuration, mapping, focus, properties, selections and client messages always pass,
    // or GTK's idea of its windows would drift.
    return false;
  }
}

void OnViewDestroyed(GtkWidget*, gpointer data)
{
  WaitSession* session = static_cast<WaitSession*>(data);
  // Cleared so that Run does not disconnect a handler from a widget that is gone.
  session->pView = nullptr;
  session->End(false);
}

} // namespace

bool KeyWait::Run(Frame* frame, void*, bool* control, bool* shift, bool* option, bool* command, int* key, void*, bool)
{
  HostWindow* host = frame ? frame->GetHostWindow() : nullptr;
  GtkWidget* view = host ? static_cast<GtkWidget*>(host->GetNativeView()) : nullptr;
  if (!view || !GTK_IS_WIDGET(view) || !gtk_widget_get_realized(view))
    return false;

  WaitSession session;
  session.pView = view;
  session.pControl = control;
  session.pShift = shift;
  session.pOption = option;
  session.pCommand = command;
  session.pKey = key;
  // The handler points at a session on this stack, so it must be disconnected before Run returns.
  const gulong destroyed = g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), &session);
  {
    // The block removes the filter before the click is sent again below.
    EventFilter filter(session.loop, [&session](GdkEvent* event) { return HandleEvent(session, event); });
    session.loop.Run();
  }
  if (session.pView)
    g_signal_handler_disconnect(session.pView, destroyed);
  if (session.pReplay)
  {
    EventFilter::Redispatch(session.pReplay);
    gdk_event_free(session.pReplay);
  }
  return session.bResult;
}

} // namespace Native
} // namespace UI
