/*
 * Switches the runtime designer on and off and looks after the state its other concerns share.
 * Update compares the wanted activity with m_bActive and, on a change, discards selection, rubber
 * band, modes and prompts, then builds or tears down the readout window. Draw runs Update first,
 * so the overlay matches the current state. The lists hold plain window pointers, so ForgetWindow
 * has to run before a window dies or moves away.
 */
#include "UI/Designer/Design.h"

#include "UI/Canvas.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/Text.h"
#include "UI/Cursor.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"
#include "Util/ConfigFile.h"

#include <algorithm>

namespace UI {

namespace {

const unsigned int kSelectionColor = 0xffff0000u;
const unsigned int kBandColor = 0xffc8c8c8u;
const unsigned int kTrimColor = 0xff0032c8u;

// The outline of a rectangle and its eight 5 x 5 handles.
void DrawHandles(DrawContext& dc, const Rect& r, unsigned int color)
{
  const int L = r.left, R = r.right, T = r.top, B = r.bottom;
  // Edges are inclusive: T = 10 and B = 29 give m = 10, so the middle handles at the left and
  // right span rows 18 to 22.
  const int m = (B - T + 1) / 2;
  const int n = (R - L + 1) / 2;
  dc.DrawRect(r, 0, color, 255);
  const Rect squares[] = { Rect(L, L + 4, T, T + 4),         Rect(L, L + 4, B - 4, B),
                           Rect(R - 4, R, B - 4, B),         Rect(R - 4, R, T, T + 4),
                           Rect(L, L + 4, T - 2 + m, T + 2 + m), Rect(L - 2 + n, L + 2 + n, T, T + 4),
                           Rect(L - 2 + n, L + 2 + n, B - 4, B), Rect(R - 4, R, T - 2 + m, T + 2 + m) };
  for (const Rect& square : squares)
    dc.DrawRect(square, 1, color, 255);
}

// Rect takes left, right, top, bottom. A band pulled from (50, 40) to (10, 70) becomes Rect(10,
// 50, 40, 70), so the direction of the pull does not matter.
Rect Normalised(const Point& a, const Point& b)
{
  return Rect(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
}

Rect Grown(Rect r, int by)
{
  return Rect(r.left - by, r.right + by, r.top - by, r.bottom + by);
}

// Walks up the parent links, so root counts as part of its own subtree and a null window gives
// false.
bool IsInSubtree(const Window* window, const Window* root)
{
  for (const Window* w = window; w; w = w->GetParent())
  {
    if (w == root)
      return true;
  }
  return false;
}

} // namespace

Design::Design(Frame* frame)
  : m_pFrame(frame)
{
  Util::ConfigFile preferences("com.halcyra");
  // The preferences are read here and not in Update, so a changed preference does not reach an
  // existing designer.
  m_bDisabled = !preferences.GetBool("RuntimeDesignEnable", false);
  m_bPrevented = preferences.GetBool("PreventRuntimeDesign", false);

  // A top-level window of the frame that is never shown: it only holds the mouse capture of a drag.
  m_pMouseProxyWindow = new Window(frame, nullptr, "Runtime Design Mouse Proxy Window");
  m_pMouseProxyWindow->m_layoutMode = 4;
  m_pMouseProxyWindow->Hide();
  Update();
}

Design::~Design()
{
  // The box and text were created in the readout's frame, so their pointers are dropped before the
  // host window goes.
  m_pReadoutBox = nullptr;
  m_pReadoutText = nullptr;
  m_pReadoutHostWindow.reset();
}

void Design::Update()
{
  Canvas* canvas = m_pFrame ? m_pFrame->GetCanvas() : nullptr;
  Native::HostWindow* host = m_pFrame ? m_pFrame->GetHostWindow() : nullptr;
  // Every condition must hold. The host counts as visible when it is shown, or when it does not
  // own its window but has a native view.
  bool active = !m_bPrevented && !m_bDisabled && !m_bSuppressed && Keyboard::IsCapsLockOn() && canvas &&
                canvas->m_bAllowRuntimeDesign && host && m_pFrame->GetNativeView() &&
                (host->IsShown() || (!host->m_bOwnsWindow && host->GetNativeView())) &&
                host != canvas->GetToolTipHost();
  // Draw comes through here each time, so an unchanged state must leave selection and prompts
  // alone. Everything below is a transition.
  if (active == m_bActive)
    return;
  m_bActive = active;
  // AskForText compares this number, so it notices even an off and on again during its loop, when
  // m_bActive is true as before.
  ++m_uGeneration;

  // Must precede the resets, because the area to repaint is computed from the two points.
  if (m_bandStart.IsValid() && m_bandEnd.IsValid())
    InvalidateRubberBand();
  m_bandStart.Reset();
  m_bandEnd.Reset();
  m_pBandContainer = nullptr;
  m_selection.clear();
  m_metricIndex.Reset();
  EndPropertyMode();
  m_dragStart.Reset();
  m_dragHandle = 0;
  m_dragStartRects.clear();
  ClearPrompt();

  if (active)
  {
    const bool allowed = canvas->m_bAllowRuntimeDesign;
    // The readout's own frame is built on the same canvas. With the flag off, that frame's
    // designer cannot become active and open a readout of its own.
    canvas->m_bAllowRuntimeDesign = false;
    m_pReadoutBox = nullptr;
    m_pReadoutText = nullptr;
    m_pReadoutHostWindow.reset(Native::CreateHostWindow(canvas, "Runtime Design Host Window"));
    if (Native::HostWindow* readout = m_pReadoutHostWindow.get())
    {
      const Native::HostWindowStyle style(true, false, true, true, true, true, false, false);
      readout->Create(nullptr, nullptr, "Dynamic Layout", Rect(1, 1, 1, 1), false, false, style, true);
      Frame* readoutFrame = readout->GetFrame();
      if (readoutFrame)
      {
        readoutFrame->SetDrawingEnabled(true);
        readoutFrame->SetDesignSuppressed(true);
      }
      // The readout's frame is suppressed by now, so the flag can return before the window is
      // shown.
      canvas->m_bAllowRuntimeDesign = allowed;
      const Point origin = m_pFrame->GetScreenOrigin();
      const Rect current = readout->GetWindowRect();
      // Keeps the readout's size and puts it under the client area: origin y 200 and client height
      // 600 give y 800. The + 1 turns inclusive edges into a width and height.
      readout->SetWindowRect(origin.x, origin.y + m_pFrame->m_clientHeight, current.right - current.left + 1,
                             current.bottom - current.top + 1);
      readout->Show(false);
      if (readoutFrame)
      {
        m_pReadoutBox = new Box(readoutFrame, nullptr, "Runtime Design Readout Background Box", false, 4);
        m_pReadoutBox->SetFilled(true);
        m_pReadoutBox->SetColor(readoutFrame->GetDefaultColor(1));
        m_pReadoutText = new Text(readoutFrame, nullptr, "Runtime Design Readout Text", String(""),
                                  checked_value<unsigned int>(), 4);
        m_pReadoutText->SetColor(readoutFrame->GetDefaultColor(0));
      }
    }
    // Covers the case where no host window was created; otherwise it repeats the restore above.
    canvas->m_bAllowRuntimeDesign = allowed;
    UpdateReadout();
  }
  else
  {
    m_pReadoutBox = nullptr;
    m_pReadoutText = nullptr;
    m_pReadoutHostWindow.reset();
    // A handle cursor or a drag's capture may be left over from the active phase.
    Cursor::SetArrow();
    ReleaseProxyCapture();
  }
  InvalidateClient();
}

void Design::Draw(DrawContext& dc)
{
  Update();
  if (!m_bActive)
    return;
  if (!m_bTrimMode)
  {
    if (m_bShowSelection)
    {
      for (Window* window : m_selection)
        DrawHandles(dc, Grown(window->GetCanvasRect(), 1), kSelectionColor);
    }
    if (m_bandStart.IsValid() && m_bandEnd.IsValid())
      dc.DrawRect(Normalised(m_bandStart.GetValue(), m_bandEnd.GetValue()), 0, kBandColor, 255);
    return;
  }
  if (!m_bTrimEntireFrame)
    DrawHandles(dc, m_trimRect, kTrimColor);
}

Rect Design::GetTrimRect() const
{
  // Inclusive edges again: a client area of 800 x 600 gives Rect(0, 799, 0, 599).
  if (m_bTrimEntireFrame)
    return Rect(0, m_pFrame->m_clientWidth - 1, 0, m_pFrame->m_clientHeight - 1);
  return m_trimRect;
}

void Design::ForgetWindow(Window* window)
{
  if (!window)
    return;
  // The test follows parent links, so the subtree must still be linked, and its windows alive,
  // when this runs.
  auto inSubtree = [window](Window* w) { return IsInSubtree(w, window); };
  m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(), inSubtree), m_selection.end());
  m_noSelectWindows.erase(std::remove_if(m_noSelectWindows.begin(), m_noSelectWindows.end(), inSubtree),
                          m_noSelectWindows.end());
  // Menu ids are indices: the slot stays, empty.
  for (Window*& w : m_menuWindows)
  {
    if (w && inSubtree(w))
      w = nullptr;
  }
  if (m_pBandContainer && inSubtree(m_pBandContainer))
    m_pBandContainer = nullptr;
  if (m_currentProperty.m_pHolder && inSubtree(m_currentProperty.m_pHolder))
    EndPropertyMode();
  // A drag pairs each selected window with a start rectangle by count. Once the counts differ the
  // pairing is lost, so the drag ends.
  if (m_dragStartRects.size() != m_selection.size())
  {
    m_dragStart.Reset();
    m_dragStartRects.clear();
  }
  if (window == m_pMouseProxyWindow)
    m_pMouseProxyWindow = nullptr;
  if (window == m_pReadoutBox)
    m_pReadoutBox = nullptr;
  if (window == m_pReadoutText)
    m_pReadoutText = nullptr;
}

void Design::ClearPrompt()
{
  m_pendingCommand.Reset();
  m_newPrompt.Reset();
  m_editPrompt.Reset();
  m_promptName = String("");
  m_promptText = String("");
  m_bPromptSecondField = false;
}

// The old selection is invalidated while the list still holds it. A metric index survives if the
// new window has that metric; property mode does not. Listeners are told last, when the state is
// complete.
void Design::SelectOnly(Window* window)
{
  InvalidateSelection();
  m_selection.assign(1, window);
  InvalidateWindow(window);
  ApplyMetricCheck();
  EndPropertyMode();
  m_sigChanged.Emit();
}

void Design::EndPropertyMode()
{
  m_currentProperty = CurrentProperty();
}

bool Design::IsSelected(const Window* window) const
{
  return std::find(m_selection.begin(), m_selection.end(), window) != m_selection.end();
}

void Design::ApplyMetricCheck()
{
  // With 3 metrics index 2 stays and index 3 is dropped. An empty selection keeps the index.
  if (m_metricIndex.IsValid() && !m_selection.empty() &&
      m_metricIndex.GetValue() >= m_selection.front()->GetMetrics().size())
    m_metricIndex.Reset();
}

void Design::InvalidateWindow(Window* window)
{
  if (window && m_pFrame)
    m_pFrame->Invalidate(Grown(window->GetCanvasRect(), 3), true);
}

void Design::InvalidateSelection()
{
  for (Window* window : m_selection)
    InvalidateWindow(window);
}

void Design::InvalidateRubberBand()
{
  if (m_bandStart.IsValid() && m_bandEnd.IsValid())
    m_pFrame->Invalidate(Grown(Normalised(m_bandStart.GetValue(), m_bandEnd.GetValue()), 3), true);
}

void Design::InvalidateClient()
{
  if (m_pFrame)
    m_pFrame->Invalidate(Rect(0, m_pFrame->m_clientWidth - 1, 0, m_pFrame->m_clientHeight - 1), true);
}

void Design::CancelRubberBand()
{
  // Comes first, since without both points there is no area left to repaint.
  InvalidateRubberBand();
  m_bandStart.Reset();
  m_bandEnd.Reset();
}

void Design::CaptureMouse()
{
  if (m_pMouseProxyWindow)
    m_pFrame->SetMouseCapture(m_pMouseProxyWindow);
}

void Design::ReleaseProxyCapture()
{
  // A capture held by another window is left alone.
  if (m_pFrame && m_pMouseProxyWindow && m_pFrame->GetMouseCapture() == m_pMouseProxyWindow)
    m_pFrame->ReleaseMouseCapture();
}

} // namespace UI
