#include "NativeFrameFixture.h"

#include "UI/Native/DialogShell.h"
#include "UI/Native/DialogWindow.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;
using UI::Native::Dialog::Shell;

namespace {

class DialogShellGuiTest : public NativeFrameFixture
{
protected:
  // A frame for a dialog, owned by the shell's host window once the shell is made.
  UI::Frame* NewFrame(const char* name)
  {
    return new UI::Frame(m_pCanvas.get(), nullptr, nullptr, UI::Point(), name, UI::Rect(0, 199, 0, 99));
  }

  static UI::Native::HostWindowStyle Style()
  {
    UI::Native::HostWindowStyle style;
    style.m_bResizable = false;
    style.m_bZoomBox = false;
    style.m_bCloseBox = true;
    return style;
  }

  static bool IsUp(Shell& shell)
  {
    return shell.IsRunning() && IsShownOnServer(View(shell.GetHostWindow()));
  }
};

// A root window that takes part in the run and records what the shell told it.
class RecordingDialog : public UI::Window, public UI::DialogWindow
{
public:
  RecordingDialog(UI::Frame* frame)
    : UI::Window(frame, nullptr, "Recording Dialog")
  {
  }
  void OnBeginModal() override { m_log += "begin;"; }
  void SetShell(Shell* shell) override
  {
    m_log += "shell;";
    m_pShell = shell;
    if (m_bEndAtOnce)
      shell->EndModal();
  }
  void OnShellClosing() override { m_log += "closing;"; }
  bool QueryClose() override
  {
    m_log += "query;";
    return m_bAllowClose;
  }

  std::string m_log;
  Shell* m_pShell = nullptr;
  bool m_bEndAtOnce = false;
  bool m_bAllowClose = true;
};

TEST_F(DialogShellGuiTest, EndModalAnswersTrueAndTheCloseButtonFalse)
{
  UI::Frame* frame = NewFrame("Results Frame");
  UI::Native::HostWindowStyle style = Style();
  Shell shell(frame, nullptr, "Crash Results Shell", "Crash Submission Results", style, UI::Rect(300, 499, 300, 399),
              false);
  EXPECT_STREQ(shell.GetHostWindow()->GetName().c_str(), "Crash Results Shell HostWindow");
  EXPECT_TRUE(shell.GetStyle().m_bHideTitleButtons);

  bool modal = false;
  bool nestedRefused = false;
  AtkRole role = ATK_ROLE_INVALID;
  WhenReady ender([&]() { return IsUp(shell); }, [&]() {
    GtkWidget* toplevel = gtk_widget_get_toplevel(View(shell.GetHostWindow()));
    modal = gtk_window_get_modal(GTK_WINDOW(toplevel));
    role = atk_object_get_role(gtk_widget_get_accessible(toplevel));
    nestedRefused = !shell.RunModal(nullptr);
    shell.EndModal();
  });
  EXPECT_TRUE(shell.RunModal(nullptr));
  EXPECT_TRUE(ender.Done());
  EXPECT_TRUE(modal);
  // A screen reader reads a dialog's message as it opens, where of a plain window it reads the title.
  EXPECT_EQ(role, ATK_ROLE_DIALOG);
  EXPECT_TRUE(nestedRefused);
  EXPECT_EQ(View(shell.GetHostWindow()), nullptr);

  // The same shell runs again; the window's close button ends it with false.
  WhenReady closer([&]() { return IsUp(shell); },
                   [&]() { gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(View(shell.GetHostWindow())))); });
  EXPECT_FALSE(shell.RunModal(nullptr));
  EXPECT_TRUE(closer.Done());
  EXPECT_FALSE(shell.IsRunning());
}

// Without a window manager nothing else gives the dialog the keys: they would go to whatever lies under
// the pointer, here the root window. With the pointer over the place where it opens, the dialog must not
// have the keys by the pointer first and lose them to take them again: a screen reader would hear it open
// twice.
TEST_F(DialogShellGuiTest, TheDialogTakesTheKeyboardFocusAsItOpens)
{
  const struct
  {
    int x;
    int y;
  } pointers[] = {{1, 1}, {400, 350}};
  for (const auto& pointer : pointers)
  {
    MovePointer(pointer.x, pointer.y);
    Shell shell(NewFrame("Results Frame"), nullptr, "Focus Shell", "Focus", Style(), UI::Rect(300, 499, 300, 399),
                false);
    std::string activity;
    shell.GetHostWindow()->m_sigActivated.Connect([&activity] { activity += "in;"; });
    shell.GetHostWindow()->m_sigDeactivated.Connect([&activity] { activity += "out;"; });
    bool focused = false;
    std::string seen;
    WhenReady ender([&]() { return IsUp(shell); }, [&]() {
      GtkWidget* toplevel = gtk_widget_get_toplevel(View(shell.GetHostWindow()));
      const ::Window dialog = GDK_WINDOW_XID(gtk_widget_get_window(toplevel));
      focused = PumpUntil([dialog]() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(XDisplay(), &focus, &revert);
        return focus == dialog;
      });
      // Focus events that come late have come 300 ms on.
      const gint64 settled = g_get_monotonic_time() + 300 * 1000;
      PumpUntil([settled] { return g_get_monotonic_time() > settled; });
      seen = activity;
      shell.EndModal();
    });
    EXPECT_TRUE(shell.RunModal(nullptr));
    EXPECT_TRUE(focused) << pointer.x;
    EXPECT_EQ(seen, "in;") << pointer.x;
  }
}

TEST_F(DialogShellGuiTest, OtherFramesAreBlockedWhileTheDialogRuns)
{
  UI::Native::HostWindow* main = MakeHost("Main", UI::Rect(20, 419, 20, 319));
  Shell shell(NewFrame("Dialog Frame"), View(main), "Blocking Shell", "Blocking", Style(), UI::Rect(0, 199, 0, 99), true);
  bool blocked = false;
  bool ownInput = false;
  bool transient = false;
  UI::Rect windowRect;
  WhenReady ender([&]() { return IsUp(shell); }, [&]() {
    blocked = !main->GetFrame()->IsInputEnabled();
    ownInput = shell.GetHostWindow()->GetFrame()->IsInputEnabled();
    GtkWindow* dialog = GTK_WINDOW(gtk_widget_get_toplevel(View(shell.GetHostWindow())));
    transient = gtk_window_get_transient_for(dialog) == GTK_WINDOW(gtk_widget_get_toplevel(View(main)));
    windowRect = shell.GetWindowRect();
    shell.EndModal();
  });
  EXPECT_TRUE(shell.RunModal(nullptr));
  EXPECT_TRUE(blocked);
  EXPECT_TRUE(ownInput);
  EXPECT_TRUE(transient);
  EXPECT_TRUE(main->GetFrame()->IsInputEnabled());
  // Centred over the 400 x 300 parent at (20, 20): 20 + (399 - 199) / 2 = 120, 20 + (299 - 99) / 2 = 120.
  EXPECT_EQ(windowRect.left, 120);
  EXPECT_EQ(windowRect.top, 120);
}

TEST_F(DialogShellGuiTest, NestedShellsEndInnermostFirst)
{
  Shell outer(NewFrame("Outer Frame"), nullptr, "Outer", "Outer", Style(), UI::Rect(100, 399, 100, 299), false);
  Shell inner(NewFrame("Inner Frame"), nullptr, "Inner", "Inner", Style(), UI::Rect(150, 349, 150, 249), false);
  std::vector<std::string> order;
  bool outerStillRunning = false;
  WhenReady startInner([&]() { return IsUp(outer); }, [&]() {
    WhenReady endBoth([&]() { return IsUp(inner); }, [&]() {
      // The outer end waits for the inner run; it must not end the inner one.
      outer.EndModal();
      outerStillRunning = outer.IsRunning() && inner.IsRunning();
      inner.EndModal();
    });
    order.push_back(inner.RunModal(nullptr) ? "inner true" : "inner false");
  });
  order.push_back(outer.RunModal(nullptr) ? "outer true" : "outer false");
  EXPECT_TRUE(outerStillRunning);
  EXPECT_EQ(order, (std::vector<std::string>{ "inner true", "outer true" }));
}

TEST_F(DialogShellGuiTest, DialogWindowTakesPartAndAnEarlyEndSkipsTheLoop)
{
  UI::Frame* frame = NewFrame("Own Frame");
  RecordingDialog* dialog = new RecordingDialog(frame);
  frame->SetRootWindow(dialog);
  Shell shell(frame, nullptr, "Own Shell", "Own", Style(), UI::Rect(100, 299, 100, 199), false);
  dialog->m_bEndAtOnce = true;
  EXPECT_TRUE(shell.RunModal(nullptr));
  EXPECT_EQ(dialog->m_log, "begin;shell;");
  EXPECT_FALSE(shell.IsRunning());

  // Close asks the dialog; a refusal keeps the run going.
  dialog->m_bEndAtOnce = false;
  dialog->m_log.clear();
  WhenReady closer([&]() { return IsUp(shell); }, [&]() {
    dialog->m_bAllowClose = false;
    shell.Close();
    dialog->m_bAllowClose = true;
    if (shell.IsRunning())
      gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(View(shell.GetHostWindow()))));
  });
  EXPECT_FALSE(shell.RunModal(nullptr));
  EXPECT_EQ(dialog->m_log, "begin;shell;query;closing;");
}

} // namespace
