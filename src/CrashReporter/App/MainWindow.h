#pragma once

#include "UI/ApplicationMainWindow.h"
#include "UI/LifeFlag.h"
#include "Updater/UpdateEntry.h"

#include <cstdint>
#include <functional>
#include <memory>

class Application;
class CrashReport;

namespace Crash {
class CrashReportUploader;
class SendObserver;
}

namespace Updater {
class UpdaterThread;
}

namespace UI {

class Bitmap;
class Hyperlink;
class MultiText;
class NativeMultilineTextBox;
class SimpleBannerBG;
class SimpleEdit;
class SimplePushButton;
class Text;

// The reporter's one window: which product crashed, a comment and an e-mail address, Send and Ignore.
// It owns the upload and the update check, whose result it shows as a notice.
class MainWindow : public ApplicationMainWindow
{
public:
  MainWindow(Canvas* canvas, Native::HostWindow* host, std::shared_ptr<Application> application, CrashReport* report);
  ~MainWindow() override;

  void RegisterDefaultColors();

  void OnSend();
  void OnSendShowingResults();
  void OnIgnore();
  void OnUploadFinished(int result, String message);
  void OnRectChanged() override;
  // The window's keyboard: Tab moves through the update link (when shown), the comment, the e-mail
  // field, Ignore and Send, and opens the e-mail field's editor when it arrives there; Space and Return
  // press the focused button or open the focused link.
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  // The update notice.
  static void IdleCallback(void* context);
  void CheckForUpdate();
  void ShowUpdateNotice(const Updater::UpdateEntry& entry);

  // The update check's address: the update server (a setting) and the version list's path.
  static String GetUpdateCheckURL();

  SimpleBannerBG* m_pBackground = nullptr;
  std::shared_ptr<Application> m_pApplication;
  // Owned: asked to stop, joined and deleted before the window goes, whatever ended the run.
  std::unique_ptr<Updater::UpdaterThread> m_pUpdaterThread;
  int32_t m_nRefconID = 0;
  MultiText* m_pExplanation = nullptr;
  MultiText* m_pDisclaimer = nullptr;
  Text* m_pDescribePrompt = nullptr;
  Text* m_pEmailLabel = nullptr;
  Text* m_pNote = nullptr;
  Text* m_pUpdateExplanation1 = nullptr;
  Text* m_pUpdateExplanation2 = nullptr;
  Hyperlink* m_pUpdateLink = nullptr;
  NativeMultilineTextBox* m_pCommentsBox = nullptr;
  SimpleEdit* m_pEmailEdit = nullptr;
  Bitmap* m_pAlertBitmap = nullptr;
  SimplePushButton* m_pSendButton = nullptr;
  SimplePushButton* m_pIgnoreButton = nullptr;
  bool m_bShowResults = false;
  CrashReport* m_pReport = nullptr;
  std::unique_ptr<Crash::CrashReportUploader> m_pUploader;
  // The check's result is taken once; after that, or once a stop was asked for, nothing polls.
  bool m_bUpdateCheckTaken = false;
  // Whoever owns what becomes of the report is told of each Send directly, on the transfer's own thread
  // as its request goes out and its answer comes, or here when it could not start.
  std::shared_ptr<Crash::SendObserver> m_pSendObserver;
  // Ignore ends the run: no Send may start after it.
  std::function<void()> m_ending;

private:
  SimplePushButton* CreateButton(const String& name, const String& caption);
  void StopUpdateCheck();
  // Runs the results dialog; false when this window was deleted while the dialog ran.
  bool ShowResults(const String& message, bool dumpKept, bool posted = false);

  LifeFlag m_life;
};

} // namespace UI
