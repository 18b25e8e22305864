/*
 * Builds the extra controls shown with a GTK file chooser (a format list, an options button and
 * check boxes) and passes what the user does with them to the caller's callbacks.
 * CreateAccessoryView makes the widgets, whose signals come back through Forward with the receiver
 * as user data, while ConnectSelection separately hooks the chooser's own selection signal.
 * Picking another format narrows the chooser's filter and rewrites the typed name before the
 * caller is told. The allowed types are kept on the chooser itself, so the static SetAllowedTypes
 * and GetAllowedTypes work from the panel alone.
 */
#include "UI/Native/HCNavWidgetActionReceiver.h"

#include <gtk/gtk.h>

namespace UI::Native {

namespace {

// Keys for data attached to GTK objects: the first holds a check button's index, the second the
// chooser's own copy of its allowed types.
const char* const kTagKey = "hc-tag";
const char* const kTypesKey = "hc-allowed-types";

// GTK takes its texts as UTF-8, so invalid text is shown as empty. The result may point into the
// argument and must not be used after that string is gone or changed.
const char* Utf8OrEmpty(const String& text)
{
  return g_utf8_validate(text.c_str(), -1, nullptr) ? text.c_str() : "";
}

// Files are admitted by the bytes of their names: GIO's display names of names that are not UTF-8
// carry a note that no extension would match.
gboolean MatchesTypes(const GtkFileFilterInfo* info, gpointer data)
{
  const FileDialog::FileTypes* types = static_cast<const FileDialog::FileTypes*>(data);
  // A null filename is rejected before IsAllowed can see it.
  return info->filename && FileDialog::IsAllowed(info->filename, *types);
}

// Destroy notifier for both the chooser's list and the filter's list. Each is a separate
// allocation, so each is deleted once by its own holder.
void DeleteTypes(gpointer data)
{
  delete static_cast<FileDialog::FileTypes*>(data);
}

// The method is a template argument, so every instantiation is a plain function with the widget
// and user data parameters that GTK calls.
template <void (HCNavWidgetActionReceiver::*Action)(GtkWidget*)>
void Forward(GtkWidget* sender, gpointer receiver)
{
  (static_cast<HCNavWidgetActionReceiver*>(receiver)->*Action)(sender);
}

} // namespace

// The check boxes and options are copied, and a null check box list becomes an empty one. Pointers
// inside them, such as m_pSelectedIndex and the callback instances, still refer to the caller's
// objects, which must stay alive while the controls can fire.
HCNavWidgetActionReceiver::HCNavWidgetActionReceiver(GtkFileChooser* panel, void* parent,
                                                     const std::vector<FileDialog::CheckboxWidget>* checkboxes,
                                                     const FileDialog::OutputOptionsWidget& outputOptions,
                                                     void* selectionChangedInstance,
                                                     FileDialog::SelectionChangedCallback selectionChangedCallback)
  : m_pPanel(panel)
  , m_hwndParent(parent)
  , m_checkboxWidgets(new std::vector<FileDialog::CheckboxWidget>(checkboxes ? *checkboxes
                                                                            : std::vector<FileDialog::CheckboxWidget>()))
  , m_outputOptionsWidget(new FileDialog::OutputOptionsWidget(outputOptions))
  , m_pSelectionChangedInstance(selectionChangedInstance)
  , m_fnSelectionChangedCallback(selectionChangedCallback)
{
}

HCNavWidgetActionReceiver::~HCNavWidgetActionReceiver()
{
  // The chooser may outlive us by a moment (it is destroyed after its loop): nothing of it calls here
  // any more.
  if (m_pPanel)
    g_signal_handlers_disconnect_by_data(m_pPanel, this);
}

// Returns null when there is neither a format nor a check box to show; otherwise a new floating
// widget that its container takes over.
GtkWidget* HCNavWidgetActionReceiver::CreateAccessoryView()
{
  const bool hasChoices = !m_outputOptionsWidget->m_choices.empty();
  if (m_checkboxWidgets->empty() && !hasChoices)
    return nullptr;
  GtkWidget* view = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (hasChoices)
    gtk_box_pack_start(GTK_BOX(view), CreateFormatRow(), FALSE, FALSE, 0);
  // The first check box is the lowest row.
  for (size_t i = m_checkboxWidgets->size(); i-- > 0;)
  {
    // With three check boxes i runs 2, 1, 0, so box 0 is packed last. The unsigned index is tested
    // before it is decremented, which ends the loop cleanly after 0.
    const FileDialog::CheckboxWidget& checkbox = (*m_checkboxWidgets)[i];
    GtkWidget* button = gtk_check_button_new_with_label(Utf8OrEmpty(checkbox.m_label));
    // Set before "toggled" is connected, so the initial state does not reach the caller's
    // callback.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), checkbox.m_bChecked);
    gtk_widget_set_sensitive(button, checkbox.m_bEnabled);
    // The tag is the position in the vector, not the row on screen, because CheckboxClicked uses
    // it to find the entry again.
    g_object_set_data(G_OBJECT(button), kTagKey, GSIZE_TO_POINTER(i));
    g_signal_connect(button, "toggled", G_CALLBACK(&Forward<&HCNavWidgetActionReceiver::CheckboxClicked>), this);
    gtk_box_pack_start(GTK_BOX(view), button, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(view);
  return view;
}

GtkWidget* HCNavWidgetActionReceiver::CreateFormatRow()
{
  const FileDialog::OutputOptionsWidget& options = *m_outputOptionsWidget;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new("File Format:"), FALSE, FALSE, 0);
  GtkWidget* popup = gtk_combo_box_text_new();
  for (const FileDialog::OutputFileTypeChoice& choice : options.m_choices)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(popup), Utf8OrEmpty(choice.m_name));
  // Selected before "changed" is connected, so building the row neither sets a filter nor calls
  // the type callback.
  gtk_combo_box_set_active(GTK_COMBO_BOX(popup), static_cast<gint>(options.m_uInitialIndex));
  // The index as given, even one that names no format.
  if (options.m_pSelectedIndex)
    *options.m_pSelectedIndex = options.m_uInitialIndex;
  g_signal_connect(popup, "changed", G_CALLBACK(&Forward<&HCNavWidgetActionReceiver::OutputOptionsTypeChanged>),
                   this);
  gtk_box_pack_start(GTK_BOX(row), popup, FALSE, FALSE, 0);
  if (options.m_fnOptionsButtonCallback)
  {
    GtkWidget* button = gtk_button_new_with_label("Set Output Options…");
    g_signal_connect(button, "clicked", G_CALLBACK(&Forward<&HCNavWidgetActionReceiver::OutputOptionsButtonClicked>),
                     this);
    gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
  }
  return row;
}

void HCNavWidgetActionReceiver::ConnectSelection()
{
  // The swapped connection passes the receiver as the first argument, which is what lets the
  // lambda take it alone.
  if (m_fnSelectionChangedCallback)
    g_signal_connect_swapped(m_pPanel, "selection-changed",
                             G_CALLBACK(+[](HCNavWidgetActionReceiver* self) { self->PanelSelectionDidChange(); }), this);
}

void HCNavWidgetActionReceiver::CheckboxClicked(GtkWidget* sender)
{
  const size_t i = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(sender), kTagKey));
  if (i >= m_checkboxWidgets->size())
    return;
  const FileDialog::CheckboxWidget& checkbox = (*m_checkboxWidgets)[i];
  if (checkbox.m_fnCallback)
    checkbox.m_fnCallback(checkbox.m_pInstance, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(sender)));
}

void HCNavWidgetActionReceiver::OutputOptionsButtonClicked(GtkWidget* sender)
{
  const FileDialog::OutputOptionsWidget& options = *m_outputOptionsWidget;
  if (options.m_fnOptionsButtonCallback)
    options.m_fnOptionsButtonCallback(options.m_pInstance, m_hwndParent, sender);
}

void HCNavWidgetActionReceiver::OutputOptionsTypeChanged(GtkWidget* sender)
{
  const FileDialog::OutputOptionsWidget& options = *m_outputOptionsWidget;
  const gint active = gtk_combo_box_get_active(GTK_COMBO_BOX(sender));
  // GTK reports -1 when no entry is active; the sign is checked before the cast would turn that
  // into a huge index.
  if (active < 0 || static_cast<size_t>(active) >= options.m_choices.size())
    return;
  const unsigned index = static_cast<unsigned>(active);
  FileDialog::FileTypes known;
  for (const FileDialog::OutputFileTypeChoice& choice : options.m_choices)
    known.push_back(FileDialog::GetPatternExtension(choice.m_pattern));
  // The extensions were collected in the order of the choices, so the combo box index selects the
  // matching one.
  const std::string extension = known[index];
  // With an empty description the filter is named after the extension list.
  SetAllowedTypes(m_pPanel, {extension}, String());
  // The typed name follows the format, so the file is saved under the extension that was picked.
  if (gtk_file_chooser_get_action(m_pPanel) == GTK_FILE_CHOOSER_ACTION_SAVE)
  {
    gchar* name = gtk_file_chooser_get_current_name(m_pPanel);
    if (name)
    {
      // All the known extensions are passed, not just the previous one, as the typed name may
      // carry that of any format.
      const std::string swapped = FileDialog::SwapExtension(name, known, extension);
      if (swapped != name)
        gtk_file_chooser_set_current_name(m_pPanel, swapped.c_str());
      g_free(name);
    }
  }
  if (options.m_pSelectedIndex)
    *options.m_pSelectedIndex = index;
  // Called last, when the filter, the name and the selected index already reflect the new format.
  if (options.m_fnTypeChangedCallback)
    options.m_fnTypeChangedCallback(options.m_pInstance, index);
}

void HCNavWidgetActionReceiver::PanelSelectionDidChange()
{
  if (!m_fnSelectionChangedCallback)
    return;
  // The bytes as the file system has them; null when nothing is selected.
  gchar* filename = gtk_file_chooser_get_filename(m_pPanel);
  const String path(filename);
  g_free(filename);
  m_fnSelectionChangedCallback(m_pSelectionChangedInstance, path);
}

// Replaces every filter of the chooser with at most one. An empty type list leaves it without a
// filter, so files of all types are shown.
void HCNavWidgetActionReceiver::SetAllowedTypes(GtkFileChooser* panel, const FileDialog::FileTypes& types,
                                               const String& description)
{
  // The list is a fresh one owned by this function, so filters can be removed while walking it;
  // the filters themselves belong to the chooser.
  GSList* old = gtk_file_chooser_list_filters(panel);
  for (GSList* entry = old; entry; entry = entry->next)
    gtk_file_chooser_remove_filter(panel, GTK_FILE_FILTER(entry->data));
  g_slist_free(old);
  // Storing under the same key also deletes the previously stored list.
  g_object_set_data_full(G_OBJECT(panel), kTypesKey, new FileDialog::FileTypes(types), &DeleteTypes);
  if (types.empty())
    return;
  GtkFileFilter* filter = gtk_file_filter_new();
  const std::string list = FileDialog::DescribeTypes(types);
  const char* name = Utf8OrEmpty(description);
  gtk_file_filter_set_name(filter, *name ? name : (g_utf8_validate(list.c_str(), -1, nullptr) ? list.c_str() : ""));
  // The filter gets its own copy because it and the chooser's data are released independently.
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, &MatchesTypes, new FileDialog::FileTypes(types),
                             &DeleteTypes);
  gtk_file_chooser_add_filter(panel, filter);
  gtk_file_chooser_set_filter(panel, filter);
}

// The reference is good until the next SetAllowedTypes on this panel or the panel's end. A panel
// that never had types set yields the shared empty list.
const FileDialog::FileTypes& HCNavWidgetActionReceiver::GetAllowedTypes(GtkFileChooser* panel)
{
  static const FileDialog::FileTypes kNone;
  const FileDialog::FileTypes* types =
    static_cast<const FileDialog::FileTypes*>(g_object_get_data(G_OBJECT(panel), kTypesKey));
  return types ? *types : kNone;
}

} // namespace UI::Native
