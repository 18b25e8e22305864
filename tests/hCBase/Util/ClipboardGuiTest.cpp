/*
 * Tests the clipboard against a real display: what is put as data under a format id, as text or as
 * both is read back through Clipboard, through the Platform layer beneath it or through GTK. The
 * fixture opens the display once and puts a marker text before each test, so that leftovers of an
 * earlier test can't pass for a result. The last part brings in partners that never answer, a
 * clipboard manager and a clipboard owner, and checks that waiting for them ends and is reported
 * on stderr.
 */
#include "Util/Clipboard.h"
#include "Util/SystemInfo.h"

#include "Platform/SystemClipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using Util::Clipboard;

namespace {

// Four characters packed into one 32-bit id with the first in the highest byte, which gives
// 0x6843414B.
const uint32_t kKnobFormat = ('h' << 24) | ('C' << 16) | ('A' << 8) | 'K';

// The terminating null is not part of the result.
std::vector<uint8_t> Bytes(const char* text)
{
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

class ClipboardGuiTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  void SetUp() override
  {
    // Each test starts from a clipboard holding only a marker text.
    Clipboard::Put(checked_value<unsigned int>(), {}, "marker");
    ASSERT_STREQ(Clipboard::GetText().c_str(), "marker");
  }
};

TEST_F(ClipboardGuiTest, FormatIdIsTheCodeAndItsDecimalTextNamesTheTarget)
{
  // The id comes back as the given code, with a name or with an empty one.
  EXPECT_EQ(Clipboard::GetFormatId("Halcyra_Audio_KnobValue", kKnobFormat), kKnobFormat);
  EXPECT_EQ(Clipboard::GetFormatId("", 1), 1u);
  Clipboard::Put(1u, Bytes("one"), String());
  std::vector<uint8_t> out;
  // Read one layer below Clipboard, where a format is known by the id's decimal text.
  ASSERT_TRUE(Platform::SystemClipboard::GetContents("1", out));
  EXPECT_EQ(out, Bytes("one"));
  Clipboard::Put(kKnobFormat, Bytes("knob"), String());
  ASSERT_TRUE(Platform::SystemClipboard::GetContents(std::to_string(kKnobFormat), out));
  EXPECT_EQ(out, Bytes("knob"));
}

TEST_F(ClipboardGuiTest, DataAndTextTogether)
{
  const std::vector<uint8_t> value = {0x00, 0x00, 0x80, 0x3F};
  Clipboard::Put(kKnobFormat, value, "1.00000");
  EXPECT_TRUE(Clipboard::HasData(kKnobFormat));
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat + 1));
  std::vector<uint8_t> out;
  EXPECT_TRUE(Clipboard::GetData(kKnobFormat, out, 10000));
  EXPECT_EQ(out, value);
  EXPECT_STREQ(Clipboard::GetText().c_str(), "1.00000");
  EXPECT_STREQ(Clipboard::GetText(1000).c_str(), "1.00000");
}

TEST_F(ClipboardGuiTest, OnlyTheGivenPartsRemain)
{
  Clipboard::Put(kKnobFormat, {}, "text only");
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat)) << "empty data declares no format";
  EXPECT_STREQ(Clipboard::GetText().c_str(), "text only");

  Clipboard::Put(kKnobFormat, Bytes("data"), String());
  EXPECT_TRUE(Clipboard::HasData(kKnobFormat));
  EXPECT_TRUE(Clipboard::GetText().IsNull()) << "a data-only put clears the text";

  // Without a format id the bytes have nowhere to go and are dropped, while the text still
  // replaces the earlier contents.
  Clipboard::Put(checked_value<unsigned int>(), Bytes("ignored"), "no format");
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat));
  EXPECT_STREQ(Clipboard::GetText().c_str(), "no format");
}

TEST_F(ClipboardGuiTest, PuttingNothingKeepsTheContents)
{
  // Three ways of giving nothing usable: no format and no bytes, a format with empty bytes and
  // empty text, and bytes without a format. None may clear the marker.
  Clipboard::Put(checked_value<unsigned int>(), {}, String());
  Clipboard::Put(kKnobFormat, {}, "");
  Clipboard::Put(checked_value<unsigned int>(), Bytes("x"), String());
  EXPECT_STREQ(Clipboard::GetText().c_str(), "marker");
}

TEST_F(ClipboardGuiTest, GetDataHonoursTheMaximum)
{
  // Data is copied whole or not at all: 4 bytes fit a maximum of 4, while 8 bytes are refused and
  // out keeps its earlier {1, 2}. A maximum of 0 means no room, not no limit.
  const struct
  {
    size_t stored;
    uint32_t maximum;
    bool copied;
  } cases[] = {{8, 4, false}, {4, 4, true}, {1, 4, true}, {8, 8, true}, {8, 0, false}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> value(c.stored, 0xAB);
    Clipboard::Put(kKnobFormat, value, String());
    std::vector<uint8_t> out = {1, 2};
    EXPECT_EQ(Clipboard::GetData(kKnobFormat, out, c.maximum), c.copied) << c.stored << "/" << c.maximum;
    EXPECT_EQ(out, c.copied ? value : std::vector<uint8_t>({1, 2})) << c.stored << "/" << c.maximum;
  }
}

TEST_F(ClipboardGuiTest, FormatOfferedWithZeroBytesIsNoData)
{
  const std::string name = std::to_string(kKnobFormat);
  // The format is offered through the lower layer, because Clipboard::Put declares no format for
  // empty data.
  Platform::SystemClipboard::Put(&name, {}, nullptr);
  std::vector<uint8_t> out = {7};
  EXPECT_TRUE(Platform::SystemClipboard::GetContents(name, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat));
  out = {7};
  EXPECT_FALSE(Clipboard::GetData(kKnobFormat, out, 100));
  EXPECT_EQ(out, std::vector<uint8_t>{7});
}

TEST_F(ClipboardGuiTest, TextTravelsAsUtf8)
{
  // The literal is split before the e because a hex escape takes every hex digit that follows, and
  // e is one.
  Clipboard::Put(nullptr, checked_value<unsigned int>(), {}, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_STREQ(Clipboard::GetText().c_str(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  // The text returned by GTK belongs to the caller and has to be freed with g_free.
  g_free(text);

  // The byte 0xFF never occurs in valid UTF-8.
  Clipboard::Put(checked_value<unsigned int>(), {}, "bad\xFF");
  String put = Clipboard::GetText();
  EXPECT_STREQ(put.c_str(), "") << "text that is not UTF-8 goes out empty";
}

TEST_F(ClipboardGuiTest, ClipboardOfAnotherOwnerIsRead)
{
  // Set through GTK directly, so Clipboard has no record of this text and must ask for it.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "from elsewhere", -1);
  EXPECT_STREQ(Clipboard::GetText().c_str(), "from elsewhere");
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat));
}

TEST_F(ClipboardGuiTest, StoreWithoutClipboardManagerReturns)
{
  Clipboard::Put(kKnobFormat, Bytes("kept"), "kept");
  Clipboard::StoreBeforeExit();
  EXPECT_TRUE(Clipboard::HasData(kKnobFormat));
}

// A clipboard manager that never takes what was copied keeps the program a bounded time after its
// window went, and a line says that the copy goes with the program.
TEST_F(ClipboardGuiTest, StoreWithAManagerThatNeverAnswersEndsAndSaysSo)
{
  // The manager is a connection of its own that owns the manager's selection and reads nothing.
  Display* manager = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
  ASSERT_NE(manager, nullptr);
  // The window is never shown; X needs one as the owner of a selection.
  const Window window = XCreateSimpleWindow(manager, DefaultRootWindow(manager), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(manager, "CLIPBOARD_MANAGER", False);
  XSetSelectionOwner(manager, selection, window, CurrentTime);
  // Requests on two connections have no fixed order between them, so the server must have handled
  // the ownership before StoreBeforeExit looks for a manager.
  XSync(manager, False);
  ASSERT_EQ(XGetSelectionOwner(manager, selection), window);

  Clipboard::Put(kKnobFormat, Bytes("kept"), "kept");
  ::testing::internal::CaptureStderr();
  Clipboard::StoreBeforeExit();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Clipboard: the clipboard manager did not take the clipboard within 2 seconds; what was copied "
                  "goes with the program\n");
  EXPECT_TRUE(Clipboard::HasData(kKnobFormat));
  // Closing the connection destroys the window and gives up the selection, so later tests do not
  // meet this manager.
  XCloseDisplay(manager);
}

TEST_F(ClipboardGuiTest, GraphicsContextWhileADisplayIsOpen)
{
  EXPECT_TRUE(Util::System::HasGraphicsContext());
}

// A client that owns the clipboard and answers nothing, as a stuck program would.
class SilentClipboardOwner
{
public:
  // Starts the owner script as a child whose standard output is a pipe, and returns once its first
  // line has arrived or the pipe has ended. Waiting matters: a test that went on earlier could
  // still read the marker from the fixture. If the pipe or the fork fails, the object is simply
  // not ready.
  SilentClipboardOwner()
  {
    int fds[2];
    if (::pipe(fds) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::execl("/usr/bin/python3", "/usr/bin/python3", HC_SOURCE_DIR "/tests/support/clipboard-owner.py", "--silent",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Read up to the line's end: a signal that interrupts the read is no answer of the owner's.
    char c = 0;
    ssize_t got = 0;
    // A result of 0 means the child ended without finishing a line. It can be seen only because
    // the parent closed its own copy of the write end.
    while ((got = ::read(fds[0], &c, 1)) != 0 && c != '\n') {
      if (got < 0 && errno != EINTR) {
        m_said = std::string("the owner's pipe cannot be read: ") + std::strerror(errno);
        break;
      }
      if (got > 0)
        m_said += c;
    }
    // The newline is required too, so output cut off after the word does not count.
    m_bReady = c == '\n' && m_said == "ready";
    ::close(fds[0]);
  }
  ~SilentClipboardOwner()
  {
    // Without a child m_pid is -1, and kill with -1 would signal every process this user may
    // signal. The waitpid collects the child so that no zombie stays behind.
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  bool IsReady() const { return m_bReady; }
  const std::string& Said() const { return m_said; }

private:
  pid_t m_pid = -1;
  bool m_bReady = false;
  std::string m_said;
};

// A paste from an owner that never answers costs a bounded wait, then the clipboard reads as empty and
// a line says why.
TEST_F(ClipboardGuiTest, OwnerThatNeverAnswersIsWaitedForABoundedTime)
{
  SilentClipboardOwner owner;
  ASSERT_TRUE(owner.IsReady()) << owner.Said();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Clipboard::GetText().IsNull());
  EXPECT_FALSE(Clipboard::HasData(kKnobFormat));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // One line for each of the two reads, GetText and HasData, as each one waits and gives up for
  // itself.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

} // namespace
