/*
 * Connects the framework's process-wide hooks to their GTK versions and disconnects them again.
 * Install checks its guards, hands each hook an object, a function or a lambda, then marks the
 * layer installed and puts up the menu. Uninstall gives most of those hooks null or
 * default-constructed values before it destroys the cursor and delegate objects they pointed to.
 * The installed flag ties the calls together: it makes a second Install or a stray Uninstall
 * harmless and holds back InstallApplicationMenu until the layer is in place.
 */
#include "UI/Native/NativeLayer.h"

#include "Platform/Display.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Application.h"
#include "UI/AccessibilityServerRoot.h"
#include "UI/ApplicationDelegate.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Cursor.h"
#include "UI/Designer/DesignerMessages.h"
#include "UI/Frame.h"
#include "UI/DisplayGeometry.h"
#include "UI/Drawing/DrawingPlatformHooks.h"
#include "UI/Native/ApplicationMenuBar.h"
#include "UI/Native/ScreenshotCommands.h"
#include "UI/Native/DisplayLayout.h"
#include "UI/Native/EventFilter.h"
#include "UI/Native/HCApplicationDelegate.h"
#include "UI/Native/MessageBox.h"
#include "UI/Native/NativeCursors.h"
#include "UI/Native/PlatformSupportFactoryCocoa.h"

#include <memory>

namespace UI::Native {

namespace {

bool g_bInstalled = false;
std::unique_ptr<NativeCursors> g_pCursors;
std::unique_ptr<HCApplicationDelegate> g_pDelegate;

bool CapsLockForDrawing()
{
  return UI::Native::IsCapsLockOn();
}

Point CursorPositionForDrawing()
{
  return Cursor::GetPosition();
}

void ShowAutomationMessage(const String& caption, const String& text)
{
  const unsigned int kInformational = 0;
  ShowMessage(nullptr, caption, text, 0, kInformational);
}

} // namespace

bool NativeLayer::Install()
{
  // A repeated call reports success and keeps the present objects, so pointers already handed out
  // stay valid.
  if (g_bInstalled)
    return true;
  // Nothing has been changed at this point, so after a false result a later call can still install
  // the layer.
  if (!Platform::HasDisplay())
    return false;
  SetPlatformSupport(new PlatformSupportFactoryCocoa());
  SetDesignerMessageHandler([](Frame* frame, const String& caption, const String& text) {
    ShowMessage(frame ? frame->GetNativeView() : nullptr, caption, text, 0, 0);
  });
  SetDesignerScreenshotCommands(DesignerScreenshotCommands{&SaveScreenshotToFile, &CopyScreenshotToClipboard});
  g_pCursors.reset(new NativeCursors());
  // Cursor gets a bare pointer while g_pCursors keeps ownership, so Uninstall must clear the
  // platform before it resets g_pCursors.
  Cursor::SetPlatform(g_pCursors.get());
  SetDisplayLister([](std::vector<Rect>& displays) { return DisplayLayout::Current().ListUsableMainFirst(displays); });
  DrawingPlatformHooks hooks;
  hooks.m_fnIsCapsLockOn = &CapsLockForDrawing;
  hooks.m_fnGetCursorPosition = &CursorPositionForDrawing;
  DrawingPlatformHooks::Install(hooks);
  // A delegate that is already set is kept. g_pDelegate then stays null, which tells Uninstall
  // that there is none of its own to take back.
  if (!GetApplicationDelegate())
  {
    g_pDelegate.reset(new HCApplicationDelegate());
    SetApplicationDelegate(g_pDelegate.get());
  }
  // The native dialogs: the debug timer's alert, and the application menu's shortcuts (Quit).
  InstallTimingAlertHandler();
  TestAutomation::TestAutomationCore::SetMessageBoxFunction(&ShowAutomationMessage);
  // The file explorer's questions (overwrite, replace, delete) are message boxes.
  FileExplorerView::SetQuestionHandler([](bool okCancel, const String& caption, const String& message) {
    const unsigned int kInformational = 0;
    return okCancel ? AskOkCancel(nullptr, caption, message, false, 0, kInformational)
                    : AskYesNo(nullptr, caption, message, false, 0, kInformational);
  });
  // And why a command changed nothing.
  FileExplorerView::SetMessageHandler([](const String& caption, const String& message) {
    const unsigned int kWarning = 2;
    ShowMessage(nullptr, caption, message, 0, kWarning);
  });
  AccessibilityServerRoot::SetFactory([](Frame* frame) { return new AccessibilityServerRootCocoa(frame); });
  EventFilter::TakeEvents();
  // Must come before the menu call, because InstallApplicationMenu does nothing while the flag is
  // false.
  g_bInstalled = true;
  InstallApplicationMenu();
  return true;
}

void NativeLayer::InstallApplicationMenu()
{
  if (g_bInstalled && ::Application::s_pInstance)
    ApplicationMenuBar::Install(::Application::s_pInstance->GetMainMenu());
}

void NativeLayer::Uninstall()
{
  if (!g_bInstalled)
    return;
  SetPlatformSupport(nullptr);
  SetDesignerScreenshotCommands(DesignerScreenshotCommands());
  TestAutomation::TestAutomationCore::SetMessageBoxFunction(nullptr);
  AccessibilityServerRoot::SetFactory(AccessibilityServerRoot::Factory());
  Cursor::SetPlatform(nullptr);
  FileExplorerView::SetQuestionHandler(FileExplorerView::QuestionHandler());
  FileExplorerView::SetMessageHandler(FileExplorerView::MessageHandler());
  SetDisplayLister(DisplayLister());
  DrawingPlatformHooks::Install(DrawingPlatformHooks());
  // Only the delegate made by Install is withdrawn. One that was set before Install, or put in its
  // place since, stays.
  if (g_pDelegate && GetApplicationDelegate() == g_pDelegate.get())
    SetApplicationDelegate(nullptr);
  // Destroyed last, when the application and Cursor no longer point to these objects.
  g_pDelegate.reset();
  g_pCursors.reset();
  g_bInstalled = false;
}

bool NativeLayer::IsInstalled()
{
  return g_bInstalled;
}

} // namespace UI::Native
