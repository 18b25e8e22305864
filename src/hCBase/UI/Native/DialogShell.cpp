/*
 * Runs a frame as a modal dialog in its own host window and holds the caller in a nested loop
 * until the dialog ends. The constructor makes the host window object, RunModal creates and shows
 * its native window, and EndModal quits the loop and closes it. A run ended by EndModal or Close
 * returns true, while one ended by the host window's closing goes through OnHostWindowClosing and
 * returns false. m_pLoop is set only during a run, and m_bEnding marks a close that the shell
 * itself began.
 */
#include "UI/Native/DialogShell.h"

#include "UI/Canvas.h"
#include "UI/DisplayGeometry.h"
#include "UI/Drawing/Size.h"
#include "UI/Frame.h"
#include "UI/Native/DialogWindow.h"
#include "UI/Native/NestedLoop.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {
namespace Dialog {

namespace {

const int kGtkPlatformID = 2;

GtkWindow* ToplevelOf(void* view)
{
  GtkWidget* widget = static_cast<GtkWidget*>(view);
  if (!widget || !GTK_IS_WIDGET(widget))
    return nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

} // namespace

Shell::Shell(Frame* frame, void* parentView, const String& name, const String& title, const HostWindowStyle& style,
             const Rect& contentRect, bool centerOnParent)
  : Object(name)
  , m_pFrame(frame)
  , m_pDialogWindow(nullptr)
  , m_pStyle(new HostWindowStyle(style))
  , m_pParentView(parentView)
  , m_pModalView(nullptr)
  , m_title(title)
  , m_contentRect(contentRect)
  , m_bCenterOnParent(centerOnParent)
  , m_bResult(true)
  , m_pLoop(nullptr)
  , m_bEnding(false)
{
  // Stays null without a frame or when the root window is of another class, so each later use
  // tests it.
  if (frame)
    m_pDialogWindow = dynamic_cast<DialogWindow*>(frame->GetRootWindow());
  // Changes the shell's own copy; the caller's style is left as it was.
  m_pStyle->m_bHideTitleButtons = true;
  m_pHostWindow.reset(CreateHostWindow(frame ? frame->GetCanvas() : nullptr, String("%1 HostWindow").Arg(name), frame,
                                       nullptr));
  if (m_pHostWindow)
  {
    m_pHostWindow->SetKeyForwardValue(1, false);
    m_pHostWindow->m_bKeepOpenOnClose = true;
    m_pHostWindow->m_bAccessibleDialog = true;
    m_pHostWindow->m_sigClosing.Connect(this, &Shell::OnHostWindowClosing);
  }
}

Shell::~Shell()
{
  // A shell destroyed by a handler of its own run leaves that run to end by itself.
  if (m_pLoop)
    m_pLoop->Quit();
}

bool Shell::RunModal(void* parentView)
{
  // Refuses a second run while one is going on. The false returned here looks the same as that of
  // a dialog closed by its window.
  if (m_pLoop || m_pModalView || !m_pHostWindow)
    return false;
  NestedLoop loop;
  // The loop lives on this call's stack, so the pointer has to be cleared on each way out.
  m_pLoop = &loop;
  m_bResult = true;
  if (parentView)
    m_pParentView = parentView;
  if (m_pDialogWindow)
  {
    // m_pLoop is already set at this point, so an EndModal from inside OnBeginModal is recorded
    // and found by the test below.
    m_pDialogWindow->OnBeginModal();
    m_pDialogWindow->SetShell(this);
  }

  Rect rect = GetFrameRectForContentRect(m_contentRect, false, *m_pStyle, m_title);
  if (m_bCenterOnParent && m_pParentView)
  {
    const Rect parent = GetViewScreenRect(m_pParentView);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A parent from 100 to 900 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350. For a
    // dialog larger than its parent the offset turns negative, and ConstrainRectToDisplay has the
    // last word.
    rect.left = parent.left + ((parent.right - parent.left) - width) / 2;
    rect.top = parent.top + ((parent.bottom - parent.top) - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    rect = ConstrainRectToDisplay(rect);
  }

  // Ended before it could start (from OnBeginModal): no window, no loop.
  if (loop.IsQuitRequested())
  {
    m_pLoop = nullptr;
    return m_bResult;
  }
  m_pHostWindow->Create(m_pParentView, nullptr, m_title, rect, false, true, *m_pStyle, true);
  // If a handler ended the run during Create, m_pModalView stays null and the loop below is
  // skipped.
  if (!loop.IsQuitRequested())
  {
    m_pModalView = m_pHostWindow->GetNativeView();
    MakeModal(m_pParentView);
    // The dialog takes the keyboard focus as the main window does when it opens: asked once more now
    // that the window is shown. Without a window manager nothing else would give it the focus, and its
    // keys would go to whatever lies under the pointer.
    m_pHostWindow->BringToFront(false, true);
  }
  {
    // Confined to this block, so the blocker is gone before RunModal returns to its caller.
    Canvas::FrameInputBlocker blocker(m_pFrame ? m_pFrame->GetCanvas() : nullptr, m_pFrame);
    // EndModal from a show handler has asked the loop to quit already: Run returns at once.
    if (GetPlatformID() == kGtkPlatformID && m_pModalView)
      loop.Run();
  }
  m_pModalView = nullptr;
  m_pLoop = nullptr;
  return m_bResult;
}

void Shell::MakeModal(void* parentView)
{
  GtkWindow* window = ToplevelOf(m_pModalView);
  if (!window)
    return;
  GtkWindow* owner = ToplevelOf(parentView);
  if (!owner)
    owner = ToplevelOf(GetMainWindowContentView());
  // A window cannot be transient for itself, which could come up when the parent view lies in the
  // dialog. Without an owner the window is still made modal.
  if (owner && owner != window)
    gtk_window_set_transient_for(window, owner);
  gtk_window_set_modal(window, TRUE);
}

// Does nothing outside a run. The loop only gets a request to quit, so RunModal returns after the
// calling handler has unwound.
void Shell::EndModal()
{
  if (!m_pLoop)
    return;
  m_pLoop->Quit();
  if (m_pModalView && m_pHostWindow && !m_bEnding)
  {
    // Marks the close as the shell's own: if it raises m_sigClosing, OnHostWindowClosing must not
    // turn the result to false or come back here.
    m_bEnding = true;
    m_pHostWindow->Close();
    m_bEnding = false;
  }
  m_pModalView = nullptr;
}

void Shell::OnHostWindowClosing(HostWindow*)
{
  if (!m_pLoop || m_bEnding)
    return;
  m_bResult = false;
  if (m_pDialogWindow)
    m_pDialogWindow->OnShellClosing();
  // Harmless if OnShellClosing has already ended the run: m_pModalView is then null and the window
  // is not closed a second time.
  EndModal();
}

// The dialog window may refuse through QueryClose, and the run then goes on. Since this way leads
// straight to EndModal, m_bResult keeps its value of true.
void Shell::Close()
{
  if (!m_pDialogWindow || m_pDialogWindow->QueryClose())
    EndModal();
}

HostWindowStyle Shell::GetStyle() const
{
  return *m_pStyle;
}

Rect Shell::GetWindowRect() const
{
  return m_pHostWindow ? m_pHostWindow->GetWindowRect() : Rect();
}

void Shell::SetWindowRect(int left, int top, int width, int height)
{
  if (m_pHostWindow)
    m_pHostWindow->SetWindowRect(left, top, width, height);
}

checked_value<int> Shell::GetMinWidth() const
{
  return m_pHostWindow ? m_pHostWindow->m_minWidth : checked_value<int>();
}

checked_value<int> Shell::GetMaxWidth() const
{
  return m_pHostWindow ? m_pHostWindow->m_maxWidth : checked_value<int>();
}

checked_value<int> Shell::GetMinHeight() const
{
  return m_pHostWindow ? m_pHostWindow->m_minHeight : checked_value<int>();
}

checked_value<int> Shell::GetMaxHeight() const
{
  return m_pHostWindow ? m_pHostWindow->m_maxHeight : checked_value<int>();
}

// The limits are kept in the host window, and each setter calls ApplySizeLimits after storing its
// value. Without a host window the value is dropped.
void Shell::SetMinWidth(checked_value<int> width)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_minWidth = width;
  m_pHostWindow->ApplySizeLimits();
}

void Shell::SetMaxWidth(checked_value<int> width)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_maxWidth = width;
  m_pHostWindow->ApplySizeLimits();
}

void Shell::SetMinHeight(checked_value<int> height)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_minHeight = height;
  m_pHostWindow->ApplySizeLimits();
}

void Shell::SetMaxHeight(checked_value<int> height)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_maxHeight = height;
  m_pHostWindow->ApplySizeLimits();
}

// Stores both values before the one ApplySizeLimits call, so a new width is not applied with the
// old height.
void Shell::SetMinSize(const Size& size)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_minWidth = size.width;
  m_pHostWindow->m_minHeight = size.height;
  m_pHostWindow->ApplySizeLimits();
}

void Shell::SetMaxSize(const Size& size)
{
  if (!m_pHostWindow)
    return;
  m_pHostWindow->m_maxWidth = size.width;
  m_pHostWindow->m_maxHeight = size.height;
  m_pHostWindow->ApplySizeLimits();
}

bool Shell::RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                            const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment)
{
  // The Native:: qualifier is needed: the bare name would find this method first, and it would
  // call itself.
  return Native::RunInlineEditor(frame, centre, text, width, refusedCharacters, flag, alignment);
}

bool Shell::WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command,
                            int* key, void* reserved2, bool reservedFlag)
{
  return Native::WaitForKeyPress(frame, reserved, control, shift, option, command, key, reserved2, reservedFlag);
}

} // namespace Dialog
} // namespace Native
} // namespace UI
