#include "CrashReporter/App/MainWindow.h"

#include "CrashReporter/App/ButtonColors.h"
#include "CrashReporter/App/ButtonKeys.h"
#include "CrashReporter/App/DisplayCentring.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/RegisterCanvasFonts.h"
#include "CrashReporter/App/ReporterTexts.h"
#include "CrashReporter/App/ResultsWindow.h"
#include "CrashReporter/App/UpdateChoice.h"
#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
#include "UI/Application.h"
#include "UI/Canvas.h"
#include "UI/Controls/Bitmap.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/Native/DialogShell.h"
#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/Text/Font.h"
#include "Updater/UpdaterThread.h"
#include "Util/ConfigFile.h"

#include <utility>

namespace UI {
namespace {

const uint32_t kExplanationColor = 0xff000000u;
const uint32_t kNoticeColor = 0xffc80000u;
const uint32_t kPromptColor = 0xff000000u;
const uint32_t kBannerColor = 0xffcdcdcdu;
// The update link's left edge lies this far right of the second line's (inclusive) right edge.
const int kLinkGap = 6;
const unsigned int kLinkFont = 9u;

const unsigned int kTabKey = 9;
const unsigned int kShiftFlag = 0x10;

const char* const kEmailPlaceholder = "(optional)";
const char* const kVersionListPath = "/products/versions/?v=2";

Util::ConfigFile* Preferences(const std::shared_ptr<Application>& application)
{
  return application ? application->GetConfigFile() : nullptr;
}

} // namespace

MainWindow::MainWindow(Canvas* canvas, Native::HostWindow* host, std::shared_ptr<Application> application,
                       CrashReport* report)
  : ApplicationMainWindow(canvas, host)
  , m_pApplication(std::move(application))
  , m_pReport(report)
{
  RegisterDefaultColors();
  Frame* frame = GetFrame();
  frame->SetDrawingEnabled(true);
  RegisterCanvasFonts(canvas);

  m_pBackground = new SimpleBannerBG(frame, this, "background", kBannerColor, String("UI/png/crashreporter.png"));

  const String productName = GetReportProductName(report);

  m_pAlertBitmap = new Bitmap(frame, this, "Alert bitmap");
  m_pAlertBitmap->SetImage("UI/png/alert.png");

  const String explanation = BuildExplanationText(report);

  // Only a product number that parses gives a check worth asking for: a malformed one would be
  // compared as 0 and could pick any entry listing 0.
  const String refcon = FindServerParameter(report, "REFCON_ID");
  if (!refcon.IsEmpty())
  {
    const checked_value<int> number = refcon.ToInt(10);
    if (number.IsValid())
    {
      m_nRefconID = number.GetValue();
      const String url = GetUpdateCheckURL();
      m_pUpdaterThread.reset(new Updater::UpdaterThread("Updater Thread", url.c_str(), true, 2, false));
    }
  }

  m_pExplanation = new MultiText(frame, this, "Program Crashed Explanation", explanation, 0u, false, 0, 1,
                                 kExplanationColor, false);

  m_pNote = new Text(frame, this, "Note", "Note: ", 8u, 1, checked_value<Point>(), kNoticeColor,
                     checked_value<String>(), true);
  m_pNote->Hide();
  m_pUpdateExplanation1 = new Text(frame, this, "Update Explanation1", "", 0u, 1, checked_value<Point>(),
                                   kNoticeColor, checked_value<String>(), true);
  m_pUpdateExplanation1->Hide();
  m_pUpdateExplanation2 = new Text(frame, this, "Update Explanation2", "", 0u, 1, checked_value<Point>(),
                                   kNoticeColor, checked_value<String>(), true);
  m_pUpdateExplanation2->Hide();
  m_pUpdateLink = new Hyperlink(frame, this, "Update Link", "", "", "", kLinkFont, 4, false);
  m_pUpdateLink->Hide();

  m_pDisclaimer = new MultiText(frame, this, "Email Address Disclaimer",
                                "If you provide an email address, Halcyra support may contact you for more "
                                "information.",
                                0u, false, 0, 1, kExplanationColor, false);
  m_pDescribePrompt = new Text(frame, this, "Describe prompt text", "Please describe what happened:", 0u, 1,
                               checked_value<Point>(), kPromptColor, checked_value<String>(), true);
  m_pEmailLabel = new Text(frame, this, "Email field label", "Email Address (optional):", 0u, 1,
                           checked_value<Point>(), kPromptColor, checked_value<String>(), true);

  m_pSendButton = CreateButton("Submit Button", "Send");
  m_pSendButton->m_clicked.Connect(this, &MainWindow::OnSend);
  m_pSendButton->m_optionClicked.Connect(this, &MainWindow::OnSendShowingResults);
  m_pIgnoreButton = CreateButton("Ignore Button", "Ignore");
  m_pIgnoreButton->m_clicked.Connect(this, &MainWindow::OnIgnore);

  m_pCommentsBox = new NativeMultilineTextBox(frame, this, "Comments Box");
  m_pCommentsBox->m_layoutMode = 1;

  Util::ConfigFile* preferences = Preferences(m_pApplication);
  const String email = preferences ? preferences->GetString("UserEmail", kEmailPlaceholder) : String(kEmailPlaceholder);
  m_pEmailEdit = new SimpleEdit(frame, this, "Email Edit", email);
  m_pEmailEdit->SetTextColor(0xff000000u);
  m_pEmailEdit->m_layoutMode = 1;
  m_pEmailEdit->SetBorderColor(0xff000000u);
  m_pEmailEdit->SetBorderType(3);
  m_pEmailEdit->SetBackgroundColor(0xffe6e6e6u);

  frame->SetRootWindow(this);
  // A screen reader names the two fields by the prompts above them, as a sighted user reads them.
  frame->SetAccessibleLabel(m_pCommentsBox, m_pDescribePrompt);
  frame->SetAccessibleLabel(m_pEmailEdit, m_pEmailLabel);
  // The update notice is one sentence drawn in four pieces: a screen reader reads it whole, the
  // download link inside it.
  frame->SetAccessibleSentence({ m_pNote, m_pUpdateExplanation1, m_pUpdateExplanation2, m_pUpdateLink });
  // The update link is passed over while it is hidden.
  frame->SetTabOrder({ m_pUpdateLink, m_pCommentsBox, m_pEmailEdit, m_pIgnoreButton, m_pSendButton });
  KeepFocusMarked(frame);

  if (host)
  {
    host->SetIdleCallback(&MainWindow::IdleCallback, this);
    StartIdleTimer(33);
  }

  m_layoutName = "MainWindow";
  LoadLayout();
  OnRectChanged();
  // Only now has the explanation its box: names too long for it are cut there, so that the sentence,
  // and with it the host program's name, shows whole.
  m_pExplanation->SetText(
    BuildExplanationText(report, [this](const String& text) { return m_pExplanation->FitsText(text); }));

  // The window asks for a comment, so it opens with the comment box focused and marked: what is typed
  // at once lands there, and Tab goes on from there. A window that is not yet key takes the focus when
  // it becomes key.
  frame->SetFocusedWindow(m_pCommentsBox);
  frame->ShowFocusIndicator();

  if (m_pUpdaterThread)
    m_pUpdaterThread->Start();
}

MainWindow::~MainWindow()
{
  if (m_pHostWindow)
    m_pHostWindow->SetIdleCallback(Native::HostWindow::IdleCallback(), nullptr);
  // Never joined here: a check that is still looking up a name or reading a reply ends on its own
  // while the window is gone and the program exits.
  Updater::UpdaterThread::Release(std::move(m_pUpdaterThread));
  m_pUploader.reset();
  m_pApplication.reset();
}

void MainWindow::RegisterDefaultColors()
{
  if (Canvas* canvas = GetCanvas())
    RegisterButtonColors(canvas);
}

SimplePushButton* MainWindow::CreateButton(const String& name, const String& caption)
{
  SimplePushButton* button = new SimplePushButton(GetFrame(), this, name, caption, "");
  ApplyButtonColors(button);
  return button;
}

String MainWindow::GetUpdateCheckURL()
{
  // The default address already ends in the version list's path; the server is the setting.
  const String url = Updater::UpdaterThread::GetDefaultURL();
  if (url.EndsWith(kVersionListPath))
    return url;
  return url + kVersionListPath;
}

void MainWindow::StopUpdateCheck()
{
  if (m_pUpdaterThread)
    m_pUpdaterThread->RequestStop();
}

void MainWindow::OnSend()
{
  if (m_pUploader)
    return;
  StopUpdateCheck();
  m_pUploader.reset(new Crash::CrashReportUploader());

  Util::ConfigFile* preferences = Preferences(m_pApplication);
  const String email = m_pEmailEdit ? m_pEmailEdit->m_text : String();
  if (email.IsEmpty() || email == kEmailPlaceholder)
  {
    if (preferences)
      preferences->Remove("UserEmail");
    m_pUploader->SetEmail(String());
  }
  else
  {
    if (preferences)
      preferences->SetString("UserEmail", email);
    m_pUploader->SetEmail(email);
  }

  m_pUploader->SetComments(m_pCommentsBox ? m_pCommentsBox->GetText() : String());
  m_pUploader->SetReport(m_pReport);
  m_pUploader->m_finished.Connect(this, &MainWindow::OnUploadFinished);
  m_pUploader->SetObserver(m_pSendObserver);

  if (!m_pUploader->Start())
  {
    // The run is ending: whatever ends it says what became of the report.
    if (m_pUploader->GetStartFailure() == Crash::CrashReportUploader::StartFailure::RunEnding)
      return;
    if (m_pSendObserver)
      m_pSendObserver->NoteSendEnded(false);
    // The user asked for the report to go: leaving without a word would look as if it had.
    if (m_pHostWindow)
      m_pHostWindow->Hide();
    const bool dumpKept = IsDumpKept(m_pUploader->GetStartFailure());
    if (!ShowResults(GetStartFailureMessage(*m_pUploader), dumpKept))
      return;
    if (m_pApplication)
      m_pApplication->Quit();
    return;
  }
  if (m_pApplication && Util::ConfigFile(m_pApplication->GetPreferenceDomain()).GetBool("ShowServerReportID", false))
    m_bShowResults = true;
  if (m_pHostWindow)
    m_pHostWindow->Hide();
}

void MainWindow::OnSendShowingResults()
{
  m_bShowResults = true;
  OnSend();
}

void MainWindow::OnIgnore()
{
  if (m_ending)
    m_ending();
  StopUpdateCheck();
  // Gone at once, whatever is left to end before the program exits.
  if (m_pHostWindow)
    m_pHostWindow->Hide();
  if (m_pApplication)
    m_pApplication->Quit();
}

void MainWindow::OnUploadFinished(int result, String message)
{
  // A failure is shown whatever the preference says: quitting in silence would look like success.
  if (m_bShowResults || result != 0)
  {
    if (!ShowResults(GetUploadResultMessage(result, message), true, result == 0))
      return;
  }
  if (m_pApplication)
    m_pApplication->Quit();
}

bool MainWindow::ShowResults(const String& message, bool dumpKept, bool posted)
{
  Frame* frame = new Frame(GetCanvas(), nullptr, nullptr, Point(0, 0), "Results Frame", Rect(0, 445, 0, 270));
  ResultsWindow* results = new ResultsWindow(frame, nullptr, "Results", m_pUploader->m_crashID, message, dumpKept,
                                             posted);
  frame->SetRootWindow(results);
  frame->SetDrawingEnabled(true);

  const Rect rect = CentreOnMainDisplay(results->GetWidth(), results->GetHeight());
  const Native::HostWindowStyle style(false, false, false, true, false, false, false, true);
  // The shell's host window owns the frame, and with it the results window.
  std::unique_ptr<Native::Dialog::Shell> shell(
    new Native::Dialog::Shell(frame, nullptr, "Crash Results Shell", "Crash Submission Results", style, rect, false));
  Native::Dialog::Shell* pShell = shell.get();
  results->m_done.Connect([pShell] { pShell->OnHostWindowClosing(pShell->GetHostWindow()); });
  const std::shared_ptr<const bool> alive = m_life.Watch();
  shell->RunModal(nullptr);
  return *alive;
}

bool MainWindow::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  Frame* frame = GetFrame();
  if (!frame)
    return false;
  if (key == kTabKey)
  {
    const bool shift = (flags & kShiftFlag) != 0;
    frame->EmitTabPressed(shift);
    frame->MoveFocus(!shift);
    // The field is edited in place: arriving by Tab opens its editor, so typing goes on there as in the
    // comment box. The editor's loop may end this window; nothing of it is touched afterwards.
    if (frame->GetFocusedWindow() == m_pEmailEdit)
      m_pEmailEdit->RunInlineEditor();
    return true;
  }
  if (OpenFocusedLink(frame, m_pUpdateLink, key, repeat))
    return true;
  return PressFocusedButton(frame, { m_pIgnoreButton, m_pSendButton }, key, repeat);
}

void MainWindow::IdleCallback(void* context)
{
  MainWindow* window = static_cast<MainWindow*>(context);
  Updater::UpdaterThread* thread = window ? window->m_pUpdaterThread.get() : nullptr;
  if (!thread || window->m_bUpdateCheckTaken)
    return;
  // A check that ends after Send or Ignore is never shown.
  if (thread->IsStopRequested())
  {
    window->m_bUpdateCheckTaken = true;
    return;
  }
  if (thread->IsRunning())
    return;
  // The thread has ended: its result is final, so it is looked at once.
  window->m_bUpdateCheckTaken = true;
  window->CheckForUpdate();
}

void MainWindow::CheckForUpdate()
{
  if (!m_pUpdaterThread)
    return;
  std::vector<std::shared_ptr<Updater::UpdateEntry>> entries;
  if (!m_pUpdaterThread->GetUpdates(entries))
    return;
  const std::shared_ptr<Updater::UpdateEntry> chosen =
    ChooseUpdateEntry(entries, m_nRefconID, FindServerParameter(m_pReport, "LICENSE_TYPE"));
  if (chosen)
    ShowUpdateNotice(*chosen);
}

void MainWindow::ShowUpdateNotice(const Updater::UpdateEntry& entry)
{
  m_pNote->Show();

  m_pUpdateExplanation1->SetText("There is an update available for this product.  You are using");
  m_pUpdateExplanation1->Show();

  // The second line and the link share the width inside the margins the window's other children keep,
  // less the gap between them.
  const int left = m_pUpdateExplanation2->GetRect().left;
  Font* linkFont = GetCanvas() ? GetCanvas()->GetFont(kLinkFont) : nullptr;
  const UpdateNoticeTexts texts = BuildUpdateNoticeTexts(
    entry, [this](const String& text) { return m_pUpdateExplanation2->GetTextWidth(text); },
    [linkFont](const String& text) { return linkFont ? linkFont->GetStringWidth(text) : 0; },
    GetWidth() - 2 * left - (kLinkGap - 1));

  m_pUpdateExplanation2->SetText(texts.m_secondLine);
  const Rect& first = m_pUpdateExplanation1->GetRect();
  const Rect& second = m_pUpdateExplanation2->GetRect();
  m_pUpdateExplanation2->SetRect(second.left, first.bottom + 1, m_pUpdateExplanation2->GetWidth(),
                                 m_pUpdateExplanation2->GetHeight());
  m_pUpdateExplanation2->Show();

  m_pUpdateLink->SetText(texts.m_link);
  const Rect& link = m_pUpdateLink->GetRect();
  m_pUpdateLink->SetRect(m_pUpdateExplanation2->GetRect().right + kLinkGap, link.top, m_pUpdateLink->GetWidth(),
                         m_pUpdateLink->GetHeight());
  m_pUpdateLink->SetRect(m_pUpdateLink->GetRect().left, first.bottom + 1, m_pUpdateLink->GetWidth(),
                         m_pUpdateLink->GetHeight());
  m_pUpdateLink->m_url = entry.m_link;
  m_pUpdateLink->Show();
}

void MainWindow::OnRectChanged()
{
  if (m_pBackground)
    m_pBackground->SetRect(0, 0, GetWidth(), GetHeight());
}

} // namespace UI
