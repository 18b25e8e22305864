/*
 * Saves and copies pictures of a small frame through the real file chooser and message boxes, then
 * decodes the PNG with libpng and compares it pixel by pixel with the captured surface.
 * SaveScreenshotToFile returns after its dialogs are over, so each test that saves first builds a
 * Script whose steps wait for a dialog and answer it from inside that call. The last folder and
 * name pass through the preferences, which SetLastScreenshot fills beforehand and Preference reads
 * afterwards. For the clipboard, another process asks for the picture while this one keeps its
 * main loop running.
 */
#include "ChooserScript.h"
#include "NativeFrameFixture.h"

#include "TestAutomation/Screenshot.h"
#include "UI/Controls/Box.h"
#include "UI/Designer/Design.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Native/ScreenshotCommands.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace hc::test::gui;

namespace {

// A PNG file read by libpng itself, as 0xAARRGGBB words.
struct DecodedPNG
{
  // Stays false until the pixels have been decoded. The RGBA flag is set earlier, from the header,
  // so it says nothing about whether the read succeeded.
  bool m_bRead = false;
  bool m_bRGBA8 = false;
  int m_width = 0;
  int m_height = 0;
  std::vector<uint32_t> m_pixels;
};

// The header is read first, then the wanted format is set, then the pixels are converted to it. A
// file that cannot be read gives a result with m_bRead false.
DecodedPNG DecodePNG(const std::string& path)
{
  DecodedPNG result;
  png_image image = {};
  // libpng checks the version before it reads anything, and the rest of the structure must be zero
  // at that point.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return result;
  // As stored: 8-bit samples with colour and alpha.
  result.m_bRGBA8 = image.format == PNG_FORMAT_RGBA;
  // Asks for the bytes in the order blue, green, red, alpha, which a little-endian machine reads
  // as one 0xAARRGGBB word: 10 10 E0 FF becomes 0xFFE01010.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  // A row stride of 0 packs the rows without gaps, so pixel x, y is found at y * width + x.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return result;
  result.m_bRead = true;
  result.m_width = static_cast<int>(image.width);
  result.m_height = static_cast<int>(image.height);
  result.m_pixels = std::move(pixels);
  return result;
}

// A file that cannot be opened gives an empty string, so a comparison with "x" also fails when the
// file is gone.
std::string Contents(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Preference(const char* key)
{
  Util::ConfigFile preferences("com.halcyra");
  return preferences.GetString(key, String("")).c_str();
}

// The text of the open message box, and a click on its button with that label.
std::string BoxText(GtkWidget* box)
{
  // g_object_get hands over a copy of the string, which the caller has to free, and it may be
  // null.
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  const std::string result = text ? text : "";
  g_free(text);
  return result;
}

// Looks through the responses 1000 to 1002 and clicks the first button whose label matches. If
// none does, it records a failure and leaves the box open.
void ClickBoxButton(GtkWidget* box, const std::string& label)
{
  for (int response = 1000; response <= 1002; ++response)
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response))
      if (label == gtk_button_get_label(GTK_BUTTON(button)))
      {
        ClickWidget(button);
        return;
      }
  ADD_FAILURE() << "no button " << label;
}

// A 64 x 48 frame on screen: a blue background with a red box, the surface the screenshots are compared to.
class ScreenshotSaveGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    // The rectangle is given as left, right, top, bottom with both edges included: 200 to 263 is
    // 64 pixels and 150 to 197 is 48.
    m_pHost = MakeHost("Shots", UI::Rect(200, 263, 150, 197));
    ASSERT_NE(m_pHost, nullptr);
    UI::Frame* frame = m_pHost->GetFrame();
    frame->SetBackgroundColor(0xFF2040A0u);
    // In the same order of edges, the red box covers x 10 to 29 and y 5 to 14, which is 20 x 10
    // pixels.
    new UI::Box(frame, nullptr, "Red", false, 0, 0xFFE01010u, UI::Rect(10, 29, 5, 14));
    frame->Invalidate(frame->GetClientRect(), false);
    frame->Paint(true);
    m_surface = UI::CaptureFrame(frame);
    ASSERT_TRUE(m_surface);
    ASSERT_EQ(m_surface->GetSize(), UI::Size(64, 48));
  }

  // The folder is passed with its closing slash, the form in which a save is expected to store it.
  void SetLastScreenshot(const std::string& folder, const std::string& name)
  {
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetString("LastScreenShotFolder", folder.c_str());
    preferences.SetString("LastScreenShotFilename", name.c_str());
    preferences.Synchronize();
  }

  // The picture decodes to the surface, every pixel opaque.
  void ExpectSurface(const DecodedPNG& picture, const std::string& what)
  {
    // A failed ASSERT leaves this helper and not the calling test. The size checks come first
    // because the loop below indexes the pixels by 64 and 48.
    ASSERT_TRUE(picture.m_bRead) << what;
    ASSERT_EQ(picture.m_width, 64) << what;
    ASSERT_EQ(picture.m_height, 48) << what;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(picture.m_pixels[static_cast<size_t>(y) * 64 + x],
                  m_surface->GetPixels()[y * m_surface->m_nStride + x] | 0xFF000000u)
          << what << " at " << x << "," << y;
  }

  // The fixture's m_hosts lists this host too, so code that deletes it early must also take it out
  // of that list.
  UI::Native::HostWindow* m_pHost = nullptr;
  boost::shared_ptr<UI::DIBits> m_surface;
  TempFolder m_folder;
};

TEST_F(ScreenshotSaveGuiTest, SavedWhereTheUserChoseWithTheExtensionAndRemembered)
{
  const std::string other = m_folder.MakeFolder("other");
  SetLastScreenshot(m_folder.Path() + "/", "previous.png");
  struct Case
  {
    std::string typed;
    std::string saved;
    std::string folder;
  };
  // An extension other than PNG is kept and ".png" is added after it, so "a.jpg" is saved as
  // "a.jpg.png".
  const Case cases[] = {
    {"shot", m_folder.Path() + "/shot.png", m_folder.Path() + "/"},
    {"a.jpg", m_folder.Path() + "/a.jpg.png", m_folder.Path() + "/"},
    // Another folder typed into the name; an upper-case extension stays.
    {other + "/Pic.PNG", other + "/Pic.PNG", other + "/"},
  };
  // What one save stores is what the next chooser must propose, so the cases depend on their
  // order: the second has to open with "shot.png" and the third with "a.jpg.png".
  std::string expectedFolder = m_folder.Path();
  std::string expectedName = "previous.png";
  for (const Case& c : cases)
  {
    std::string openedIn;
    std::string proposed;
    std::string title;
    Script script({{[] { return OpenChooser() != nullptr; }, [&] {
                      GtkWidget* chooser = OpenChooser();
                      openedIn = CurrentFolder(chooser);
                      // The name is a newly allocated string that the caller frees.
                      gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
                      proposed = name ? name : "";
                      g_free(name);
                      title = gtk_window_get_title(GTK_WINDOW(chooser));
                      // Typing the name completes the chooser, so everything read from it has to
                      // be read before this.
                      TypeName(c.typed);
                    }}});
    EXPECT_EQ(UI::SaveScreenshotToFile(m_pHost->GetFrame()), UI::ScreenshotSaveResult::kSaved) << c.typed;
    EXPECT_EQ(script.Done(), 1u) << c.typed;
    EXPECT_EQ(openedIn, expectedFolder) << c.typed;
    EXPECT_EQ(proposed, expectedName) << c.typed;
    EXPECT_EQ(title, "Save Screenshot");
    ExpectSurface(DecodePNG(c.saved), c.saved);
    EXPECT_TRUE(DecodePNG(c.saved).m_bRGBA8) << c.saved;
    EXPECT_EQ(Preference("LastScreenShotFolder"), c.folder);
    // The preference keeps the closing slash and the chooser reports its folder without it, so the
    // slash is cut off. The name is what follows the folder: "Pic.PNG" in the last case.
    expectedFolder = c.folder.substr(0, c.folder.size() - 1);
    expectedName = c.saved.substr(c.folder.size());
    EXPECT_EQ(Preference("LastScreenShotFilename"), expectedName);
  }
}

// A question that comes while the chooser is still up is the chooser's own: it is answered "Cancel" and the
// chooser closed, which ends the save.
bool EndedTheChoosersQuestion()
{
  GtkWidget* chooser = OpenChooser();
  // With the chooser gone, the question comes from the save itself and is left for the caller to
  // answer.
  if (!chooser)
    return false;
  // The question stands on top of the chooser, so it is answered first.
  gtk_dialog_response(GTK_DIALOG(OpenQuestion()), GTK_RESPONSE_CANCEL);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  return true;
}

TEST_F(ScreenshotSaveGuiTest, CancelSavesNothingAndOverwritingAsksOnceWithNoAsTheDefault)
{
  const std::string existing = m_folder.Touch("old.png");
  SetLastScreenshot(m_folder.Path() + "/", "previous.png");
  Script cancel({{[] { return OpenChooser() != nullptr; },
                  [] { gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_CANCEL); }}});
  EXPECT_EQ(UI::SaveScreenshotToFile(m_pHost->GetFrame()), UI::ScreenshotSaveResult::kNotSaved);
  EXPECT_EQ(cancel.Done(), 1u);

  // "No" has to come first: it leaves the file and the preferences untouched, so the second round
  // starts from the same state.
  for (const char* answer : {"No", "Yes"})
  {
    std::string question;
    bool chooserAsked = false;
    // "old" gets its extension from the save and so meets the existing old.png.
    Script script({{[] { return OpenChooser() != nullptr; }, [] { TypeName("old"); }},
                   {[] { return OpenQuestion() != nullptr; },
                    [&] {
                      chooserAsked = EndedTheChoosersQuestion();
                      if (chooserAsked)
                        return;
                      GtkWidget* box = OpenQuestion();
                      question = BoxText(box);
                      if (std::string(answer) == "No")
                      {
                        // Return is pressed without picking a button, so the answer is the box's
                        // default. The kNotSaved result below then shows that the default is "No".
                        FocusWindow(box);
                        PressKey(XK_Return);
                      }
                      else
                      {
                        ClickBoxButton(box, answer);
                      }
                    }}});
    const UI::ScreenshotSaveResult result = UI::SaveScreenshotToFile(m_pHost->GetFrame());
    EXPECT_EQ(script.Done(), 2u) << answer;
    ASSERT_FALSE(chooserAsked) << "the chooser asked about replacing the file too";
    EXPECT_EQ(question, "The file old.png already exists, are you sure you want to overwrite it?");
    if (std::string(answer) == "No")
    {
      EXPECT_EQ(result, UI::ScreenshotSaveResult::kNotSaved);
      EXPECT_EQ(Contents(existing), "x");
      EXPECT_EQ(Preference("LastScreenShotFilename"), "previous.png");
    }
    else
    {
      EXPECT_EQ(result, UI::ScreenshotSaveResult::kSaved);
      ExpectSurface(DecodePNG(existing), existing);
      EXPECT_EQ(Preference("LastScreenShotFilename"), "old.png");
    }
  }
}

// The chooser and the question run nested loops in which the frame's window may be closed (a timer, an
// animation, an automation request): the save stops there, writing and remembering nothing.
TEST_F(ScreenshotSaveGuiTest, TheFrameMayGoWhileADialogIsUp)
{
  m_folder.Touch("old.png");
  SetLastScreenshot(m_folder.Path() + "/", "previous.png");
  // "new" loses the frame while the chooser is up; "old" loses it later, while the overwrite
  // question is up.
  for (const char* typed : {"new", "old"})
  {
    ASSERT_TRUE(m_pHost);
    UI::Frame* frame = m_pHost->GetFrame();
    auto closeTheFrame = [this] {
      // The host leaves the list before it is deleted, so that the fixture keeps no dangling
      // pointer. It has to be in the list, since erasing the end iterator is not allowed.
      m_hosts.erase(std::find(m_hosts.begin(), m_hosts.end(), m_pHost));
      delete m_pHost;
      m_pHost = nullptr;
    };
    std::vector<Script::Step> steps = {{[] { return OpenChooser() != nullptr; }, [&] {
                                          if (std::string(typed) == "new")
                                            closeTheFrame();
                                          // The name is still confirmed after the frame has gone,
                                          // so the save is stopped by the missing frame and not by
                                          // a cancelled chooser.
                                          TypeName(typed);
                                        }}};
    // A free name raises no question, so "new" runs one step and "old" two. The second step also
    // waits for the chooser to be gone, which tells the save's own question from one of the
    // chooser's.
    if (std::string(typed) == "old")
      steps.push_back({[] { return OpenQuestion() != nullptr && OpenChooser() == nullptr; }, [&] {
                         closeTheFrame();
                         ClickBoxButton(OpenQuestion(), "Yes");
                       }});
    Script script(steps);
    EXPECT_EQ(UI::SaveScreenshotToFile(frame), UI::ScreenshotSaveResult::kNotSaved) << typed;
    EXPECT_EQ(script.Done(), steps.size()) << typed;
    EXPECT_EQ(nullptr, OpenQuestion());
    EXPECT_FALSE(g_file_test((m_folder.Path() + "/new.png").c_str(), G_FILE_TEST_EXISTS));
    EXPECT_EQ(Contents(m_folder.Path() + "/old.png"), "x");
    EXPECT_EQ(Preference("LastScreenShotFilename"), "previous.png");
    // The next round needs a live frame again, since this one's was deleted inside the save.
    m_pHost = MakeHost("Shots", UI::Rect(200, 263, 150, 197));
  }
}

TEST_F(ScreenshotSaveGuiTest, AFailedWriteShowsTheErrorBoxAndLeavesNoFile)
{
  // While the overwrite question waits, a folder takes the file's place: the picture is written
  // beside it but cannot be renamed over it.
  const std::string target = m_folder.Touch("old.png");
  SetLastScreenshot(m_folder.Path() + "/", "previous.png");
  std::string message;
  // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test.
  // It tells the overwrite question ("The file") from the error box ("Writing").
  auto boxSays = [](const char* start) {
    GtkWidget* box = OpenQuestion();
    return box && OpenChooser() == nullptr && BoxText(box).rfind(start, 0) == 0;
  };
  Script script({{[] { return OpenChooser() != nullptr; }, [] { TypeName("old"); }},
                 {[&] { return boxSays("The file"); },
                  [&] {
                    // The swap has to happen before "Yes" is clicked, as the writing starts with
                    // that answer. A file cannot be renamed over a folder, so the last step of the
                    // save fails.
                    ASSERT_EQ(0, std::remove(target.c_str()));
                    ASSERT_EQ(0, mkdir(target.c_str(), 0700));
                    ClickBoxButton(OpenQuestion(), "Yes");
                  }},
                 {[&] { return boxSays("Writing"); },
                  [&] {
                    GtkWidget* box = OpenQuestion();
                    message = BoxText(box);
                    FocusWindow(box);
                    PressKey(XK_Return);
                  }}});
  EXPECT_EQ(UI::SaveScreenshotToFile(m_pHost->GetFrame()), UI::ScreenshotSaveResult::kFailed);
  EXPECT_EQ(script.Done(), 3u);
  EXPECT_EQ(message, "Writing to PNG " + target + " failed.");
  EXPECT_EQ(nullptr, OpenQuestion());
  // Nothing was left beside the folder, and the folder is as it was.
  GDir* folder = g_dir_open(m_folder.Path().c_str(), 0, nullptr);
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> names;
  // g_dir_read_name leaves out "." and "..", so a temporary file left behind would show up as a
  // second entry. The names belong to GLib and are copied into the vector.
  while (const gchar* name = g_dir_read_name(folder))
    names.push_back(name);
  g_dir_close(folder);
  EXPECT_EQ(names, std::vector<std::string>{"old.png"});
  EXPECT_TRUE(g_file_test(target.c_str(), G_FILE_TEST_IS_DIR));
}

// xclip asks this process for the clipboard's PNG, so the main context runs until it has answered.
std::string ReadClipboardPNG(const std::string& path)
{
  // The shell is there for the redirection into the file. The path stands in single quotes and so
  // must not contain one itself.
  const std::string command = "xclip -selection clipboard -t image/png -o > '" + path + "'";
  const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  GPid child = 0;
  // The child must not be reaped by GLib's spawn call, because the watch below needs to collect
  // its exit status.
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                     &child, nullptr))
    return "";
  // -1 stands for "still running"; the watch replaces it with the exit status, and 0 means that
  // xclip delivered the picture.
  int status = -1;
  g_child_watch_add(child, [](GPid pid, gint code, gpointer data) {
    *static_cast<int*>(data) = code;
    g_spawn_close_pid(pid);
  }, &status);
  EXPECT_TRUE(PumpUntil([&] { return status != -1; }));
  return status == 0 ? path : "";
}

TEST_F(ScreenshotSaveGuiTest, CopiedPictureIsTheWholeSurfaceOnTheClipboard)
{
  // An empty trim area copies nothing, says so and leaves the clipboard as it was.
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "before", -1);
  UI::Design* design = m_pHost->GetFrame()->GetDesign();
  ASSERT_NE(design, nullptr);
  design->m_bTrimEntireFrame = false;
  EXPECT_FALSE(UI::CopyScreenshotToClipboard(m_pHost->GetFrame()));
  // Waiting for the text runs the main loop and returns an allocated copy, or null if the
  // clipboard holds no text.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  EXPECT_STREQ(text, "before");
  g_free(text);

  // With the entire frame chosen, the copy has the full 64 x 48 pixels, so the same comparison as
  // for saved files applies.
  design->m_bTrimEntireFrame = true;
  EXPECT_TRUE(UI::CopyScreenshotToClipboard(m_pHost->GetFrame()));
  const std::string path = ReadClipboardPNG(m_folder.Path() + "/clipboard.png");
  ASSERT_FALSE(path.empty());
  ExpectSurface(DecodePNG(path), "clipboard");
}

} // namespace
