#include "NativeFrameFixture.h"

#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/Native/SoftLineBreaks.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace hc::test::gui;

namespace {

// Letters and digits only: not one break opportunity, as in an encoded blob or a long log token.
std::string Unbroken(size_t length, unsigned int seed)
{
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(seed);
  std::string text(length, 'x');
  for (char& c : text)
    c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
  return text;
}

std::string Prose(size_t length)
{
  static const char* const kWords[] = { "the ", "window ", "crashed ", "while ", "saving ", "a ", "report " };
  std::string text;
  for (size_t i = 0; text.size() < length; ++i)
    text += kWords[(i * 5 + i / 7) % 7];
  text.resize(length);
  return text;
}

// A comment box shown in a host window, its editor focused, as a person pastes and types into it.
class TextBoxLongLineGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pHost = MakeHost("Long Line Host", UI::Rect(40, 439, 40, 339));
    ASSERT_NE(m_pHost, nullptr);
    UI::Frame* frame = m_pHost->GetFrame();
    UI::Window* root = new UI::Window(frame, nullptr, "Root");
    frame->SetRootWindow(root);
    root->SetRect(0, 0, 400, 300);
    m_pBox = new UI::NativeMultilineTextBox(frame, root, "Comments Box");
    m_pBox->SetRect(10, 20, 200, 100);
    root->Invalidate(checked_value<UI::Rect>(), false, false);
    gtk_widget_queue_draw(View(m_pHost));
    ASSERT_TRUE(PumpUntil([this]() {
      return m_pBox->m_pScrollView && gtk_widget_get_parent(m_pBox->m_pScrollView) && IsShownOnServer(m_pBox->m_pScrollView);
    }));
    m_pTextView = m_pBox->GetTextView();
    m_pBuffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_pTextView));
    FocusWindow(m_pTextView);
    gtk_widget_grab_focus(m_pTextView);
  }

  // At a character of a short text, or at the end (-1).
  void PlaceCaret(int offset)
  {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(m_pBuffer, &at, offset);
    gtk_text_buffer_place_cursor(m_pBuffer, &at);
  }

  // Pastes through the desktop's clipboard and the editor's own paste, as Ctrl+V does.
  void Paste(const std::string& text)
  {
    gtk_clipboard_set_text(gtk_widget_get_clipboard(m_pTextView, GDK_SELECTION_CLIPBOARD), text.data(),
                           static_cast<gint>(text.size()));
    const int before = gtk_text_buffer_get_char_count(m_pBuffer);
    ::testing::internal::CaptureStderr();
    g_signal_emit_by_name(m_pTextView, "paste-clipboard");
    PumpUntil([&]() { return gtk_text_buffer_get_char_count(m_pBuffer) != before; });
    ::testing::internal::GetCapturedStderr();
  }

  // The most characters of one paragraph of the buffer: what the view lays out in one step.
  int LongestParagraph() const
  {
    int longest = 0;
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(m_pBuffer, &at);
    do
    {
      GtkTextIter end = at;
      if (!gtk_text_iter_ends_line(&end))
        gtk_text_iter_forward_to_line_end(&end);
      longest = std::max(longest, gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&at));
    } while (gtk_text_iter_forward_line(&at));
    return longest;
  }

  // What a person copies out of the whole box.
  std::string Copied()
  {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(m_pBuffer, &start, &end);
    gtk_text_buffer_select_range(m_pBuffer, &start, &end);
    g_signal_emit_by_name(m_pTextView, "copy-clipboard");
    gchar* text = gtk_clipboard_wait_for_text(gtk_widget_get_clipboard(m_pTextView, GDK_SELECTION_CLIPBOARD));
    const std::string copied = text ? text : "";
    g_free(text);
    return copied;
  }

  // How the paragraph that starts at a place wraps.
  GtkWrapMode WrapAt(const GtkTextIter& at) const
  {
    GtkTextAttributes* values = gtk_text_view_get_default_attributes(GTK_TEXT_VIEW(m_pTextView));
    gtk_text_iter_get_attributes(&at, values);
    const GtkWrapMode wrap = values->wrap_mode;
    gtk_text_attributes_unref(values);
    return wrap;
  }

  std::string Text() const { return m_pBox->GetText().IsNull() ? std::string() : std::string(m_pBox->GetText().c_str()); }

  UI::Native::HostWindow* m_pHost = nullptr;
  UI::NativeMultilineTextBox* m_pBox = nullptr;
  GtkWidget* m_pTextView = nullptr;
  GtkTextBuffer* m_pBuffer = nullptr;
};

// The view lays a paragraph out whole in one step of the window's thread, so no paragraph it holds
// may be long: right after the paste, before the view lays out anything, every one is short. The
// text is all there, as pasted: in the box, in what is sent and in what is copied out of it.
TEST_F(TextBoxLongLineGuiTest, APasteOfLongLinesIsHeldInShortParagraphsAndKeptWhole)
{
  const int bound = UI::NativeMultilineTextBox::kMaxEnteredCharacters;
  const std::string blob = Unbroken(bound + 1, 1);
  std::string lines;
  for (int i = 0; i < 40; ++i)
    lines += Unbroken(2499, 10 + i) + "\n";
  const std::string prose = Prose(30000);
  const std::string filled = Unbroken(99000, 2);
  const std::string more = Unbroken(2000, 3);
  struct Case
  {
    const char* name;
    std::string before;
    int caret;
    std::string pasted;
    std::string expected;
  };
  const Case cases[] = {
    { "one unbroken line past the bound", "", 0, blob, blob.substr(0, bound) },
    { "forty unbroken lines up to the bound", "", 0, lines, lines },
    { "prose without a line break", "", 0, prose, prose },
    { "into the middle of a line", "start end", 6, more, "start " + more + "end" },
    // The bound counts the text, not the hidden breaks of the 99,000 characters already there.
    { "up to the bound after a long line", filled, -1, more, filled + more.substr(0, 1000) },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_pBox->SetText(c.before.c_str());
    PlaceCaret(c.caret);
    Paste(c.pasted);
    ASSERT_LE(LongestParagraph(), UI::Native::SoftLineBreaks::kLongestPiece);
    EXPECT_TRUE(Text() == c.expected) << Text().size() << " characters instead of " << c.expected.size();
    EXPECT_TRUE(Copied() == c.expected);
  }
  // The pieces of an unbroken line wrap between any two characters, as word wrapping would end up
  // doing after a search that grows with the square of their length.
  m_pBox->SetText(blob.c_str());
  GtkTextIter at;
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  do
    EXPECT_EQ(WrapAt(at), GTK_WRAP_CHAR) << "line " << gtk_text_iter_get_line(&at);
  while (gtk_text_iter_forward_line(&at));

  // Prose is cut between words, and wraps at words: every piece but the last ends with its blank.
  m_pBox->SetText(prose.c_str());
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  int pieces = 1;
  EXPECT_EQ(WrapAt(at), GTK_WRAP_WORD_CHAR);
  while (gtk_text_iter_forward_to_line_end(&at))
  {
    GtkTextIter before = at;
    gtk_text_iter_backward_char(&before);
    EXPECT_EQ(gtk_text_iter_get_char(&before), static_cast<gunichar>(' ')) << "piece " << pieces;
    GtkTextIter next = at;
    gtk_text_iter_forward_char(&next);
    EXPECT_EQ(WrapAt(next), GTK_WRAP_WORD_CHAR) << "piece " << pieces;
    ++pieces;
  }
  EXPECT_GE(pieces, 30);

  // A piece that was pasted into wraps at words again once it holds blanks.
  m_pBox->SetText(blob.substr(0, 3000).c_str());
  PlaceCaret(1);
  Paste(prose.substr(0, 2000));
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  EXPECT_EQ(WrapAt(at), GTK_WRAP_WORD_CHAR);

  // Nor is a letter cut from its accent.
  std::string accented;
  for (int i = 0; i < 3001; ++i)
    accented += "e\xcc\x81";
  m_pBox->SetText(accented.c_str());
  ASSERT_GT(gtk_text_buffer_get_line_count(m_pBuffer), 1);
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  do
    EXPECT_EQ(gtk_text_iter_get_char(&at), static_cast<gunichar>('e')) << "line " << gtk_text_iter_get_line(&at);
  while (gtk_text_iter_forward_line(&at));
}

// Keys act on the text as the person sees it, beside a hidden break too, and typing keeps the pieces
// short.
TEST_F(TextBoxLongLineGuiTest, KeysBesideTheHiddenBreaksActOnTheTextAsShown)
{
  const std::string blob = Unbroken(5000, 4);
  m_pBox->SetText(blob.c_str());
  ASSERT_EQ(gtk_text_buffer_get_line_count(m_pBuffer), 5);
  std::string expected = blob;
  // A place in the buffer, and in the text: each line before it ends with a hidden break.
  GtkTextIter at;
  auto textOffset = [&]() { return gtk_text_iter_get_offset(&at) - gtk_text_iter_get_line(&at); };

  // Backspace just after a break takes the character before it.
  gtk_text_buffer_get_iter_at_line(m_pBuffer, &at, 1);
  gtk_text_buffer_place_cursor(m_pBuffer, &at);
  expected.erase(textOffset() - 1, 1);
  PressKey(XK_BackSpace);
  ASSERT_TRUE(PumpUntil([&]() { return Text() == expected; }));

  // Delete just before a break takes the character after it.
  gtk_text_buffer_get_iter_at_line(m_pBuffer, &at, 2);
  gtk_text_iter_forward_to_line_end(&at);
  gtk_text_buffer_place_cursor(m_pBuffer, &at);
  expected.erase(textOffset(), 1);
  PressKey(XK_Delete);
  ASSERT_TRUE(PumpUntil([&]() { return Text() == expected; }));

  // A piece deleted whole leaves no empty line behind, between two long pieces too.
  gtk_text_buffer_get_iter_at_line(m_pBuffer, &at, 1);
  GtkTextIter end = at;
  gtk_text_iter_forward_to_line_end(&end);
  expected.erase(textOffset(), gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&at));
  gtk_text_buffer_select_range(m_pBuffer, &at, &end);
  PressKey(XK_Delete);
  ASSERT_TRUE(PumpUntil([&]() { return Text() == expected; }));
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  do
    EXPECT_FALSE(gtk_text_iter_ends_line(&at)) << "an empty line at " << gtk_text_iter_get_offset(&at);
  while (gtk_text_iter_forward_line(&at));

  // Typed at the end of the whole line; then a long insertion there is cut too.
  gtk_text_buffer_get_end_iter(m_pBuffer, &at);
  gtk_text_buffer_place_cursor(m_pBuffer, &at);
  TypeText("typed");
  expected += "typed";
  ASSERT_TRUE(PumpUntil([&]() { return Text() == expected; }));
  const std::string more = Unbroken(1800, 5);
  gtk_text_buffer_begin_user_action(m_pBuffer);
  gtk_text_buffer_insert_interactive_at_cursor(m_pBuffer, more.data(), static_cast<gint>(more.size()), TRUE);
  gtk_text_buffer_end_user_action(m_pBuffer);
  expected += more;
  EXPECT_TRUE(Text() == expected);
  EXPECT_LE(LongestParagraph(), UI::Native::SoftLineBreaks::kLongestPiece);
}

} // namespace
