/*
 * Opens real message boxes and answers them with mouse and key input sent through the display. A
 * box call blocks in its own loop until it is answered, so a WhenReady is set up before the call
 * and does its work from inside that loop. Drive wraps this: it waits for the box, copies what it
 * shows into a Seen, answers it and returns the call's result. Buttons are found by response codes
 * that start at 1000 and follow the order in which the buttons are shown.
 */
#include "GuiDriver.h"

#include "UI/Native/MessageBox.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;

namespace {

class MessageBoxGuiTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitGtk()) << "no display"; }
};

// A box that exists but isn't on the screen yet counts as not open, since a click sent to it would
// miss.
GtkWidget* OpenBox()
{
  GtkWidget* box = FindToplevel(GTK_TYPE_MESSAGE_DIALOG);
  return box && IsShownOnServer(box) ? box : nullptr;
}

// An empty string means that the box has no button with this response code.
std::string ButtonLabel(GtkWidget* box, int response)
{
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
  return button ? gtk_button_get_label(GTK_BUTTON(button)) : "";
}

// What a box showed, read from inside its loop.
struct Seen
{
  std::string labels;
  std::string text;
  std::string title;
  bool firstIsDefault = false;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  int ticks = 0;
};

// Everything is copied out because the box is gone once its call returns. Codes without a button
// are skipped, so a box with two buttons gives "OK,Cancel" with no trailing comma.
Seen Read(GtkWidget* box)
{
  Seen seen;
  for (int response = 1000; response <= 1002; ++response)
  {
    const std::string label = ButtonLabel(box, response);
    if (!label.empty())
      seen.labels += (seen.labels.empty() ? "" : ",") + label;
  }
  gchar* text = nullptr;
  // g_object_get hands over a copy of the text, which has to be freed. The title below belongs to
  // the window and must not be.
  g_object_get(box, "text", &text, "message-type", &seen.type, nullptr);
  seen.text = text ? text : "";
  g_free(text);
  const char* title = gtk_window_get_title(GTK_WINDOW(box));
  seen.title = title ? title : "";
  seen.firstIsDefault =
    gtk_window_get_default_widget(GTK_WINDOW(box)) == gtk_dialog_get_widget_for_response(GTK_DIALOG(box), 1000);
  return seen;
}

// Counts ticks of a timer, which must go on while a box runs its loop.
struct Ticker
{
  // The timer keeps the address of this object, so the destructor has to remove the source before
  // the memory goes.
  Ticker() { source = g_timeout_add(5, &Ticker::Tick, this); }
  ~Ticker() { g_source_remove(source); }
  static gboolean Tick(gpointer data)
  {
    ++static_cast<Ticker*>(data)->count;
    return G_SOURCE_CONTINUE;
  }
  guint source = 0;
  int count = 0;
};

// Opens a box through `run`; once it shows and the timer has ticked, reads it and then clicks the
// button with the response code (or presses Escape for 0).
template <class Run>
auto Drive(Run run, int response, Seen& seen)
{
  Ticker ticker;
  // -1 marks that the box hasn't been seen. The count at first sight is then kept: if it is 4, the
  // box is read at 7 or later, so seen.ticks is at least 3.
  int ticksAtOpen = -1;
  // This must exist before run() is called, because run() doesn't return until something answers
  // the box. The captured locals stay valid as they live in the same frame.
  WhenReady reader(
    [&]() {
      if (!OpenBox())
        return false;
      if (ticksAtOpen < 0)
        ticksAtOpen = ticker.count;
      return ticker.count >= ticksAtOpen + 3;
    },
    [&]() {
      GtkWidget* box = OpenBox();
      seen = Read(box);
      seen.ticks = ticker.count - ticksAtOpen;
      if (response == 0)
      {
        // Key presses go to the window with the focus, so the box must have it before Escape is
        // sent.
        FocusWindow(box);
        PressKey(XK_Escape);
      }
      else
      {
        ClickWidget(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response));
      }
    });
  auto answer = run();
  EXPECT_TRUE(reader.Done());
  // The box must be gone by the time its call has returned; one left over would be found by the
  // next OpenBox.
  EXPECT_EQ(FindToplevel(GTK_TYPE_MESSAGE_DIALOG), nullptr);
  return answer;
}

// The first button has the code 1000 whatever its label. With the negative default "No" comes
// first, so "Yes" is 1001 there, while "OK" is 1000 in its box.
TEST_F(MessageBoxGuiTest, QuestionsShowTheirButtonsInOrderAndAnswer)
{
  struct Case
  {
    const char* name;
    int response;
    const char* labels;
    bool answer;
  };
  const Case cases[] = {
    { "yes-no negative default, Yes", 1001, "No,Yes", true },
    { "yes-no negative default, No", 1000, "No,Yes", false },
    { "ok-cancel, OK", 1000, "OK,Cancel", true },
    { "ok-cancel, Escape", 0, "OK,Cancel", false },
    { "retry-cancel, Retry", 1000, "Retry,Cancel", true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Seen seen;
    const std::string which = c.name;
    const bool answer = Drive(
      [&]() {
        // rfind with position 0 tests for a prefix, so the start of the case name picks the call.
        if (which.rfind("yes-no", 0) == 0)
          return UI::Native::AskYesNo(nullptr, "Confirm Overwrite", "Overwrite it?", true, 0, 3);
        if (which.rfind("ok-cancel", 0) == 0)
          return UI::Native::AskOkCancel(nullptr, "Overwrite?", "Overwrite it?", false, 0, 3);
        return UI::Native::AskRetryCancel(nullptr, "Retry", "Overwrite it?", false, 0, 2);
      },
      c.response, seen);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen.labels, c.labels);
    EXPECT_TRUE(seen.firstIsDefault);
    EXPECT_EQ(seen.text, "Overwrite it?");
    // The caption passed in doesn't become the window title.
    EXPECT_EQ(seen.title, "");
    EXPECT_GE(seen.ticks, 3);
  }
}

// "No" and "Cancel" both return false, and just the flag tells them apart. Escape counts as
// "Cancel".
TEST_F(MessageBoxGuiTest, YesNoCancelSetsTheFlagOnlyForCancel)
{
  struct Case
  {
    int response;
    bool answer;
    bool cancelled;
  };
  const Case cases[] = { { 1000, true, false }, { 1001, false, true }, { 1002, false, false }, { 0, false, true } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.response);
    // Starting from the opposite of the expected value shows that the call writes the flag in both
    // directions, also when it has to be false.
    bool cancelled = !c.cancelled;
    Seen seen;
    const bool answer = Drive(
      [&]() { return UI::Native::AskYesNoCancel(&cancelled, nullptr, "Replace file?", "Replace?", true, 0, 3); },
      c.response, seen);
    EXPECT_EQ(seen.labels, "Yes,Cancel,No");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(cancelled, c.cancelled);
  }
}

TEST_F(MessageBoxGuiTest, MessageShowsOneOkAndTheStyleOfItsKind)
{
  const std::pair<unsigned int, GtkMessageType> kinds[] = {
    { 0, GTK_MESSAGE_INFO },    { 1, GTK_MESSAGE_ERROR }, { 2, GTK_MESSAGE_WARNING },
    { 4, GTK_MESSAGE_INFO },    { 7, GTK_MESSAGE_OTHER },
  };
  for (const auto& kind : kinds)
  {
    Seen seen;
    // Drive stores the result of run(), which can't be void, so the lambda returns a dummy 0.
    Drive(
      [&]() {
        UI::Native::ShowMessage(nullptr, "Screenshot Error", "Writing failed.", 0, kind.first);
        return 0;
      },
      1000, seen);
    EXPECT_EQ(seen.labels, "OK");
    EXPECT_EQ(seen.type, kind.second) << kind.first;
    EXPECT_EQ(seen.title, "");
  }
}

// Each of the two invalid bytes becomes one U+FFFD, which is EF BF BD in UTF-8, and the valid rest
// of the text is kept.
TEST_F(MessageBoxGuiTest, InvalidUtf8ShowsAsReplacementCharactersAndShowAlertNeedsBothTexts)
{
  Seen seen;
  Drive(
    [&]() {
      UI::Native::ShowMessage(nullptr, "T", String("\xff\xfe broken"), 0, 0);
      return 0;
    },
    1000, seen);
  EXPECT_EQ(seen.text, "\xEF\xBF\xBD\xEF\xBF\xBD broken");

  // Nothing opens without a caption: the call returns at once.
  UI::Native::ShowAlert(nullptr, nullptr, u"message", u"");
  // An empty message opens nothing either. No WhenReady is active for these two calls, so a box
  // that did open would wait with nobody to answer it.
  UI::Native::ShowAlert(nullptr, nullptr, u"", u"caption");
  Drive(
    [&]() {
      UI::Native::ShowAlert(nullptr, nullptr, u"Time elapsed", u"caption");
      return 0;
    },
    1000, seen);
  EXPECT_EQ(seen.text, "Time elapsed");
  EXPECT_EQ(seen.labels, "OK");
}

} // namespace

namespace {

// No owner is passed, so the box has to find the active window by itself. The window must be shown
// first, then focused, and GTK must have seen the focus arrive before the box opens.
TEST_F(MessageBoxGuiTest, BoxIsModalAndTransientForTheActiveWindow)
{
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_widget_show_all(window);
  ASSERT_TRUE(PumpUntil([window]() { return IsShownOnServer(window); }));
  FocusWindow(window);
  ASSERT_TRUE(PumpUntil([window]() { return gtk_window_is_active(GTK_WINDOW(window)); }));
  GtkWindow* owner = nullptr;
  bool modal = false;
  // Owner and modality are read while the box is open and compared after the call, when the box no
  // longer exists.
  WhenReady reader([]() { return OpenBox() != nullptr; }, [&]() {
    GtkWidget* box = OpenBox();
    owner = gtk_window_get_transient_for(GTK_WINDOW(box));
    modal = gtk_window_get_modal(GTK_WINDOW(box));
    ClickWidget(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), 1000));
  });
  EXPECT_TRUE(UI::Native::AskOkCancel(nullptr, "T", "Owned?", false, 0, 0));
  EXPECT_EQ(owner, GTK_WINDOW(window));
  EXPECT_TRUE(modal);
  gtk_widget_destroy(window);
}

} // namespace
