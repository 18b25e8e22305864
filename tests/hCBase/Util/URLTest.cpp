/*
 * Feeds addresses and paths to Util::System::OpenURL and RevealInFinder and compares the URIs that
 * come out with the expected ones. The fixture's hooks stand in for the desktop: each stores the
 * URI it is given and answers with a flag the test sets, so success and failure can both be
 * played. The stored URIs pile up within a test, so a test clears them before it compares the
 * result of a further call.
 */
#include "Util/URL.h"
#include "Util/ShownName.h"

#include "Platform/Launcher.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records what would have reached the desktop instead of opening anything.
class URLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Platform::Launcher::SetOpenHook([this](const std::string& uri) {
      m_opened.push_back(uri);
      return m_launchSucceeds;
    });
    Platform::Launcher::SetRevealHook([this](const std::string& uri) {
      m_revealed.push_back(uri);
      return m_fileManagerAnswers;
    });
  }
  void TearDown() override
  {
    // The hooks hold a pointer to this fixture, and googletest makes a new fixture for each test,
    // so a hook left in place would outlive what it points to.
    Platform::Launcher::SetOpenHook(nullptr);
    Platform::Launcher::SetRevealHook(nullptr);
  }

  std::vector<std::string> m_opened;
  std::vector<std::string> m_revealed;
  // Read through the captured pointer when a hook runs, so a test may change the answer after
  // SetUp.
  bool m_launchSucceeds = true;
  bool m_fileManagerAnswers = true;
};

TEST_F(URLTest, WebAddresses)
{
  const char* const kNoWebAddress = "only an http or https address with a host is opened";
  // The shown address leaves the controls among them out: the line names the reason instead.
  const char* const kCharacter = "it holds a character no address may hold";
  // A space becomes %20 and the complete escape %41 stays as it is, while %zz and %4 are refused.
  // The data: row breaks both rules and expects the character reason, so that one takes
  // precedence.
  const struct
  {
    const char* text;
    const char* opened; // null: refused
    const char* why;    // why it was refused, as the line says
  } cases[] = {
    {"http://example.com/a b/c d", "http://example.com/a%20b/c%20d", nullptr},
    {"https://example.com/path?q=1&r=%41#frag", "https://example.com/path?q=1&r=%41#frag", nullptr},
    {"HTTPS://Example.COM", "HTTPS://Example.COM", nullptr},
    {"http://user@example.com:8080/", "http://user@example.com:8080/", nullptr},
    {"http://example.com/<script>", nullptr, kCharacter},
    {"http://example.com/\"quoted\"", nullptr, kCharacter},
    {"http://example.com/a|b", nullptr, kCharacter},
    {"http://example.com/%zz", nullptr, kCharacter},
    {"http://example.com/%4", nullptr, kCharacter},
    {"http://b\xC3\xBC" "cher.example/", nullptr, kCharacter},
    {"http:///no-host", nullptr, kNoWebAddress},
    {"http:no-slashes", nullptr, kNoWebAddress},
    {"example.com", nullptr, kNoWebAddress},
    {"file:///etc/passwd", nullptr, kNoWebAddress},
    {"javascript:alert(1)", nullptr, kNoWebAddress},
    {"mailto:someone@example.com", nullptr, kNoWebAddress},
    {"ftp://example.com/file", nullptr, kNoWebAddress},
    {"smb://server/share", nullptr, kNoWebAddress},
    {"data:text/html,<b>x</b>", nullptr, kCharacter},
    {"ssh://example.com/", nullptr, kNoWebAddress},
    {"https://example.com/a\tb", nullptr, kCharacter},
    {"https://example.com/a\x1b[31mb", nullptr, kCharacter},
    {"https://example.com/a\xE2\x80\xAE" "b", nullptr, kCharacter},
    {"http:", nullptr, kNoWebAddress},
    {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    m_opened.clear();
    ::testing::internal::CaptureStderr();
    const bool result = Util::System::OpenURL(c.text, false);
    // Ends the capture. This has to happen in every round, because googletest allows only one
    // stderr capture at a time.
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.opened == nullptr) {
      EXPECT_FALSE(result) << c.text;
      EXPECT_TRUE(m_opened.empty()) << c.text;
      // A link that opens nothing (the update server's, say) says so once, naming what it holds.
      if (*c.text != '\0') {
        // The empty text stays out of this comparison: its reason is null, which cannot be
        // appended to a string.
        EXPECT_EQ(said, std::string("The link ") + Util::ShownText(c.text).c_str() + " was not opened: " + c.why +
                          "\n");
      }
    } else {
      EXPECT_EQ(said, "") << c.text;
      EXPECT_TRUE(result) << c.text;
      // Comparing with a one-element list also catches an address opened twice.
      EXPECT_EQ(m_opened, std::vector<std::string>{c.opened}) << c.text;
    }
  }
  EXPECT_FALSE(Util::System::OpenURL(String(), false));
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(URLTest, FailureOfTheDesktopIsReported)
{
  m_launchSucceeds = false;
  EXPECT_FALSE(Util::System::OpenURL("https://example.com/", false));
  EXPECT_FALSE(Util::System::OpenURL("/tmp/x.txt", true));
  // The hook stores the URI before it answers false, so two entries show that both calls reached
  // the desktop, once each, and were not refused earlier.
  EXPECT_EQ(m_opened.size(), 2u);
}

TEST_F(URLTest, FilesBecomeFileURIs)
{
  // The home and current folders go into the expected URIs unencoded, so the table holds only
  // where neither path needs escaping.
  const std::string home = ::getenv("HOME");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  const std::string here = cwd;
  // In a file path a percent sign is an ordinary letter and becomes %25, unlike in a web address.
  // The doubled slash and "dir/.." are folded away before the URI is made.
  const struct
  {
    const char* text;
    std::string opened;
  } cases[] = {
    {"~/Documents/x.txt", "file://" + home + "/Documents/x.txt"},
    {"/tmp/a b#c%.txt", "file:///tmp/a%20b%23c%25.txt"},
    {"/tmp//dir/../file.pdf", "file:///tmp/file.pdf"},
    // A backslash is a letter of the file's name, not a separator.
    {"/tmp/a\\b.txt", "file:///tmp/a%5Cb.txt"},
    {"relative.txt", "file://" + here + "/relative.txt"},
  };
  for (const auto& c : cases) {
    m_opened.clear();
    EXPECT_TRUE(Util::System::OpenURL(c.text, true)) << c.text;
    EXPECT_EQ(m_opened, std::vector<std::string>{c.opened}) << c.text;
  }
}

TEST_F(URLTest, RevealUsesTheFileManagerElseOpensTheFolder)
{
  Util::System::RevealInFinder(Util::FilePath("/tmp/some folder/report.txt"));
  EXPECT_EQ(m_revealed, std::vector<std::string>{"file:///tmp/some%20folder/report.txt"});
  EXPECT_TRUE(m_opened.empty());

  m_revealed.clear();
  m_fileManagerAnswers = false;
  Util::System::RevealInFinder(Util::FilePath("/tmp/some folder/report.txt"));
  EXPECT_EQ(m_revealed.size(), 1u);
  // The fallback opens the folder that holds the file, not the file itself.
  EXPECT_EQ(m_opened, std::vector<std::string>{"file:///tmp/some%20folder"});

  m_revealed.clear();
  m_opened.clear();
  // The byte FF never occurs in valid UTF-8. The file manager still answers false here, so a
  // fallback to the folder would show up in m_opened.
  Util::System::RevealInFinder(Util::FilePath("/tmp/bad\xFF" "name"));
  Util::System::RevealInFinder(Util::FilePath(""));
  EXPECT_TRUE(m_revealed.empty());
  EXPECT_TRUE(m_opened.empty());
}

} // namespace
