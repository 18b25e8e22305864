/*
 * Runs GTK file choosers for saving, opening and picking a folder, and hands back paths, where an
 * empty path means cancelled or no graphics. The public functions build a chooser with
 * CreateChooser, set its types and starting folder, and pass it to Run, which shows it and blocks
 * in a nested loop. OnResponse ends that loop, on accept only after CheckChoice has agreed, so a
 * refused choice leaves the chooser open. The state of a run lives on the stack of Run, so its
 * handlers are taken off before it returns. The last accepted folder is shared by all three kinds
 * of dialog.
 */
#include "UI/Native/FileDialog.h"

#include "TestAutomation/DialogScope.h"
#include "UI/Native/DialogOwner.h"
#include "UI/Native/HCNavWidgetActionReceiver.h"
#include "UI/Native/NestedLoop.h"
#include "Util/SystemInfo.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace UI::Native::FileDialog {

namespace {

// Where a dialog opens when the caller names no folder: where the last one of this process ended.
std::string g_lastFolder;

// GTK wants UTF-8 for titles and names, so empty or invalid text gives null. The pointer belongs
// to text and must not be used after it is gone.
const char* Utf8OrNull(const String& text)
{
  return !text.IsEmpty() && g_utf8_validate(text.c_str(), -1, nullptr) ? text.c_str() : nullptr;
}

std::string ToStd(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

// A run of one chooser in a nested loop; Accept ends it only when the choice passes the checks.
struct ChooserRun
{
  NestedLoop loop;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool bConfirmReplace = true;
  bool bAccepted = false;
  // Set by whatever ends the run first, a response or the chooser's destruction; later signals are
  // then ignored. It is set for a cancel too, and bAccepted tells the two apart.
  bool bEnded = false;
  std::vector<std::string> paths;
};

struct QuestionRun
{
  NestedLoop loop;
  // Starts as Cancel, so a box destroyed without an answer never counts as consent to replace.
  int response = GTK_RESPONSE_CANCEL;
  bool bAnswered = false;
};

bool Exists(const std::string& path)
{
  // lstat does not follow links, so a symbolic link whose target is missing still counts as an
  // existing file.
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Asks before an existing file is replaced; Cancel is the default and what closing the box means.
bool ConfirmReplace(GtkWidget* chooser, const std::string& path)
{
  // File names may hold bytes that are not UTF-8; the display form can always be shown. The
  // finished text goes in through "%s" below, so a percent sign in the name is not read as a
  // format.
  gchar* name = g_filename_display_basename(path.c_str());
  gchar* text = g_strdup_printf("A file named “%s” already exists. Do you want to replace it?", name);
  g_free(name);
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", text);
  g_free(text);
  // Our own reference keeps the object valid after the loop even if the box was destroyed while it
  // ran.
  g_object_ref_sink(box);
  gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "_Replace", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  QuestionRun run;
  auto answer = +[](GtkDialog*, gint response, QuestionRun* self) {
    if (self->bAnswered)
      return;
    self->bAnswered = true;
    self->response = response;
    self->loop.Quit();
  };
  const gulong responseHandler = g_signal_connect(box, "response", G_CALLBACK(answer), &run);
  const gulong destroyHandler = g_signal_connect_swapped(
    box, "destroy", G_CALLBACK(+[](QuestionRun* self) {
      if (!self->bAnswered)
      {
        self->bAnswered = true;
        self->loop.Quit();
      }
    }),
    &run);
  // Returning true keeps GTK from destroying the box on close. GtkDialog's own handler has by then
  // sent a response, which is not ACCEPT and so refuses.
  g_signal_connect(box, "delete-event", G_CALLBACK(gtk_true), nullptr);
  gtk_widget_show(box);
  if (GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL))
    gtk_widget_grab_focus(cancel);
  run.loop.Run();
  // Destroying the box drops its handlers, so each is checked before it is disconnected. With them
  // gone, the destroy below cannot call back into run.
  for (gulong handler : {responseHandler, destroyHandler})
    if (g_signal_handler_is_connected(box, handler))
      g_signal_handler_disconnect(box, handler);
  if (!run.bAnswered)
    run.response = GTK_RESPONSE_CANCEL;
  gtk_widget_destroy(box);
  g_object_unref(box);
  return run.response == GTK_RESPONSE_ACCEPT;
}

std::vector<std::string> GetChosenPaths(GtkFileChooser* chooser)
{
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* entry = names; entry; entry = entry->next)
  {
    // The names are copied before they are freed; both the strings and the list belong to us.
    paths.emplace_back(static_cast<const char*>(entry->data));
    g_free(entry->data);
  }
  g_slist_free(names);
  return paths;
}

// Accept is honoured only for a choice that passes: a save name gets an allowed extension and replaces
// an existing file only when the user says so; every opened file must pass the filter, typed or not.
bool CheckChoice(GtkWidget* dialog, ChooserRun& run)
{
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  std::vector<std::string> paths = GetChosenPaths(chooser);
  if (paths.empty())
    return false;
  const FileTypes& types = HCNavWidgetActionReceiver::GetAllowedTypes(chooser);
  if (run.action == GTK_FILE_CHOOSER_ACTION_SAVE)
  {
    // A save has one target. The extension is settled before the existence test, so the test and
    // the question concern the very path that is returned.
    paths.resize(1);
    paths[0] = WithAllowedExtension(paths[0], types);
    if (run.bConfirmReplace && Exists(paths[0]) && !ConfirmReplace(dialog, paths[0]))
      return false;
  }
  else if (run.action == GTK_FILE_CHOOSER_ACTION_OPEN)
  {
    // One refused file refuses the whole selection: with three files chosen and one not allowed,
    // the bell sounds, nothing is returned and the chooser stays open for another try.
    for (const std::string& path : paths)
      if (!IsAllowed(path, types))
      {
        gtk_widget_error_bell(dialog);
        return false;
      }
  }
  // Stored only once every check has passed. A folder choice comes here with no check beyond being
  // non-empty.
  run.paths = paths;
  return true;
}

void OnResponse(GtkDialog* dialog, gint response, ChooserRun* run)
{
  if (run->bEnded)
    return;
  if (response == GTK_RESPONSE_ACCEPT)
  {
    // Returning without Quit keeps the loop and the chooser going after a refused choice. Any
    // response other than ACCEPT skips this and ends the run as cancelled.
    if (!CheckChoice(GTK_WIDGET(dialog), *run))
      return;
    run->bAccepted = true;
  }
  run->bEnded = true;
  run->loop.Quit();
}

// Covers a chooser destroyed from elsewhere during the run, for instance along with its parent.
// Without it the loop would wait for a response that can no longer come.
void OnDestroyed(GtkWidget*, ChooserRun* run)
{
  if (run->bEnded)
    return;
  run->bEnded = true;
  run->loop.Quit();
}

// The caller receives a reference of its own and must give the chooser back through Destroy.
GtkWidget* CreateChooser(GtkFileChooserAction action, const String& title, void* parentView, const char* acceptLabel)
{
  GtkWidget* dialog = gtk_file_chooser_dialog_new(Utf8OrNull(title), FindDialogOwner(parentView), action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, acceptLabel, GTK_RESPONSE_ACCEPT, nullptr);
  g_object_ref_sink(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // The results are read as file names, so only places that have a local path are offered.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  return dialog;
}

// The starting folder is the caller's, else the last accepted one, else the home directory.
void OpenAt(GtkWidget* dialog, const Util::FolderPath& folder)
{
  // The folder as given: its canonical text would read a backslash in a name as a separator.
  std::string text = folder.IsEmpty() ? g_lastFolder : ToStd(folder.GetStoredString());
  if (text.empty())
    text = g_get_home_dir();
  // A folder that is gone opens at its nearest existing ancestor.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), text.c_str());
}

// Runs the chooser until it is answered; the chosen paths, none when cancelled.
std::vector<std::string> Run(GtkWidget* dialog, bool confirmReplace = true)
{
  ChooserRun run;
  run.action = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog));
  run.bConfirmReplace = confirmReplace;
  const gulong responseHandler = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
  const gulong destroyHandler = g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroyed), &run);
  // Closing answers through "response"; the chooser is destroyed by its caller after the loop.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  gtk_widget_show(dialog);
  run.loop.Run();
  // The handlers hold the address of run, which ends with this function while the dialog lives on
  // with the caller.
  for (gulong handler : {responseHandler, destroyHandler})
    if (g_signal_handler_is_connected(dialog, handler))
      g_signal_handler_disconnect(dialog, handler);
  // A cancelled run leaves the remembered folder as it was.
  if (!run.bAccepted)
    return {};
  // A chosen folder is remembered itself, a chosen file by its parent: "/home/a/x.wav" leaves
  // "/home/a". An accepted run has at least one path, so front() is valid.
  if (run.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER)
    g_lastFolder = run.paths.front();
  else if (gchar* folder = g_path_get_dirname(run.paths.front().c_str()))
  {
    g_lastFolder = folder;
    g_free(folder);
  }
  return run.paths;
}

void Destroy(GtkWidget* dialog)
{
  // Destroying takes the window down; the unref then drops the reference taken in CreateChooser.
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
}

} // namespace

Util::FilePath ShowSaveDialog(const Util::FolderPath& folder, const String& fileName, const String& filterDescription,
                              const String& filter, unsigned initialFormatIndex, const String& title, void* parentView,
                              unsigned* selectedFormatIndex, OptionsButtonCallback optionsCallback,
                              void* optionsInstance)
{
  SaveDialogParams params;
  params.m_folder = folder;
  params.m_fileName = fileName;
  params.m_filterDescription = filterDescription;
  params.m_filter = filter;
  params.m_title = title;
  params.m_pParentView = parentView;
  params.m_outputOptions.m_uInitialIndex = initialFormatIndex;
  params.m_outputOptions.m_pSelectedIndex = selectedFormatIndex;
  // The format choices exist only along with an options callback. Without one the list stays empty
  // and RunSavePanel goes by the filter, whatever the initial index is.
  if (optionsCallback)
  {
    params.m_outputOptions.m_fnOptionsButtonCallback = optionsCallback;
    params.m_outputOptions.m_pInstance = optionsInstance;
    // The order gives the index its meaning: 0 is WAVE and 1 is AIFF.
    params.m_outputOptions.m_choices = {{String("WAVE"), String("*.wav")}, {String("AIFF"), String("*.aif")}};
  }
  return RunSavePanel(params);
}

Util::FilePath RunSavePanel(const SaveDialogParams& params)
{
  if (!Util::System::HasGraphicsContext())
    return Util::FilePath();
  GtkWidget* dialog = CreateChooser(GTK_FILE_CHOOSER_ACTION_SAVE, params.m_title, params.m_pParentView, "_Save");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Ours asks for the final name, after an extension was added.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);

  const OutputOptionsWidget& options = params.m_outputOptions;
  // The receiver is given the chooser and pointers into params, so it must last through the run,
  // and it is reset before the chooser is destroyed.
  std::unique_ptr<HCNavWidgetActionReceiver> receiver;
  if (!params.m_checkboxes.empty() || !options.m_choices.empty())
  {
    receiver.reset(new HCNavWidgetActionReceiver(chooser, params.m_pParentView, &params.m_checkboxes, options,
                                                 nullptr, nullptr));
    gtk_file_chooser_set_extra_widget(chooser, receiver->CreateAccessoryView());
  }
  // With format choices the filter is not used: index 1 of the two formats above allows just the
  // extension of "*.aif". An index past the end sets no types here.
  if (options.m_choices.empty())
    HCNavWidgetActionReceiver::SetAllowedTypes(chooser, GetSaveFilterTypes(params.m_filter),
                                               params.m_filterDescription);
  else if (options.m_uInitialIndex < options.m_choices.size())
    HCNavWidgetActionReceiver::SetAllowedTypes(
      chooser, {GetPatternExtension(options.m_choices[options.m_uInitialIndex].m_pattern)}, String());

  OpenAt(dialog, params.m_folder);
  // A name that is not valid UTF-8 is shown in its display form instead; an empty one leaves the
  // name field alone.
  if (const char* name = Utf8OrNull(params.m_fileName))
    gtk_file_chooser_set_current_name(chooser, name);
  else if (!params.m_fileName.IsEmpty())
  {
    gchar* display = g_filename_display_name(params.m_fileName.c_str());
    gtk_file_chooser_set_current_name(chooser, display);
    g_free(display);
  }

  std::vector<std::string> paths;
  {
    // The scope covers just the run, so it is over before the chooser is destroyed.
    TestAutomation::DialogScope scope(params.m_title, String(""));
    paths = Run(dialog, params.m_bConfirmReplace);
  }
  receiver.reset();
  Destroy(dialog);
  return paths.empty() ? Util::FilePath() : Util::FilePath(paths.front().c_str());
}

Util::FilePath ShowOpenDialog(const Util::FolderPath& folder, const String& fileName, checked_value<uint32> typeCode,
                              const String& filter, const String& title, std::vector<Util::FilePath>* paths)
{
  OpenDialogParams params;
  params.m_folder = folder;
  params.m_fileName = fileName;
  params.m_typeCode = typeCode;
  params.m_filter = filter;
  params.m_title = title;
  params.m_pPaths = paths;
  return RunOpenPanel(params);
}

Util::FilePath RunOpenPanel(const OpenDialogParams& params)
{
  if (!Util::System::HasGraphicsContext())
    return Util::FilePath();
  GtkWidget* dialog = CreateChooser(GTK_FILE_CHOOSER_ACTION_OPEN, params.m_title, params.m_pParentView, "_Open");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Several files can be selected only when the caller gave a list to receive them.
  gtk_file_chooser_set_select_multiple(chooser, params.m_pPaths != nullptr);

  std::unique_ptr<HCNavWidgetActionReceiver> receiver;
  if (!params.m_checkboxes.empty() || params.m_fnSelectionChangedCallback)
  {
    receiver.reset(new HCNavWidgetActionReceiver(chooser, params.m_pParentView, &params.m_checkboxes,
                                                 OutputOptionsWidget(), params.m_pSelectionChangedInstance,
                                                 params.m_fnSelectionChangedCallback));
    if (GtkWidget* accessory = receiver->CreateAccessoryView())
      gtk_file_chooser_set_extra_widget(chooser, accessory);
  }
  const FileTypes types = GetOpenFilterTypes(params.m_filter);
  HCNavWidgetActionReceiver::SetAllowedTypes(chooser, types, String());

  OpenAt(dialog, params.m_folder);
  if (!params.m_fileName.IsEmpty())
  {
    // The chooser needs a full path to preselect a file. A given folder is joined to the name as
    // it stands. Without one, the folder OpenAt has just set is used: "/home/a" and "x.wav" give
    // "/home/a/x.wav".
    std::string folder = ToStd(params.m_folder.GetStoredString());
    if (folder.empty())
    {
      gchar* current = gtk_file_chooser_get_current_folder(chooser);
      folder = current ? std::string(current) + "/" : std::string();
      g_free(current);
    }
    gtk_file_chooser_select_filename(chooser, (folder + ToStd(params.m_fileName)).c_str());
  }
  // Told only from here on: the selection made above is the caller's own.
  if (receiver)
    receiver->ConnectSelection();

  std::vector<std::string> paths;
  {
    TestAutomation::DialogScope scope(params.m_title, String(""));
    paths = Run(dialog);
  }
  receiver.reset();
  Destroy(dialog);
  if (paths.empty())
    return Util::FilePath();
  // The paths are appended and earlier entries kept; a cancelled run leaves the list untouched.
  // The first path is also the return value.
  if (params.m_pPaths)
    for (const std::string& path : paths)
      params.m_pPaths->push_back(Util::FilePath(path.c_str()));
  return Util::FilePath(paths.front().c_str());
}

// Opens without a parent or a title of its own; the title text below goes only to the automation
// scope. A cancel gives an empty folder path.
Util::FolderPath ShowSelectFolderDialog(const Util::FolderPath& folder)
{
  if (!Util::System::HasGraphicsContext())
    return Util::FolderPath();
  GtkWidget* dialog = CreateChooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, String(), nullptr, "_Select");
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  OpenAt(dialog, folder);
  std::vector<std::string> paths;
  {
    TestAutomation::DialogScope scope(String("Select Folder"), String(""));
    paths = Run(dialog);
  }
  Destroy(dialog);
  return paths.empty() ? Util::FolderPath() : Util::FolderPath(paths.front().c_str());
}

} // namespace UI::Native::FileDialog
