/*
 * Drives the save chooser and the screenshot command with a folder and a file name that hold a
 * backslash, and checks that both names come through byte for byte. The fixture makes the folders
 * and stores the screenshot folder in the preferences. Each test then sets up a Script before the
 * call that opens the chooser, because the script has to act while that call is still waiting.
 * Afterwards the tests compare the returned path, the files on disk and the stored preferences
 * with the typed name.
 */
#include "ChooserScript.h"
#include "NativeFrameFixture.h"

#include "UI/Native/FileDialog.h"
#include "UI/Native/ScreenshotCommands.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace hc::test::gui;

namespace {

// Opens its own ConfigFile for each read, so a test sees what was stored and not an object it
// filled itself. A key without a value reads as the empty string.
std::string ScreenshotPreference(const char* key)
{
  Util::ConfigFile preferences("com.halcyra");
  return preferences.GetString(key, String("")).c_str();
}

// A folder "x\y" and a name "a\b" chosen in it: a backslash is an ordinary character of a name here.
// Beside them stand the folders the canonical path text ("\" read as "/") would name instead, "x/y/a".
class ChosenNamesGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_chosen = m_folder.MakeFolder("x\\y");
    for (const char* decoy : {"x", "x/y", "x/y/a"})
      m_folder.MakeFolder(decoy);
  }

  // A painted frame to take screenshots of, with the screenshot folder remembered as the chosen one.
  UI::Frame* ScreenshotFrame()
  {
    UI::Native::HostWindow* host = MakeHost("Shots", UI::Rect(200, 263, 150, 197));
    if (!host)
      return nullptr;
    UI::Frame* frame = host->GetFrame();
    frame->Invalidate(frame->GetClientRect(), false);
    frame->Paint(true);
    Util::ConfigFile preferences("com.halcyra");
    // The slash at the end matches the form the command stores itself, as the second test reads
    // back.
    preferences.SetString("LastScreenShotFolder", (m_chosen + "/").c_str());
    preferences.Synchronize();
    return frame;
  }

  // lstat does not follow links, so a dangling link would count as existing too.
  bool Exists(const std::string& path) const
  {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
  }

  TempFolder m_folder;
  std::string m_chosen;
};

TEST_F(ChosenNamesGuiTest, TheSaveChooserOpensInTheGivenFolderAndAnswersTheNameAsTyped)
{
  std::string openedIn;
  Script script({{[] { return OpenChooser() != nullptr; }, [&] {
                    openedIn = CurrentFolder(OpenChooser());
                    TypeName("a\\b");
                  }}});
  const Util::FilePath path = UI::Native::FileDialog::ShowSaveDialog(
    Util::FolderPath(m_chosen.c_str()), String("proposed"), String("Screenshots (*.png)"), String("*.png"), 0,
    String("Save"), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(1u, script.Done());
  EXPECT_EQ(m_chosen, openedIn);
  // The typed a\b gains .png from the filter, and its backslash stays part of the name.
  EXPECT_EQ(m_chosen + "/a\\b.png", std::string(path.GetStoredString().c_str()));
}

TEST_F(ChosenNamesGuiTest, AScreenshotGoesToTheChosenNameAndIsRememberedSo)
{
  UI::Frame* frame = ScreenshotFrame();
  ASSERT_NE(frame, nullptr);
  {
    Util::ConfigFile preferences("com.halcyra");
    // Starts from another name, so that a\b.png read back at the end must have been written by
    // this save.
    preferences.SetString("LastScreenShotFilename", "shot.png");
    preferences.Synchronize();
  }
  std::string openedIn;
  Script script({{[] { return OpenChooser() != nullptr; }, [&] {
                    openedIn = CurrentFolder(OpenChooser());
                    TypeName("a\\b");
                  }}});
  UI::SaveScreenshotToFile(frame);
  EXPECT_EQ(1u, script.Done());
  EXPECT_EQ(m_chosen, openedIn);
  EXPECT_TRUE(Exists(m_chosen + "/a\\b.png"));
  // With "\" read as "/", x\y/a\b.png would become x/y/a/b.png. The folder x/y/a exists, so such a
  // save would succeed and show up here.
  EXPECT_FALSE(Exists(m_folder.Path() + "/x/y/a/b.png"));
  EXPECT_EQ(m_chosen + "/", ScreenshotPreference("LastScreenShotFolder"));
  EXPECT_EQ("a\\b.png", ScreenshotPreference("LastScreenShotFilename"));
}

TEST_F(ChosenNamesGuiTest, AScreenshotOverAnExistingChosenNameAsksAboutThatName)
{
  UI::Frame* frame = ScreenshotFrame();
  ASSERT_NE(frame, nullptr);
  const std::string existing = m_chosen + "/a\\b.png";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // chooser opens.
  std::ofstream(existing) << "kept";
  std::string question;
  // Chosen in the chooser's list: typed, the name entry would offer to complete it, and that offer
  // takes the Return.
  Script script({{[] { return OpenChooser() != nullptr; },
                  [&] {
                    GtkFileChooser* chooser = GTK_FILE_CHOOSER(OpenChooser());
                    gtk_file_chooser_set_filename(chooser, existing.c_str());
                    gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_ACCEPT);
                  }},
                 {[] { return OpenQuestion() != nullptr; }, [&] {
                    gchar* text = nullptr;
                    // Reading the property hands over a new copy of the string, which has to be
                    // freed here.
                    g_object_get(OpenQuestion(), "text", &text, nullptr);
                    question = text ? text : "";
                    g_free(text);
                    // No, the default.
                    FocusWindow(OpenQuestion());
                    PressKey(XK_Return);
                  }}});
  EXPECT_EQ(UI::ScreenshotSaveResult::kNotSaved, UI::SaveScreenshotToFile(frame));
  EXPECT_EQ(2u, script.Done());
  EXPECT_EQ("The file a\\b.png already exists, are you sure you want to overwrite it?", question);
  std::ifstream file(existing);
  EXPECT_EQ("kept", std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

} // namespace
