#include "Platform/SystemClipboard.h"

#include "Util/ShownName.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace Platform {
namespace SystemClipboard {
namespace {

enum TargetInfo : guint { kInfoData = 1, kInfoText = 2 };

// What we offer while we own the clipboard; GTK frees it through ClearContents.
struct Contents
{
  std::vector<uint8_t> data;
  std::string text;
};

GtkClipboard* Clipboard()
{
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr)
    return nullptr;
  return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

void ProvideContents(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner)
{
  const Contents* contents = static_cast<const Contents*>(owner);
  if (info == kInfoData)
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, contents->data.data(),
                           static_cast<gint>(contents->data.size()));
  else if (info == kInfoText)
    gtk_selection_data_set_text(selection, contents->text.c_str(), static_cast<gint>(contents->text.size()));
}

void ClearContents(GtkClipboard*, gpointer owner)
{
  delete static_cast<Contents*>(owner);
}

// Another program answers a read of the clipboard, through the main loop. GTK's own waiting gives up
// only after 30 seconds without news, and never while an answer trickles in piece by piece: a stuck or
// hostile owner would hold the window's thread. We wait this long, then read the clipboard as empty.
const guint kAnswerPatienceMs = 2000;
// Reads given up on stay GTK's until their owner answers or GTK gives up; past this many, the
// clipboard reads as empty at once.
const int kMostUnanswered = 4;
int g_iUnanswered = 0;

// One read of the clipboard. The callback always comes, possibly at once, possibly after the waiter
// gave up, and then frees it.
struct Read
{
  GMainLoop* pLoop = nullptr;
  bool bAnswered = false;
  bool bAbandoned = false;
  bool bFound = false;
  std::vector<uint8_t> bytes;
};

void Answered(Read* read)
{
  if (read->bAbandoned) {
    --g_iUnanswered;
    delete read;
    return;
  }
  read->bAnswered = true;
  if (read->pLoop != nullptr)
    g_main_loop_quit(read->pLoop);
}

void ReceiveContents(GtkClipboard*, GtkSelectionData* selection, gpointer data)
{
  Read* read = static_cast<Read*>(data);
  const gint length = selection != nullptr ? gtk_selection_data_get_length(selection) : -1;
  if (!read->bAbandoned && length >= 0) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    read->bytes.assign(bytes, bytes + length);
    read->bFound = true;
  }
  Answered(read);
}

void ReceiveText(GtkClipboard*, const gchar* text, gpointer data)
{
  Read* read = static_cast<Read*>(data);
  if (!read->bAbandoned && text != nullptr) {
    read->bytes.assign(text, text + std::strlen(text));
    read->bFound = true;
  }
  Answered(read);
}

gboolean GiveUp(gpointer data)
{
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

// Sends the read and runs the main loop until it is answered or the patience ran out, as GTK's own
// waiting does (a plain nested loop: the application's Quit still ends its own loop). False when no
// answer came or it held nothing.
bool Await(const char* what, const std::function<void(Read*)>& send, std::vector<uint8_t>& out)
{
  if (g_iUnanswered >= kMostUnanswered)
    return false;
  Read* read = new Read;
  send(read);
  if (!read->bAnswered) {
    read->pLoop = g_main_loop_new(nullptr, FALSE);
    const guint timer = g_timeout_add(kAnswerPatienceMs, GiveUp, read->pLoop);
    g_main_loop_run(read->pLoop);
    if (read->bAnswered)
      g_source_remove(timer);
    g_main_loop_unref(read->pLoop);
    read->pLoop = nullptr;
  }
  if (!read->bAnswered) {
    Util::SayLine("Clipboard: its owner did not answer within 2 seconds for %s; it reads as empty", what);
    read->bAbandoned = true;
    ++g_iUnanswered;
    return false;
  }
  const bool found = read->bFound;
  out.swap(read->bytes);
  delete read;
  return found;
}

} // namespace

void Put(const std::string* pFormatName, const std::vector<uint8_t>& data, const std::string* pText)
{
  if (pFormatName == nullptr && pText == nullptr)
    return;
  GtkClipboard* clipboard = Clipboard();
  if (clipboard == nullptr)
    return;

  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  auto* contents = new Contents;
  if (pFormatName != nullptr) {
    gtk_target_list_add(list, gdk_atom_intern(pFormatName->c_str(), FALSE), 0, kInfoData);
    contents->data = data;
  }
  if (pText != nullptr) {
    gtk_target_list_add_text_targets(list, kInfoText);
    contents->text = *pText;
  }
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  if (gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), ProvideContents, ClearContents,
                                  contents)) {
    // Lets GTK hand every target to the clipboard manager when the main loop ends, or on Store.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  } else {
    delete contents;
  }
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
}

bool GetContents(const std::string& target, std::vector<uint8_t>& out)
{
  GtkClipboard* clipboard = Clipboard();
  if (clipboard == nullptr)
    return false;
  const GdkAtom atom = gdk_atom_intern(target.c_str(), FALSE);
  std::vector<uint8_t> bytes;
  if (!Await(target.c_str(),
             [&](Read* read) { gtk_clipboard_request_contents(clipboard, atom, ReceiveContents, read); }, bytes))
    return false;
  out.swap(bytes);
  return true;
}

bool GetText(std::string& out)
{
  GtkClipboard* clipboard = Clipboard();
  if (clipboard == nullptr)
    return false;
  std::vector<uint8_t> bytes;
  if (!Await("text", [&](Read* read) { gtk_clipboard_request_text(clipboard, ReceiveText, read); }, bytes))
    return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

namespace {

// The clipboard manager fetches what we offer while GTK's store runs the main loop, and then answers;
// one that never answers would keep the program for GTK's own ten seconds after its window went.
const guint kStorePatienceMs = 2000;

struct Storing
{
  GdkWindow* pOwner = nullptr;
  bool bGivenUp = false;
};

// GTK ends its store when the manager's answer arrives as an event at the window that owns the
// clipboard: that answer is put in the event queue, saying that nothing was taken.
gboolean StopStoring(gpointer data)
{
  Storing* storing = static_cast<Storing*>(data);
  storing->bGivenUp = true;
  GdkEvent* answer = gdk_event_new(GDK_SELECTION_NOTIFY);
  answer->selection.window = GDK_WINDOW(g_object_ref(storing->pOwner));
  answer->selection.send_event = TRUE;
  answer->selection.selection = gdk_atom_intern_static_string("CLIPBOARD_MANAGER");
  answer->selection.target = gdk_atom_intern_static_string("SAVE_TARGETS");
  answer->selection.property = GDK_NONE;
  answer->selection.time = GDK_CURRENT_TIME;
  gdk_event_put(answer);
  gdk_event_free(answer);
  return G_SOURCE_REMOVE;
}

} // namespace

void Store()
{
  GtkClipboard* clipboard = Clipboard();
  if (clipboard == nullptr)
    return;
  // Only what this program owns is handed over; another owner's clipboard needs no storing.
  Storing storing;
  storing.pOwner = gdk_selection_owner_get_for_display(gtk_clipboard_get_display(clipboard), GDK_SELECTION_CLIPBOARD);
  if (storing.pOwner == nullptr)
    return;
  const guint timer = g_timeout_add(kStorePatienceMs, StopStoring, &storing);
  gtk_clipboard_store(clipboard);
  if (storing.bGivenUp)
    Util::SayLine("Clipboard: the clipboard manager did not take the clipboard within 2 seconds; what was copied "
                  "goes with the program");
  else
    g_source_remove(timer);
}

} // namespace SystemClipboard
} // namespace Platform
