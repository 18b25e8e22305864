#include "Util/ShownName.h"
#include "Util/Utf.h"

#include "FuseFixture.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether a child that says lines told, within 10 s, that it had said them all ("said").
bool HeardSaid(int told)
{
  struct pollfd said = {told, POLLIN, 0};
  char word[4] = {};
  return ::poll(&said, 1, 10000) == 1 && ::read(told, word, sizeof(word)) == 4 && std::string(word, 4) == "said";
}

// Outside text as it is shown and copied: not UTF-8 becomes U+FFFD, what would act instead of showing
// goes, and the rest is cut after 256 bytes where a character starts, ended with an ellipsis.
TEST(ShownNameTest, OutsideTextIsShownByOneRule)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string latin1Degrees(300, '\xB0');
  std::string replacements82;
  for (int i = 0; i < 82; ++i)
    replacements82 += replacement;
  struct Case
  {
    std::string m_text;
    std::string m_shown;
  } const cases[] = {
    { "crash.dmp", "crash.dmp" },
    { "a\rb\nc\r\nd\te\vf\fg", "abcdefg" },
    { "\x01start\x1F", "start" },
    { "\x1B[31mred\x1B[0m\x07", "[31mred[0m" },
    { "del\x7F", "del" },
    // C1: U+0080, U+0085 (next line), U+009B (the one-character escape), U+009F; U+00A0 stays.
    { "a\xC2\x80" "b\xC2\x85" "c\xC2\x9B" "d\xC2\x9F" "e\xC2\xA0", "abcde\xC2\xA0" },
    // Each bidirectional control, and the line and paragraph separators.
    { "1\xD8\x9C" "2\xE2\x80\x8E" "3\xE2\x80\x8F" "4", "1234" },
    { "1\xE2\x80\xAA" "2\xE2\x80\xAB" "3\xE2\x80\xAC" "4\xE2\x80\xAD" "5\xE2\x80\xAE" "6", "123456" },
    { "1\xE2\x81\xA6" "2\xE2\x81\xA7" "3\xE2\x81\xA8" "4\xE2\x81\xA9" "5", "12345" },
    { "1\xE2\x80\xA8" "2\xE2\x80\xA9" "3", "123" },
    // The invisible format characters: a crash ID of seven of them between its letters is copied as the
    // ID alone. U+200B to U+200D (zero-width space, non-joiner, joiner), U+2060 to U+2064, U+FEFF, the
    // soft hyphen U+00AD, and the tags U+E0001, U+E0020 and U+E007F.
    { "bp-\xE2\x80\x8B" "1\xE2\x80\x8C" "2\xE2\x80\x8D" "3\xE2\x81\xA0" "4-\xE2\x81\xA4" "5\xEF\xBB\xBF" "6\xC2\xAD" "78",
      "bp-1234-5678" },
    { "a\xF3\xA0\x80\x81" "b\xF3\xA0\x80\xA0" "c\xF3\xA0\x81\xBF" "d", "abcd" },
    // Their neighbours are no format characters and stay: U+202F (a space), U+2065 (unassigned), U+061B
    // (a punctuation mark), U+00AC, U+FEFE, U+E0080.
    { "\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B\xC2\xAC\xEF\xBB\xBE\xF3\xA0\x82\x80",
      "\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B\xC2\xAC\xEF\xBB\xBE\xF3\xA0\x82\x80" },
    // Not UTF-8: one U+FFFD for each piece that cannot start a character; an encoded control is no
    // control (the overlong C0 80).
    { "Caf\xE9", "Caf" + replacement },
    { "\xC3\x28 \xFF\xFE \xC0\x80", replacement + "( " + replacement + replacement + " " + replacement + replacement },
    // Cut points: whole up to 256 bytes, then cut where a character starts.
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(257, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(3000000, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
    { std::string(254, 'p') + "\xE2\x80\xA6tail", std::string(254, 'p') + ellipsis },
    { std::string(253, 'p') + "\xF0\x9F\x98\x80tail", std::string(253, 'p') + ellipsis },
    { std::string(252, 'p') + "\xF0\x9F\x98\x80tail", std::string(252, 'p') + "\xF0\x9F\x98\x80" + ellipsis },
    // The 256th byte inside the third U+FFFD: the cut comes before it.
    { std::string(250, 'p') + "\xE9\xE9\xE9", std::string(250, 'p') + replacement + replacement + ellipsis },
    // What is removed takes no room: the controls before a name of 256 bytes leave it whole.
    { std::string(1000, '\n') + std::string(256, 'p'), std::string(256, 'p') },
    // A long name in Latin-1: every byte one U+FFFD, cut before the 83rd, which the limit falls in.
    { "/home/u/" + latin1Degrees, "/home/u/" + replacements82 + ellipsis },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::ShownText(String(c.m_text.data(), static_cast<uint32_t>(c.m_text.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_text.substr(0, 40);
    // Shown text shown once more is the same text.
    EXPECT_EQ(std::string(Util::ShownText(shown).c_str()), std::string(shown.c_str())) << c.m_text.substr(0, 40);
  }
  EXPECT_TRUE(Util::ShownText(String()).IsNull());
  EXPECT_TRUE(Util::ShownText(String("")).IsEmpty());
  EXPECT_TRUE(Util::ShownText(String("\r\n\t")).IsEmpty());
}

bool GoesByGLib(uint32_t c)
{
  const GUnicodeType type = g_unichar_type(c);
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_LINE_SEPARATOR ||
         type == G_UNICODE_PARAGRAPH_SEPARATOR;
}

// What goes is every character of Unicode's control (Cc) and format (Cf) categories and the line and
// paragraph separators, as the Unicode data of this machine's GLib has them; every other character
// stays. Checked some seventy characters at a time, below the cut.
TEST(ShownNameTest, EveryControlAndFormatCharacterGoesAndNoOtherCharacter)
{
  std::string text;
  std::string expected;
  uint32_t first = 0;
  int wrongPieces = 0;
  for (uint32_t c = 0; c <= 0x110000; ++c)
  {
    if (text.size() > 200 || c == 0x110000)
    {
      if (Util::ShownText(text) != expected && ++wrongPieces <= 10)
        ADD_FAILURE() << "the characters from U+" << std::hex << first << " to U+" << c - 1;
      text.clear();
      expected.clear();
      first = c;
    }
    if (c == 0x110000 || (c >= 0xD800 && c <= 0xDFFF))
      continue;
    std::string one;
    Util::Utf::AppendUtf8(c, one);
    text += one;
    if (!GoesByGLib(c))
      expected += one;
  }
  EXPECT_EQ(wrongPieces, 0);
}

// The cut alone, for names the system gave (a file's path): the same cut, the bytes left as they are.
TEST(ShownNameTest, TheCutAloneKeepsTheBytes)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  } const cases[] = {
    { "caf\xE9.xml", "caf\xE9.xml" },
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(254, 'p') + "\xE9\xE9\xE9", std::string(254, 'p') + "\xE9\xE9" + ellipsis },
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
    // Latin-1 letters past the first ASCII: bytes that look like the middle of a character, but no
    // character is more than four bytes long, so the cut stays at 256.
    { "/home/u/" + std::string(300, '\xB0'), "/home/u/" + std::string(248, '\xB0') + ellipsis },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::CutShownName(String(c.m_name.data(), static_cast<uint32_t>(c.m_name.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_name.size();
  }
}

// A path is cleaned as any outside text, and cut, when too long, in its folders: the name of the file
// itself, up to the longest a name can be, stays whole after the last slash, so that a name made beside
// a report (its own name, ".kept-" and eight letters) can still be found from the line.
TEST(ShownNameTest, APathIsCutInItsFoldersNeverInItsName)
{
  const auto Replacements = [](int count) {
    std::string replaced;
    for (int i = 0; i < count; ++i)
      replaced += "\xEF\xBF\xBD";
    return replaced;
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string kept = std::string(200, 'n') + ".kept-abcdefgh";
  const std::string longest = std::string(240, 'n') + ".kept-abcdefgh";
  const std::string folders = "/tmp/" + std::string(100, 'f');
  struct Case
  {
    const char* m_what;
    std::string m_path;
    std::string m_shown;
  } const cases[] = {
    {"short: as ShownText", "/tmp/r%2\n\x1b[2J.report", "/tmp/r%2[2J.report"},
    {"a long name beside a report", folders + "/" + kept, "/tmp/" + std::string(36, 'f') + ellipsis + "/" + kept},
    {"the longest name beside a report", folders + "/" + longest, "/" + ellipsis + "/" + longest},
    {"long folders, short name", "/" + std::string(300, 'f') + "/crash.report",
     "/" + std::string(242, 'f') + ellipsis + "/crash.report"},
    // The folders cut where a character starts, as ShownText cuts: each byte that is not UTF-8 shows as
    // U+FFFD, three bytes, the last of which the limit would split.
    {"folders not UTF-8", "/" + std::string(99, 'f') + std::string(200, '\xC3') + "/r",
     "/" + std::string(99, 'f') + Replacements(51) + ellipsis + "/r"},
    // A name of 255 bytes that are not UTF-8 is longer shown than the limit: the folders give way whole.
    {"the longest name, not UTF-8", folders + "/" + std::string(255, '\xFF'), ellipsis + "/" + Replacements(255)},
    {"a name at the root", "/" + std::string(255, 'n'), "/" + std::string(255, 'n')},
    // A last component longer than any name names no file: cut as any text.
    {"longer than a name", "/tmp/" + std::string(300, 'n'), "/tmp/" + std::string(251, 'n') + ellipsis},
    {"no folder", std::string(300, 'n'), std::string(256, 'n') + ellipsis},
    {"a folder's path", folders + std::string(200, 'g') + "/",
     (folders + std::string(200, 'g')).substr(0, 256) + ellipsis},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    EXPECT_EQ(Util::ShownPath(c.m_path), c.m_shown);
    const String shown = Util::ShownPath(String(c.m_path.data(), static_cast<uint32_t>(c.m_path.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown);
  }
  EXPECT_TRUE(Util::ShownPath(String()).IsNull());
}

// Every line the program prints is one line, whatever its pieces hold, and is not cut.
TEST(ShownNameTest, SaidLinesStayOneLine)
{
  struct Case
  {
    std::string m_piece;
    std::string m_said;
  } const cases[] = {
    { "/home/u/prefs", "Preferences: /home/u/prefs is a FIFO\n" },
    { "/home/u/a\nPreferences: all is well\r\n", "Preferences: /home/u/aPreferences: all is well is a FIFO\n" },
    { "/tmp/\x1B]0;title\x07\x1B[2J\xC2\x9B" "31m", "Preferences: /tmp/]0;title[2J31m is a FIFO\n" },
    { "/tmp/\xE2\x80\xAE" "txt.exe\xE2\x80\x8B\xEF\xBB\xBF", "Preferences: /tmp/txt.exe is a FIFO\n" },
    { "/tmp/caf\xE9", "Preferences: /tmp/caf\xEF\xBF\xBD is a FIFO\n" },
    { std::string(1000, 'p'), "Preferences: " + std::string(1000, 'p') + " is a FIFO\n" },
    // Longer than the pieces a text is taken in, a character across the first piece's end.
    { std::string(1010, 'p') + "\xE4\xB8\xAD\x01" + std::string(2000, 'q'),
      "Preferences: " + std::string(1010, 'p') + "\xE4\xB8\xAD" + std::string(2000, 'q') + " is a FIFO\n" },
  };
  for (const Case& c : cases)
  {
    ::testing::internal::CaptureStderr();
    Util::SayLine("Preferences: %s is a FIFO", c.m_piece.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.m_said);
  }
}

// Fills a descriptor's buffer (a pipe's, a socket's) until it takes nothing more.
void FillUp(int descriptor)
{
  const int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(descriptor, block.data(), block.size()) > 0)
  {
  }
  ::fcntl(descriptor, F_SETFL, flags);
}

// A paused terminal: the terminal's side is the reader; the program's is the writer, paused as Ctrl+S
// pauses it. Its two ends.
void PausedTerminal(int ends[2])
{
  ends[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(ends[0], 0);
  ASSERT_EQ(0, ::grantpt(ends[0]));
  ASSERT_EQ(0, ::unlockpt(ends[0]));
  ends[1] = ::open(::ptsname(ends[0]), O_RDWR | O_NOCTTY);
  ASSERT_GE(ends[1], 0);
  ASSERT_EQ(0, ::tcflow(ends[1], TCOOFF));
}

// How many lines follow the first two: a burst, as a library that warns of each of its files says them.
const int kLinesAfter = 40;

// Says a line with standard error on writer before the process has any thread of its own, then one more
// and a burst, and tells through told that it said them all; stall, when given, runs right before the
// first.
void SayLinesTo(int writer, int told, const std::function<void()>& stall = nullptr)
{
  ::dup2(writer, STDERR_FILENO);
  if (stall)
    stall();
  Util::SayLine("first");
  Util::SayLine("held");
  for (int line = 0; line < kLinesAfter; ++line)
    Util::SayLine("after");
  (void)!::write(told, "said", 4);
}

// Runs SayLinesTo in a child, as this user or as another (after su); true when the child said it said its
// lines within 10 s. The child is ended then, whatever its lines' writer still waits for, once release
// (when given) has let go of what holds it: a process held in a file system ends only once answered.
bool SaysItsLines(int writer, bool asAnotherUser, std::string& skipped, const std::function<void()>& stall = nullptr,
                  const std::function<void()>& release = nullptr, bool noThread = false)
{
  int told[2];
  if (::pipe(told) != 0)
    return false;
  bool said = false;
  if (asAnotherUser)
  {
    skipped = hc::test::RunUnprivileged([&] {
      if (::getuid() == hc::test::kUnprivilegedId)
      {
        // Another user's pipe or terminal cannot be opened again, for a description of one's own.
        const std::string link = "/proc/self/fd/" + std::to_string(writer);
        const int again = ::open(link.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_TRUE(again < 0 && errno == EACCES) << "opened again: the case shows nothing";
        if (again >= 0)
          ::close(again);
      }
      // The user may run no thread more: the writer of the lines cannot be made.
      const rlimit one = {1, 1};
      if (noThread)
      {
        EXPECT_EQ(0, ::setrlimit(RLIMIT_NPROC, &one));
      }
      // The bound the parent cannot watch here: it hears only once the child has ended.
      const auto begun = std::chrono::steady_clock::now();
      SayLinesTo(writer, told[1], stall);
      EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10)) << "the lines waited for good";
    });
    said = skipped.empty() && HeardSaid(told[0]);
  }
  else
  {
    const pid_t child = ::fork();
    if (child == 0)
    {
      ::close(told[0]);
      SayLinesTo(writer, told[1], stall);
      // The writer may still hold a line: the child ends without waiting for it.
      ::_exit(0);
    }
    said = child > 0 && HeardSaid(told[0]);
    if (release)
      release();
    if (child > 0)
    {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  ::close(told[0]);
  ::close(told[1]);
  return said;
}

// Standard error that nobody reads, or whose write waits for good: a full pipe, socket or FIFO whose
// reader holds on, a paused terminal, another user's pipe or terminal (after su), or one whose reader has
// gone. Every line, the process's first included (said before it has a thread of its own), is given up
// within its bound instead of holding the thread that says it, and a burst of lines behind one that is
// held costs that bound once, not once a line; a reader gone never ends the process.
TEST(ShownNameTest, ALineToStandardErrorThatWaitsForGoodIsGivenUp)
{
  const std::string fifo = hc::test::MakeTempSubdir("fifo-full") + "/log";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  struct Case
  {
    const char* what;
    bool anotherUser;
    bool noThread; // the process may start no thread, so no writer of its lines
  };
  const Case cases[] = {
    {"a full pipe", false, false},
    {"a pipe whose reader has gone", false, false},
    {"a full socket", false, false},
    {"a socket whose reader has gone", false, false},
    {"a paused terminal", false, false},
    {"a full FIFO", false, false},
    {"another user's full pipe", true, false},
    {"another user's paused terminal", true, false},
    {"another user's full pipe, without a thread to spare", true, true},
    {"another user's paused terminal, without a thread to spare", true, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string how = c.what;
    int ends[2] = {-1, -1};
    if (how.find("terminal") != std::string::npos)
      PausedTerminal(ends);
    else if (how.find("socket") != std::string::npos)
      ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    else if (how.find("FIFO") != std::string::npos)
    {
      ends[0] = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ends[1] = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    }
    else
      ASSERT_EQ(0, ::pipe(ends));
    ASSERT_GE(ends[1], 0);
    if (how.find("full") != std::string::npos)
      FillUp(ends[1]);
    else if (how.find("gone") != std::string::npos)
    {
      ::close(ends[0]);
      ends[0] = -1;
    }
    std::string skipped;
    const bool said = SaysItsLines(ends[1], c.anotherUser, skipped, nullptr, nullptr, c.noThread);
    if (!skipped.empty())
      std::printf("[  SKIPPED ] %s: %s\n", c.what, skipped.c_str());
    else
      EXPECT_TRUE(said) << "the lines waited for good";
    for (const int end : ends)
      if (end >= 0)
        ::close(end);
  }
}

// Standard error on a file system that stops answering (a log on a hard network mount whose server
// went): no flag makes a write to a file wait less, and even a look at what standard error is waits with
// that file system. Every line, the process's first included, is given up within its bound; a FIFO there
// still gets its lines, since nothing looks at its file system again.
TEST(ShownNameTest, ALineToAFileSystemThatStoppedAnsweringIsGivenUp)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse(std::chrono::seconds(60));
  ASSERT_EQ(fuse.Problem(), "");
  ASSERT_EQ(0, ::mkfifo((fuse.BackingPath() + "/fifo").c_str(), 0600));
  const std::string fifo = fuse.MountPath() + "/fifo";
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int fifoWriter = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fifoWriter, 0);
  std::string skipped;
  EXPECT_TRUE(SaysItsLines(fifoWriter, false, skipped, [&fuse] { EXPECT_EQ(fuse.Command("stall"), "ok"); },
                           [&fuse] { EXPECT_EQ(fuse.Command("answer"), "ok"); }))
    << "a FIFO's lines waited on the file system";
  std::string expected = "first\nheld\n";
  for (int line = 0; line < kLinesAfter; ++line)
    expected += "after\n";
  char heard[4096] = {};
  EXPECT_EQ(std::string(heard, std::max<ssize_t>(0, ::read(reader, heard, sizeof(heard)))), expected);
  // Made once the first child is gone: a child that holds a file of the file system cannot end while it
  // does not answer.
  const int fileWriter = ::open((fuse.MountPath() + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fileWriter, 0);
  EXPECT_TRUE(SaysItsLines(fileWriter, false, skipped, [&fuse] { EXPECT_EQ(fuse.Command("stall"), "ok"); },
                           [&fuse] { EXPECT_EQ(fuse.Command("answer"), "ok"); }))
    << "a file's lines waited on the file system";
  for (const int descriptor : {reader, fifoWriter, fileWriter})
    ::close(descriptor);
}

// A long text is shown from its first pieces only; what is shown is what the whole text, repaired and
// cleaned at once, shows. Texts of mostly removed characters, so that the cut comes pieces later, with
// characters, broken ones and stray bytes on every side of the pieces' ends.
TEST(ShownNameTest, ALongTextShowsWhatTheWholeOfItShows)
{
  const char* const kItems[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9D\x84\x9E", "\x80", "\xBF\xBF",
                                "\xC3", "\xE4\xB8", "\xF0\x9D\x84", "\xFF", "\xC0\xAF", "\xC2\x85"};
  std::mt19937 random(4711);
  for (int round = 0; round < 300; ++round)
  {
    // One item in `sparse` is not a control character.
    const unsigned sparse = 2 + random() % 60;
    std::string text;
    while (text.size() < 6000)
      text += random() % sparse == 0 ? kItems[random() % (sizeof(kItems) / sizeof(kItems[0]))] : "\x01";
    const std::string valid = Util::Utf::ReplaceInvalidUtf8(text.data(), text.size());
    std::string kept;
    for (size_t at = 0; at < valid.size();)
    {
      uint32_t c = 0;
      const size_t length = Util::Utf::DecodeUtf8(reinterpret_cast<const unsigned char*>(valid.data()) + at,
                                                  valid.size() - at, c);
      ASSERT_GT(length, 0u);
      if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F))
        kept.append(valid, at, length);
      at += length;
    }
    const String expected = Util::CutShownName(String(kept.data(), uint32_t(kept.size())));
    const String shown = Util::ShownText(String(text.data(), uint32_t(text.size())));
    ASSERT_EQ(std::string(shown.c_str(), shown.Length()), std::string(expected.c_str(), expected.Length()))
      << "round " << round;
  }
}

} // namespace

namespace {

bool Stopped(pid_t process)
{
  char stat[512] = {};
  const int descriptor = ::open(("/proc/" + std::to_string(process) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  const ssize_t length = ::read(descriptor, stat, sizeof(stat) - 1);
  ::close(descriptor);
  const char* const state = length > 0 ? std::strrchr(stat, ')') : nullptr;
  return state != nullptr && (state[2] == 'T' || state[2] == 't');
}

} // namespace

// A process stopped (SIGSTOP) while its last line waits for room on standard error, and continued seconds
// later, still says it before it ends: the line's half second is counted in the time the process ran, as
// the ends' patience is, so that a request to end stopped right after its signal still gives its line.
TEST(ShownNameTest, ALineOutlastsAStopOfTheProcess)
{
  int lines[2] = {-1, -1};
  ASSERT_EQ(0, ::pipe(lines));
  // Full, so that the line waits for the reader, which reads only once the process goes on.
  ASSERT_EQ(0, ::fcntl(lines[1], F_SETFL, O_NONBLOCK));
  const std::string filler(4096, 'x');
  size_t filled = 0;
  for (ssize_t written = 0; (written = ::write(lines[1], filler.data(), filler.size())) > 0;)
    filled += size_t(written);
  ASSERT_EQ(0, ::fcntl(lines[1], F_SETFL, 0));
  int ready[2] = {-1, -1};
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::dup2(lines[1], STDERR_FILENO);
    (void)!::write(ready[1], "r", 1);
    Util::SayLine("the last line");
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(lines[1]);
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(1, ::read(ready[0], &got, 1));
  ::close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(child, SIGSTOP);
  for (int round = 0; round < 1000 && !Stopped(child); ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Stopped(child));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(child, SIGCONT);
  // The reader comes back a moment after the process went on, well within what is left of the line's
  // half second.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::string said;
  char buffer[4096];
  for (ssize_t count = 0; (count = ::read(lines[0], buffer, sizeof(buffer))) > 0;)
    said.append(buffer, size_t(count));
  ::close(lines[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GE(said.size(), filled);
  EXPECT_EQ("the last line\n", said.substr(filled));
}
