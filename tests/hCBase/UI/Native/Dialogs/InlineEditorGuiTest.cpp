#include "NativeFrameFixture.h"

#include "Platform/FontLookup.h"
#include "UI/Native/ApplicationMenuBar.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Text/Font.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;

namespace {

class InlineEditorGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pHost = MakeHost("Editor Host", UI::Rect(50, 449, 50, 349));
    ASSERT_NE(m_pHost, nullptr);
    FocusWindow(View(m_pHost));
    ASSERT_TRUE(PumpUntil([this]() { return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(View(m_pHost)))); }));
  }

  static GtkWidget* Entry() { return static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry()); }
  static bool EntryShown() { return Entry() && IsShownOnServer(Entry()) && gtk_widget_has_focus(Entry()); }

  // Runs the editor over the frame; `act` runs once the entry shows.
  bool Edit(String& text, std::function<void()> act, checked_value<int> width = checked_value<int>(),
            UI::Point centre = UI::Point(200, 150))
  {
    WhenReady driver([]() { return EntryShown(); }, std::move(act));
    const bool accepted = UI::Native::InlineEditor::Run(m_pHost->GetFrame(), centre, text, width, {}, false, 0);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(Entry(), nullptr);
    return accepted;
  }

  UI::Native::HostWindow* m_pHost = nullptr;
};

TEST_F(InlineEditorGuiTest, EntryIsCentredOnThePointWithTheCanvasFont)
{
  String text("start");
  int x = -1;
  int y = -1;
  int width = 0;
  int height = 0;
  std::string family;
  const bool accepted = Edit(text, [&]() {
    gtk_widget_translate_coordinates(Entry(), View(m_pHost), 0, 0, &x, &y);
    width = gtk_widget_get_allocated_width(Entry());
    height = gtk_widget_get_allocated_height(Entry());
    PangoContext* context = gtk_widget_get_pango_context(Entry());
    family = pango_font_description_get_family(pango_context_get_font_description(context));
    TypeText("Hello");
    PressKey(XK_Return);
  });
  EXPECT_TRUE(accepted);
  EXPECT_STREQ(text.c_str(), "Hello");
  EXPECT_EQ(width, 100);
  EXPECT_EQ(x, 200 - 50);
  EXPECT_EQ(y, 150 - height / 2);
  const int lineHeight = m_pCanvas->GetFont()->GetHeight();
  EXPECT_GE(height, lineHeight);
  EXPECT_LE(height, lineHeight + 12);
  EXPECT_EQ(family, m_pCanvas->GetFont()->GetNSFont()->GetFamily().c_str());
}

TEST_F(InlineEditorGuiTest, EscapeCancelsAndEnterKeysAccept)
{
  String text("keep me");
  EXPECT_FALSE(Edit(text, []() {
    TypeText("other");
    PressKey(XK_Escape);
  }));
  EXPECT_STREQ(text.c_str(), "keep me");

  for (KeySym accept : { XK_KP_Enter, XK_Return })
  {
    String edited("x");
    EXPECT_TRUE(Edit(edited, [accept]() {
      TypeText("ok");
      PressKey(accept);
    }, 160));
    EXPECT_STREQ(edited.c_str(), "ok");
  }
}

TEST_F(InlineEditorGuiTest, TabAcceptsAndIsThenTheFrames)
{
  // The frame's Tab moves its focus on; left to GTK, the keys would go to the next native child.
  std::vector<bool> tabs;
  m_pHost->GetFrame()->m_tabPressed.Connect([&tabs](bool shift) { tabs.push_back(shift); });
  const std::vector<KeySym> shift = { XK_Shift_L };
  for (bool backward : { false, true })
  {
    String text("old");
    EXPECT_TRUE(Edit(text, [&]() {
      TypeText("new");
      PressKey(XK_Tab, backward ? shift : std::vector<KeySym>());
    }));
    EXPECT_STREQ(text.c_str(), "new");
    EXPECT_TRUE(gtk_widget_has_focus(View(m_pHost)));
  }
  EXPECT_EQ(tabs, std::vector<bool>({ false, true }));
}

TEST_F(InlineEditorGuiTest, ClickOutsideAcceptsAndReachesTheViewBelow)
{
  PressCounter presses(View(m_pHost));
  String text("old");
  EXPECT_TRUE(Edit(text, [this]() {
    TypeText("new");
    int x = 0;
    int y = 0;
    ViewPoint(m_pHost, 20, 20, x, y);
    ClickAt(x, y);
  }));
  EXPECT_STREQ(text.c_str(), "new");
  EXPECT_TRUE(PumpUntil([&presses]() { return presses.GetCount() == 1; }));
}

TEST_F(InlineEditorGuiTest, WindowTurningInactiveAccepts)
{
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(other), 700, 500);
  gtk_window_set_default_size(GTK_WINDOW(other), 100, 100);
  gtk_widget_show_all(other);
  ASSERT_TRUE(PumpUntil([other]() { return IsShownOnServer(other); }));
  FocusWindow(View(m_pHost));
  String text("");
  std::unique_ptr<WhenReady> switcher;
  EXPECT_TRUE(Edit(text, [&]() {
    TypeText("abc");
    switcher.reset(new WhenReady([]() { return gtk_entry_get_text(GTK_ENTRY(Entry())) == std::string("abc"); },
                                 [other]() { FocusWindow(other); }));
  }));
  EXPECT_STREQ(text.c_str(), "abc");
  gtk_widget_destroy(other);
}

TEST_F(InlineEditorGuiTest, CtrlCCopiesAndCtrlQDoesNothing)
{
  int quits = 0;
  ApplicationMenuItem quit;
  quit.m_title = "Quit Test";
  quit.m_keyEquivalent = 'q';
  quit.m_uKeyEquivalentModifiers = ApplicationMenuItem::kModifierCommand;
  quit.m_fnAction = [&quits]() { ++quits; };
  ApplicationMenuItem appMenu;
  appMenu.m_title = "Test";
  appMenu.m_submenu.push_back(quit);
  UI::Native::ApplicationMenuBar::Install({ appMenu });

  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "before", -1);
  String text("copy me");
  EXPECT_TRUE(Edit(text, []() {
    PressKey(XK_c, { XK_Control_L });
    PressKey(XK_q, { XK_Control_L });
    PressKey(XK_Return);
  }));
  EXPECT_STREQ(text.c_str(), "copy me");
  gchar* copied = gtk_clipboard_wait_for_text(clipboard);
  EXPECT_STREQ(copied, "copy me");
  g_free(copied);
  EXPECT_EQ(quits, 0);
  UI::Native::ApplicationMenuBar::Install({});
}

TEST_F(InlineEditorGuiTest, ClickCountedWithTheOpeningClickActsAsASingleClick)
{
  // The editor opens from a click on the view; a click on the entry right after is GDK's second click
  // of a double click, which must not select a word.
  GtkWidget* view = View(m_pHost);
  int x = 0;
  int y = 0;
  ViewPoint(m_pHost, 160, 150, x, y);
  String text("alpha beta");
  bool accepted = false;
  bool opened = false;
  struct Opener
  {
    UI::Frame* frame;
    String* text;
    bool* accepted;
    bool* opened;
  } opener{ m_pHost->GetFrame(), &text, &accepted, &opened };
  const gulong handler = g_signal_connect(view, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* any, gpointer data) -> gboolean {
    auto* o = static_cast<Opener*>(data);
    if (any->type != GDK_BUTTON_PRESS || *o->opened)
      return FALSE;
    GdkEventButton* event = &any->button;
    *o->opened = true;
    WhenReady clicker([]() { return EntryShown(); },
                      [event]() { ClickAt(static_cast<int>(event->x_root), static_cast<int>(event->y_root)); });
    WhenReady typer([&clicker]() { return clicker.Done(); }, []() {
      Flush();
      TypeText("Z");
      PressKey(XK_Return);
    });
    *o->accepted = UI::Native::InlineEditor::Run(o->frame, UI::Point(200, 150), *o->text,
                                                 checked_value<int>(), {}, false, 0);
    return TRUE;
  }), &opener);
  ClickAt(x, y);
  ASSERT_TRUE(PumpUntil([&opened, this]() { return opened && !Entry(); }));
  g_signal_handler_disconnect(view, handler);
  EXPECT_TRUE(accepted);
  // A double click would have replaced the word under the pointer.
  EXPECT_EQ(std::string(text.c_str()).size(), 11u) << text.c_str();
}

TEST_F(InlineEditorGuiTest, FrameWithoutViewAnswersFalseAtOnce)
{
  UI::Native::HostWindow* unshown = UI::Native::CreateHostWindow(m_pCanvas.get(), "Unshown");
  m_hosts.push_back(unshown);
  String text("same");
  EXPECT_FALSE(UI::Native::InlineEditor::Run(unshown->GetFrame(), UI::Point(5, 5), text, 50, {}, false, 0));
  EXPECT_FALSE(UI::Native::InlineEditor::Run(nullptr, UI::Point(5, 5), text, 50, {}, false, 0));
  EXPECT_STREQ(text.c_str(), "same");
}

TEST_F(InlineEditorGuiTest, HostDestroyedMeanwhileAcceptsTheTypedText)
{
  String text("abc");
  std::unique_ptr<WhenReady> destroyer;
  EXPECT_TRUE(Edit(text, [this, &destroyer]() {
    TypeText("typed");
    destroyer.reset(new WhenReady([]() { return gtk_entry_get_text(GTK_ENTRY(Entry())) == std::string("typed"); },
                                  [this]() { m_pHost->Destroy(true); }));
  }));
  EXPECT_STREQ(text.c_str(), "typed");
}

} // namespace
