/*
 * Runs the native save, open and folder choosers against a real display and a temporary folder,
 * with a Script playing the user. A Script is a list of steps, each a condition to wait for and an
 * action to take once it holds. It has to exist before the dialog call, since that call returns
 * only when the chooser has ended. The actions copy what they see into local variables, and the
 * checks follow after the call, when the widgets are gone. Small probe structs stand in as the
 * instance pointers of the callbacks and record what they were told.
 */
#include "ChooserScript.h"

#include "UI/Native/FileDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace hc::test::gui;
namespace FileDialog = UI::Native::FileDialog;

namespace {

// Copies by length and not up to the first NUL, so the comparison covers the whole stored string.
std::string Text(const Util::FilePath& path)
{
  return std::string(path.GetStoredString().c_str(), path.GetStoredString().Length());
}

class FileDialogGuiTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitGtk()) << "no display"; }
  // A chooser left open by one test would be found by the next one's OpenChooser(), so each test
  // must end with none.
  void TearDown() override { EXPECT_EQ(nullptr, FindToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)); }

  TempFolder m_folder;
};

TEST_F(FileDialogGuiTest, ASavedNameGetsTheFilterExtensionAndTimersRunMeanwhile)
{
  struct Case
  {
    const char* typed;
    const char* saved;
  };
  // "shot" has no extension and gets .png. "a.txt" has a different one, which is kept and followed
  // by .png. "B.PNG" already matches when case is ignored and stays as it is.
  const Case cases[] = {{"shot", "shot.png"}, {"a.txt", "a.txt.png"}, {"B.PNG", "B.PNG"}};
  for (const Case& c : cases)
  {
    std::string filterName;
    std::string folder;
    std::string title;
    Script script({{[] { return OpenChooser() != nullptr; },
                    [&] {
                      GtkWidget* chooser = OpenChooser();
                      GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
                      // The chooser may have no filter, and its name must not be asked of null.
                      filterName = filter ? gtk_file_filter_get_name(filter) : "";
                      folder = CurrentFolder(chooser);
                      title = gtk_window_get_title(GTK_WINDOW(chooser));
                      TypeName(c.typed);
                    }}});
    const Util::FilePath path =
      FileDialog::ShowSaveDialog(Util::FolderPath(m_folder.Path().c_str()), String("proposed"),
                                 String("Screenshots (*.png)"), String("*.png"), 0, String("Save Screenshot"), nullptr,
                                 nullptr, nullptr, nullptr);
    EXPECT_EQ(m_folder.Path() + "/" + c.saved, Text(path)) << c.typed;
    EXPECT_EQ("Screenshots (*.png)", filterName);
    EXPECT_EQ(m_folder.Path(), folder);
    EXPECT_EQ("Save Screenshot", title);
    EXPECT_EQ(1u, script.Done());
    // The tick count goes up only while the script's timer is served, so more than 10 ticks show
    // that the dialog's loop lets other timers run.
    EXPECT_GT(script.Ticks(), 10);
  }
}

TEST_F(FileDialogGuiTest, AnExistingFinalNameIsReplacedOnlyWhenTheUserSaysSo)
{
  // The user types a.txt, but the name to be saved is a.txt.png. Only the latter exists, so a
  // question appears only if the check is made after the extension is added.
  const std::string existing = m_folder.Touch("a.txt.png");
  // Cancel (the default, by Return) goes back to the chooser, which Escape then closes.
  std::string question;
  bool chooserBack = false;
  {
    Script script({{[] { return OpenChooser() != nullptr; }, [] { TypeName("a.txt"); }},
                   {[] { return OpenQuestion() != nullptr; },
                    [&] {
                      GtkWidget* box = OpenQuestion();
                      gchar* text = nullptr;
                      g_object_get(box, "text", &text, nullptr);
                      question = text ? text : "";
                      g_free(text);
                      FocusWindow(box);
                      PressKey(XK_Return);
                    }},
                   {[] { return OpenQuestion() == nullptr && OpenChooser() != nullptr; },
                    [&] {
                      // The step's condition asks for the question to be gone and the chooser to
                      // be still there, which tells a return to the chooser from a dialog that
                      // ended altogether.
                      chooserBack = true;
                      Escape(OpenChooser());
                    }}});
    const Util::FilePath path = FileDialog::ShowSaveDialog(Util::FolderPath(m_folder.Path().c_str()), String("x"),
                                                           String(), String("*.png"), 0, String("Save"), nullptr,
                                                           nullptr, nullptr, nullptr);
    EXPECT_TRUE(path.IsEmpty());
    // Three steps done means that the question was answered and the chooser came back before
    // Escape.
    EXPECT_EQ(3u, script.Done());
  }
  EXPECT_TRUE(chooserBack);
  EXPECT_EQ("A file named “a.txt.png” already exists. Do you want to replace it?", question);
  // Replace (Alt+R) ends the dialog with the existing name.
  Script script({{[] { return OpenChooser() != nullptr; }, [] { TypeName("a.txt"); }},
                 {[] { return OpenQuestion() != nullptr; },
                  [] {
                    FocusWindow(OpenQuestion());
                    // Alt+R is the mnemonic of the Replace button, so the answer does not depend
                    // on which button has the focus.
                    PressKey(XK_r, {XK_Alt_L});
                  }}});
  const Util::FilePath path = FileDialog::ShowSaveDialog(Util::FolderPath(m_folder.Path().c_str()), String("x"),
                                                         String(), String("*.png"), 0, String("Save"), nullptr,
                                                         nullptr, nullptr, nullptr);
  EXPECT_EQ(existing, Text(path));
}

struct OptionsProbe
{
  int clicks = 0;
  void* parentView = nullptr;
  // The instance is the probe handed over as the last argument of ShowSaveDialog. The parent view
  // is kept to compare it with the one the test passed in.
  static void OnOptions(void* instance, void* parentView, void*)
  {
    OptionsProbe* self = static_cast<OptionsProbe*>(instance);
    ++self->clicks;
    self->parentView = parentView;
  }
};

// The children of a box, in order.
std::vector<GtkWidget*> Children(GtkWidget* container)
{
  // GTK returns a new list whose widgets still belong to the container. Only the list is freed,
  // and the pointers are good for as long as the container keeps its children.
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* entry = list; entry; entry = entry->next)
    children.push_back(GTK_WIDGET(entry->data));
  g_list_free(list);
  return children;
}

TEST_F(FileDialogGuiTest, TheFormatRowSwapsTheExtensionAndFilterAndCallsTheOptionsButton)
{
  OptionsProbe probe;
  // 77 is no valid index here. Reading 0 while the chooser is open shows that the dialog sets the
  // selection as it opens, not only when the user changes it.
  unsigned selected = 77;
  // The calling frame's view: the chooser is transient for its window.
  GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* parentView = gtk_fixed_new();
  // The view must sit in a window before the call, as the chooser is made transient for the view's
  // toplevel and not for the view itself.
  gtk_container_add(GTK_CONTAINER(owner), parentView);
  GtkWindow* transientFor = nullptr;
  std::string label;
  std::string typesBefore;
  std::string typesAfter;
  std::string nameAfter;
  unsigned selectedAtOpen = 0;
  Script script(
    {{[] { return OpenChooser() != nullptr; },
      [&] {
        GtkWidget* chooser = OpenChooser();
        selectedAtOpen = selected;
        transientFor = gtk_window_get_transient_for(GTK_WINDOW(chooser));
        // The first child of the extra widget is the format row, and its parts are the label at 0,
        // the format list at 1 and the options button at 2.
        GtkWidget* row = Children(gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser))).at(0);
        const std::vector<GtkWidget*> parts = Children(row);
        label = gtk_label_get_text(GTK_LABEL(parts.at(0))) + std::string("|") +
                gtk_button_get_label(GTK_BUTTON(parts.at(2)));
        typesBefore = gtk_file_filter_get_name(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)));
        // The name is given an extension first so that the swap can be seen: choosing entry 1 must
        // turn take.wav into take.aif, not take.wav.aif.
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "take.wav");
        gtk_combo_box_set_active(GTK_COMBO_BOX(parts.at(1)), 1);
        typesAfter = gtk_file_filter_get_name(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)));
        gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
        // Copied before the g_free below, as the returned string belongs to the caller.
        nameAfter = name;
        g_free(name);
        // The click is answered later by the main loop, so the next step waits for the probe to
        // count it before it ends the dialog.
        ClickWidget(parts.at(2));
      }},
     {[&] { return probe.clicks > 0; },
      [] {
        FocusWindow(OpenChooser());
        // Return goes to the widget that has the focus, so the name entry must have it for the key
        // to confirm the save.
        gtk_widget_grab_focus(FindEntry(OpenChooser()));
        PressKey(XK_Return);
      }}});
  const Util::FilePath path =
    FileDialog::ShowSaveDialog(Util::FolderPath(m_folder.Path().c_str()), String("take"), String(), String(), 0,
                               String("Export"), parentView, &selected, &OptionsProbe::OnOptions, &probe);
  EXPECT_EQ(0u, selectedAtOpen);
  EXPECT_EQ("File Format:|Set Output Options…", label);
  EXPECT_EQ("*.wav", typesBefore);
  EXPECT_EQ("*.aif", typesAfter);
  EXPECT_EQ("take.aif", nameAfter);
  // The index chosen in the list is written back through the caller's pointer: 0 at opening, 1
  // after the switch.
  EXPECT_EQ(1u, selected);
  EXPECT_EQ(1, probe.clicks);
  EXPECT_EQ(parentView, probe.parentView);
  // The cast checks a live widget, so this comparison has to come before owner is destroyed.
  EXPECT_EQ(GTK_WINDOW(owner), transientFor);
  gtk_widget_destroy(owner);
  EXPECT_EQ(m_folder.Path() + "/take.aif", Text(path));
}

struct CheckProbe
{
  // One entry for each click, in order: the index of the probe and the new state of the box.
  std::vector<std::pair<int, bool>> calls;
  int index = 0;
  static void OnCheck(void* instance, bool checked)
  {
    CheckProbe* self = static_cast<CheckProbe*>(instance);
    self->calls.push_back({self->index, checked});
  }
};

TEST_F(FileDialogGuiTest, CheckBoxesStackFirstLowestAndReportClicksOnTheirOwnCopies)
{
  // The probes are declared outside the block below because the check boxes hold pointers to them
  // while the dialog runs.
  CheckProbe probes[3];
  std::vector<std::string> labels;
  std::vector<bool> states;
  bool thirdEnabled = true;
  std::string savedName;
  Util::FilePath path;
  {
    FileDialog::SaveDialogParams params;
    params.m_folder = Util::FolderPath(m_folder.Path().c_str());
    params.m_fileName = String("notes");
    params.m_filter = String("*.txt");
    for (int i = 0; i < 3; ++i)
    {
      probes[i].index = i;
      FileDialog::CheckboxWidget checkbox;
      checkbox.m_label = String(("Option " + std::to_string(i)).c_str());
      checkbox.m_pInstance = &probes[i];
      checkbox.m_fnCallback = &CheckProbe::OnCheck;
      // Only Option 1 starts checked and only Option 2 is disabled, so each box can be told apart
      // by its state as well as its label.
      checkbox.m_bChecked = i == 1;
      checkbox.m_bEnabled = i != 2;
      params.m_checkboxes.push_back(checkbox);
    }
    Script script({{[] { return OpenChooser() != nullptr; },
                    [&] {
                      // The caller's records may change under a running dialog.
                      params.m_checkboxes.clear();
                      // The records were just cleared, so labels, states and callbacks must now
                      // come from the dialog's own copies.
                      GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(OpenChooser()));
                      for (GtkWidget* box : Children(extra))
                      {
                        labels.push_back(gtk_button_get_label(GTK_BUTTON(box)));
                        states.push_back(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)));
                      }
                      // The boxes stand in reverse order: child 0 is Option 2, the disabled one,
                      // and child 2 is Option 0.
                      thirdEnabled = gtk_widget_get_sensitive(Children(extra).at(0));
                      ClickWidget(Children(extra).at(2));
                    }},
                   {[&] { return !probes[0].calls.empty(); },
                    [&] {
                      // Child 1 is Option 1 in either order. It started checked, so this click
                      // clears it and the probe receives false.
                      ClickWidget(Children(gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(OpenChooser()))).at(1));
                    }},
                   {[&] { return !probes[1].calls.empty(); }, [] { TypeName("notes"); }}});
    path = FileDialog::RunSavePanel(params);
  }
  EXPECT_EQ((std::vector<std::string>{"Option 2", "Option 1", "Option 0"}), labels);
  EXPECT_EQ((std::vector<bool>{false, true, false}), states);
  EXPECT_FALSE(thirdEnabled);
  // Option 0 started clear, so its single click reports true.
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, true}}), probes[0].calls);
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{1, false}}), probes[1].calls);
  EXPECT_TRUE(probes[2].calls.empty());
  EXPECT_EQ(m_folder.Path() + "/notes.txt", Text(path));
}

struct SelectionProbe
{
  std::vector<std::string> seen;
  // A null path is recorded under a text of its own, so that it can be told from an empty one.
  static void OnSelection(void* instance, const String& path)
  {
    static_cast<SelectionProbe*>(instance)->seen.push_back(path.IsNull() ? "<null>" : path.c_str());
  }
};

TEST_F(FileDialogGuiTest, OpenChoosesSeveralFilesThatPassTheFilter)
{
  const std::string a = m_folder.Touch("a.wav");
  // The upper-case extension must pass the .wav filter as well.
  const std::string b = m_folder.Touch("b.WAV");
  m_folder.Touch("c.txt");
  std::vector<Util::FilePath> paths;
  Script script({{[] { return OpenChooser() != nullptr; },
                  [&] {
                    // Select all in the list: the filter hides c.txt.
                    FocusWindow(OpenChooser());
                    gtk_widget_grab_focus(FindDescendant(OpenChooser(), GTK_TYPE_TREE_VIEW));
                    PressKey(XK_a, {XK_Control_L});
                  }},
                 {[] {
                    // Waits until the chooser reports both files, since Return pressed before the
                    // selection has taken effect could open fewer. The list and its strings are
                    // both owned here and freed on each poll.
                    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(OpenChooser()));
                    const bool both = g_slist_length(names) == 2;
                    g_slist_free_full(names, g_free);
                    return both;
                  },
                  [] {
                    FocusWindow(OpenChooser());
                    PressKey(XK_Return);
                  }}});
  const Util::FilePath first = FileDialog::ShowOpenDialog(Util::FolderPath(m_folder.Path().c_str()), String(),
                                                          checked_value<uint32>(), String(".wav"), String("Open"),
                                                          &paths);
  ASSERT_EQ(2u, paths.size());
  // The return value repeats the first entry of the list, so a caller who wants one file need not
  // pass a vector.
  EXPECT_EQ(Text(first), Text(paths[0]));
  std::vector<std::string> texts = {Text(paths[0]), Text(paths[1])};
  // Sorted because the order in which the chooser lists the selected files is not part of the
  // check.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ((std::vector<std::string>{a, b}), texts);
}

TEST_F(FileDialogGuiTest, ATypedPathIsChosenOnlyWhenTheFilterAdmitsIt)
{
  const std::string typed = m_folder.Touch("c.txt");
  struct Case
  {
    const char* filter;
    bool chosen;
  };
  // With .wav the two Returns must leave the chooser open, and the third step cancels it. With
  // .txt a Return ends the dialog, so the later steps may never run, and the number of steps done
  // is therefore not checked.
  for (const Case& c : {Case{".wav", false}, Case{".txt", true}})
  {
    int typedAt = -1;
    // The steps need the tick count of the script that holds them, which has no address to give
    // until it is made. They go through this pointer, which is set before the dialog opens.
    Script* self = nullptr;
    Script script({{[] { return OpenChooser() != nullptr; },
                    [&] {
                      // Marks the time of the key press. The next step waits for more than 30
                      // further ticks, so that the chooser has had time to answer: typed at tick
                      // 5, it runs from tick 36 on.
                      typedAt = self->Ticks();
                      FocusWindow(OpenChooser());
                      PressKey(XK_l, {XK_Control_L});
                      // The name alone, as the chooser shows the file's folder: a whole path would have
                      // its completion watch every folder on the way, /tmp among them, whose steady
                      // changes while other tests run keep the chooser reloading instead of answering.
                      TypeText("c.txt");
                      PressKey(XK_Return);
                    }},
                   {[&] { return self->Ticks() > typedAt + 30 && OpenChooser() != nullptr; },
                    [&] {
                      // The first Return may only have taken the completion.
                      typedAt = self->Ticks();
                      PressKey(XK_Return);
                    }},
                   {[&] { return self->Ticks() > typedAt + 30 && OpenChooser() != nullptr; },
                    [] { gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_CANCEL); }}});
    // Must come before ShowOpenDialog, whose loop runs the steps that read this pointer.
    self = &script;
    std::vector<Util::FilePath> paths;
    const Util::FilePath chosen = FileDialog::ShowOpenDialog(Util::FolderPath(m_folder.Path().c_str()), String(),
                                                             checked_value<uint32>(), String(c.filter),
                                                             String("Open"), &paths);
    EXPECT_EQ(c.chosen ? typed : "", Text(chosen)) << c.filter;
    EXPECT_EQ(c.chosen ? 1u : 0u, paths.size()) << c.filter;
  }
}

TEST_F(FileDialogGuiTest, ANameThatIsNotUtf8ComesBackByteForByte)
{
  // The byte 0xff occurs nowhere in valid UTF-8, so any conversion of the name on its way would
  // change it.
  const std::string odd = m_folder.Touch("take\xff.wav");
  SelectionProbe probe;
  FileDialog::OpenDialogParams params;
  params.m_folder = Util::FolderPath(m_folder.Path().c_str());
  params.m_fileName = String("take\xff.wav");
  params.m_filter = String(".wav");
  params.m_pSelectionChangedInstance = &probe;
  params.m_fnSelectionChangedCallback = &SelectionProbe::OnSelection;
  // The chooser loads its folder in the background. Accepting before the callback has reported the
  // file could end the dialog with nothing selected.
  Script script({{[&] { return OpenChooser() != nullptr && !probe.seen.empty() && probe.seen.back() == odd; },
                  [] { gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_ACCEPT); }}});
  const Util::FilePath path = FileDialog::RunOpenPanel(params);
  EXPECT_EQ(odd, Text(path));
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_EQ(odd, probe.seen.back());
}

TEST_F(FileDialogGuiTest, TheFolderChooserReturnsAFolderAndOpensAMissingOneAtItsNearestAncestor)
{
  const std::string sub = m_folder.MakeFolder("sub");
  std::string openedAt;
  {
    // This script lives in a block of its own, so that it is gone before the next one looks for a
    // chooser.
    Script script({{[] { return OpenChooser() != nullptr; },
                    [&] {
                      openedAt = CurrentFolder(OpenChooser());
                      Escape(OpenChooser());
                    }}});
    // Neither gone nor deeper exists, so the search goes up two levels to sub, which must be the
    // folder shown.
    const Util::FolderPath none =
      FileDialog::ShowSelectFolderDialog(Util::FolderPath((sub + "/gone/deeper").c_str()));
    EXPECT_TRUE(none.IsEmpty());
  }
  EXPECT_EQ(sub, openedAt);
  Script script({{[] { return OpenChooser() != nullptr; },
                  [&] {
                    openedAt = CurrentFolder(OpenChooser());
                    gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_ACCEPT);
                  }}});
  const Util::FolderPath chosen = FileDialog::ShowSelectFolderDialog(Util::FolderPath(sub.c_str()));
  EXPECT_EQ(sub, openedAt);
  // The chooser's folder has no slash at its end, while the stored form of a FolderPath has one.
  EXPECT_EQ(sub + "/", std::string(chosen.GetStoredString().c_str()));
  // A dialog given no folder opens where the last one ended.
  Script again({{[] { return OpenChooser() != nullptr; },
                 [&] {
                   openedAt = CurrentFolder(OpenChooser());
                   Escape(OpenChooser());
                 }}});
  // No folder is passed, so only the memory of the dialog before can lead to sub.
  FileDialog::ShowSelectFolderDialog(Util::FolderPath());
  EXPECT_EQ(sub, openedAt);
}

} // namespace

namespace {

// A hook that closes the chooser under the receiver: the dialog ends as cancelled, nothing is touched
// after it went.
TEST_F(FileDialogGuiTest, AnOptionsHookThatClosesTheChooserEndsItAsCancelled)
{
  int calls = 0;
  Script script({{[] { return OpenChooser() != nullptr; },
                  [] {
                    GtkWidget* row = Children(gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(OpenChooser()))).at(0);
                    // The hook runs inside this click and destroys the chooser, so the step must
                    // not touch the widgets after it.
                    ClickWidget(Children(row).at(2));
                  }}});
  const Util::FilePath path = FileDialog::ShowSaveDialog(
    Util::FolderPath(m_folder.Path().c_str()), String("take"), String(), String(), 1, String("Export"), nullptr,
    nullptr,
    [](void* instance, void*, void* button) {
      // The instance is the address of calls, given as the last argument. A count of 1 shows that
      // the hook ran and ran once.
      ++*static_cast<int*>(instance);
      gtk_widget_destroy(gtk_widget_get_toplevel(static_cast<GtkWidget*>(button)));
    },
    &calls);
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(path.IsEmpty());
}

} // namespace

namespace {

// GTK shows and takes only UTF-8 names: a proposed name in other bytes is offered as its display form.
TEST_F(FileDialogGuiTest, AProposedNameThatIsNotUtf8IsOfferedAsItsDisplayName)
{
  std::string offered;
  Script script({{[] { return OpenChooser() != nullptr; },
                  [&] {
                    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(OpenChooser()));
                    // The name is taken before any key is pressed, so this is what the dialog
                    // offered by itself.
                    offered = name ? name : "";
                    g_free(name);
                    FocusWindow(OpenChooser());
                    gtk_widget_grab_focus(FindEntry(OpenChooser()));
                    // Return confirms the offered name without typing, so the saved path depends
                    // on the display form alone.
                    PressKey(XK_Return);
                  }}});
  const Util::FilePath path = FileDialog::ShowSaveDialog(Util::FolderPath(m_folder.Path().c_str()), String("take\xff"),
                                                         String(), String("*.png"), 0, String("Save"), nullptr,
                                                         nullptr, nullptr, nullptr);
  // The single byte 0xff becomes U+FFFD, the replacement character, which is the three bytes ef bf
  // bd in UTF-8.
  EXPECT_EQ("take\xef\xbf\xbd", offered);
  EXPECT_EQ(m_folder.Path() + "/take\xef\xbf\xbd.png", Text(path));
}

} // namespace
