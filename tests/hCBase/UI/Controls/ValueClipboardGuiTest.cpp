// The value controls' Copy and Paste over the real X clipboard: what Copy offers is read by another
// program (xclip), and Paste reads what another program (a small Xlib owner) offers, target by target.
#include "FixtureFonts.h"
#include "RecordingParam.h"
#include "TestSliderGroup.h"
#include "UI/Canvas.h"
#include "UI/Controls/Knob.h"
#include "TestMenu.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using hc::test::RecordingParam;

// Target names are the format numbers in decimal. Knob and group use different ones, so the bytes
// of one are not taken for the other's.
const char* const kKnobTarget = "1749238091";
const char* const kGroupTarget = "1749238099";

// Runs a command while the main context keeps turning (the command may ask this process for the
// clipboard) and returns its output.
std::vector<uint8_t> RunPumping(const std::string& command)
{
  std::vector<uint8_t> output;
  std::atomic<bool> done(false);
  // The blocking reads run on their own thread. Done here, they would deadlock when the command
  // waits for this process to hand over the clipboard.
  std::thread reader([&]() {
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
      uint8_t buffer[4096];
      size_t n = 0;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.insert(output.end(), buffer, buffer + n);
      pclose(pipe);
    }
    // Set last, and also when popen fails, so the loop below ends in both cases; the output is
    // then empty.
    done = true;
  });
  while (!done)
  {
    // The iteration does not block, since a finished command would not wake it. The short sleep
    // keeps an idle loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
  }
  // After the join the reader no longer touches output, so it can be returned.
  reader.join();
  return output;
}

std::vector<uint8_t> ReadTarget(const std::string& target)
{
  // The time limit ends a request that gets no answer. Errors are discarded, so a target that is
  // not offered reads as no bytes.
  return RunPumping("timeout 10 xclip -selection clipboard -t '" + target + "' -o 2>/dev/null");
}

// Writes two lower-case digits per byte, high half first, in memory order.
std::string Hex(const std::vector<uint8_t>& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes)
  {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Encodes text for an offer: "0.5" becomes 302e35.
std::string Hex(const std::string& text)
{
  return Hex(std::vector<uint8_t>(text.begin(), text.end()));
}

// Another client owning the clipboard with exactly the given targets ("NAME=HEX").
class ClipboardOwner
{
public:
  // Starts the helper and blocks until it reports ready, so that a paste made afterwards finds the
  // offers in place. When pipe, fork or exec fails, IsReady stays false.
  explicit ClipboardOwner(const std::vector<std::string>& offers)
  {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    std::vector<std::string> args = { "/usr/bin/python3", HC_SOURCE_DIR "/tests/support/clipboard-owner.py" };
    args.insert(args.end(), offers.begin(), offers.end());
    m_pid = fork();
    if (m_pid == 0)
    {
      dup2(fds[1], 1);
      close(fds[0]);
      std::vector<char*> argv;
      // The pointers lead into args, which must stay alive and unchanged until execv; the list has
      // to end with a null pointer.
      for (std::string& a : args)
        argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit leaves the copied test process without running its exit
      // handlers or flushing its buffers a second time.
      _exit(127);
    }
    // With this copy of the write end open, read would never see the end of the pipe if the helper
    // died early.
    close(fds[1]);
    m_fd = fds[0];
    std::string line;
    char c = 0;
    while (line.size() < 16 && read(m_fd, &c, 1) == 1 && c != '\n')
      line += c;
    m_bReady = line == "ready";
  }
  ~ClipboardOwner()
  {
    // The check matters: kill with -1 would signal every process this user may signal.
    if (m_pid > 0)
    {
      kill(m_pid, SIGTERM);
      // Waiting reaps the child and makes sure that it is gone before the next owner starts.
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0)
      close(m_fd);
  }
  bool IsReady() const { return m_bReady; }

private:
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_bReady = false;
};

class ValueClipboardGuiTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    m_pCanvas = std::make_unique<UI::Canvas>(String("Test"), 0, 0, String(""), String(""));
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
    m_pDrawContext = std::make_unique<UI::MemoryDrawContext>(String("Test Draw Context"));
    m_pFrame = std::make_unique<UI::Frame>(m_pCanvas.get(), &m_view, m_pDrawContext.get(), UI::Point(0, 0),
                                           String("Frame"), UI::Rect(0, 199, 0, 99));
  }
  void TearDown() override
  {
    // The frame goes first because it was given raw pointers to the draw context and the canvas.
    m_pFrame.reset();
    m_pDrawContext.reset();
    m_pCanvas.reset();
  }

  // Only its address is used, as the view handed to the frame.
  char m_view = 0;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::MemoryDrawContext> m_pDrawContext;
  std::unique_ptr<UI::Frame> m_pFrame;
};

TEST_F(ValueClipboardGuiTest, KnobCopyOffersLittleEndianBytesAndText)
{
  RecordingParam param(0.0f, 1.0f, 0.0f, 0.25f);
  UI::Knob* knob = new UI::Knob(m_pFrame.get(), nullptr, String("Knob"), String("Label"), &param, 2);
  EXPECT_EQ(knob->GetClipboardFormat(), 1749238091u);
  knob->ExecuteCommand(UI::Knob::kCopy);
  const std::vector<uint8_t> targets = ReadTarget("TARGETS");
  const std::string names(targets.begin(), targets.end());
  EXPECT_NE(names.find(kKnobTarget), std::string::npos) << names;
  EXPECT_NE(names.find("UTF8_STRING"), std::string::npos) << names;
  // 0.25f is 0x3e800000, so its lowest byte comes first: 00 00 80 3e.
  EXPECT_EQ(Hex(ReadTarget(kKnobTarget)), "0000803e");
  const std::vector<uint8_t> text = ReadTarget("UTF8_STRING");
  EXPECT_EQ(std::string(text.begin(), text.end()), "0.25000");

  param.Set(-2.5f);
  knob->ExecuteCommand(UI::Knob::kCopy);
  // -2.5f is 0xc0200000. It lies below the range of 0 to 1 and is copied unclamped.
  EXPECT_EQ(Hex(ReadTarget(kKnobTarget)), "000020c0");
}

TEST_F(ValueClipboardGuiTest, KnobPasteFromAnotherProgram)
{
  const std::string knob = kKnobTarget;
  const std::string text = "UTF8_STRING";
  struct Row
  {
    const char* name;
    std::vector<std::string> offers;
    float expected; // NaN: nothing changes
  };
  const float none = std::nanf("");
  // Eight hex digits make the 4-byte float, so 19992 more give exactly 10000 bytes, which still
  // paste, and 19994 give 10001, which do not. Private data that is present but unusable blocks
  // the text; only empty private data lets the text through.
  const Row rows[] = {
    {"private bytes win over the text", {knob + "=0000803e", text + "=" + Hex("0.9")}, 0.25f},
    {"only the first 4 bytes are read", {knob + "=0000403f" + std::string(19992, '7')}, 0.75f},
    {"3 private bytes paste nothing, text or not", {knob + "=000080", text + "=" + Hex("0.5")}, none},
    {"more than 10000 private bytes paste nothing", {knob + "=0000403f" + std::string(19994, '0')}, none},
    {"a NaN is no value", {knob + "=0000c07f"}, none},
    {"an infinity is no value", {knob + "=0000807f"}, none},
    {"text alone", {text + "=" + Hex("0.5")}, 0.5f},
    {"text outside the range is not clamped", {text + "=" + Hex("2")}, 2.0f},
    {"text that is no number", {text + "=" + Hex("abc")}, none},
    {"text nan", {text + "=" + Hex("nan")}, none},
    {"text too large for a float", {text + "=" + Hex("1e39")}, none},
    {"empty private data falls back to the text", {knob + "=", text + "=" + Hex("0.125")}, 0.125f},
    {"nothing offered", {}, none},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    RecordingParam param(0.0f, 1.0f, 0.0f, 0.5f);
    UI::Knob* k = new UI::Knob(m_pFrame.get(), nullptr, String("Knob"), String("Label"), &param, 2);
    k->SetStatusName(String("Gain"));
    int statusTexts = 0;
    k->m_statusText.Connect([&statusTexts](const String&) { ++statusTexts; });
    // Differs from the 0.5 the knob was built with and from the expected results, so the
    // remembered value checked below can only be the one held just before the paste.
    param.Set(0.375f);
    // Drops the entry of the Set above, leaving only what the paste does.
    param.m_log.clear();
    {
      // The owner must live until the paste has read from it; the end of the scope then withdraws
      // the offers.
      ClipboardOwner owner(row.offers);
      ASSERT_TRUE(owner.IsReady());
      k->ExecuteCommand(UI::Knob::kPaste);
    }
    // NaN equals nothing, not even itself, so the marker needs isnan.
    if (std::isnan(row.expected))
    {
      EXPECT_EQ(param.m_value, 0.375f);
      EXPECT_EQ(param.Joined(), "");
      EXPECT_EQ(statusTexts, 0);
    }
    else
    {
      EXPECT_EQ(param.m_value, row.expected);
      // A paste is one complete edit: a single Set between Begin and End.
      EXPECT_EQ(param.Joined(), "Begin,Set,End");
      EXPECT_EQ(k->GetRememberedValue(), 0.375f);
      EXPECT_EQ(statusTexts, 1);
    }
    // The knob holds a pointer to param, which ends with this pass of the loop, so the knob has to
    // go first.
    delete k;
  }
}

TEST_F(ValueClipboardGuiTest, SliderGroupCopyAndPaste)
{
  RecordingParam param(-24.0f, 24.0f, 0.0f, -2.5f);
  hc::test::TestSliderGroup* g = new hc::test::TestSliderGroup(m_pFrame.get(), nullptr, String("Group"), &param, 102);
  EXPECT_EQ(g->m_uClipboardFormat, 1749238099u);
  g->ExecuteCommand(UI::SliderGroup::kCopy);
  EXPECT_EQ(Hex(ReadTarget(kGroupTarget)), "000020c0");
  const std::vector<uint8_t> text = ReadTarget("UTF8_STRING");
  EXPECT_EQ(std::string(text.begin(), text.end()), "-2.50000");

  const std::string group = kGroupTarget;
  const std::string plain = "UTF8_STRING";
  struct Row
  {
    const char* name;
    std::vector<std::string> offers;
    float expected; // NaN: nothing changes
  };
  const float none = std::nanf("");
  // 0000c040 is 0x40c00000, or 6.0. As with the knob, private data that is too short does not fall
  // back to the text, and 100 is accepted above the maximum of 24.
  const Row rows[] = {
    {"private bytes", {group + "=0000c040", plain + "=" + Hex("1")}, 6.0f},
    {"a knob value is not the group's", {kKnobTarget + std::string("=0000c040")}, none},
    {"2 private bytes paste nothing", {group + "=0000", plain + "=" + Hex("1")}, none},
    {"text 0.5", {plain + "=" + Hex("0.5")}, 0.5f},
    {"text outside the range is not clamped", {plain + "=" + Hex("100")}, 100.0f},
    {"text -inf", {plain + "=" + Hex("-inf")}, none},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // The rows share one group and parameter, so both are reset here. The 0 at press shows that
    // the paste itself stores the old value, -2.5.
    param.Set(-2.5f);
    g->m_fValueAtPress = 0.0f;
    param.m_log.clear();
    {
      ClipboardOwner owner(row.offers);
      ASSERT_TRUE(owner.IsReady());
      g->ExecuteCommand(UI::SliderGroup::kPaste);
    }
    if (std::isnan(row.expected))
    {
      EXPECT_EQ(param.m_value, -2.5f);
      EXPECT_EQ(param.Joined(), "");
    }
    else
    {
      EXPECT_EQ(param.m_value, row.expected);
      EXPECT_EQ(g->m_fValueAtPress, -2.5f);
    }
  }

  // The context menu offers Paste only while the clipboard holds a value.
  UI::Menu* menu = new hc::test::TestMenu(m_pFrame.get(), nullptr, String("Popup"));
  m_pFrame->m_pPopupMenu = menu;
  // Two items without Paste, three with it. Text must parse as a number, but for private data
  // being offered is enough: a single byte brings up Paste, though pasting needs four.
  for (const auto& offer : {std::make_pair(plain + "=" + Hex("x"), 2u), std::make_pair(plain + "=" + Hex("3"), 3u),
                            std::make_pair(group + "=00", 3u)})
  {
    // The owner has to be up during the right click, which is when the menu is filled.
    ClipboardOwner owner({offer.first});
    ASSERT_TRUE(owner.IsReady());
    EXPECT_TRUE(g->OnRightDown(UI::Point(2, 2), 0));
    // The same menu serves the three rounds, so an exact count also shows that old items are
    // replaced, not added to.
    EXPECT_EQ(menu->GetItems().size(), offer.second) << offer.first;
    m_pFrame->ReleaseMouseCapture();
  }
}

} // namespace
