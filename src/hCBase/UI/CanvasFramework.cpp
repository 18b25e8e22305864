// The canvas's framework side: registries, frames and the idle step, the palette forwards, the
// translator and the key-value store. The font side is in Canvas.cpp, the tooltips in CanvasToolTip.cpp.
#include "UI/Canvas.h"

#include "Language/Translator.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/Application.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Palette.h"
#include "UI/PlatformSupport.h"
#include "UI/WidgetCreatorTable.h"
#include "UI/Window.h"
#include "UI/WindowFactory.h"
#include "Util/PropertyTypeRegistry.h"

#include <algorithm>

namespace UI {

// The three registries and the palette are built first. The code token is taken only if an
// Application instance already exists at this point; otherwise the member stays as it was. The
// standard types are registered before test automation is handed the canvas, so it never receives
// one with an unfilled type registry.
void Canvas::InitFramework()
{
  m_pPropertyTypes.reset(new Util::PropertyTypeRegistry());
  m_pWindowFactory.reset(new WindowFactory());
  m_pWidgetCreators.reset(new WidgetCreatorTable());
  m_pPalette.reset(new Palette());
  if (Application::s_pInstance)
    m_pUICodeToken = Application::s_pInstance->GetUICodeToken();
  m_pPropertyTypes->RegisterStandardTypes();
  TestAutomation::SetCanvas(this);
}

// Test automation lets go of the canvas first, then the tooltip host goes while the token,
// translator and palette still exist. The three registries made in InitFramework are not reset
// here.
void Canvas::ShutdownFramework()
{
  TestAutomation::SetCanvas(nullptr);
  // The tooltip host owns the tooltip frame, which still reaches the canvas while it goes.
  m_pToolTipHost.reset();
  // A null window makes UpdateToolTip and ShowToolTip return at once if they are still called
  // after shutdown.
  m_pToolTipWindow = nullptr;
  m_pUICodeToken.reset();
  m_pTranslator.reset();
  m_pPalette.reset();
}

// --- frames and idle ----------------------------------------------------------------------------------

void Canvas::OnIdle()
{
  // Frames may come and go while a frame runs its step; the count is read afresh each time.
  for (size_t i = 0; i < m_frames.size(); ++i)
    m_frames[i]->OnIdle();
  // Runs after the frames' own steps, so the tooltip search sees the windows as those steps left
  // them.
  UpdateToolTip();
  TestAutomation::Idle();
}

// A null or already registered frame is ignored; a second entry would give the frame two idle
// steps per pass. The list holds plain pointers in order of registration.
void Canvas::AddFrame(Frame* frame)
{
  if (frame && std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
  {
    m_frames.push_back(frame);
    Window::NoteTreeChanged();
  }
}

// Drops the pointer without deleting the frame. Both shortcut pointers are cleared too, since they
// would otherwise outlive the registration. An unknown frame leaves the list as it is.
void Canvas::RemoveFrame(Frame* frame)
{
  m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
  Window::NoteTreeChanged();
  if (m_pMainFrame == frame)
    m_pMainFrame = nullptr;
  if (m_pKeyFallbackFrame == frame)
    m_pKeyFallbackFrame = nullptr;
}

// The platform's main content view is returned only when a registered frame's host owns it.
// Failing that, the main frame's own view is used, and null is the answer when there is no main
// frame or it has no host.
void* Canvas::GetMainNativeView() const
{
  if (void* mainView = Native::GetMainWindowContentView())
  {
    for (Frame* frame : m_frames)
    {
      Native::HostWindow* host = frame->GetHostWindow();
      if (host && host->GetNativeView() == mainView)
        return mainView;
    }
  }
  if (m_pMainFrame && m_pMainFrame->GetHostWindow())
    return m_pMainFrame->GetHostWindow()->GetNativeView();
  return nullptr;
}

void* Canvas::GetNativeViewAtScreenPoint(const Point& screenPoint) const
{
  return Native::GetViewAtScreenPoint(screenPoint);
}

// Remembers just the frames it switched off itself. With frames A, B and C, A excepted and B
// already disabled, only C is recorded, so the destructor enables C and B stays disabled. That
// lets blockers nest.
Canvas::FrameInputBlocker::FrameInputBlocker(Canvas* canvas, Frame* except)
  : m_pCanvas(canvas)
{
  if (!m_pCanvas)
    return;
  for (Frame* frame : m_pCanvas->m_frames)
  {
    if (frame != except && frame->GetNativeView() && frame->IsInputEnabled())
    {
      frame->SetInputEnabled(false);
      m_frames.push_back(frame);
    }
  }
}

Canvas::FrameInputBlocker::~FrameInputBlocker()
{
  if (!m_pCanvas)
    return;
  for (Frame* frame : m_frames)
  {
    const std::vector<Frame*>& frames = m_pCanvas->m_frames;
    // A frame may have been removed while the blocker was alive. The stored pointer is only
    // compared until the canvas list confirms it, and not dereferenced before that.
    if (std::find(frames.begin(), frames.end(), frame) != frames.end())
      frame->SetInputEnabled(true);
  }
}

// --- palette ------------------------------------------------------------------------------------------

void Canvas::SetPalette(Palette* palette)
{
  // The canvas takes ownership and releases its hold on the previous palette. Null is accepted:
  // setters then do nothing, the Has queries answer false and the value getters return an invalid
  // value.
  m_pPalette.reset(palette);
}

bool Canvas::GetPaletteFlag() const
{
  return m_pPalette && m_pPalette->GetFlag();
}

void Canvas::SetPaletteFlag(bool flag)
{
  if (m_pPalette)
    m_pPalette->SetFlag(flag);
}

void Canvas::SetPaletteColor(const String& key, uint32_t argb)
{
  if (m_pPalette)
    m_pPalette->SetColor(key, argb);
}

bool Canvas::HasPaletteColor(const String& key) const
{
  return m_pPalette && m_pPalette->HasColor(key);
}

checked_value<unsigned int> Canvas::GetPaletteColor(const String& key) const
{
  // Absence is reported as an invalid checked_value, because any 32-bit number could itself be a
  // colour.
  return m_pPalette ? m_pPalette->GetColor(key) : checked_value<unsigned int>();
}

void Canvas::GetPaletteColorNames(std::vector<String>& out) const
{
  // Without a palette the caller's vector is left untouched, not emptied.
  if (m_pPalette)
    m_pPalette->GetColorNames(out);
}

void Canvas::SetPaletteByte(const String& key, uint8_t value)
{
  if (m_pPalette)
    m_pPalette->SetByte(key, value);
}

bool Canvas::HasPaletteByte(const String& key) const
{
  return m_pPalette && m_pPalette->HasByte(key);
}

checked_value<uint8_t> Canvas::GetPaletteByte(const String& key) const
{
  return m_pPalette ? m_pPalette->GetByte(key) : checked_value<uint8_t>();
}

void Canvas::GetPaletteByteNames(std::vector<String>& out) const
{
  if (m_pPalette)
    m_pPalette->GetByteNames(out);
}

void Canvas::SetPaletteOptionalByte(const String& key, const checked_value<uint8_t>& value)
{
  if (m_pPalette)
    m_pPalette->SetOptionalByte(key, value);
}

bool Canvas::HasPaletteOptionalByte(const String& key) const
{
  return m_pPalette && m_pPalette->HasOptionalByte(key);
}

checked_value<uint8_t> Canvas::GetPaletteOptionalByte(const String& key) const
{
  return m_pPalette ? m_pPalette->GetOptionalByte(key) : checked_value<uint8_t>();
}

void Canvas::GetPaletteOptionalByteNames(std::vector<String>& out) const
{
  if (m_pPalette)
    m_pPalette->GetOptionalByteNames(out);
}

void Canvas::SetPaletteInt(const String& key, const checked_value<int>& value)
{
  if (m_pPalette)
    m_pPalette->SetInt(key, value);
}

bool Canvas::HasPaletteInt(const String& key) const
{
  return m_pPalette && m_pPalette->HasInt(key);
}

checked_value<int> Canvas::GetPaletteInt(const String& key) const
{
  return m_pPalette ? m_pPalette->GetInt(key) : checked_value<int>();
}

void Canvas::GetPaletteIntNames(std::vector<String>& out) const
{
  if (m_pPalette)
    m_pPalette->GetIntNames(out);
}

// --- translator and key-value coding ------------------------------------------------------------------

Language::Translator* Canvas::GetTranslator()
{
  // Created on demand, so a translator exists again even after SetTranslator received null or
  // ShutdownFramework released it. The caller gets a borrowed pointer, which a later SetTranslator
  // can invalidate.
  if (!m_pTranslator)
    m_pTranslator.reset(new Language::Translator());
  return m_pTranslator.get();
}

void Canvas::SetTranslator(const boost::shared_ptr<Language::Translator>& translator)
{
  m_pTranslator = translator;
}

// Returns a copy, or an empty any for an unknown key. Using find keeps a mere query from inserting
// an entry.
boost::any Canvas::ValueForKey(const String& key)
{
  auto entry = m_values.find(key);
  return entry != m_values.end() ? entry->second : boost::any();
}

void Canvas::AddValueForKey(const String& key, const boost::any& value)
{
  // insert does not overwrite: after adding 1 and then 2 under the same key, ValueForKey still
  // returns 1.
  m_values.insert(std::make_pair(key, value));
}

} // namespace UI
