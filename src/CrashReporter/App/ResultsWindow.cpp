#include "CrashReporter/App/ResultsWindow.h"

#include "CrashReporter/App/ButtonColors.h"
#include "CrashReporter/App/ButtonKeys.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/ReporterTexts.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "Util/Clipboard.h"

namespace UI {
namespace {

const uint32_t kTextColor = 0xff000000u;
const uint32_t kBannerColor = 0xffcdcdcdu;
const unsigned int kEscapeKey = 27;

} // namespace

ResultsWindow::ResultsWindow(Frame* frame, Window* parent, const String& name, const String& crashID,
                             const String& message, bool dumpKept, bool posted)
  : Window(frame, parent, name)
  , m_crashID(crashID)
{
  m_layoutMode = 1;
  m_pBackground = new SimpleBannerBG(frame, this, "background", kBannerColor, String("UI/png/crashreporter.png"));

  m_pExplanation = new MultiText(frame, this, "Program Crashed Explanation", BuildResultsText(crashID, message, dumpKept, posted), 0u,
                                 false, 0, 1, kTextColor, false);

  m_pCopyButton = new SimplePushButton(frame, this, "Copy Button", "Copy Crash ID", "");
  m_pCopyButton->m_clicked.Connect(this, &ResultsWindow::OnCopyCrashID);
  ApplyButtonColors(m_pCopyButton);
  // Offered only when there is an identifier to copy: after a failure, or a success without one, the
  // button would copy nothing.
  if (!message.IsEmpty() || crashID.IsEmpty())
    m_pCopyButton->Hide();

  m_pQuitButton = new SimplePushButton(frame, this, "Quit Button", "Quit", "");
  m_pQuitButton->m_clicked.Connect(m_done);
  m_pQuitButton->m_bDefault = true;
  ApplyButtonColors(m_pQuitButton);
  // Alt means nothing more here: a press with Alt held, of a key or of the mouse, presses the button.
  m_pCopyButton->m_optionClicked.Connect(this, &ResultsWindow::OnCopyCrashID);
  m_pQuitButton->m_optionClicked.Connect(m_done);

  m_layoutName = "ResultsWindow";
  LoadLayout();

  if (frame)
  {
    frame->SetTabOrder({ m_pCopyButton, m_pQuitButton });
    KeepFocusMarked(frame);
    // The dialog opens on its default, focused and marked, as a message box does: a screen reader
    // names a control at once, and Return, Space or a Tab act from there.
    frame->SetFocusedWindow(m_pQuitButton);
    frame->ShowFocusIndicator();
  }
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::OnCopyCrashID()
{
  if (m_crashID.IsEmpty())
    return;
  Frame* frame = GetFrame();
  Native::HostWindow* host = frame ? frame->GetHostWindow() : nullptr;
  Util::Clipboard::Put(host ? host->GetNativeView() : nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(),
                       m_crashID);
}

bool ResultsWindow::OnKeyPress(unsigned int key, unsigned int, bool repeat)
{
  // Escape is Quit: the dialog only reports, so closing it loses nothing.
  if (key == kEscapeKey)
  {
    m_done.Emit();
    return true;
  }
  if (PressFocusedButton(GetFrame(), { m_pCopyButton, m_pQuitButton }, key, repeat))
    return true;
  // Quit is the default button: Return ends the dialog without a Tab first, as a keyboard user expects.
  if (key == Keyboard::kKeyReturn)
    return PressButton(m_pQuitButton, repeat);
  return false;
}

void ResultsWindow::OnRectChanged()
{
  if (m_pBackground)
    m_pBackground->SetRect(0, 0, GetWidth(), GetHeight());
}

} // namespace UI
