/*
 * Stands in for the platform layer in tests: each call first adds its own name to m_calls, then
 * answers from fields the test has set, from a factory, or with a fixed empty value. No real
 * window, menu or event is made here. Some calls also leave state behind: MakeKeyWindow decides
 * what IsKeyWindow says next, and RunInlineEditor keeps its arguments for the test to check.
 * ScopedFakePlatform puts one fake in place for the whole process and takes it out again at the
 * end of its scope.
 */
#include "FakePlatform.h"

#include <algorithm>

namespace hc::test {

FakePlatform::FakePlatform() = default;

FakePlatform::~FakePlatform() = default;

// Compares whole names, so asking for "IsShiftKeyDown" does not count calls of
// "IsShiftKeyDownNow". A name that was never recorded gives 0.
size_t FakePlatform::CallCount(const std::string& slot) const
{
  return static_cast<size_t>(std::count(m_calls.begin(), m_calls.end(), slot));
}

UI::Native::HostWindow* FakePlatform::CreateHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                                       Util::ConfigFile* preferenceDomain)
{
  m_calls.push_back("CreateHostWindow");
  // Calling an empty std::function would throw, so a missing factory is tested for and gives null.
  return m_hostWindowFactory ? m_hostWindowFactory(canvas, name, frame, preferenceDomain) : nullptr;
}

void FakePlatform::MakePopupWindow(UI::Native::HostWindow*)
{
  m_calls.push_back("MakePopupWindow");
}

UI::Rect FakePlatform::GetFrameRectForContentRect(const UI::Rect& client, bool, const UI::Native::HostWindowStyle&,
                                                  const String&)
{
  m_calls.push_back("GetFrameRectForContentRect");
  // Only the top edge moves. With an inset of 20, a client rectangle from top 100 to bottom 300
  // gives a frame from 80 to 300; GetContentRectForFrameRect turns 80 back into 100, so the two
  // stay exact inverses.
  return UI::Rect(client.left, client.right, client.top - m_nFrameInsetTop, client.bottom);
}

UI::Rect FakePlatform::GetContentRectForFrameRect(const UI::Rect& frameRect, bool,
                                                  const UI::Native::HostWindowStyle&, const String&)
{
  m_calls.push_back("GetContentRectForFrameRect");
  return UI::Rect(frameRect.left, frameRect.right, frameRect.top + m_nFrameInsetTop, frameRect.bottom);
}

bool FakePlatform::IsKeyWindow(void* view)
{
  m_calls.push_back("IsKeyWindow");
  // Without the null test, a null view would count as key while m_pKeyWindowView is still null.
  return view != nullptr && view == m_pKeyWindowView;
}

void FakePlatform::MakeKeyWindow(void* view)
{
  m_calls.push_back("MakeKeyWindow");
  m_pKeyWindowView = view;
}

UI::Point FakePlatform::GetMousePositionInFrame(UI::Frame*)
{
  m_calls.push_back("GetMousePositionInFrame");
  return m_mousePosition;
}

UI::Point FakePlatform::GetFrameScreenPosition(UI::Frame* frame)
{
  m_calls.push_back("GetFrameScreenPosition");
  // Uses find rather than operator[], which would insert a default position for an unknown frame
  // and hide m_frameScreenPosition from then on.
  const auto placed = m_frameScreenPositions.find(frame);
  if (placed != m_frameScreenPositions.end())
    return placed->second;
  return m_frameScreenPosition;
}

UI::Native::Menu* FakePlatform::CreateMenu()
{
  m_calls.push_back("CreateMenu");
  return nullptr;
}

UI::Native::PopupMenu* FakePlatform::CreatePopupMenu()
{
  m_calls.push_back("CreatePopupMenu");
  return m_popupMenuFactory ? m_popupMenuFactory() : nullptr;
}

void FakePlatform::PresentBits(UI::Native::DIBSection&, void*, void*, const UI::Point&, const UI::Rect&,
                               const UI::Point&, const UI::Rect&)
{
  m_calls.push_back("PresentBits");
}

// Returns at once instead of waiting for a user. With text "10" and m_sInlineEditorText "25",
// accepting leaves "10" in m_sLastInlineEditorText and "25" in text; refusing leaves text as it
// was.
bool FakePlatform::RunInlineEditor(UI::Frame*, const UI::Point& centre, String& text, const checked_value<int>& width,
                                   const std::vector<uint8_t>& refused, bool, int alignment)
{
  m_calls.push_back("RunInlineEditor");
  m_lastInlineEditorCentre = centre;
  m_sLastInlineEditorText = text;
  m_lastInlineEditorWidth = width;
  m_lastInlineEditorRefused = refused;
  m_nLastInlineEditorAlignment = alignment;
  // Runs after the arguments are recorded and before the answer is read, so the callback can look
  // at the m_last fields and still change whether the editor accepts and with what text.
  if (m_whileInlineEditorRuns)
    m_whileInlineEditorRuns();
  if (!m_bInlineEditorAccepts)
    return false;
  text = m_sInlineEditorText;
  return true;
}

bool FakePlatform::WaitForKeyPress(UI::Frame*, void*, bool* control, bool* shift, bool* option, bool* command,
                                   int* key, void*, bool)
{
  m_calls.push_back("WaitForKeyPress");
  // Leaves before any output is written, so the caller's variables keep their values when no key
  // came.
  if (m_nWaitKey == 0)
    return false;
  // Each output pointer may be null, and is then skipped.
  if (control)
    *control = m_bWaitControl;
  if (shift)
    *shift = m_bWaitShift;
  if (option)
    *option = m_bWaitOption;
  if (command)
    *command = m_bWaitCommand;
  if (key)
    *key = m_nWaitKey;
  return true;
}

void FakePlatform::PostCustomEvent(void*, void*, void*, unsigned int, void*)
{
  m_calls.push_back("PostCustomEvent");
}

void* FakePlatform::SendCustomEvent(void*, void*, unsigned int, void*)
{
  m_calls.push_back("SendCustomEvent");
  return nullptr;
}

UI::Rect FakePlatform::GetViewScreenRect(void*)
{
  m_calls.push_back("GetViewScreenRect");
  return UI::Rect();
}

void* FakePlatform::GetViewAtScreenPoint(const UI::Point&)
{
  m_calls.push_back("GetViewAtScreenPoint");
  return m_pViewAtScreenPoint;
}

void* FakePlatform::GetMainWindowContentView()
{
  m_calls.push_back("GetMainWindowContentView");
  return m_pMainWindowContentView;
}

bool FakePlatform::IsControlKeyDown()
{
  m_calls.push_back("IsControlKeyDown");
  return m_bControlDown;
}

bool FakePlatform::IsShiftKeyDown()
{
  m_calls.push_back("IsShiftKeyDown");
  return m_bShiftDown;
}

// Has a field apart from IsShiftKeyDown's, so a test can let the two answers differ.
bool FakePlatform::IsShiftKeyDownNow()
{
  m_calls.push_back("IsShiftKeyDownNow");
  return m_bShiftDownNow;
}

bool FakePlatform::IsOptionKeyDown()
{
  m_calls.push_back("IsOptionKeyDown");
  return m_bOptionDown;
}

bool FakePlatform::IsCommandKeyDown()
{
  m_calls.push_back("IsCommandKeyDown");
  return m_bCommandDown;
}

bool FakePlatform::IsCapsLockOn()
{
  m_calls.push_back("IsCapsLockOn");
  return m_bCapsLockOn;
}

bool FakePlatform::IsExtraModifierDown()
{
  m_calls.push_back("IsExtraModifierDown");
  return m_bExtraModifierDown;
}

// The pointer kept here is for access only: the installed platform is deleted through
// SetPlatformSupport, so nothing may use the fake after this object's end.
ScopedFakePlatform::ScopedFakePlatform()
  : m_pPlatform(new FakePlatform())
{
  UI::Native::SetPlatformSupport(m_pPlatform);
}

ScopedFakePlatform::~ScopedFakePlatform()
{
  // Deletes the fake.
  UI::Native::SetPlatformSupport(nullptr);
}

} // namespace hc::test
