#include "UI/Native/InlineEditor.h"

#include "Platform/FontLookup.h"
#include "Platform/KeyvalTable.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/Accessibility/LabelledNativeWidget.h"
#include "UI/Native/EventFilter.h"
#include "UI/Native/NestedLoop.h"
#include "UI/Native/TextInputRecorder.h"
#include "UI/Text/Font.h"
#include "UI/Window.h"
#include "Util/ShownName.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace UI {
namespace Native {

namespace {

const int kDefaultWidth = 100;
const int kDefaultHeight = 22;
// GTK's entry buffer keeps at most this many bytes.
const gint kMaxEntryBytes = 65534;

GtkWidget* g_pActiveEntry = nullptr;

const char kKeptEntryKey[] = "hc-editor-entry";
const char kEditingKey[] = "hc-editor-editing";
const char kStyleKey[] = "hc-editor-style";
const char kStyleTextKey[] = "hc-editor-style-text";

// Everything one edit needs while its loop runs.
struct EditSession
{
  NestedLoop loop;
  GtkWidget* pView = nullptr;
  GtkWidget* pEntry = nullptr;
  GtkWidget* pToplevel = nullptr;
  bool bDone = false;
  bool bCancelled = false;
  bool bFirstClick = true;
  bool bPressInside = false;
  bool bPopupOpen = false;
  bool bEntryGone = false;
  std::string text;
  GdkEvent* pReplay = nullptr;

  std::string fieldName;

  void End(bool cancelled)
  {
    if (Finish(cancelled))
      loop.Quit();
  }

  // Takes the outcome once; false when it was taken already.
  bool Finish(bool cancelled)
  {
    if (bDone)
      return false;
    bDone = true;
    bCancelled = cancelled;
    if (!cancelled && pEntry && !bEntryGone)
      text = gtk_entry_get_text(GTK_ENTRY(pEntry));
    return true;
  }
};

// The entry's font is canvas font 0's native font; its own style drops GTK's minimum height and most
// of its padding, so that it is about one line high.
std::string EntryStyle(Frame* frame)
{
  std::string css = "entry { min-height: 0; padding-top: 1px; padding-bottom: 1px;";
  Canvas* canvas = frame->GetCanvas();
  Font* font = canvas ? canvas->GetFont() : nullptr;
  NSFont* nativeFont = font ? font->GetNSFont() : nullptr;
  if (nativeFont)
  {
    gchar* family = g_strescape(nativeFont->GetFamily().c_str(), nullptr);
    css += " font-family: \"" + std::string(family) + "\";";
    g_free(family);
    css += " font-size: " + std::to_string(nativeFont->GetPointSize()) + "px;";
    if (nativeFont->GetFace().m_bBold)
      css += " font-weight: bold;";
    if (nativeFont->GetFace().m_bItalic)
      css += " font-style: italic;";
  }
  return css + " }";
}

// The entry has one style of its own, replaced when the canvas's font has changed since the last edit.
// GTK applies a style given to an entry in a window only when it next lays the window out, so a new
// entry has its style before it is put in the view.
void StyleEntry(GtkWidget* entry, const std::string& css)
{
  const auto* current = static_cast<const gchar*>(g_object_get_data(G_OBJECT(entry), kStyleTextKey));
  if (current && css == current)
    return;
  GtkStyleContext* context = gtk_widget_get_style_context(entry);
  if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(entry), kStyleKey)))
    gtk_style_context_remove_provider(context, old);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(entry), kStyleKey, provider, g_object_unref);
  g_object_set_data_full(G_OBJECT(entry), kStyleTextKey, g_strdup(css.c_str()), g_free);
}

void OnKeptEntryDestroyed(GtkWidget* entry, gpointer view)
{
  if (g_object_get_data(G_OBJECT(view), kKeptEntryKey) == entry)
    g_object_set_data(G_OBJECT(view), kKeptEntryKey, nullptr);
}

// The view's editor entry, made on its first edit, hidden and empty between edits. A screen reader
// hears where the focus went only after the edit has ended: were the element it last heard focused gone
// by then, it would find nothing in common with the new one and read the whole window again. The entry
// is the view's child, so it goes with the view. An edit begun while the view's entry edits has an
// entry of its own, for that edit alone (kept false). reused: the entry edited before.
GtkWidget* TakeEntry(GtkWidget* view, const std::string& css, bool& kept, bool& reused)
{
  auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), kKeptEntryKey));
  kept = !entry || !g_object_get_data(G_OBJECT(entry), kEditingKey);
  reused = entry && kept;
  if (!reused)
  {
    entry = LabelledNativeWidget::NewEntry();
    gtk_entry_set_has_frame(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    // Showing the whole window shows no entry between edits.
    gtk_widget_set_no_show_all(entry, TRUE);
    StyleEntry(entry, css);
    gtk_fixed_put(GTK_FIXED(view), entry, 0, 0);
    if (kept)
    {
      g_object_set_data(G_OBJECT(view), kKeptEntryKey, entry);
      g_signal_connect(entry, "destroy", G_CALLBACK(OnKeptEntryDestroyed), view);
    }
  }
  g_object_set_data(G_OBJECT(entry), kEditingKey, GINT_TO_POINTER(1));
  return entry;
}

// An entry kept for the next edit holds nothing of this one; another is destroyed.
void GiveBackEntry(GtkWidget* entry, bool kept)
{
  if (!kept)
  {
    gtk_widget_destroy(entry);
    return;
  }
  gtk_widget_hide(entry);
  gtk_entry_set_text(GTK_ENTRY(entry), "");
  g_object_set_data(G_OBJECT(entry), kEditingKey, nullptr);
}

bool IsInside(EditSession& session, GtkWidget* target)
{
  if (!target)
    return false;
  if (target == session.pEntry || gtk_widget_is_ancestor(target, session.pEntry))
    return true;
  // The entry's own context menu belongs to the edit.
  return session.bPopupOpen && GTK_IS_MENU(gtk_widget_get_ancestor(target, GTK_TYPE_MENU));
}

bool IsPress(GdkEventType type)
{
  return type == GDK_BUTTON_PRESS || type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS;
}

bool IsTab(guint keyval)
{
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

// Return, the keypad's Enter and a line feed accept the edit.
bool EndsAccepted(guint keyval)
{
  const uint16_t character = Platform::KeyvalTable::KeyvalToMacCharacter(keyval);
  return character == 3 || character == 10 || character == 13;
}

// The name of the window the editor covers, for what is said of it: the focused one, which a click, a
// Tab or a key gave the keyboard before it opened the editor.
std::string EditedWindowName(Frame* frame, const Point& centre)
{
  Window* focused = frame->GetFocusedWindow();
  if (!focused || !focused->GetCanvasRect().Contains(centre) || focused->GetName().IsEmpty())
    return "The edited text";
  return Util::ShownText(focused->GetName()).c_str();
}

bool HandleEvent(EditSession& session, GdkEvent* event)
{
  if (session.bDone)
    return false;
  const GdkEventType type = event->type;
  if (IsPress(type) && (event->button.button == 1 || event->button.button == 3))
  {
    // The click that opened the editor, and any click still counted with it, selects no more than a
    // single click would. GDK adds its own double-press event for a double click that opened the
    // editor, wherever the entry now lies: that press must not end the edit it started.
    if (session.bFirstClick && type != GDK_BUTTON_PRESS)
      return true;
    if (!IsInside(session, gtk_get_event_widget(event)))
    {
      // Handled again, as if the editor had not been there, once the entry is gone.
      if (!session.pReplay)
        session.pReplay = gdk_event_copy(event);
      session.End(false);
      return true;
    }
    if (session.bPopupOpen)
      return false;
    session.bPressInside = true;
    return false;
  }
  if (type == GDK_BUTTON_RELEASE && session.bPressInside)
  {
    session.bFirstClick = false;
    return false;
  }
  if (type != GDK_KEY_PRESS)
    return false;

  // A key comes here once the toolkit's key-event listeners have heard it.
  GdkEventKey& key = event->key;
  // Recorded before the keys that end the edit are taken here, so a replay ends it the same way.
  if (!session.bPopupOpen)
    TextInputRecorder::RecordKeyPress(key);
  if (key.keyval == GDK_KEY_Escape)
  {
    session.End(true);
    return true;
  }
  if (EndsAccepted(key.keyval))
  {
    session.End(false);
    return true;
  }
  // Tab keeps what was typed and is then the frame's, which moves its focus on: left to GTK it would
  // hand the keys to the next native child instead.
  if (IsTab(key.keyval))
  {
    if (!session.pReplay)
      session.pReplay = gdk_event_copy(event);
    session.End(false);
    return true;
  }
  // The entry's context menu has the keys while it is open; a key of another window is that window's.
  GtkWidget* target = gtk_get_event_widget(event);
  if (session.bPopupOpen || !session.pToplevel || !target || gtk_widget_get_toplevel(target) != session.pToplevel)
    return false;
  // The entry takes a key first, as a focused GTK entry does (the word and clipboard keys); only what it
  // leaves reaches the window's shortcuts, and nothing reaches the frame's keys under it.
  GtkWindow* window = GTK_WINDOW(session.pToplevel);
  if (!gtk_window_propagate_key_event(window, &key))
  {
    // By the key's name, as the window's cached table of keys may not yet know a shortcut just added.
    const auto modifiers = static_cast<GdkModifierType>(key.state & gtk_accelerator_get_default_mod_mask());
    gtk_accel_groups_activate(G_OBJECT(window), gdk_keyval_to_lower(key.keyval), modifiers);
  }
  return true;
}

// The entry holds at most as many bytes as GTK's entry buffer can: a longer insertion is cut where a
// character starts, and that is said, as the comment box says its own cut.
void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  if (length < 0)
    length = static_cast<gint>(strlen(text));
  const gint held = static_cast<gint>(gtk_entry_buffer_get_bytes(gtk_entry_get_buffer(GTK_ENTRY(editable))));
  const gint room = std::max(0, kMaxEntryBytes - held);
  if (length <= room)
    return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  const gint fits = static_cast<gint>(g_utf8_find_prev_char(text, text + room + 1) - text);
  if (fits > 0)
  {
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(&OnInsertText), data);
    gtk_editable_insert_text(editable, text, fits, position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(&OnInsertText), data);
  }
  gtk_widget_error_bell(GTK_WIDGET(editable));
  Util::SayLine("%s: holds at most %d bytes typed or pasted; the rest was left out", session->fieldName.c_str(),
                kMaxEntryBytes);
}

// An editor opened by a key press (a field that had the keyboard) takes that key as its first, so no key
// is lost; a key that would end the edit at once only opened it.
void TakeOpeningKey(EditSession& session)
{
  GdkEvent* opening = gtk_get_current_event();
  if (!opening)
    return;
  GtkWidget* target = gtk_get_event_widget(opening);
  const GdkEventKey& key = opening->key;
  if (opening->type == GDK_KEY_PRESS && !key.is_modifier && key.keyval != GDK_KEY_Escape &&
      !EndsAccepted(key.keyval) && !IsTab(key.keyval) && target && session.pToplevel &&
      gtk_widget_get_toplevel(target) == session.pToplevel)
    gtk_window_propagate_key_event(GTK_WINDOW(session.pToplevel), &opening->key);
  gdk_event_free(opening);
}

void OnPopupDeactivate(GtkMenuShell*, gpointer data)
{
  static_cast<EditSession*>(data)->bPopupOpen = false;
}

void OnPopulatePopup(GtkEntry*, GtkWidget* popup, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  session->bPopupOpen = true;
  if (GTK_IS_MENU_SHELL(popup))
    g_signal_connect(popup, "deactivate", G_CALLBACK(OnPopupDeactivate), session);
}

gboolean OnEntryFocusOut(GtkWidget*, GdkEvent*, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  if (!session->bPopupOpen)
    session->End(false);
  return FALSE;
}

void OnToplevelActiveChanged(GObject* window, GParamSpec*, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  if (!gtk_window_is_active(GTK_WINDOW(window)) && !session->bPopupOpen)
    session->End(false);
}

// The view (or the whole window) went away: the edit ends with what was typed so far.
void OnEntryDestroyed(GtkWidget*, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  session->End(false);
  session->bEntryGone = true;
  session->pEntry = nullptr;
}

void OnViewDestroyed(GtkWidget*, gpointer data)
{
  EditSession* session = static_cast<EditSession*>(data);
  session->End(false);
  session->pView = nullptr;
}

} // namespace

void* InlineEditor::GetActiveEntry()
{
  return g_pActiveEntry;
}

bool InlineEditor::Run(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                       const std::vector<uint8_t>&, bool, int alignment)
{
  HostWindow* host = frame ? frame->GetHostWindow() : nullptr;
  GtkWidget* view = host ? static_cast<GtkWidget*>(host->GetNativeView()) : nullptr;
  // Without a view nothing could end the loop.
  if (!view || !GTK_IS_FIXED(view) || !gtk_widget_get_realized(view))
    return false;

  EditSession session;
  session.pView = view;
  session.fieldName = EditedWindowName(frame, centre);
  const int fieldWidth = width.IsValid() ? width.GetValue() : kDefaultWidth;

  bool kept = false;
  bool reused = false;
  const std::string css = EntryStyle(frame);
  GtkWidget* entry = TakeEntry(view, css, kept, reused);
  session.pEntry = entry;
  StyleEntry(entry, css);
  // Other codes keep GTK's default, whatever an earlier edit set.
  gtk_entry_set_alignment(GTK_ENTRY(entry), alignment >= 0 && alignment <= 2 ? alignment * 0.5f : 0.0f);
  const char* initial = text.c_str();
  gtk_entry_set_text(GTK_ENTRY(entry), g_utf8_validate(initial, -1, nullptr) ? initial : "");
  int fieldHeight = 0;
  gtk_widget_get_preferred_height(entry, nullptr, &fieldHeight);
  if (fieldHeight <= 0)
    fieldHeight = kDefaultHeight;
  gtk_widget_set_size_request(entry, fieldWidth, fieldHeight);
  gtk_fixed_move(GTK_FIXED(view), entry, centre.x - fieldWidth / 2, centre.y - fieldHeight / 2);
  // Known as the editor's entry before it takes the focus: assistive technology that hears of the
  // focus asks at once what the entry edits.
  GtkWidget* previousEntry = static_cast<GtkWidget*>(g_pActiveEntry);
  g_pActiveEntry = entry;
  // A client keeps an element's name until it is told of a change, and the entry is named after the
  // field it edits, which may not be the one it edited last.
  if (reused)
    g_object_notify(G_OBJECT(gtk_widget_get_accessible(entry)), "accessible-name");
  gtk_widget_show(entry);
  gtk_widget_grab_focus(entry);
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);

  g_signal_connect(entry, "destroy", G_CALLBACK(OnEntryDestroyed), &session);
  const gulong viewDestroyed = g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), &session);
  g_signal_connect(entry, "populate-popup", G_CALLBACK(OnPopulatePopup), &session);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnEntryFocusOut), &session);
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  gulong activeChanged = 0;
  if (GTK_IS_WINDOW(toplevel))
  {
    session.pToplevel = GTK_WIDGET(g_object_ref(toplevel));
    activeChanged = g_signal_connect(toplevel, "notify::is-active", G_CALLBACK(OnToplevelActiveChanged), &session);
  }
  g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), &session);
  TakeOpeningKey(session);

  {
    EventFilter filter(session.loop, [&session](GdkEvent* event) { return HandleEvent(session, event); });
    if (!session.bDone)
      session.loop.Run();
  }
  // Ended from outside (the application quits, whatever loop runs): the edit keeps what was typed.
  session.Finish(false);
  g_pActiveEntry = previousEntry;

  if (session.pToplevel)
  {
    // A destroyed window has dropped its handlers already.
    if (g_signal_handler_is_connected(session.pToplevel, activeChanged))
      g_signal_handler_disconnect(session.pToplevel, activeChanged);
    g_object_unref(session.pToplevel);
  }
  if (session.pView)
    g_signal_handler_disconnect(session.pView, viewDestroyed);
  if (session.pEntry)
  {
    g_signal_handlers_disconnect_by_data(session.pEntry, &session);
    if (session.pView)
      gtk_widget_grab_focus(session.pView);
    GiveBackEntry(session.pEntry, kept);
  }
  if (session.pReplay)
  {
    EventFilter::Redispatch(session.pReplay);
    gdk_event_free(session.pReplay);
  }
  if (session.bCancelled)
    return false;
  text = String(session.text.c_str());
  return true;
}

} // namespace Native
} // namespace UI
