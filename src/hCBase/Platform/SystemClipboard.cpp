#include "Platform/SystemClipboard.h"

#include <gtk/gtk.h>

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
  GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target.c_str(), FALSE));
  if (selection == nullptr)
    return false;
  const gint length = gtk_selection_data_get_length(selection);
  const bool ok = length >= 0;
  if (ok) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    out.assign(bytes, bytes + length);
  }
  gtk_selection_data_free(selection);
  return ok;
}

bool GetText(std::string& out)
{
  GtkClipboard* clipboard = Clipboard();
  if (clipboard == nullptr)
    return false;
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (text == nullptr)
    return false;
  out = text;
  g_free(text);
  return true;
}

void Store()
{
  if (GtkClipboard* clipboard = Clipboard())
    gtk_clipboard_store(clipboard);
}

} // namespace SystemClipboard
} // namespace Platform
