#include "NativeFrameFixture.h"

#include "Platform/FontLookup.h"
#include "Platform/MainLoop.h"
#include "UI/Native/ApplicationMenuBar.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Text/Font.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
            UI::Point centre = UI::Point(200, 150), int alignment = 0)
  {
    WhenReady driver([]() { return EntryShown(); }, std::move(act));
    const bool accepted =
      UI::Native::InlineEditor::Run(m_pHost->GetFrame(), centre, text, width, {}, false, alignment);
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

// The entry's own keys are a stock GTK entry's: each case, typed into the editor and into a plain
// GtkEntry holding the same text selected whole, leaves both with the same text. "X" typed last shows
// where the caret went and what was selected.
TEST_F(InlineEditorGuiTest, TheEntrysOwnKeysActAsInAStockEntry)
{
  struct Press
  {
    KeySym key;
    std::vector<KeySym> modifiers;
  };
  const std::vector<KeySym> ctrl = { XK_Control_L };
  const std::vector<KeySym> shiftCtrl = { XK_Shift_L, XK_Control_L };
  const Press end{ XK_End, {} };
  const Press home{ XK_Home, {} };
  const Press x{ XK_x, { XK_Shift_L } };
  const std::vector<std::vector<Press>> cases = {
    { end, { XK_BackSpace, ctrl }, x },
    { home, { XK_Delete, ctrl }, x },
    { end, { XK_Left, ctrl }, { XK_BackSpace, ctrl }, x },
    { home, { XK_Right, ctrl }, { XK_Delete, ctrl }, x },
    { home, { XK_Right, shiftCtrl }, x },
    { end, { XK_Left, shiftCtrl }, x },
    { end, { XK_Left, ctrl }, { XK_BackSpace, shiftCtrl }, x },
    { home, { XK_Right, ctrl }, { XK_Delete, shiftCtrl }, x },
  };
  const char* const initial = "alpha beta gamma";

  GtkWidget* stockWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(stockWindow), 600, 500);
  GtkWidget* stock = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(stockWindow), stock);
  gtk_widget_show_all(stockWindow);
  ASSERT_TRUE(PumpUntil([stock]() { return IsShownOnServer(stock); }));

  for (size_t i = 0; i < cases.size(); ++i)
  {
    const auto type = [&cases, i]() {
      for (const Press& press : cases[i])
        PressKey(press.key, press.modifiers);
    };
    FocusWindow(stockWindow);
    ASSERT_TRUE(PumpUntil([stockWindow]() { return gtk_window_is_active(GTK_WINDOW(stockWindow)); }));
    gtk_entry_set_text(GTK_ENTRY(stock), initial);
    gtk_widget_grab_focus(stock);
    gtk_editable_select_region(GTK_EDITABLE(stock), 0, -1);
    type();
    ASSERT_TRUE(PumpUntil([stock]() { return strchr(gtk_entry_get_text(GTK_ENTRY(stock)), 'X') != nullptr; })) << i;
    const std::string expected = gtk_entry_get_text(GTK_ENTRY(stock));
    // Each case does more than typing over the selection would.
    EXPECT_NE(expected, "X") << i;

    FocusWindow(View(m_pHost));
    ASSERT_TRUE(PumpUntil([this]() { return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(View(m_pHost)))); }));
    String text(initial);
    EXPECT_TRUE(Edit(text, [&type]() {
      type();
      PressKey(XK_Return);
    }, 200));
    EXPECT_EQ(std::string(text.c_str()), expected) << i;
  }
  gtk_widget_destroy(stockWindow);
}

// The clipboard keys are the entry's; a key the entry leaves, such as Ctrl+Q, reaches the window's
// shortcuts. Quitting the application ends the edit with what was typed.
TEST_F(InlineEditorGuiTest, ClipboardKeysWorkAndCtrlQQuits)
{
  int quits = 0;
  ApplicationMenuItem quit;
  quit.m_title = "Quit Test";
  quit.m_keyEquivalent = 'q';
  quit.m_uKeyEquivalentModifiers = ApplicationMenuItem::kModifierCommand;
  quit.m_fnAction = [&quits]() {
    ++quits;
    Platform::MainLoop::QuitAll();
  };
  ApplicationMenuItem appMenu;
  appMenu.m_title = "Test";
  appMenu.m_submenu.push_back(quit);
  UI::Native::ApplicationMenuBar::Install({ appMenu });

  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "before", -1);
  String text("copy me");
  // Should Ctrl+Q do nothing, Escape ends the edit after a while, and the test fails.
  const gint64 bound = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  WhenReady guard([bound]() { return g_get_monotonic_time() > bound; }, []() { PressKey(XK_Escape); });
  EXPECT_TRUE(Edit(text, []() {
    PressKey(XK_c, { XK_Control_L });
    PressKey(XK_End);
    TypeText(" too");
    PressKey(XK_q, { XK_Control_L });
  }));
  EXPECT_FALSE(guard.Done());
  EXPECT_STREQ(text.c_str(), "copy me too");
  gchar* copied = gtk_clipboard_wait_for_text(clipboard);
  EXPECT_STREQ(copied, "copy me");
  g_free(copied);
  EXPECT_EQ(quits, 1);
  // The quit asked for the application's loop, which no test runs: it is taken here.
  if (quits > 0)
    Platform::MainLoop::Run();
  UI::Native::ApplicationMenuBar::Install({});
}

// An editor opened while a key press is handled (a field that had the keyboard) takes that key as its
// first; Return and the keypad's Enter only open it, as a replay would end the edit at once.
TEST_F(InlineEditorGuiTest, AKeyThatOpensTheEditorIsItsFirst)
{
  GtkWidget* view = View(m_pHost);
  const struct
  {
    KeySym opening;
    const char* expected;
  } cases[] = {
    { XK_a, "ab" },
    { XK_End, "oldb" },
    { XK_Return, "b" },
    { XK_KP_Enter, "b" },
  };
  for (const auto& c : cases)
  {
    struct Opener
    {
      UI::Frame* frame;
      String text;
      bool accepted;
      bool opened;
    } opener{ m_pHost->GetFrame(), String("old"), false, false };
    // "event" comes before the view's own key handler, which takes every key.
    const gulong handler = g_signal_connect(
      view, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* any, gpointer data) -> gboolean {
        auto* o = static_cast<Opener*>(data);
        if (o->opened || any->type != GDK_KEY_PRESS || any->key.is_modifier)
          return FALSE;
        o->opened = true;
        WhenReady typer([]() { return EntryShown(); }, []() {
          TypeText("b");
          PressKey(XK_Return);
        });
        o->accepted = UI::Native::InlineEditor::Run(o->frame, UI::Point(200, 150), o->text, checked_value<int>(), {},
                                                    false, 0);
        return TRUE;
      }),
      &opener);
    gtk_widget_grab_focus(view);
    PressKey(c.opening);
    EXPECT_TRUE(PumpUntil([&opener]() { return opener.opened && !Entry(); })) << c.opening;
    g_signal_handler_disconnect(view, handler);
    EXPECT_TRUE(opener.accepted) << c.opening;
    EXPECT_STREQ(opener.text.c_str(), c.expected) << c.opening;
  }
}

// What the clipboard serves is outside input: the entry holds at most 65534 bytes, cut where a
// character starts, with the bell and a line that names the field edited.
TEST_F(InlineEditorGuiTest, APastePastTheBoundIsCutAndSaid)
{
  UI::Window* field = new UI::Window(m_pHost->GetFrame(), nullptr, "Email Edit");
  field->SetRect(150, 140, 100, 20);
  m_pHost->GetFrame()->SetFocusedWindow(field);
  std::string pasted;
  while (pasted.size() < 70000)
    pasted += "\xc3\xa9";
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, pasted.c_str(), static_cast<gint>(pasted.size()));
  String text("ab");
  std::unique_ptr<WhenReady> ender;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Edit(text, [&ender]() {
    PressKey(XK_End);
    PressKey(XK_v, { XK_Control_L });
    ender.reset(new WhenReady([]() { return Entry() && strlen(gtk_entry_get_text(GTK_ENTRY(Entry()))) > 2; },
                              []() { PressKey(XK_Return); }));
  }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Two bytes a character: the last that would cross the bound is left out whole.
  EXPECT_EQ(std::string(text.c_str()), "ab" + pasted.substr(0, 65532));
  EXPECT_EQ(said, "Email Edit: holds at most 65534 bytes typed or pasted; the rest was left out\n");
  m_pHost->GetFrame()->SetFocusedWindow(nullptr);
  delete field;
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

// A screen reader hears where the focus went only once the edit has ended, and must still find the
// element it last heard focused: the view keeps its entry from one edit to the next. Between edits the
// entry shows nowhere, even when the whole window is shown, and holds nothing of the last edit; it goes
// with its view.
TEST_F(InlineEditorGuiTest, TheViewKeepsItsEntryHiddenAndEmptyBetweenEdits)
{
  GtkWidget* kept = nullptr;
  float alignment = -1;
  String text("secret");
  EXPECT_TRUE(Edit(text, [&]() {
    kept = Entry();
    alignment = gtk_entry_get_alignment(GTK_ENTRY(kept));
    PressKey(XK_Return);
  }, 160, UI::Point(200, 150), 2));
  ASSERT_TRUE(kept);
  EXPECT_EQ(alignment, 1.0f);
  g_object_add_weak_pointer(G_OBJECT(kept), reinterpret_cast<gpointer*>(&kept));
  GtkWidget* view = View(m_pHost);
  gtk_widget_show_all(gtk_widget_get_toplevel(view));
  Flush();
  ASSERT_TRUE(kept);
  EXPECT_EQ(gtk_widget_get_parent(kept), view);
  EXPECT_FALSE(gtk_widget_get_visible(kept));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(kept)), "");

  // An alignment code of none of the three kinds is GTK's default again, whatever the last edit set.
  GtkWidget* second = nullptr;
  String other("other");
  EXPECT_TRUE(Edit(other, [&]() {
    second = Entry();
    alignment = gtk_entry_get_alignment(GTK_ENTRY(second));
    PressKey(XK_Return);
  }, 160, UI::Point(200, 150), 7));
  EXPECT_EQ(second, kept);
  EXPECT_EQ(alignment, 0.0f);
  EXPECT_STREQ(other.c_str(), "other");

  m_pHost->Destroy(true);
  EXPECT_FALSE(kept);
  if (kept)
    g_object_remove_weak_pointer(G_OBJECT(kept), reinterpret_cast<gpointer*>(&kept));
}

// An edit begun while another edits in the same view (from a timer, say) has an entry of its own: the
// edit under it keeps what it held, as its entry gave up the focus.
TEST_F(InlineEditorGuiTest, AnEditBegunDuringAnotherInTheViewHasAnEntryOfItsOwn)
{
  String outer("outer");
  String inner("inner");
  GtkWidget* outerEntry = nullptr;
  GtkWidget* innerEntry = nullptr;
  bool innerAccepted = false;
  EXPECT_TRUE(Edit(outer, [&]() {
    outerEntry = Entry();
    WhenReady typer([]() { return EntryShown() && gtk_entry_get_text(GTK_ENTRY(Entry())) == std::string("inner"); }, [&]() {
      innerEntry = Entry();
      TypeText("b");
      PressKey(XK_Return);
    });
    innerAccepted = UI::Native::InlineEditor::Run(m_pHost->GetFrame(), UI::Point(200, 200), inner,
                                                  checked_value<int>(), {}, false, 0);
    // Ends the edit under it, should that still run.
    PressKey(XK_Return);
  }));
  EXPECT_TRUE(innerAccepted);
  EXPECT_NE(innerEntry, outerEntry);
  EXPECT_STREQ(inner.c_str(), "b");
  EXPECT_STREQ(outer.c_str(), "outer");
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
