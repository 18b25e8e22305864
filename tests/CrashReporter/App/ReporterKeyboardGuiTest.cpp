#include "CrashReporter/App/ButtonColors.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/MainWindow.h"
#include "CrashReporter/App/RegisterCanvasFonts.h"
#include "CrashReporter/App/ResultsWindow.h"
#include "FixtureFonts.h"
#include "Platform/Launcher.h"
#include "ReportFixture.h"
#include "UI/AnimationHandler.h"
#include "UI/Application.h"
#include "UI/Canvas.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/InlineEditor.h"
#include "CrashReporter/CrashReportUploader.h"
#include "Platform/MainLoop.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/PlatformSupport.h"
#include "WhenReady.h"
#include "Util/Clipboard.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/ResourceManager.h"
#include "Updater/UpdateEntry.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hc::test::gui::WhenReady;

const unsigned int kTab = 9;
const unsigned int kReturn = 13;
const unsigned int kEscape = 27;
const unsigned int kSpace = 32;

// Iterates the main context until the condition holds (bounded; only a fault runs into the bound).
bool PumpUntil(const std::function<bool()>& condition)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// The toplevel that has the keyboard, or null.
GtkWidget* ActiveToplevel()
{
  GtkWidget* active = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* entry = windows; entry; entry = entry->next)
  {
    if (gtk_window_is_active(GTK_WINDOW(entry->data)))
      active = GTK_WIDGET(entry->data);
  }
  g_list_free(windows);
  return active;
}

// Puts a press of the key and its release into the event queue, for the window that has the keyboard,
// as the display sends them: through the whole way a key goes, the toolkit's listeners first.
void PressKey(guint keyval, GdkModifierType state = GdkModifierType(0))
{
  GtkWidget* target = ActiveToplevel();
  ASSERT_TRUE(target);
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE })
  {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target)));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gdk_event_put(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

uint32_t PixelAt(UI::MemoryDrawContext& dc, int x, int y)
{
  boost::shared_ptr<UI::Native::DIBSection> surface = dc.GetDIBSection();
  if (!surface || x < 0 || y < 0 || x >= surface->GetWidth() || y >= surface->GetHeight())
    return 0;
  return surface->GetPixels()[size_t(y) * surface->GetStride() + size_t(x)] & 0xffffffu;
}

// The ring's colour just outside each edge's middle of a window (canvas coordinates).
bool RingAround(UI::MemoryDrawContext& dc, const UI::Rect& rect)
{
  const uint32_t ring = UI::FocusRing::kColor & 0xffffffu;
  const int outside = UI::FocusRing::kGap + 1;
  const int midX = (rect.left + rect.right) / 2;
  const int midY = (rect.top + rect.bottom) / 2;
  return PixelAt(dc, rect.left - outside, midY) == ring && PixelAt(dc, rect.right + outside, midY) == ring &&
         PixelAt(dc, midX, rect.top - outside) == ring && PixelAt(dc, midX, rect.bottom + outside) == ring;
}

// Types into the inline editor once it is open and ends it with Return, as a user at the keyboard.
struct Typist
{
  const char* m_text;
  bool m_bDone;

  static gboolean Step(gpointer data)
  {
    Typist* typist = static_cast<Typist*>(data);
    GtkWidget* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
    if (!entry)
      return G_SOURCE_CONTINUE;
    gtk_entry_set_text(GTK_ENTRY(entry), typist->m_text);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gtk_widget_get_toplevel(entry))));
    event->key.keyval = GDK_KEY_Return;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(event);
    gdk_event_free(event);
    typist->m_bDone = true;
    return G_SOURCE_REMOVE;
  }
};

class ReporterKeyboardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    m_pApplication = std::make_shared<Application>("Halcyra", "CrashReporter");
    if (!UI::Native::NativeLayer::Install())
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(Util::ResourceManager::Instance().Load(Util::FolderPath(Util::Path::GetApplicationFolder(true))));
    m_pCanvas.reset(new UI::Canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout"));
    UI::UseFocusRing(m_pCanvas.get());
  }

  void TearDown() override
  {
    m_pHost.reset();
    m_pCanvas.reset();
    UI::Native::NativeLayer::Uninstall();
    m_pApplication.reset();
  }

  // The window shown and key, as the reporter brings it up: a window that is not key only notes the
  // focus it is given. The mark jumps instead of sliding, so each step is seen where it ends. Settled,
  // the window has also drawn once: the display's focus events of its first moments (which may take
  // the key away and give it back) have come in by then.
  UI::MainWindow* MakeMainWindow(bool settled = true)
  {
    m_pHost.reset(UI::Native::CreateHostWindow(m_pCanvas.get(), "CrashReporter Host Window", nullptr,
                                               m_pApplication->GetConfigFile()));
    const UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
    UI::ApplicationMainWindow::CreateMainHostWindow(m_pHost.get(), m_pCanvas.get(), "", UI::Rect(0, 445, 0, 534),
                                                    false, "Halcyra Crash Reporter", false, style, true, false);
    UI::MainWindow* window = new UI::MainWindow(m_pCanvas.get(), m_pHost.get(), m_pApplication, m_pReport.get());
    m_pHost->BringToFront(true, true);
    UI::Frame* frame = window->GetFrame();
    frame->GetAnimator()->m_bAnimateFocusIndicator = false;
    EXPECT_TRUE(PumpUntil([frame] { return UI::Native::IsKeyWindow(frame->GetNativeView()); }));
    if (settled)
      Settle(frame);
    return window;
  }

  static void Settle(UI::Frame* frame)
  {
    GtkWidget* toplevel = gtk_widget_get_toplevel(static_cast<GtkWidget*>(frame->GetNativeView()));
    bool drawn = false;
    const gulong handler = g_signal_connect_after(
      toplevel, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return FALSE;
      }),
      &drawn);
    EXPECT_TRUE(PumpUntil([&] { return drawn && UI::Native::IsKeyWindow(frame->GetNativeView()); }));
    g_signal_handler_disconnect(toplevel, handler);
  }

  // Runs the application's loop until it ends, at most `seconds`; false when the bound ended it.
  bool RunApplication(unsigned int seconds)
  {
    bool bounded = false;
    const guint guard = g_timeout_add_seconds(seconds, +[](gpointer data) -> gboolean {
      *static_cast<bool*>(data) = true;
      Platform::MainLoop::QuitAll();
      return G_SOURCE_REMOVE;
    }, &bounded);
    m_pApplication->Run();
    if (!bounded)
      g_source_remove(guard);
    return !bounded;
  }

  // Takes an end of the loop asked for while none ran (a main window destroyed), so that the next run
  // runs.
  static void TakePendingQuit()
  {
    bool ran = false;
    const guint idle = g_idle_add(+[](gpointer data) -> gboolean {
      *static_cast<bool*>(data) = true;
      Platform::MainLoop::Quit();
      return G_SOURCE_REMOVE;
    }, &ran);
    Platform::MainLoop::Run();
    if (!ran)
      g_source_remove(idle);
  }

  std::shared_ptr<Application> m_pApplication;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<CrashReport> m_pReport = hc::test::MakeReport({ { "BreakpadProduct", "Echo" } });
  std::unique_ptr<UI::Native::HostWindow> m_pHost;
};

// The window opens as a dialog that asks for text does: the comment box has the frame's focus and the
// toolkit's from the moment the window is key, before any paint has placed the editor, so a key typed
// at once lands in it; the ring marks it, its accessible says it is focused, and Tab runs the order on
// from there both ways.
TEST_F(ReporterKeyboardTest, MainWindowOpensInTheCommentBoxAndTabGoesOnFromThere)
{
  UI::MainWindow* window = MakeMainWindow(false);
  UI::Frame* frame = window->GetFrame();
  UI::NativeMultilineTextBox* box = window->m_pCommentsBox;
  const std::vector<UI::Window*> order = { box, window->m_pEmailEdit, window->m_pIgnoreButton,
                                           window->m_pSendButton };
  // The update link leads the order; hidden until a notice shows, it is passed over here.
  std::vector<UI::Window*> withLink = order;
  withLink.insert(withLink.begin(), window->m_pUpdateLink);
  EXPECT_EQ(frame->GetTabOrder(), withLink);

  EXPECT_EQ(frame->GetFocusedWindow(), box);
  GtkWidget* textView = box->GetTextView();
  ASSERT_TRUE(textView);
  EXPECT_TRUE(gtk_widget_has_focus(textView));
  GtkWidget* toplevel = gtk_widget_get_toplevel(textView);
  ASSERT_TRUE(GTK_IS_WINDOW(toplevel));
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  key->key.keyval = GDK_KEY_x;
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(toplevel, key);
  gdk_event_free(key);
  EXPECT_STREQ(box->GetText().c_str(), "x");
  // Assistive technology hears of the focus once the toolkit's focus events have gone round.
  AtkObject* accessible = gtk_widget_get_accessible(textView);
  EXPECT_TRUE(PumpUntil([accessible] {
    AtkStateSet* states = atk_object_ref_state_set(accessible);
    const bool focused = atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
  }));

  Settle(frame);
  UI::MemoryDrawContext* painted = dynamic_cast<UI::MemoryDrawContext*>(frame->GetDrawContext());
  ASSERT_TRUE(painted);
  UI::MemoryDrawContext& dc = *painted;
  frame->Invalidate(UI::Rect(0, 445, 0, 534), false);
  frame->Paint(true);
  for (UI::Window* control : order)
    EXPECT_EQ(RingAround(dc, control->GetCanvasRect()), control == box) << control->GetName().c_str();

  // Tab from the comment box: the order on from there, round again; Shift+Tab: the order backwards.
  const std::vector<UI::Window*> forward = { order[1], order[2], order[3], order[0] };
  const std::vector<UI::Window*> backward = { order[3], order[2], order[1], order[0] };
  for (bool ahead : { true, false })
  {
    const std::vector<UI::Window*>& expected = ahead ? forward : backward;
    for (size_t i = 0; i < expected.size(); ++i)
    {
      frame->MoveFocus(ahead);
      EXPECT_EQ(frame->GetFocusedWindow(), expected[i]) << ahead << " " << i;
      frame->Paint(true);
      for (UI::Window* control : order)
      {
        // The ring marks the focused control alone, the native comment box included.
        EXPECT_EQ(RingAround(dc, control->GetCanvasRect()), control == expected[i])
          << ahead << " " << i << " " << control->GetName().c_str();
      }
    }
  }
}

TEST_F(ReporterKeyboardTest, MainWindowKeysPressTheFocusedButtonOnlyAndEscapeDiscardsNothing)
{
  UI::MainWindow* window = MakeMainWindow();
  UI::Frame* frame = window->GetFrame();
  int ignored = 0;
  window->m_pIgnoreButton->m_clicked.Connect([&ignored] { ++ignored; });

  // Escape would throw the report and the typed comment away: it is no Ignore.
  frame->SetFocusedWindow(window->m_pIgnoreButton);
  EXPECT_FALSE(window->OnKeyPress(kEscape, 0, false));
  EXPECT_EQ(ignored, 0);
  // With the e-mail field focused, Space and Return are not the buttons'.
  frame->SetFocusedWindow(window->m_pEmailEdit);
  EXPECT_FALSE(window->OnKeyPress(kSpace, 0, false));
  EXPECT_FALSE(window->OnKeyPress(kReturn, 0, false));
  EXPECT_EQ(ignored, 0);
  frame->SetFocusedWindow(window->m_pIgnoreButton);
  EXPECT_TRUE(window->OnKeyPress(kSpace, 0, false));
  EXPECT_TRUE(window->OnKeyPress(kReturn, 0x10, false));
  EXPECT_EQ(ignored, 2);
}

// Once the update notice shows, its link stands before the comment in the Tab order, and Space or Return
// on it opens the download address; elsewhere they leave it alone, and a held key opens it once.
TEST_F(ReporterKeyboardTest, TheUpdateLinkIsReachedAndOpenedByKeys)
{
  std::vector<std::string> opened;
  Platform::Launcher::SetOpenHook([&opened](const std::string& uri) {
    opened.push_back(uri);
    return true;
  });
  UI::MainWindow* window = MakeMainWindow();
  UI::Frame* frame = window->GetFrame();
  Updater::UpdateEntry entry;
  entry.m_product = "Echo";
  entry.m_installedVersion = "5.0";
  entry.m_newVersion = "5.2";
  entry.m_link = "https://example.com/echo";
  window->ShowUpdateNotice(entry);
  UI::Hyperlink* link = window->m_pUpdateLink;
  ASSERT_TRUE(link->IsVisible());

  UI::MemoryDrawContext* painted = dynamic_cast<UI::MemoryDrawContext*>(frame->GetDrawContext());
  ASSERT_TRUE(painted);
  // The window opened in the comment box; the link stands before it.
  frame->MoveFocus(false);
  EXPECT_EQ(frame->GetFocusedWindow(), link);
  frame->Invalidate(UI::Rect(0, 445, 0, 534), false);
  frame->Paint(true);
  EXPECT_TRUE(RingAround(*painted, link->GetCanvasRect()));
  frame->MoveFocus(true);
  EXPECT_EQ(frame->GetFocusedWindow(), window->m_pCommentsBox);
  frame->MoveFocus(false);
  EXPECT_EQ(frame->GetFocusedWindow(), link);

  const struct
  {
    UI::Window* m_pFocus;
    unsigned int m_key;
    bool m_bRepeat;
    bool m_bOpens;
  } cases[] = {
    { link, kReturn, false, true },
    { link, kSpace, false, true },
    { link, kSpace, true, false },
    { link, 'a', false, false },
    { window->m_pEmailEdit, kReturn, false, false },
    { nullptr, kSpace, false, false },
  };
  for (const auto& c : cases)
  {
    opened.clear();
    frame->SetFocusedWindow(c.m_pFocus);
    window->OnKeyPress(c.m_key, 0, c.m_bRepeat);
    EXPECT_EQ(opened, c.m_bOpens ? std::vector<std::string>{ "https://example.com/echo" } : std::vector<std::string>())
      << c.m_key << " " << c.m_bRepeat;
  }
  Platform::Launcher::SetOpenHook(nullptr);
}

TEST_F(ReporterKeyboardTest, TabAndCtrlTabLeaveTheCommentBoxWithoutTypingATab)
{
  UI::MainWindow* window = MakeMainWindow();
  UI::Frame* frame = window->GetFrame();
  UI::NativeMultilineTextBox* box = window->m_pCommentsBox;
  ASSERT_TRUE(PumpUntil([&] { return box->m_pScrollView && gtk_widget_get_parent(box->m_pScrollView); }));
  GtkWidget* textView = box->GetTextView();
  GtkWindow* toplevel = GTK_WINDOW(gtk_widget_get_toplevel(textView));

  struct Case
  {
    guint keyval;
    GdkModifierType state;
    UI::Window* to;
    const char* typed; // into the e-mail field's editor, which a Tab onto the field opens
  };
  const Case cases[] = {
    { GDK_KEY_Tab, GdkModifierType(0), window->m_pEmailEdit, "tab@example.com" },
    { GDK_KEY_Tab, GDK_CONTROL_MASK, window->m_pEmailEdit, "ctrl@example.com" },
    { GDK_KEY_ISO_Left_Tab, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), window->m_pSendButton, nullptr },
    { GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, window->m_pSendButton, nullptr },
  };
  for (const Case& c : cases)
  {
    frame->SetFocusedWindow(box);
    // The frame's focus hands the editor the keys.
    EXPECT_EQ(gtk_window_get_focus(toplevel), textView);
    // Stands in for the user at the open e-mail editor: types, then Return through the event queue.
    Typist typist{ c.typed ? c.typed : "", false };
    const guint typing = g_timeout_add(10, &Typist::Step, &typist);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(textView)));
    event->key.keyval = c.keyval;
    event->key.state = c.state;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(textView, event);
    gdk_event_free(event);
    if (!typist.m_bDone)
      g_source_remove(typing);
    EXPECT_EQ(frame->GetFocusedWindow(), c.to) << c.keyval << " " << c.state;
    EXPECT_NE(gtk_window_get_focus(toplevel), textView) << c.keyval << " " << c.state;
    EXPECT_TRUE(box->GetText().IsEmpty()) << box->GetText().c_str();
    if (c.typed)
    {
      EXPECT_STREQ(window->m_pEmailEdit->GetText().c_str(), c.typed);
    }
  }

  // A click into the editor makes the box the frame's focused window.
  frame->SetFocusedWindow(window->m_pSendButton);
  gtk_widget_grab_focus(textView);
  EXPECT_EQ(frame->GetFocusedWindow(), box);
}

// After Escape the e-mail field still has the keyboard, however it got it: the next key opens the editor
// as a click does, with the text selected, and lands in it; Return and the keypad's Enter only open it.
TEST_F(ReporterKeyboardTest, TheEmailFieldTakesTheNextKeyAfterEscape)
{
  const struct
  {
    bool byTab; // the editor opened by Tab and cancelled with Escape; else the field focused as a screen
                // reader's grab_focus does
    std::vector<guint> keys;
  } cases[] = {
    { true, { GDK_KEY_m, GDK_KEY_e, GDK_KEY_Return } },
    { true, { GDK_KEY_Return, GDK_KEY_m, GDK_KEY_e, GDK_KEY_Return } },
    { true, { GDK_KEY_KP_Enter, GDK_KEY_m, GDK_KEY_e, GDK_KEY_Return } },
    { false, { GDK_KEY_m, GDK_KEY_e, GDK_KEY_Return } },
    { false, { GDK_KEY_Return, GDK_KEY_m, GDK_KEY_e, GDK_KEY_Return } },
  };
  for (const auto& c : cases)
  {
    UI::MainWindow* window = MakeMainWindow();
    UI::Frame* frame = window->GetFrame();
    UI::SimpleEdit* field = window->m_pEmailEdit;
    int starts = 0;
    int entered = 0;
    field->m_editStarted.Connect([&starts] { ++starts; });
    field->m_textEntered.Connect([&entered] { ++entered; });
    // The keys go in from inside the loops they reach, as a user types into each editor as it opens.
    const auto type = [&] {
      EXPECT_EQ(frame->GetFocusedWindow(), field);
      EXPECT_STREQ(field->GetText().c_str(), "(optional)");
      for (guint key : c.keys)
        PressKey(key);
    };
    std::unique_ptr<WhenReady> escaper;
    std::unique_ptr<WhenReady> typist;
    if (c.byTab)
    {
      escaper.reset(new WhenReady([] { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; }, [&] {
        PressKey(GDK_KEY_Escape);
        typist.reset(new WhenReady([] { return UI::Native::InlineEditor::GetActiveEntry() == nullptr; }, type));
      }));
      PressKey(GDK_KEY_Tab);
    }
    else
    {
      frame->SetFocusedWindow(field);
      type();
    }
    EXPECT_TRUE(PumpUntil([&] { return entered == 1 && !UI::Native::InlineEditor::GetActiveEntry(); }))
      << c.byTab << " " << c.keys[0];
    EXPECT_STREQ(field->GetText().c_str(), "me") << c.byTab << " " << c.keys[0];
    // One editor took every key after Escape.
    EXPECT_EQ(starts, c.byTab ? 2 : 1) << c.byTab << " " << c.keys[0];
    EXPECT_EQ(frame->GetFocusedWindow(), field);
  }
}

// Ctrl+Q ends the run wherever the keyboard is: in the e-mail field's editor and in the results of a
// Send that succeeded or failed, as Ignore or Quit would there.
TEST_F(ReporterKeyboardTest, CtrlQQuitsFromTheEditorAndTheResults)
{
  enum class Where
  {
    Editor,
    AfterSuccess,
    AfterFailure
  };
  for (Where where : { Where::Editor, Where::AfterSuccess, Where::AfterFailure })
  {
    UI::MainWindow* window = MakeMainWindow();
    TakePendingQuit();
    window->m_pUploader.reset(new Crash::CrashReportUploader());
    window->m_pUploader->m_crashID = "hc-42";
    window->m_bShowResults = true;
    std::unique_ptr<WhenReady> quitter;
    std::function<bool()> open;
    if (where == Where::Editor)
    {
      open = [] { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; };
      PressKey(GDK_KEY_Tab);
    }
    else
    {
      open = [] {
        GtkWidget* results = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* entry = windows; entry; entry = entry->next)
        {
          const char* title = gtk_window_get_title(GTK_WINDOW(entry->data));
          if (title && std::string(title) == "Crash Submission Results" && gtk_window_is_active(GTK_WINDOW(entry->data)))
            results = GTK_WIDGET(entry->data);
        }
        g_list_free(windows);
        return results != nullptr;
      };
      g_idle_add(where == Where::AfterSuccess ? +[](gpointer data) -> gboolean {
        static_cast<UI::MainWindow*>(data)->OnUploadFinished(0, String());
        return G_SOURCE_REMOVE;
      } : +[](gpointer data) -> gboolean {
        static_cast<UI::MainWindow*>(data)->OnUploadFinished(1, String("Connection refused"));
        return G_SOURCE_REMOVE;
      }, window);
    }
    quitter.reset(new WhenReady(open, [] { PressKey(GDK_KEY_q, GDK_CONTROL_MASK); }));
    EXPECT_TRUE(RunApplication(5)) << static_cast<int>(where);
    EXPECT_TRUE(quitter->Done()) << static_cast<int>(where);
    EXPECT_FALSE(UI::Native::InlineEditor::GetActiveEntry());
    m_pHost.reset();
    TakePendingQuit();
  }
}

TEST_F(ReporterKeyboardTest, ResultsWindowKeys)
{
  struct Case
  {
    const char* m_message;
    std::vector<const char*> m_tabs;
  };
  const Case cases[] = {
    { "", { "Copy Button", "Quit Button", "Copy Button" } },
    // Without an ID there is nothing to copy: its hidden button is passed over.
    { "Connection refused", { "Quit Button", "Quit Button" } },
  };
  for (const Case& c : cases)
  {
    UI::MemoryDrawContext dc("Results");
    UI::Frame frame(m_pCanvas.get(), nullptr, &dc, UI::Point(0, 0), "Results Frame", UI::Rect(0, 445, 0, 270));
    UI::ResultsWindow* results = new UI::ResultsWindow(&frame, nullptr, "Results", "hc-42", c.m_message);
    frame.SetRootWindow(results);
    frame.SetDrawingEnabled(true);
    frame.GetAnimator()->m_bAnimateFocusIndicator = false;
    int done = 0;
    results->m_done.Connect([&done] { ++done; });

    // The dialog opens on Quit, its default, focused and marked: Space and Return press it.
    ASSERT_EQ(frame.GetFocusedWindow(), results->m_pQuitButton) << c.m_message;
    EXPECT_TRUE(results->m_pQuitButton->m_bDefault);
    EXPECT_FALSE(results->m_pCopyButton->m_bDefault);
    frame.Invalidate(UI::Rect(0, 445, 0, 270), false);
    frame.Paint(true);
    EXPECT_TRUE(RingAround(dc, results->m_pQuitButton->GetCanvasRect())) << c.m_message;
    EXPECT_TRUE(results->OnKeyPress(kSpace, 0, false));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(results->OnKeyPress(kReturn, 0, false));
    EXPECT_EQ(done, 2);
    done = 0;
    for (const char* name : c.m_tabs)
    {
      frame.MoveFocus(true);
      ASSERT_TRUE(frame.GetFocusedWindow()) << c.m_message;
      EXPECT_STREQ(frame.GetFocusedWindow()->GetName().c_str(), name) << c.m_message;
      frame.Invalidate(UI::Rect(0, 445, 0, 270), false);
      frame.Paint(true);
      EXPECT_TRUE(RingAround(dc, frame.GetFocusedWindow()->GetCanvasRect())) << name;
    }
    if (!*c.m_message)
    {
      Util::Clipboard::Put(checked_value<unsigned int>(), std::vector<uint8_t>(), "before");
      frame.SetFocusedWindow(results->m_pCopyButton);
      EXPECT_TRUE(results->OnKeyPress(kSpace, 0, false));
      EXPECT_STREQ(Util::Clipboard::GetText().c_str(), "hc-42");
      // Return on Copy Crash ID copies, and does not quit.
      Util::Clipboard::Put(checked_value<unsigned int>(), std::vector<uint8_t>(), "before");
      EXPECT_TRUE(results->OnKeyPress(kReturn, 0, false));
      EXPECT_STREQ(Util::Clipboard::GetText().c_str(), "hc-42");
      EXPECT_EQ(done, 0);
    }
    frame.SetFocusedWindow(results->m_pQuitButton);
    EXPECT_TRUE(results->OnKeyPress(kReturn, 0, false));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(results->OnKeyPress(kSpace, 0, false));
    EXPECT_EQ(done, 2);
    // Escape quits wherever the focus is; Tab is the frame's.
    frame.SetFocusedWindow(nullptr);
    EXPECT_TRUE(results->OnKeyPress(kEscape, 0, false));
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(results->OnKeyPress(kTab, 0, false));
  }
}

// A screen reader hears of the focus after the fact: the element it last heard focused must still be
// there when it hears where the focus went, or it takes the window for a new one and reads it whole
// again. A GTK dialog destroys no focused element; leaving the e-mail field's editor, by any key, must
// not either.
TEST_F(ReporterKeyboardTest, LeavingTheEmailEditorLeavesTheElementLastFocusedAlive)
{
  const struct
  {
    guint keyval;
    GdkModifierType state;
  } keys[] = {
    { GDK_KEY_Escape, GdkModifierType(0) },
    { GDK_KEY_Return, GdkModifierType(0) },
    { GDK_KEY_Tab, GdkModifierType(0) },
    { GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK },
  };
  for (const auto& key : keys)
  {
    UI::MainWindow* window = MakeMainWindow();
    AtkObject* editor = nullptr;
    WhenReady leaver([] { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; }, [&] {
      GtkWidget* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
      editor = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(entry)));
      PressKey(key.keyval, key.state);
    });
    PressKey(GDK_KEY_Tab);
    EXPECT_TRUE(PumpUntil([&] { return leaver.Done() && !UI::Native::InlineEditor::GetActiveEntry(); }))
      << key.keyval;
    ASSERT_TRUE(editor) << key.keyval;
    // A destroyed entry's element answers that it is defunct.
    AtkStateSet* states = atk_object_ref_state_set(editor);
    EXPECT_TRUE(states && !atk_state_set_contains_state(states, ATK_STATE_DEFUNCT)) << key.keyval;
    if (states)
      g_object_unref(states);
    // The screen reader goes up from there to what it shares with the element focused now: the element
    // keeps its place under the window.
    GtkWidget* view = static_cast<GtkWidget*>(window->GetFrame()->GetNativeView());
    AtkObject* top = gtk_widget_get_accessible(gtk_widget_get_toplevel(view));
    AtkObject* ancestor = editor;
    while (ancestor && ancestor != top)
      ancestor = atk_object_get_parent(ancestor);
    EXPECT_EQ(ancestor, top) << key.keyval;
    g_object_unref(editor);
  }
}

} // namespace
