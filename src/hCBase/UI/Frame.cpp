// The frame's window tree, invalidation, painting and layouts. Input, focus and timers are in
// FrameInput.cpp.
#include "UI/Frame.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/AnimationHandler.h"
#include "UI/Canvas.h"
#include "UI/Controls/FocusIndicator.h"
#include "UI/Cursor.h"
#include "UI/Designer/Design.h"
#include "UI/DialogBase.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/LayoutFile.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/Window.h"
#include "UI/WidgetCreatorTable.h"
#include "Language/Translator.h"
#include "Util/Random.h"

#include <algorithm>

namespace UI {

namespace {

// Edges are inclusive, so Rect(0, 9, 0, 4) has an area of 10 x 5 = 50. The sums are done in 64
// bits to keep extreme coordinates from overflowing. The sign test matters when both sides are
// negative, since their product would otherwise look like a real area.
int64_t Area(const Rect& rect)
{
  const int64_t width = static_cast<int64_t>(rect.right) - rect.left + 1;
  const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top + 1;
  if (width < 0 || height < 0)
    return 0;
  return width * height;
}

// One generator serves all frames and is constructed on first use.
Util::Random& OverlayRandom()
{
  static Util::Random random;
  return random;
}

// Mode 1 follows Caps Lock, mode 2 needs the mouse within the 20 x 20 square at the origin of the
// cursor's coordinates, and mode 3 always holds. Other modes turn the overlay off.
bool IsOverlayConditionMet(unsigned int mode)
{
  switch (mode)
  {
  case 1:
    return Keyboard::IsCapsLockOn();
  case 2:
  {
    const Point mouse = Cursor::GetPosition();
    return mouse.x >= 0 && mouse.x <= 19 && mouse.y >= 0 && mouse.y <= 19;
  }
  case 3:
    return true;
  default:
    return false;
  }
}

} // namespace

Frame::Frame(Canvas* canvas, void* nativeView, DrawContext* drawContext, const Point& viewOffset, const String&,
             const Rect& clientRect)
  : Object("Frame")
  , m_pCanvas(canvas)
  , m_pNativeView(nativeView)
  , m_pDrawContext(drawContext)
  , m_clientWidth(clientRect.right - clientRect.left + 1)
  , m_clientHeight(clientRect.bottom - clientRect.top + 1)
  , m_viewOffset(viewOffset)
  , m_clientRect(clientRect)
  , m_defaultColors(8, 0u)
{
  if (m_pCanvas)
    m_pCanvas->AddFrame(this);
  // The entries not set here keep the value 0, which has an alpha of 0 as well.
  m_defaultColors[0] = 0xFF000000u;
  m_defaultColors[1] = 0xFFFFFFFFu;
  m_defaultColors[6] = 0xFFFFFFFFu;

  // Only a canvas that has no fonts yet gets this fallback; slots 0 to 2 then share one Font
  // object.
  if (m_pCanvas && m_pCanvas->GetFontCount() == 0)
  {
    FontDescription description;
    description.m_sFontName = "Arial";
    description.m_fPointSize = 11.0f;
    description.m_nUseSystemRenderer = 1;
    boost::shared_ptr<Font> font(new Font(m_pCanvas, description));
    m_pCanvas->SetFont(0, font);
    m_pCanvas->SetFont(1, font);
    m_pCanvas->SetFont(2, font);
  }

  m_pDesign.reset(new Design(this));
  // ForgetWindow uses the animator without a null check, so it must exist before any window can be
  // removed.
  m_pAnimator.reset(new AnimationHandler(this));
  if (m_pCanvas && m_pCanvas->GetWidgetCreators())
  {
    m_pFocusIndicator = m_pCanvas->GetWidgetCreators()->CreateFocusIndicator(this, nullptr);
    if (m_pFocusIndicator)
      m_pFocusIndicator->Hide();
  }
  // The windows made above have invalidated their places already: the whole client joins them by the
  // merge rule, so the first paint presents it once.
  if (!m_clientRect.IsEmpty())
    AddDirtyRect(m_clientRect);
}

Frame::~Frame()
{
  if (m_bDestroying)
    return;
  // Set before any window is deleted, because it makes OnWindowRemoved leave null slots instead of
  // shifting the entries under the loop below.
  m_bDestroying = true;
  if (m_pAccessibilityRoot)
    m_pAccessibilityRoot->Release();
  m_pCapture = nullptr;
  // Windows removed meanwhile stay in the list while the frame is destroyed, so every entry is visited
  // once; a window that is kept alive (delete-with-parent cleared) is detached from the frame instead.
  for (size_t i = 0; i < m_windows.size(); ++i)
  {
    Window* window = m_windows[i];
    if (!window)
      continue;
    if (window->m_bDeleteWithParent)
    {
      // The slot is emptied before the delete, so a removal reported from the window's destructor
      // no longer finds the entry.
      m_windows[i] = nullptr;
      Window::NoteTreeChanged();
      delete window;
    }
  }
  for (Window* window : m_windows)
  {
    if (window)
      window->SetFrameRecursive(nullptr);
  }
  m_pFocusIndicator = nullptr;
  m_pActiveDialog = nullptr;
  if (m_pCanvas)
    m_pCanvas->RemoveFrame(this);
}

// --- attachment -----------------------------------------------------------------------------------------

void Frame::SetNativeView(void* nativeView, DrawContext* drawContext)
{
  if (nativeView == m_pNativeView && drawContext == m_pDrawContext)
    return;
  m_pNativeView = nativeView;
  m_pDrawContext = drawContext;
  if (m_pDrawContext)
    m_pDrawContext->SetViewOffset(m_viewOffset);
  // Replaces whatever was pending with the whole client, because nothing has been drawn on the new
  // view yet.
  m_dirtyRects.assign(1, Rect(0, m_clientWidth - 1, 0, m_clientHeight - 1));
  // Without a native view the mouse counts as outside, whatever the host window reports.
  if (m_pHostWindow)
    m_bMouseInside = nativeView && m_pHostWindow->IsMouseInside();
  if (m_pNativeView && m_pHostWindow)
    m_pHostWindow->RepaintPending();
}

// An inverted rectangle is replaced by Rect(0, 0, 0, 0), which with inclusive edges is one pixel:
// the client then measures 1 x 1, not 0 x 0. An unchanged rectangle causes neither a resize nor a
// repaint.
void Frame::SetClientRect(const Rect& clientRect)
{
  Rect rect = clientRect;
  if (rect.right < rect.left || rect.bottom < rect.top)
    rect = Rect(0, 0, 0, 0);
  if (rect == m_clientRect)
    return;
  // Must be stored before Invalidate is called, which clips to it. The root window keeps its
  // position and takes only the new size.
  m_clientRect = rect;
  m_clientWidth = rect.right - rect.left + 1;
  m_clientHeight = rect.bottom - rect.top + 1;
  if (m_pRootWindow)
    m_pRootWindow->SetRect(m_pRootWindow->m_rect.left, m_pRootWindow->m_rect.top, m_clientWidth, m_clientHeight);
  Invalidate(Rect(0, m_clientWidth - 1, 0, m_clientHeight - 1), true);
}

void Frame::SetViewOffset(const Point& viewOffset)
{
  m_viewOffset = viewOffset;
  if (m_pDrawContext)
    m_pDrawContext->SetViewOffset(viewOffset);
}

// The first root stays until it is cleared with null; a different window passed meanwhile is
// ignored. Passing the current root again moves it back to the origin at the client size.
void Frame::SetRootWindow(Window* window)
{
  if (m_pRootWindow && window && window != m_pRootWindow)
    return;
  m_pRootWindow = window;
  if (window)
    window->SetRect(0, 0, m_clientWidth, m_clientHeight);
}

// --- window list ----------------------------------------------------------------------------------------

void Frame::MoveFocusIndicatorToEnd()
{
  if (!m_pFocusIndicator)
    return;
  auto entry = std::find(m_windows.begin(), m_windows.end(), static_cast<Window*>(m_pFocusIndicator));
  if (entry == m_windows.end() || entry + 1 == m_windows.end())
    return;
  m_windows.erase(entry);
  m_windows.push_back(m_pFocusIndicator);
  Window::NoteTreeChanged();
}

void Frame::AddWindow(Window* window)
{
  m_windows.push_back(window);
  Window::NoteTreeChanged();
  MoveFocusIndicatorToEnd();
}

// Moves the window directly after the given one, or to the end if that one is null or not in the
// list. With A, B, C, bringing A above B gives B, A, C.
void Frame::BringWindowToFront(Window* window, Window* above)
{
  auto entry = std::find(m_windows.begin(), m_windows.end(), window);
  if (entry == m_windows.end())
    return;
  m_windows.erase(entry);
  // Searched only after the erase, which invalidates iterators. A window given as its own anchor
  // is therefore not found and goes to the end.
  auto anchor = above ? std::find(m_windows.begin(), m_windows.end(), above) : m_windows.end();
  if (anchor != m_windows.end())
    m_windows.insert(anchor + 1, window);
  else
    m_windows.push_back(window);
  Window::NoteTreeChanged();
  MoveFocusIndicatorToEnd();
}

// The mirror image: the window goes directly before the given one, or to the start of the list.
// With A, B, C, sending C below B gives A, C, B.
void Frame::SendWindowToBack(Window* window, Window* below)
{
  auto entry = std::find(m_windows.begin(), m_windows.end(), window);
  if (entry == m_windows.end())
    return;
  m_windows.erase(entry);
  auto anchor = below ? std::find(m_windows.begin(), m_windows.end(), below) : m_windows.end();
  if (anchor != m_windows.end())
    m_windows.insert(anchor, window);
  else
    m_windows.insert(m_windows.begin(), window);
  Window::NoteTreeChanged();
}

Window* Frame::GetWindow(unsigned int index) const
{
  return index < m_windows.size() ? m_windows[index] : nullptr;
}

// The index holds only until the list next changes, since adding, removing or reordering windows
// shifts it. A window that is not in the list gives an empty value.
checked_value<unsigned int> Frame::GetWindowIndex(const Window* window) const
{
  auto entry = std::find(m_windows.begin(), m_windows.end(), window);
  if (entry == m_windows.end())
    return checked_value<unsigned int>();
  return static_cast<unsigned int>(entry - m_windows.begin());
}

// Looks through the frame's own list without descending into children. If names repeat, the window
// nearest the back wins.
Window* Frame::FindWindow(const String& name) const
{
  for (Window* window : m_windows)
  {
    if (window && window->GetName() == name)
      return window;
  }
  return nullptr;
}

void Frame::OnWindowCreated(Window* window)
{
  if (m_pAccessibilityRoot)
    m_pAccessibilityRoot->OnWindowAdded(window);
}

// Works at two levels. Transient state such as hover, focus, capture and animations is dropped in
// either case. Registrations such as timers, tab order and accessibility links go only when the
// window leaves the frame, so a window that stays keeps them.
void Frame::ForgetWindow(Window* window, bool leavingFrame)
{
  if (m_pCanvas)
    m_pCanvas->OnWindowRemovedForToolTip(window);
  m_pAnimator->RemoveWindow(window);
  m_hoverWindows.erase(window);
  if (m_focusedWindow == window)
  {
    m_focusedWindow = nullptr;
    // The ancestors that stay must not believe they still hold the focus.
    for (Window* w = window->m_pParent; w; w = w->m_pParent)
      w->m_bContainsFocus = false;
  }
  if (m_pendingFocus == window)
    m_pendingFocus = nullptr;
  if (m_pCapture == window)
    m_pCapture = nullptr;
  if (m_pDispatchCursorWindow == window)
    m_pDispatchCursorWindow = nullptr;
  if (m_pFocusIndicator == window)
    m_pFocusIndicator = nullptr;
  if (m_pRootWindow == window && leavingFrame)
    m_pRootWindow = nullptr;
  if (!leavingFrame)
    return;
  if (m_pDesign)
    m_pDesign->ForgetWindow(window);
  // Runs backwards so that a removal does not shift entries still to be visited. The bound is
  // tested again because the list may have become shorter by more than one entry.
  for (size_t i = m_timers.size(); i-- > 0;)
  {
    if (i < m_timers.size() && m_timers[i].m_pWindow == window)
      RemoveTimerAt(i);
  }
  m_tabOrder.erase(std::remove(m_tabOrder.begin(), m_tabOrder.end(), window), m_tabOrder.end());
  m_accessibleLabels.erase(std::remove_if(m_accessibleLabels.begin(), m_accessibleLabels.end(),
                                          [window](const std::pair<Window*, Window*>& pair) {
                                            return pair.first == window || pair.second == window;
                                          }),
                           m_accessibleLabels.end());
  // A sentence that loses one piece is dropped whole, so no stored sentence keeps a pointer to a
  // window that has left.
  m_accessibleSentences.erase(std::remove_if(m_accessibleSentences.begin(), m_accessibleSentences.end(),
                                             [window](const std::vector<Window*>& pieces) {
                                               return std::find(pieces.begin(), pieces.end(), window) != pieces.end();
                                             }),
                              m_accessibleSentences.end());
  if (m_pActiveDialog && static_cast<Window*>(m_pActiveDialog) == window)
    ClearActiveDialog(m_pActiveDialog);
  if (m_pCanvas)
    m_pCanvas->SetTextCachingWindow(window, false);
}

void Frame::OnWindowRemoved(Window* window, bool leavingFrame)
{
  if (!window)
    return;
  // Told first, while the window's links and the frame's records of it are still in place.
  if (m_pAccessibilityRoot)
    m_pAccessibilityRoot->OnWindowRemoved(window, leavingFrame);

  // A window leaving the frame takes its subtree along: everything the frame or the canvas holds on
  // any of those windows is dropped. The children of a window being destroyed are mostly gone by now
  // (their slots are null).
  std::vector<Window*> subtree(1, window);
  if (leavingFrame)
  {
    // The vector grows while it is walked, which reaches all levels below the window. An index is
    // used because push_back may move the elements.
    for (size_t i = 0; i < subtree.size(); ++i)
    {
      for (Window* child : subtree[i]->m_children)
      {
        if (child)
          subtree.push_back(child);
      }
    }
  }
  for (Window* w : subtree)
    ForgetWindow(w, leavingFrame);

  // What follows concerns only the frame's own list, so a window with a parent is finished here.
  if (window->m_pParent)
    return;
  auto entry = std::find(m_windows.begin(), m_windows.end(), window);
  if (entry == m_windows.end())
    return;
  // While the frame is destroyed its walk keeps the indices: a window that goes meanwhile (deleted by
  // another window's destructor) leaves a null slot, so the walk never deletes it a second time.
  if (m_bDestroying)
    *entry = nullptr;
  else
    m_windows.erase(entry);
  Window::NoteTreeChanged();
}

// --- invalidation and painting --------------------------------------------------------------------------

void Frame::Invalidate(const Rect& canvasRect, bool updateNow)
{
  const Rect r = Rect::Intersect(canvasRect, m_clientRect);
  if (r.right < r.left || r.bottom < r.top)
    return;
  AddDirtyRect(r);
  if (m_pNativeView && m_pHostWindow)
  {
    m_pHostWindow->InvalidateRect(r);
    if (updateNow)
      m_pHostWindow->RepaintPending();
  }
}

// Merges r into an entry that overlaps or touches it, provided the union covers less than twice
// the two areas together. Two 10 x 10 squares side by side have a union of 200, below 400, and
// merge. If they touch only at a corner, the union is 400 and they stay separate, which avoids
// repainting two empty quarters.
void Frame::AddDirtyRect(const Rect& r)
{
  const uint64_t areaR = static_cast<uint64_t>(Area(r));
  bool merged = false;
  size_t first = 0;
  std::vector<size_t> absorbed;
  for (size_t i = 0; i < m_dirtyRects.size(); ++i)
  {
    const Rect d = m_dirtyRects[i];
    // Growing by one pixel makes rectangles that merely adjoin intersect as well.
    const Rect grown(d.left - 1, d.right + 1, d.top - 1, d.bottom + 1);
    if (Area(Rect::Intersect(grown, r)) <= 0)
      continue;
    const Rect u = Rect::Union(d, r);
    if (static_cast<uint64_t>(Area(u)) >= 2u * (static_cast<uint64_t>(Area(d)) + areaR))
      continue;
    if (!merged)
    {
      m_dirtyRects[i] = u;
      merged = true;
      first = i;
    }
    else
    {
      // The first match already contains r, so further matches are folded into it and their own
      // entries removed. They are still tested against r alone, not against the grown union.
      m_dirtyRects[first] = Rect::Union(m_dirtyRects[first], d);
      absorbed.push_back(i);
    }
  }
  if (merged)
  {
    // Erasing from the highest index down keeps the remaining indices valid; the merged entry lies
    // below all of them.
    for (auto index = absorbed.rbegin(); index != absorbed.rend(); ++index)
      m_dirtyRects.erase(m_dirtyRects.begin() + static_cast<std::ptrdiff_t>(*index));
  }
  else
  {
    m_dirtyRects.push_back(r);
  }
}

// Draws immediately but leaves the dirty list as it is, so the same areas are painted again by the
// next consuming paint. Everything pending is drawn, not just this rectangle.
void Frame::InvalidateAndPaint(const Rect& canvasRect)
{
  const Rect r = Rect::Intersect(canvasRect, m_clientRect);
  if (r.IsEmpty())
    return;
  AddDirtyRect(r);
  Paint(false);
}

// Draws each dirty rectangle in turn: background, windows from back to front, then the debug
// overlay if it is on. The designer is drawn once at the end, and all rectangles are presented
// together. Without a draw context, or with drawing disabled, the dirty list is kept for later.
void Frame::Paint(bool consumeDirtyRects)
{
  if (m_dirtyRects.empty() || !m_pDrawContext || !m_bDrawingEnabled)
    return;

  const unsigned int mode = static_cast<unsigned int>(RedrawDebug::GetMode());
  const bool flag = RedrawDebug::GetPaintingFlag();
  const bool active = IsOverlayConditionMet(mode);
  bool drawOverlay = active && !flag;
  bool restoreFlag = false;
  // The overlay is drawn only by a consuming paint whose overlay state equals that of the previous
  // one. When the state changes, the whole client is painted once without overlay, which wipes old
  // marks. Switching to mode 3 thus gives one plain full paint, and later paints colour just their
  // own rectangles.
  if (!(consumeDirtyRects && active == m_bOverlayWasActive && mode == m_overlayModeWas && flag == m_bOverlayFlagWas))
  {
    drawOverlay = false;
    restoreFlag = true;
    RedrawDebug::SetPaintingFlag(false);
    if (consumeDirtyRects)
    {
      m_bOverlayWasActive = active;
      m_overlayModeWas = mode;
      m_bOverlayFlagWas = flag;
      m_dirtyRects.assign(1, m_clientRect);
    }
  }

  // Drawing works on a copy, and the list is cleared beforehand, so areas invalidated by a window
  // while it draws are collected for the next paint instead of being lost or disturbing the loop.
  const std::vector<Rect> rects = m_dirtyRects;
  if (consumeDirtyRects)
    m_dirtyRects.clear();

  DrawContext& dc = *m_pDrawContext;
  dc.SetSize(Size(m_clientWidth, m_clientHeight));
  const Rect surface(0, m_clientWidth - 1, 0, m_clientHeight - 1);
  for (const Rect& rect : rects)
  {
    const Rect c = Rect::Intersect(rect, surface);
    dc.SetClipRect(c);
    dc.SetOrigin(Point(0, 0));
    if (m_pBackgroundBitmap)
    {
      // A bitmap of another size may leave part of the client uncovered, so the colour goes
      // underneath it.
      if ((m_pBackgroundBitmap->m_nWidth != m_clientWidth || m_pBackgroundBitmap->m_nHeight != m_clientHeight) &&
          m_backgroundColor.IsValid())
        dc.DrawRect(c, 1, m_backgroundColor.GetValue(), 255);
      dc.DrawDIBits(*m_pBackgroundBitmap, c, Point(c.left, c.top), 255);
    }
    else if (m_backgroundColor.IsValid())
    {
      dc.DrawRect(c, 1, m_backgroundColor.GetValue(), 255);
    }

    for (size_t i = 0; i < m_windows.size(); ++i)
    {
      // A slot can be null while the frame is being destroyed. Hidden or fully transparent windows
      // and those outside the clip are skipped along with their drawing code.
      Window* window = m_windows[i];
      if (!window || !window->m_bVisible || window->m_uEffectiveAlpha == 0)
        continue;
      if (Area(Rect::Intersect(window->GetCanvasRect(), c)) <= 0)
        continue;
      window->DrawWindow(dc, window);
    }

    if (drawOverlay)
    {
      // Drawing the windows may have changed clip and origin, so both are set again.
      dc.SetClipRect(c);
      dc.SetOrigin(Point(0, 0));
      // k runs from 0 to 204, giving an opaque red of 50 to 254. The shade is drawn anew for each
      // rectangle, so repeated repaints of an area show as flicker.
      const unsigned int k = OverlayRandom().Next() % 205u;
      dc.DrawRect(c, 1, 0xFF000000u + (50u + k) * 0x10000u, 255);
    }
  }

  if (m_pDesign && m_pDesign->IsActive())
  {
    dc.SetClipRect(surface);
    dc.SetOrigin(Point(0, 0));
    m_pDesign->Draw(dc);
  }
  dc.PresentRects(rects, m_pNativeView, m_pHostWindow ? m_pHostWindow->GetPaintContext() : nullptr);
  // Restored only after presenting, so the painting flag stays off throughout a paint without
  // overlay.
  if (restoreFlag)
    RedrawDebug::SetPaintingFlag(flag);
  // The list is not empty here if it was not consumed or if windows invalidated areas while
  // drawing; either way another paint is requested.
  if (!m_dirtyRects.empty() && m_pNativeView && m_pHostWindow)
    m_pHostWindow->RepaintPending();
}

// Adds no dirty area of its own, so Paint does nothing unless something was invalidated before.
void Frame::RequestRepaint()
{
  if (m_pNativeView && m_pHostWindow)
    m_pHostWindow->RepaintPending();
}

// --- layouts, translation, designer, accessibility, key-value coding ------------------------------------

bool Frame::SaveLayout()
{
  if (m_layoutName.IsEmpty() || !m_pCanvas)
    return false;
  // Saving and loading build the same relative name, but saving always uses the design folder
  // while loading takes its base folder from the caller.
  const String fileName = String("%3/%4").Arg(m_pCanvas->m_layoutFolder).Arg(m_layoutName + ".layout");
  return LayoutFile::Write(LayoutFile::GetDesignFolder(), fileName, this, nullptr, false);
}

bool Frame::LoadLayout(const Util::FolderPath& folder)
{
  if (m_layoutName.IsEmpty() || !m_pCanvas)
    return false;
  const String fileName = String("%3/%4").Arg(m_pCanvas->m_layoutFolder).Arg(m_layoutName + ".layout");
  return LayoutFile::Read(folder, fileName, this, nullptr);
}

String Frame::Translate(const String& text, const String& context) const
{
  if (!m_pCanvas)
    return text;
  return m_pCanvas->GetTranslator()->Translate(text, context);
}

bool Frame::IsDesignSuppressed() const
{
  return m_pDesign && m_pDesign->IsSuppressed();
}

void Frame::SetDesignSuppressed(bool suppressed)
{
  if (!m_pDesign)
    return;
  m_pDesign->SetSuppressed(suppressed);
  m_pDesign->Update();
}

// Created on the first request. The other methods test the pointer directly instead of calling
// this, so notifications alone never create the root.
Native::AccessibilityServerRoot* Frame::GetAccessibilityRoot()
{
  if (!m_pAccessibilityRoot)
    m_pAccessibilityRoot.reset(Native::AccessibilityServerRoot::Create(this));
  return m_pAccessibilityRoot.get();
}

void Frame::InvalidateAccessibility()
{
  if (m_pAccessibilityRoot)
    m_pAccessibilityRoot->Invalidate();
}

// A control has at most one label: the old pair is removed first, and a null label just removes
// it. Several controls may share a label, in which case GetLabelledWindow returns the one
// registered earliest.
void Frame::SetAccessibleLabel(Window* control, Window* label)
{
  if (!control)
    return;
  m_accessibleLabels.erase(std::remove_if(m_accessibleLabels.begin(), m_accessibleLabels.end(),
                                          [control](const std::pair<Window*, Window*>& pair) {
                                            return pair.first == control;
                                          }),
                           m_accessibleLabels.end());
  if (label)
    m_accessibleLabels.emplace_back(control, label);
}

Window* Frame::GetAccessibleLabel(const Window* control) const
{
  for (const auto& pair : m_accessibleLabels)
  {
    if (pair.first == control)
      return pair.second;
  }
  return nullptr;
}

Window* Frame::GetLabelledWindow(const Window* label) const
{
  for (const auto& pair : m_accessibleLabels)
  {
    if (pair.second == label)
      return pair.first;
  }
  return nullptr;
}

// Keeps each window in at most one sentence. If A, B is stored and B, C is set, the old sentence
// goes entirely and A belongs to none. Passing a single window only removes its sentence, and a
// list containing null is not stored.
void Frame::SetAccessibleSentence(const std::vector<Window*>& pieces)
{
  for (Window* piece : pieces)
  {
    m_accessibleSentences.erase(std::remove_if(m_accessibleSentences.begin(), m_accessibleSentences.end(),
                                               [piece](const std::vector<Window*>& sentence) {
                                                 return std::find(sentence.begin(), sentence.end(), piece) !=
                                                        sentence.end();
                                               }),
                                m_accessibleSentences.end());
  }
  if (pieces.size() > 1 && std::find(pieces.begin(), pieces.end(), nullptr) == pieces.end())
    m_accessibleSentences.push_back(pieces);
  InvalidateAccessibility();
}

// Returns a copy, which later changes do not affect, or an empty list if the window is in no
// sentence.
std::vector<Window*> Frame::GetAccessibleSentence(const Window* piece) const
{
  for (const std::vector<Window*>& pieces : m_accessibleSentences)
  {
    if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end())
      return pieces;
  }
  return {};
}

// The frame has no keys of its own here; the canvas answers, and without one the value is empty.
boost::any Frame::ValueForKey(const String& key)
{
  return m_pCanvas ? m_pCanvas->ValueForKey(key) : boost::any();
}

} // namespace UI
