#include "NativeFrameFixture.h"

#include "UI/Designer/Design.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/Size.h"
#include "UI/Native/DialogShell.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace hc::test::gui;

namespace {

// Records the rectangles drawn, then draws them.
class RectRecorder : public UI::MemoryDrawContext
{
public:
  RectRecorder()
    : UI::MemoryDrawContext(String("Recorder"))
  {
  }
  void DrawRect(const UI::Rect& rect, int style, uint32 rgb, uint8 alpha) override
  {
    char text[96];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d style %d %x alpha %d", rect.left, rect.right, rect.top, rect.bottom,
                  style, rgb, alpha);
    m_rects.push_back(text);
    UI::MemoryDrawContext::DrawRect(rect, style, rgb, alpha);
  }
  std::vector<std::string> m_rects;
};

class TextBoxGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pHost = MakeHost("Text Host", UI::Rect(40, 439, 40, 339));
    ASSERT_NE(m_pHost, nullptr);
    UI::Frame* frame = m_pHost->GetFrame();
    m_pRoot = new UI::Window(frame, nullptr, "Root");
    frame->SetRootWindow(m_pRoot);
    m_pRoot->SetRect(0, 0, 400, 300);
    m_pBox = new UI::NativeMultilineTextBox(frame, m_pRoot, "Comments Box");
    m_pBox->SetRect(10, 20, 200, 100);
  }

  GtkWidget* Scroll() const { return m_pBox->m_pScrollView; }
  // The characters of the text (the buffer may hold hidden breaks besides).
  long TextLength() const { return g_utf8_strlen(m_pBox->GetText().c_str(), -1); }
  bool Attached() const { return Scroll() && gtk_widget_get_parent(Scroll()) == View(m_pHost) && IsShownOnServer(Scroll()); }
  void Repaint()
  {
    m_pRoot->Invalidate(checked_value<UI::Rect>(), false, false);
    gtk_widget_queue_draw(View(m_pHost));
  }

  UI::Native::HostWindow* m_pHost = nullptr;
  UI::Window* m_pRoot = nullptr;
  UI::NativeMultilineTextBox* m_pBox = nullptr;
};

TEST_F(TextBoxGuiTest, AttachesAtItsPlaceAndTakesTyping)
{
  ASSERT_NE(Scroll(), nullptr);
  EXPECT_TRUE(m_pBox->GetText().IsNull());
  m_pBox->SetText("set before the first paint");
  Repaint();
  ASSERT_TRUE(PumpUntil([this]() { return Attached(); }));
  ASSERT_TRUE(PumpUntil([this]() { return gtk_widget_get_allocated_width(Scroll()) == 200; }));
  GtkAllocation allocation;
  gtk_widget_get_allocation(Scroll(), &allocation);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(Scroll(), View(m_pHost), 0, 0, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(allocation.height, 100);

  // The editor's own pixels are where the window is: its white text area inside the border.
  GdkWindow* window = gtk_widget_get_window(View(m_pHost));
  Flush();
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(window, 10 + 100, 20 + 80, 1, 1);
  ASSERT_NE(pixels, nullptr);
  const guchar* rgb = gdk_pixbuf_get_pixels(pixels);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255);
  g_object_unref(pixels);

  m_pBox->SetText(String());
  EXPECT_TRUE(m_pBox->GetText().IsNull());
  GtkWidget* textView = m_pBox->GetTextView();
  FocusWindow(textView);
  gtk_widget_grab_focus(textView);
  TypeText("Typed here");
  ASSERT_TRUE(PumpUntil([this]() { return std::string(m_pBox->GetText().c_str()) == "Typed here"; }));
  EXPECT_TRUE(m_pBox->IsEditable());
  m_pBox->SetEditable(false);
  EXPECT_FALSE(m_pBox->IsEditable());
}

TEST_F(TextBoxGuiTest, TextRoundTripsAsUtf8)
{
  const char* const texts[] = { "plain", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\nsecond line",
                                "\n", "trailing space " };
  for (const char* text : texts)
  {
    m_pBox->SetText(text);
    EXPECT_STREQ(m_pBox->GetText().c_str(), text);
  }
  // Not UTF-8: stands for the empty text.
  m_pBox->SetText("bad \xff\xfe");
  EXPECT_TRUE(m_pBox->GetText().IsNull());

  // Far more than a million UTF-16 units comes back whole.
  std::string big(1100000, 'x');
  big[500000] = '\n';
  m_pBox->SetText(String(big.c_str()));
  const String back = m_pBox->GetText();
  ASSERT_FALSE(back.IsNull());
  EXPECT_EQ(back.Length(), big.size());
}

// What the desktop's clipboard serves is outside input: a paste of megabytes would hold the window's
// thread while the view lays it out. A paste fills the box up to its bound, cut where a character
// starts, and a line says the rest was left out; what the program sets is not bounded.
TEST_F(TextBoxGuiTest, APasteFillsTheBoxOnlyUpToItsBound)
{
  GtkWidget* textView = m_pBox->GetTextView();
  ASSERT_NE(textView, nullptr);
  const int bound = UI::NativeMultilineTextBox::kMaxEnteredCharacters;
  Repaint();
  ASSERT_TRUE(PumpUntil([this]() { return Attached(); }));
  m_pBox->SetText("ab");
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);

  // Two-byte characters, so that the cut must fall between characters.
  std::string pasted;
  for (int i = 0; i < bound; ++i)
    pasted += "\xc3\xa9";
  gtk_clipboard_set_text(gtk_widget_get_clipboard(textView, GDK_SELECTION_CLIPBOARD), pasted.c_str(),
                         static_cast<gint>(pasted.size()));
  ::testing::internal::CaptureStderr();
  g_signal_emit_by_name(textView, "paste-clipboard");
  ASSERT_TRUE(PumpUntil([&]() { return gtk_text_buffer_get_char_count(buffer) > 2; }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TextLength(), bound);
  const std::string text = m_pBox->GetText().c_str();
  EXPECT_EQ(text, "ab" + pasted.substr(0, 2 * (bound - 2)));
  EXPECT_EQ(said, "Comments Box: holds at most 100000 characters typed or pasted; the rest was left out\n");

  // Full, the box takes no more; set by the program, a longer text stays whole.
  ::testing::internal::CaptureStderr();
  // As typing does.
  gtk_text_buffer_begin_user_action(buffer);
  gtk_text_buffer_insert_interactive_at_cursor(buffer, "x", 1, TRUE);
  gtk_text_buffer_end_user_action(buffer);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
  EXPECT_EQ(TextLength(), bound);
  m_pBox->SetText(String((text + "more").c_str()));
  EXPECT_EQ(TextLength(), bound + 4);
}

TEST_F(TextBoxGuiTest, DesignerDetachesAndPaintsWhiteThenReattachesWithTheText)
{
  m_pBox->SetText("kept");
  Repaint();
  ASSERT_TRUE(PumpUntil([this]() { return Attached(); }));
  UI::Frame* frame = m_pHost->GetFrame();
  UI::Design* design = frame->GetDesign();
  // The developer's preference, as if read at the frame's start; then the real Caps Lock.
  design->m_bDisabled = false;
  ASSERT_TRUE(SetCapsLock(true));
  ASSERT_TRUE(PumpUntil([frame, design]() {
    frame->OnIdle();
    return design->IsActive();
  }));
  Repaint();
  ASSERT_TRUE(PumpUntil([this]() { return gtk_widget_get_parent(Scroll()) == nullptr; }));
  // Its paint is a white placeholder over its own rectangle, in its own coordinates.
  RectRecorder dc;
  dc.SetSize(UI::Size(300, 200));
  m_pBox->Draw(dc);
  ASSERT_EQ(dc.m_rects.size(), 1u);
  EXPECT_EQ(dc.m_rects[0], "0,199,0,99 style 1 ffffffff alpha 255");
  ASSERT_TRUE(SetCapsLock(false));
  frame->OnIdle();
  EXPECT_FALSE(design->IsActive());
  Repaint();
  ASSERT_TRUE(PumpUntil([this]() { return Attached(); }));
  EXPECT_STREQ(m_pBox->GetText().c_str(), "kept");
  RectRecorder attachedDc;
  attachedDc.SetSize(UI::Size(300, 200));
  m_pBox->Draw(attachedDc);
  EXPECT_TRUE(attachedDc.m_rects.empty());
  m_pBox->SetRect(30, 40, 120, 60);
  ASSERT_TRUE(PumpUntil([this]() {
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(Scroll(), View(m_pHost), 0, 0, &x, &y);
    return x == 30 && y == 40 && gtk_widget_get_allocated_width(Scroll()) == 120;
  }));
}

TEST_F(TextBoxGuiTest, BoxEditorAndShellWorkTogetherOverOneFrame)
{
  // A dialog frame with a comment box; inside the run the e-mail style editor edits a line, the box
  // takes typing, and the dialog ends itself.
  UI::Frame* frame = new UI::Frame(m_pCanvas.get(), nullptr, nullptr, UI::Point(), "Results Frame",
                                   UI::Rect(0, 299, 0, 199));
  frame->SetDrawingEnabled(true);
  UI::Window* root = new UI::Window(frame, nullptr, "Results Root");
  frame->SetRootWindow(root);
  root->SetRect(0, 0, 300, 200);
  UI::NativeMultilineTextBox* box = new UI::NativeMultilineTextBox(frame, root, "Dialog Comments");
  box->SetRect(10, 60, 280, 120);
  UI::Native::HostWindowStyle style;
  UI::Native::Dialog::Shell shell(frame, nullptr, "Together Shell", "Together", style, UI::Rect(500, 799, 100, 299),
                                  false);
  String email("me@example.org");
  bool edited = false;
  WhenReady driver(
    [&]() {
      return shell.IsRunning() && box->m_pScrollView && gtk_widget_get_parent(box->m_pScrollView) &&
             IsShownOnServer(box->m_pScrollView);
    },
    [&]() {
      FocusWindow(View(shell.GetHostWindow()));
      WhenReady typer([]() { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; }, []() {
        TypeText("you");
        PressKey(XK_Return);
      });
      edited = UI::Native::Dialog::Shell::RunInlineEditor(frame, UI::Point(150, 30), email, 200, {}, false, 0);
      gtk_widget_grab_focus(box->GetTextView());
      TypeText("It crashed");
      PumpUntil([box]() { return std::string(box->GetText().c_str()) == "It crashed"; });
      shell.EndModal();
    });
  EXPECT_TRUE(shell.RunModal(nullptr));
  EXPECT_TRUE(edited);
  EXPECT_STREQ(email.c_str(), "you");
  EXPECT_STREQ(box->GetText().c_str(), "It crashed");
}

} // namespace
