#include "UI/Controls/FileExplorerView.h"

#include "ControlTest.h"
#include "TestEnvironment.h"
#include "UI/Frame.h"
#include "UI/MouseEventType.h"
#include "Util/ConfigFile.h"
#include "Util/ShownName.h"
#include "Util/Signal.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <map>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using UI::FileExplorerView;

const unsigned int kShift = 0x10;
const unsigned int kControl = 0x08;
const unsigned int kCommand = 0x20;

boost::shared_ptr<UI::DIBits> Image(int width, int height)
{
  return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(0xFF808080u));
}

// Answers the view's questions from a list (no when it runs out) and records them.
class AnsweringView : public FileExplorerView
{
public:
  AnsweringView(UI::Frame* frame)
    : FileExplorerView(frame, nullptr, String("Files"), nullptr, String("Explorer/Expanded"), Image(7, 7),
                       Image(1, 1), Image(7, 7), Image(11, 11), Image(1, 1), Image(11, 11), false)
  {
  }

  bool AskQuestion(bool okCancel, const String& caption, const String& message) override
  {
    m_questions.push_back(std::string(okCancel ? "okcancel " : "yesno ") + caption.c_str() + " " + message.c_str());
    bool answer = false;
    if (!m_answers.empty())
    {
      answer = m_answers.front();
      m_answers.pop_front();
    }
    // Last: the loop of a real question box may close the view.
    if (const std::function<void()> hook = m_whileAsking)
      hook();
    return answer;
  }

  void ShowMessage(const String& caption, const String& message) override
  {
    m_messages.push_back(std::string(caption.c_str()) + " " + message.c_str());
  }

  std::deque<bool> m_answers;
  std::vector<std::string> m_questions;
  std::vector<std::string> m_messages;
  std::function<void()> m_whileAsking;
};

bool Exists(const std::string& path)
{
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string Read(const std::string& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything under a folder, by path relative to it: a file's content, "/" for a folder.
typedef std::map<std::string, std::string> Listing;

void ListInto(const std::string& folder, const std::string& prefix, Listing& listing)
{
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  while (const struct dirent* entry = ::readdir(dir))
  {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat info;
    if (::lstat((folder + "/" + name).c_str(), &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
    {
      listing[prefix + name] = "/";
      ListInto(folder + "/" + name, prefix + name + "/", listing);
    }
    else
      listing[prefix + name] = Read(folder + "/" + name);
  }
  ::closedir(dir);
}

Listing List(const std::string& folder)
{
  Listing listing;
  ListInto(folder, std::string(), listing);
  return listing;
}

// The listing with the item at from (and everything inside it) at to instead; an empty to removes it.
Listing Moved(const Listing& before, const std::string& from, const std::string& to)
{
  Listing after;
  for (const auto& [path, content] : before)
  {
    const bool inside = path == from || path.compare(0, from.size() + 1, from + "/") == 0;
    if (!inside)
      after[path] = content;
  }
  for (const auto& [path, content] : before)
    if (!to.empty() && (path == from || path.compare(0, from.size() + 1, from + "/") == 0))
      after[to + path.substr(from.size())] = content;
  return after;
}

class FileExplorerViewCommands : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    const std::string base = hc::test::MakeTempSubdir(std::string("commands-") +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_root = base + "/shown";
    m_outside = base + "/outside";
    ::mkdir(m_root.c_str(), 0700);
    ::mkdir(m_outside.c_str(), 0700);
    m_pView = new AnsweringView(m_pFrame.get());
    m_pView->SetRect(0, 0, kClientWidth, kClientHeight);
    m_pView->GetExplorer().m_bAllowEditing = true;
  }

  void Make(const std::vector<std::string>& items, const std::string& under = std::string())
  {
    const std::string root = under.empty() ? m_root : under;
    for (const std::string& item : items)
      if (item.back() == '/')
        ASSERT_EQ(0, ::mkdir((root + "/" + item).c_str(), 0700)) << item;
      else
        hc::test::WriteFileBytes(root + "/" + item, item);
  }

  void Show()
  {
    m_pView->SetRootFolder(m_root.c_str());
  }

  String P(const std::string& relative) const { return (m_root + "/" + relative).c_str(); }

  // Clicks at the middle of a visible row.
  void Click(int row, unsigned int flags = 0)
  {
    Mouse(UI::kMouseLeftDown, 100, row * 19 + 9, flags);
    Mouse(UI::kMouseLeftUp, 100, row * 19 + 9, flags);
  }

  void Drag(int from, int to)
  {
    Mouse(UI::kMouseLeftDown, 100, from * 19 + 9, 0);
    Mouse(UI::kMouseMove, 100, to * 19 + 9, 0);
    Mouse(UI::kMouseLeftUp, 100, to * 19 + 9, 0);
  }

  std::string RowNames() const
  {
    std::string out;
    for (const FileExplorerView::Row& row : m_pView->GetRows())
      out += (out.empty() ? "" : " ") + std::string(row.m_name.c_str());
    return out;
  }

  std::string Selected() const
  {
    std::string out;
    for (const String& path : m_pView->GetSelectedFiles())
      out += (out.empty() ? "" : " ") + std::string(path.c_str()).substr(m_root.size() + 1);
    for (const String& path : m_pView->GetSelectedFolders())
      out += (out.empty() ? "" : " ") + std::string(path.c_str()).substr(m_root.size() + 1) + "/";
    return out;
  }

  // The home Trash of this process: GLib reads the data folder once, so the tests use the one it read.
  static std::string TrashFiles() { return std::string(g_get_user_data_dir()) + "/Trash/files/"; }

  std::string m_root;
  std::string m_outside;
  AnsweringView* m_pView = nullptr;
};

TEST_F(FileExplorerViewCommands, ClicksSelectShiftExtendsOverFilesControlAndCommandAdd)
{
  Make({"a.xml", "d/", "e.xml", "f.xml", "g.xml"});
  Show();
  ASSERT_EQ("d a e f g", RowNames());
  Click(1);
  EXPECT_EQ("a.xml", Selected());
  Click(3, kShift);
  // Shift adds the clicked file, then every file row between in row order.
  EXPECT_EQ("a.xml f.xml e.xml", Selected());
  Click(4, kCommand);
  EXPECT_EQ("a.xml f.xml e.xml g.xml", Selected());
  m_pView->ClearFileSelection();
  Click(2);
  Click(4, kControl);
  EXPECT_EQ("e.xml g.xml", Selected());
  // A click on a selected file, editing allowed, narrows the selection on release.
  Click(4);
  EXPECT_EQ("g.xml", Selected());
  // Pressed on a file, moved away and back: a click, nothing moves.
  Click(2, kControl);
  Mouse(UI::kMouseLeftDown, 100, 2 * 19 + 9, 0);
  Mouse(UI::kMouseMove, 100, 0 * 19 + 9, 0);
  Mouse(UI::kMouseMove, 100, 2 * 19 + 9, 0);
  Mouse(UI::kMouseLeftUp, 100, 2 * 19 + 9, 0);
  EXPECT_EQ("e.xml", Selected());
  EXPECT_TRUE(Exists(m_root + "/e.xml"));
  // Without editing the multiple selection stays.
  m_pView->GetExplorer().m_bAllowEditing = false;
  Click(3, kShift);
  Click(3);
  EXPECT_EQ("e.xml f.xml", Selected());
}

TEST_F(FileExplorerViewCommands, DropsMoveTheSelectionAndAskBeforeReplacing)
{
  Make({"d/", "d/b.xml", "a.xml", "b.xml", "c.xml"});
  Make({"d/b.xml"}, std::string());
  Show();
  m_pView->RememberExpandedFolder(P("d"));
  m_pView->Rescan();
  ASSERT_EQ("d b a b c", RowNames());
  // a and b selected, plus d/b which already lies in the destination; the answer to "Replace file?" is no.
  m_pView->AddFileToSelection(P("d/b.xml"));
  m_pView->AddFileToSelection(P("a.xml"));
  m_pView->AddFileToSelection(P("b.xml"));
  m_pView->m_answers = {false};
  std::vector<std::string> renamed;
  m_pView->m_fileRenamed.Connect([&renamed](const String& from, const String& to) {
    renamed.push_back(std::string(from.c_str()) + ">" + to.c_str());
  });
  Drag(2, 1);
  ASSERT_EQ(1u, m_pView->m_questions.size());
  EXPECT_EQ("yesno Replace file? File " + m_root + "/d/b.xml already exists. Replace?", m_pView->m_questions[0]);
  EXPECT_TRUE(Exists(m_root + "/d/a.xml"));
  EXPECT_FALSE(Exists(m_root + "/a.xml"));
  EXPECT_EQ("b.xml", Read(m_root + "/b.xml"));
  EXPECT_EQ("d/b.xml", Read(m_root + "/d/b.xml"));
  EXPECT_EQ((std::vector<std::string>{m_root + "/a.xml>" + m_root + "/d/a.xml"}), renamed);
  // The file already there drops out; the kept one is replaced by the existing file in the destination.
  EXPECT_EQ("d/a.xml d/b.xml", Selected());

  // Onto a root entry: into the root folder.
  m_pView->AddRootEntry("Factory", nullptr, nullptr);
  m_pView->Refresh();
  ASSERT_EQ("Factory d a b b c", RowNames());
  m_pView->ClearFileSelection();
  Click(2);
  Drag(2, 0);
  EXPECT_TRUE(Exists(m_root + "/a.xml"));
}

TEST_F(FileExplorerViewCommands, ACaptureLossEndsTheDragWithoutADrop)
{
  Make({"d/", "a.xml"});
  Show();
  Mouse(UI::kMouseLeftDown, 100, 1 * 19 + 9, 0);
  Mouse(UI::kMouseMove, 100, 9, 0);
  ASSERT_TRUE(m_pView->m_bDragging);
  UI::Window other(m_pFrame.get(), nullptr, String("Other"));
  m_pFrame->SetMouseCapture(&other);
  EXPECT_FALSE(m_pView->m_bDragging);
  EXPECT_FALSE(m_pView->m_dropTargetRow.IsValid());
  m_pFrame->ReleaseMouseCapture();
  EXPECT_TRUE(Exists(m_root + "/a.xml"));
}

TEST_F(FileExplorerViewCommands, AltClickOnAnExpanderOpensAndClosesTheSubtree)
{
  Make({"d/", "d/e/", "d/e/f/", "g/"});
  Show();
  m_pPlatform->m_bOptionDown = true;
  Mouse(UI::kMouseLeftDown, 5, 9, 0);
  Mouse(UI::kMouseLeftUp, 5, 9, 0);
  EXPECT_EQ("d e f g", RowNames());
  EXPECT_EQ((std::vector<String>{P("d"), P("d/e"), P("d/e/f")}), m_pView->GetRememberedExpanded());
  Mouse(UI::kMouseLeftDown, 5, 9, 0);
  Mouse(UI::kMouseLeftUp, 5, 9, 0);
  EXPECT_EQ("d g", RowNames());
  EXPECT_TRUE(m_pView->GetRememberedExpanded().empty());
}

TEST_F(FileExplorerViewCommands, KeysMoveTheCurrentRowClampedAtBothEnds)
{
  Make({"d/", "a.xml", "b.xml", "c.xml", "e.xml", "f.xml", "g.xml"});
  Show();
  EXPECT_TRUE(m_pView->OnKeyPress(40, 0, false));
  EXPECT_EQ("d/", Selected());
  // Left on a collapsed folder: handled, nothing happens.
  EXPECT_TRUE(m_pView->OnKeyPress(37, 0, false));
  EXPECT_EQ("d/", Selected());
  // Up on row 0 and PageUp near the top stay at row 0.
  EXPECT_TRUE(m_pView->OnKeyPress(38, 0, false));
  EXPECT_EQ("d/", Selected());
  EXPECT_TRUE(m_pView->OnKeyPress(40, 0, false));
  EXPECT_TRUE(m_pView->OnKeyPress(33, 0, false));
  EXPECT_EQ("d/", Selected());
  EXPECT_TRUE(m_pView->OnKeyPress(35, 0, false));
  EXPECT_EQ("g.xml", Selected());
  // The last row scrolled into the five-row view.
  EXPECT_EQ(2u, m_pView->GetTopRow());
  EXPECT_TRUE(m_pView->OnKeyPress(34, 0, false));
  EXPECT_EQ("g.xml", Selected());
  EXPECT_FALSE(m_pView->OnKeyPress(65, 0, false));
}

TEST_F(FileExplorerViewCommands, ListenersMayDeleteTheViewTheyListenTo)
{
  Make({"d/", "a.xml"});
  Show();
  // A key that selects the folder, then a press on it: each signal's listener deletes the view, which must
  // touch nothing of itself afterwards (the sanitizer watches).
  m_pView->m_folderSelected.Connect([this](const String&, bool) {
    delete m_pView;
    m_pView = nullptr;
  });
  EXPECT_TRUE(m_pView->OnKeyPress(40, 0, false));
  EXPECT_EQ(nullptr, m_pView);

  m_pView = new AnsweringView(m_pFrame.get());
  m_pView->SetRect(0, 0, kClientWidth, kClientHeight);
  Show();
  m_pView->m_selectionChanged.Connect([this]() {
    delete m_pView;
    m_pView = nullptr;
  });
  Click(0);
  EXPECT_EQ(nullptr, m_pView);
}

TEST_F(FileExplorerViewCommands, RenamesKeepTheExtensionRefuseBadNamesAndAskBeforeOverwriting)
{
  Make({"Bright.xml", "notes.txt", "taken.xml"});
  m_pView->GetExplorer().SetFilters({".xml", ".txt"});
  Show();
  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = "Dark";
  EXPECT_EQ(P("Dark.xml"), m_pView->RenamePath(P("Bright.xml")));
  EXPECT_EQ("Bright.xml", Read(m_root + "/Dark.xml"));
  m_pPlatform->m_sInlineEditorText = "n";
  EXPECT_EQ(P("n.txt"), m_pView->RenamePath(P("notes.txt")));
  EXPECT_TRUE(Exists(m_root + "/n.txt"));

  // Nothing renamed, nothing asked: empty, unchanged, separators, dot names.
  for (const char* name : {"", "Dark", "a/b", "..\\x", "sub\\", ".", ".."})
  {
    m_pPlatform->m_sInlineEditorText = name;
    EXPECT_EQ(P("Dark.xml"), m_pView->RenamePath(P("Dark.xml"))) << name;
  }
  EXPECT_TRUE(Exists(m_root + "/Dark.xml"));
  EXPECT_TRUE(m_pView->m_questions.empty());

  // An item made after the scan, never listed: the rename still asks; Cancel keeps both.
  Make({"late.xml"});
  m_pPlatform->m_sInlineEditorText = "late";
  m_pView->m_answers = {false};
  EXPECT_EQ(P("Dark.xml"), m_pView->RenamePath(P("Dark.xml")));
  ASSERT_EQ(1u, m_pView->m_questions.size());
  EXPECT_EQ("okcancel Overwrite? Do you want to overwrite " + m_root + "/late.xml ?", m_pView->m_questions[0]);
  EXPECT_EQ("late.xml", Read(m_root + "/late.xml"));
  EXPECT_EQ("Bright.xml", Read(m_root + "/Dark.xml"));
  // OK replaces.
  m_pView->m_answers = {true};
  EXPECT_EQ(P("late.xml"), m_pView->RenamePath(P("Dark.xml")));
  EXPECT_EQ("Bright.xml", Read(m_root + "/late.xml"));
}

TEST_F(FileExplorerViewCommands, RenamingAFolderRewritesRememberedPathsWithItsPrefix)
{
  Make({"Pre/", "Pre/in/", "Presets/"});
  Show();
  m_pView->RememberExpandedFolder(P("Pre/in"));
  m_pView->RememberExpandedFolder(P("Presets"));
  std::vector<std::string> renamed;
  m_pView->m_folderRenamed.Connect([&renamed](const String& from, const String& to) {
    renamed.push_back(std::string(from.c_str()) + ">" + to.c_str());
  });
  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = "Post";
  EXPECT_EQ(P("Post"), m_pView->RenamePath(P("Pre")));
  EXPECT_TRUE(Exists(m_root + "/Post/in"));
  EXPECT_EQ((std::vector<String>{P("Post/in"), P("Postsets")}), m_pView->GetRememberedExpanded());
  EXPECT_EQ((std::vector<std::string>{m_root + "/Pre>" + m_root + "/Post"}), renamed);
}

TEST_F(FileExplorerViewCommands, NewFoldersGoToTheTargetAndOnlyNewOnesAreRenamed)
{
  Show();
  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = "Named";
  m_pView->CreateNewFolder();
  EXPECT_TRUE(Exists(m_root + "/Named"));
  EXPECT_EQ((std::vector<String>{m_root.c_str()}), m_pView->GetRememberedExpanded());
  EXPECT_EQ(1u, m_pPlatform->CallCount("RunInlineEditor"));

  // The target folder vanished: nothing is made in it, nor is it made again; nothing to rename.
  m_pView->SelectFolder(P("Named"));
  ASSERT_EQ(0, ::rmdir((m_root + "/Named").c_str()));
  m_pView->CreateNewFolder();
  EXPECT_FALSE(Exists(m_root + "/Named"));
  EXPECT_EQ("", RowNames());
  EXPECT_EQ(1u, m_pPlatform->CallCount("RunInlineEditor"));
  // Stale selections act on nothing: a folder and a file that are gone, beside items that stay.
  Make({"kept.xml", "sub/", "sub/inner.xml", "gone.xml"});
  m_pView->Rescan();
  m_pView->AddFileToSelection(P("gone.xml"));
  ASSERT_EQ(0, ::unlink((m_root + "/gone.xml").c_str()));
  const Listing before = List(m_root);
  m_pView->m_answers = {true};
  m_pView->DeleteSelection();
  EXPECT_EQ(before, List(m_root));
  m_pView->MoveSelectionTo(P("sub"));
  EXPECT_EQ(before, List(m_root));
  m_pView->MoveSelectionTo(m_root.c_str());
  EXPECT_EQ(before, List(m_root));
}

TEST_F(FileExplorerViewCommands, DeletingMovesOnlyItemsOfTheShownFolderToTheTrashAndNeverDeletes)
{
  if (std::string(g_get_user_data_dir()) != ::getenv("XDG_DATA_HOME"))
    GTEST_SKIP() << "GLib already settled on another data folder in this process";
  Make({"doomed.xml", "linkdir/", "kept.xml"});
  Make({"target.xml", "target/"}, m_outside);
  ASSERT_EQ(0, ::symlink((m_outside + "/target.xml").c_str(), (m_root + "/link.xml").c_str()));
  Show();
  m_pView->AddRootEntry("Factory", nullptr, nullptr);
  hc::test::WriteFileBytes(m_root + "/Factory", "not the entry");
  m_pView->GetExplorer().SetRootFolder(m_root.c_str());
  m_pView->AddFileToSelection("Factory");
  m_pView->AddFileToSelection((m_root + "/../outside/target.xml").c_str());
  m_pView->AddFileToSelection(P("missing.xml"));
  m_pView->AddFileToSelection(P("doomed.xml"));
  m_pView->AddFileToSelection(P("link.xml"));
  m_pView->AddFolderToSelection(P(".."));

  m_pView->m_answers = {false};
  m_pView->DeleteSelection();
  EXPECT_TRUE(Exists(m_root + "/doomed.xml"));
  m_pView->m_answers = {true};
  m_pView->DeleteSelection();
  EXPECT_EQ("yesno Delete selection? Are you sure you want to delete the selection?", m_pView->m_questions[1]);
  // From outside: the file and the link itself are in the Trash, with their info; the link's target,
  // the outside file, the root entry's namesake and the shown folder's parent stay.
  EXPECT_FALSE(Exists(m_root + "/doomed.xml"));
  EXPECT_EQ("doomed.xml", Read(TrashFiles() + "doomed.xml"));
  EXPECT_TRUE(Exists(std::string(g_get_user_data_dir()) + "/Trash/info/doomed.xml.trashinfo"));
  EXPECT_FALSE(Exists(m_root + "/link.xml"));
  struct stat info;
  ASSERT_EQ(0, ::lstat((TrashFiles() + "link.xml").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ("target.xml", Read(m_outside + "/target.xml"));
  EXPECT_TRUE(Exists(m_root + "/Factory"));
  EXPECT_TRUE(Exists(m_root + "/kept.xml"));
  EXPECT_TRUE(Exists(m_outside));

  // No usable Trash (a file where its folder should be): every item stays, none is deleted.
  const std::string trash = std::string(g_get_user_data_dir()) + "/Trash";
  ASSERT_EQ(0, ::rename(trash.c_str(), (trash + ".aside").c_str()));
  hc::test::WriteFileBytes(trash, "a file where the Trash folder should be");
  Make({"a.xml", "b.xml"});
  m_pView->ClearFileSelection();
  m_pView->ClearFolderSelection();
  m_pView->AddFileToSelection(P("a.xml"));
  m_pView->AddFileToSelection(P("b.xml"));
  m_pView->m_answers = {true};
  m_pView->DeleteSelection();
  EXPECT_EQ("a.xml", Read(m_root + "/a.xml"));
  EXPECT_EQ("b.xml", Read(m_root + "/b.xml"));
  ::unlink(trash.c_str());
  ::rename((trash + ".aside").c_str(), trash.c_str());
}

TEST_F(FileExplorerViewCommands, MovesAndRenamesSkipItemsOutsideTheShownFolder)
{
  Make({"d/", "a.xml"});
  Make({"o.xml"}, m_outside);
  Show();
  m_pView->AddFileToSelection((m_root + "/../outside/o.xml").c_str());
  m_pView->AddFileToSelection(P("a.xml"));
  m_pView->MoveSelectionTo(P("d"));
  EXPECT_TRUE(Exists(m_outside + "/o.xml"));
  EXPECT_TRUE(Exists(m_root + "/d/a.xml"));
  // A root entry's key in the file selection is never moved.
  m_pView->AddRootEntry(P("d/a.xml"), nullptr, nullptr);
  m_pView->ClearFileSelection();
  m_pView->AddFileToSelection(P("d/a.xml"));
  m_pView->MoveSelectionTo(m_root.c_str());
  EXPECT_TRUE(Exists(m_root + "/d/a.xml"));
}

TEST_F(FileExplorerViewCommands, TheRememberedListIsSavedJoinedByBarsAndLoadedBack)
{
  Util::ConfigFile preferences(String("com.halcyra.explorertest"));
  FileExplorerView* view =
    new FileExplorerView(m_pFrame.get(), nullptr, String("Saved"), &preferences, String("Explorer/Expanded"),
                         Image(7, 7), Image(1, 1), Image(7, 7), Image(11, 11), Image(1, 1), Image(11, 11), false);
  view->RememberExpandedFolder("/x/a");
  view->RememberExpandedFolder("/x/b");
  view->RememberExpandedFolder("/x/a");
  view->SaveExpandedFolders();
  EXPECT_STREQ("/x/a|/x/b|/x/a", preferences.GetString(String("Explorer/Expanded"), String("")).c_str());
  view->ForgetExpandedFolder("/x/a");
  EXPECT_EQ((std::vector<String>{"/x/b"}), view->GetRememberedExpanded());
  view->LoadExpandedFolders();
  EXPECT_EQ((std::vector<String>{"/x/a", "/x/b", "/x/a"}), view->GetRememberedExpanded());
}

// Each command reached the usual ways (a signal bound to the view, as a button or a menu command is
// wired, and the mouse where it has a binding) while the loop it waits in (a question box, the inline
// editor) closes the view. The command must touch nothing of the view afterwards (the sanitizer watches).
TEST_F(FileExplorerViewCommands, CommandsWhoseLoopClosesTheViewTouchNothingOfItAfterwards)
{
  struct Case
  {
    const char* what;
    // The question's loop closes the view; otherwise the inline editor's does.
    bool closedByQuestion;
    std::function<void()> run;
  };
  Signal<> deleteCommand;
  Signal<> newFolderCommand;
  Signal<unsigned int> renameCommand;
  Signal<const String&> moveCommand;
  const std::vector<Case> cases = {
    {"delete through a signal", true, [&]() { deleteCommand.Emit(); }},
    {"move through a signal", true, [&]() { moveCommand.Emit(P("d")); }},
    {"move by a drop", true, [this]() { Drag(1, 0); }},
    {"rename through a signal", false, [&]() { renameCommand.Emit(1); }},
    {"rename by a double click", false,
     [this]() { Mouse(UI::kMouseLeftDblClk, 100, 1 * 19 + 9, 0); }},
    {"rename's overwrite question through a signal", true, [&]() { renameCommand.Emit(1); }},
    {"new folder through a signal", false, [&]() { newFolderCommand.Emit(); }},
  };
  Make({"d/", "d/a.xml", "a.xml", "b.xml"});
  const Listing before = List(m_root);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (!m_pView)
    {
      m_pView = new AnsweringView(m_pFrame.get());
      m_pView->SetRect(0, 0, kClientWidth, kClientHeight);
      m_pView->GetExplorer().m_bAllowEditing = true;
    }
    Show();
    ASSERT_EQ("d a b", RowNames());
    m_pView->AddFileToSelection(P("a.xml"));
    deleteCommand.Connect(m_pView, &FileExplorerView::DeleteSelection);
    newFolderCommand.Connect(m_pView, &FileExplorerView::CreateNewFolder);
    renameCommand.Connect(m_pView, &FileExplorerView::RenameInPlace);
    moveCommand.Connect(m_pView, &FileExplorerView::MoveSelectionTo);
    const std::function<void()> close = [this]() {
      delete m_pView;
      m_pView = nullptr;
    };
    m_pView->m_answers = {true};
    m_pView->m_whileAsking = c.closedByQuestion ? close : std::function<void()>();
    // The editor accepts: a name that is free, or a taken one that asks.
    m_pPlatform->m_bInlineEditorAccepts = true;
    m_pPlatform->m_sInlineEditorText = c.closedByQuestion ? "b" : "c";
    m_pPlatform->m_whileInlineEditorRuns = c.closedByQuestion ? std::function<void()>() : close;
    c.run();
    EXPECT_EQ(nullptr, m_pView);
    m_pPlatform->m_whileInlineEditorRuns = nullptr;
    // Closed before its answer counted: nothing changed on the disk, bar the new folder made first.
    Listing now = List(m_root);
    now.erase("New Folder");
    ::rmdir((m_root + "/New Folder").c_str());
    EXPECT_EQ(before, now);
  }
}

// The loop a command waits in (the inline editor, a question) may re-root the view: what was inside
// the shown folder when the command began is then outside it, and the command must leave it alone.
TEST_F(FileExplorerViewCommands, ACommandWhoseLoopReRootsTheViewLeavesTheOldFolderAlone)
{
  struct Case
  {
    const char* what;
    // The question's loop re-roots the view; otherwise the inline editor's does.
    bool byQuestion;
    // The name the editor gives back.
    const char* typed;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
    {"rename", false, "c", [this]() { m_pView->RenamePath(P("a.xml")); }},
    {"rename's overwrite question", true, "b", [this]() { m_pView->RenamePath(P("a.xml")); }},
    {"moving a file over one", true, "",
     [this]() {
       m_pView->AddFileToSelection(P("a.xml"));
       m_pView->MoveSelectionTo(P("d"));
     }},
    {"moving a folder over one", true, "",
     [this]() {
       m_pView->AddFolderToSelection(P("f"));
       m_pView->MoveSelectionTo(P("d"));
     }},
    {"delete", true, "",
     [this]() {
       m_pView->AddFileToSelection(P("a.xml"));
       m_pView->DeleteSelection();
     }},
  };
  int run = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_root = hc::test::MakeTempSubdir("reroot" + std::to_string(run++));
    Make({"d/", "d/a.xml", "d/f/", "f/", "a.xml", "b.xml"});
    const Listing before = List(m_root);
    Show();
    m_pView->ClearFileSelection();
    m_pView->ClearFolderSelection();
    m_pView->m_questions.clear();
    const std::function<void()> reRoot = [this]() { m_pView->SetRootFolder(m_outside.c_str()); };
    m_pView->m_answers = {true};
    m_pView->m_whileAsking = c.byQuestion ? reRoot : std::function<void()>();
    m_pPlatform->m_bInlineEditorAccepts = true;
    m_pPlatform->m_sInlineEditorText = c.typed;
    m_pPlatform->m_whileInlineEditorRuns = c.byQuestion ? std::function<void()>() : reRoot;
    c.run();
    EXPECT_EQ(c.byQuestion ? 1u : 0u, m_pView->m_questions.size());
    EXPECT_EQ(before, List(m_root));
  }
  m_pPlatform->m_whileInlineEditorRuns = nullptr;
  m_pView->m_whileAsking = nullptr;
}

// Names a canonical path would read as another item: backslashes (a separator there), runs of them,
// "%2", a trailing blank, names differing only in case. Each command must change exactly the chosen
// item, by its listed name, and leave every other spelling's item alone.
TEST_F(FileExplorerViewCommands, EveryCommandActsOnExactlyTheChosenItem)
{
  struct Case
  {
    const char* chosen;
    bool folder;
    // Items whose paths another spelling of the chosen name gives.
    std::vector<std::string> others;
  };
  const std::vector<Case> cases = {
    {"a\\b.xml", false, {"a/", "a/b.xml", "d/b.xml"}},
    {"a\\\\b.xml", false, {"a\\b.xml", "a/", "a/b.xml", "d/b.xml"}},
    {"\\b.xml", false, {"b.xml", "d/b.xml"}},
    {"x%2.xml", false, {"x.xml", "x%1.xml"}},
    {"t .xml", false, {"t.xml"}},
    {"caf\xe9.xml", false, {"caf\xef\xbf\xbd.xml", "caf.xml"}},
    {"B.xml", false, {"b.xml", "d/b.xml"}},
    {"a\\b", true, {"a/", "a/b/", "d/b/"}},
    {"p\\\\q", true, {"p\\q/", "p/", "p/q/"}},
    {"t ", true, {"t/"}},
    {"C", true, {"c/", "d/c/"}},
    // A folder path's text counts a trailing backslash as its separator.
    {"z\\", true, {"z/"}},
  };
  enum Command
  {
    kRename,
    kMove,
    kMoveReplacing,
    kNewFolder,
    kTrash
  };
  const bool trashUsable = std::string(g_get_user_data_dir()) == ::getenv("XDG_DATA_HOME");
  int run = 0;
  for (const Case& c : cases)
    for (Command command : {kRename, kMove, kMoveReplacing, kNewFolder, kTrash})
    {
      const std::string chosen = c.chosen;
      SCOPED_TRACE(chosen + " command " + std::to_string(command));
      if ((command == kNewFolder && !c.folder) || (command == kTrash && !trashUsable))
        continue;
      m_root = hc::test::MakeTempSubdir("exact" + std::to_string(run++));
      // The plain destination is "d\", beside a "d" that its canonical spelling names.
      Make({"d/", "d\\/", "e/"});
      Make(c.others);
      Make({chosen + (c.folder ? "/" : ""), "e/" + chosen + (c.folder ? "/" : "")});
      if (c.folder)
        Make({chosen + "/in.xml"});
      Show();
      m_pView->m_questions.clear();
      m_pView->ClearFileSelection();
      m_pView->ClearFolderSelection();
      // The chosen row, found by the path the view lists it under.
      checked_value<unsigned int> row = m_pView->FindRow(P(chosen));
      EXPECT_TRUE(row.IsValid()) << RowNames();
      if (!row.IsValid())
        continue;
      const String path = m_pView->GetRows()[row.GetValue()].m_path;
      if (c.folder)
        m_pView->AddFolderToSelection(path);
      else
        m_pView->AddFileToSelection(path);
      const Listing before = List(m_root);
      Listing expected;
      m_pPlatform->m_bInlineEditorAccepts = command == kRename;
      m_pPlatform->m_sInlineEditorText = "n";
      m_pView->m_answers = {true};
      switch (command)
      {
        case kRename:
          m_pView->RenameInPlace(row.GetValue());
          expected = Moved(before, chosen, c.folder ? "n" : "n.xml");
          break;
        case kMove:
          m_pView->MoveSelectionTo(P("d\\"));
          expected = Moved(before, chosen, "d\\/" + chosen);
          break;
        case kMoveReplacing:
          m_pView->MoveSelectionTo(P("e"));
          expected = Moved(Moved(before, "e/" + chosen, ""), chosen, "e/" + chosen);
          EXPECT_EQ(1u, m_pView->m_questions.size());
          for (const std::string& question : m_pView->m_questions)
            EXPECT_NE(std::string::npos,
                      question.find(std::string(Util::ShownText((m_root + "/e/" + chosen).c_str()).c_str()) +
                                    " already exists"))
              << question;
          break;
        case kNewFolder:
          m_pView->CreateNewFolder();
          expected = before;
          expected[chosen + "/New Folder"] = "/";
          break;
        case kTrash:
          m_pView->DeleteSelection();
          expected = Moved(before, chosen, "");
          break;
      }
      EXPECT_EQ(expected, List(m_root));
      if (command == kMove || command == kNewFolder)
      {
        EXPECT_TRUE(m_pView->m_questions.empty()) << m_pView->m_questions[0];
      }
    }
}

TEST_F(FileExplorerViewCommands, ANewNameThatCannotBeOneItemIsRefusedWithAMessage)
{
  Make({"a.xml", "a/", "b\\c.xml"});
  Show();
  const Listing before = List(m_root);
  m_pPlatform->m_bInlineEditorAccepts = true;
  for (const char* name : {"a/b", "a\\b", "..", "."})
  {
    m_pView->m_messages.clear();
    m_pPlatform->m_sInlineEditorText = name;
    EXPECT_EQ(P("a.xml"), m_pView->RenamePath(P("a.xml"))) << name;
    ASSERT_EQ(1u, m_pView->m_messages.size()) << name;
    EXPECT_NE(std::string::npos, m_pView->m_messages[0].find(std::string("\"") + name + "\" cannot be used"));
  }
  EXPECT_EQ(before, List(m_root));
  EXPECT_TRUE(m_pView->m_questions.empty());
}

// A question or a message names an item by at most 256 bytes of its path or name, with an ellipsis:
// a folder deep enough, or a pasted name, would otherwise fill the box.
TEST_F(FileExplorerViewCommands, QuestionsAndMessagesShowLongNamesCut)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string longName(250, 'x');
  ASSERT_GT(m_root.size() + 1 + longName.size(), 256u);
  Make({"a.xml", longName + ".xml"});
  m_pView->GetExplorer().SetFilters({".xml"});
  Show();
  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = longName.c_str();
  m_pView->m_answers = {false};
  EXPECT_EQ(P("a.xml"), m_pView->RenamePath(P("a.xml")));
  ASSERT_EQ(1u, m_pView->m_questions.size());
  EXPECT_EQ("okcancel Overwrite? Do you want to overwrite " + (m_root + "/" + longName).substr(0, 256) + ellipsis +
              " ?",
            m_pView->m_questions[0]);

  const std::string typed = std::string(100000, 'y') + "/z";
  m_pPlatform->m_sInlineEditorText = typed.c_str();
  EXPECT_EQ(P("a.xml"), m_pView->RenamePath(P("a.xml")));
  ASSERT_EQ(1u, m_pView->m_messages.size());
  EXPECT_EQ(0u, m_pView->m_messages[0].find("Rename \"" + std::string(256, 'y') + ellipsis + "\" cannot be used"))
    << m_pView->m_messages[0].substr(0, 300);
}

} // namespace

namespace {

// A question names an item as all outside text is shown: a file name's line breaks and tabs go, so do
// its bidirectional controls (U+202E shows what follows it backwards, so a ".sh" could pass for an
// ".xml"), and its bytes that are not UTF-8 show as U+FFFD.
TEST_F(FileExplorerViewCommands, QuestionsShowNamesWithoutTheirControlCharacters)
{
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  } const cases[] = {
    { "line\nbreak.xml", "linebreak.xml" },
    { "tab\there.xml", "tabhere.xml" },
    { "x\xE2\x80\xAElmx.sh.xml", "xlmx.sh.xml" },
    { "caf\xE9.xml", "caf\xEF\xBF\xBD.xml" },
  };
  Make({ "e/" });
  for (const Case& c : cases)
    Make({ c.m_name, "e/" + c.m_name });
  Show();
  for (const Case& c : cases)
  {
    m_pView->m_questions.clear();
    m_pView->ClearFileSelection();
    m_pView->AddFileToSelection(P(c.m_name));
    m_pView->m_answers = { false };
    m_pView->MoveSelectionTo(P("e"));
    ASSERT_EQ(1u, m_pView->m_questions.size()) << c.m_name;
    EXPECT_EQ("yesno Replace file? File " + m_root + "/e/" + c.m_shown + " already exists. Replace?",
              m_pView->m_questions[0]);
  }
}

} // namespace
