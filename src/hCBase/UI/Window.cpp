/*
 * Implements the nodes of the user interface tree: ownership and stacking of children, geometry,
 * visibility, focus, opacity, cursor and layouts. The list m_children runs from bottom to top in
 * z-order, and m_childrenByName finds direct children by name. Canvas position and effective
 * opacity depend on the ancestors; each window caches them and pushes a change down its subtree,
 * so a parent must be up to date before its children. Setters such as SetColor and SetEnabled
 * return early when nothing changes, then store the value, call a hook and invalidate. Changes to
 * the tree's structure advance a global generation counter.
 */
#include "UI/Window.h"

#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/LayoutFile.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"

#include <algorithm>
#include <iterator>

namespace UI {

namespace {

// Limits a sum to the range of a byte: -40 becomes 0 and 300 becomes 255.
uint8_t ClampByte(int value)
{
  return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

// Must stay in lower case, because the layout name is lowered before it is compared with this
// prefix.
const char* const kWindowOnlyPrefix = "$winonly$";
// Only the user interface thread changes windows.
uint64_t g_treeGeneration = 0;
// The number of characters in kWindowOnlyPrefix, which LoadLayout cuts off; the two must change
// together.
const unsigned int kWindowOnlyPrefixLength = 9;

// Moves window among its siblings to just above the anchor (or just below it); without an anchor, or
// with one that is no sibling, to the very top (or bottom). False when window is not among them.
bool MoveAmongSiblings(Window::ChildList& siblings, Window* window, Window* anchor, bool above)
{
  auto self = std::find(siblings.begin(), siblings.end(), window);
  if (self == siblings.end())
    return false;
  // The window leaves the list before the anchor is looked up, since erasing shifts the later
  // entries and invalidates iterators. An anchor equal to window is therefore not found and counts
  // as no anchor.
  siblings.erase(self);
  auto at = anchor ? std::find(siblings.begin(), siblings.end(), anchor) : siblings.end();
  // The end of the list is the top. With A, B, C and A moved above C, the list is B, C after the
  // erase and B, C, A after the insert; moved below C it becomes B, A, C.
  if (at != siblings.end())
    siblings.insert(above ? at + 1 : at, window);
  else
    siblings.insert(above ? siblings.end() : siblings.begin(), window);
  Window::NoteTreeChanged();
  return true;
}

} // namespace

// Registers the new window with its parent or, without one, in the frame's top-level list. The
// frame is stored as passed and not taken from the parent, so the caller must pass the parent's
// frame. The parent's OnChildAdded runs from here, before the constructor of any derived class, so
// it must not rely on the child's derived part.
Window::Window(Frame* frame, Window* parent, const String& name)
  : Object(name)
  , m_pFrame(frame)
  , m_pParent(parent)
  , m_bDeleteWithParent(true)
  , m_layoutMode(0)
  , m_bDestroying(false)
  , m_bFixedWidth(false)
  , m_bFixedHeight(false)
  , m_rect(0, 0, 0, 0)
  , m_bVisible(true)
  , m_bEnabled(true)
  , m_bFocused(false)
  , m_bContainsFocus(false)
  , m_bTracksHover(false)
  , m_bToolTipSet(false)
  , m_uColor(frame ? frame->GetDefaultColor(2) : 0)
  , m_uAlpha(255)
  , m_uOpacity(255)
  , m_uEffectiveOpacity(255)
  , m_uEffectiveAlpha(255)
  , m_bHasCursor(false)
  , m_pToolTipSource(nullptr)
  , m_bBlocksToolTips(false)
  , m_fAnimatedValue(0.0f)
{
  if (parent)
    parent->AddChild(this);
  else if (frame)
    frame->AddWindow(this);
  if (frame)
    frame->OnWindowCreated(this);
  // A window without a parent keeps the 255 set above.
  if (parent)
    UpdateEffectiveOpacity(parent->m_uEffectiveOpacity);
  UpdateCanvasPosition();
}

Window::~Window()
{
  try
  {
    // The area is invalidated first, while the frame, the parent chain and the position are still
    // intact.
    if (!m_bDestroying && m_pFrame && IsShownUpToTop())
      m_pFrame->Invalidate(GetCanvasRect(), true);
    // From here on RemoveChild does nothing on this window, and children that are deleted clear
    // their slot instead of erasing it, so the indexes of the walk below stay valid.
    m_bDestroying = true;

    // A child's destructor or detachment may reach back into this list, so it is read afresh at every
    // step and each slot is cleared once its child is gone.
    for (size_t i = 0; i < m_children.size(); ++i)
    {
      Window* child = m_children[i];
      if (!child)
        continue;
      // A child that is not deleted with its parent is detached: with both arguments null
      // SetParent keeps the child's frame, so it becomes a top-level window there.
      if (child->m_bDeleteWithParent)
        delete child;
      else
        child->SetParent(nullptr, nullptr);
      // The size is checked again because the list may have shrunk while the child went.
      if (i < m_children.size())
        m_children[i] = nullptr;
    }

    if (m_pParent && !m_pParent->m_bDestroying)
    {
      // The name lookup in RemoveChildEntry still works here, since the Object base that was given
      // the name is destroyed after this body.
      m_pParent->RemoveChildEntry(this);
      m_pParent->OnChildRemoved(this);
    }
    else if (m_pParent)
    {
      // A parent being destroyed is not told, but its walk must not reach this window again (a sibling's
      // destructor may have deleted it): the slot becomes null.
      std::replace(m_pParent->m_children.begin(), m_pParent->m_children.end(), static_cast<Window*>(this),
                   static_cast<Window*>(nullptr));
    }
    if (m_pFrame)
      m_pFrame->OnWindowRemoved(this, true);
    NoteTreeChanged();
  }
  catch (...)
  {
    // An exception leaving a destructor would end the program, so it stops here; the generation
    // still advances because the tree may already have changed.
    NoteTreeChanged();
  }
}

// --- tree ---------------------------------------------------------------------------------------------

void Window::AddChild(Window* child)
{
  if (!child)
    return;
  // A new child goes on top of its siblings. The child's m_pParent is not set here; the
  // constructor and SetParent do that before they call.
  m_children.push_back(child);
  NoteTreeChanged();
  const String& childName = child->GetName();
  // The first child with a name keeps it in the map. A later namesake is in the list, but
  // FindChild does not return it.
  if (m_childrenByName.find(childName) == m_childrenByName.end())
    m_childrenByName[childName] = child;
  else
    (void)String("There is already a child window of %1 named %2").Arg(GetName()).Arg(childName);
  OnChildAdded(child);
}

// Takes the child out of the list and the name map without deleting it or changing its m_pParent.
// While this window is being destroyed the call is ignored, so the destructor's walk is not
// disturbed.
void Window::RemoveChild(Window* child)
{
  if (m_bDestroying)
    return;
  RemoveChildEntry(child);
  OnChildRemoved(child);
}

void Window::RemoveChildEntry(Window* child)
{
  // Looked for from the back: windows that go together go newest first (a multi-line text drops its
  // thousands of lines so), and the newest entry leaves without moving any other.
  auto entry = std::find(m_children.rbegin(), m_children.rend(), child);
  if (entry != m_children.rend())
  {
    // The base of a reverse iterator points one element further on, so it is advanced first to
    // make the base point at the entry that was found.
    m_children.erase(std::next(entry).base());
    NoteTreeChanged();
  }
  if (!child)
    return;
  auto named = m_childrenByName.find(child->GetName());
  // The map entry may belong to a namesake: with two children called "ok", removing the second
  // must leave the first one findable.
  if (named != m_childrenByName.end() && named->second == child)
    m_childrenByName.erase(named);
}

// Changes the frame pointers of the subtree and nothing else; the frame's lists and references are
// handled by SetParent.
void Window::SetFrameRecursive(Frame* frame)
{
  m_pFrame = frame;
  for (Window* child : m_children)
  {
    if (child)
      child->SetFrameRecursive(frame);
  }
}

void Window::SetParent(Window* parent, Frame* frame)
{
  // A null frame means the parent's frame or, without a parent, the present one.
  // SetParent(nullptr, nullptr) thus turns a child into a top-level window of the same frame.
  if (!frame)
    frame = parent ? parent->m_pFrame : m_pFrame;
  if (parent == m_pParent && frame == m_pFrame)
    return;
  // A window and its parent must share one frame, so a mismatched pair is refused and nothing
  // changes.
  if (parent && parent->m_pFrame != frame)
    return;
  // A window cannot become a child of its own subtree.
  if (parent && IsAncestorOf(parent, true))
    return;

  // Called while the old parent, frame and position still hold, so that the place being left is
  // the one invalidated.
  Invalidate();
  Frame* oldFrame = m_pFrame;
  const bool frameChanges = frame != oldFrame;

  if (frameChanges && oldFrame)
  {
    // The whole subtree leaves the old frame's tab order, not just this window. A move within the
    // same frame skips this step and keeps the tab order.
    std::vector<Window*> order = oldFrame->GetTabOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [this](Window* w) { return IsAncestorOf(w, true); }),
                order.end());
    oldFrame->m_tabOrder = order;
  }

  Window* oldParent = m_pParent;
  // A parent that is being destroyed is skipped, because its destructor clears the slot itself.
  if (oldParent && !oldParent->m_bDestroying)
  {
    oldParent->RemoveChildEntry(this);
    oldParent->OnChildRemoved(this);
  }
  if (oldFrame)
  {
    // The frame drops every reference to the subtree it holds (focus, capture, hover, timers, animations,
    // tooltip), then the window itself leaves its top-level list.
    oldFrame->OnWindowRemoved(this, frameChanges);
    if (!oldParent && oldFrame->IsDestroying())
    {
      // The frame keeps its list while it is destroyed; nothing to do here.
    }
  }

  // Frame and parent are set before AddChild, so the new parent's OnChildAdded sees the window in
  // its final place.
  SetFrameRecursive(frame);
  m_pParent = parent;
  if (parent)
    parent->AddChild(this);
  else if (frame)
    frame->AddWindow(this);

  if (parent)
    UpdateEffectiveOpacity(parent->m_uEffectiveOpacity);
  // m_rect is relative to the parent and stays as it was, so the window lands at the same offset
  // inside the new parent and its canvas position follows.
  UpdateCanvasPosition();
}

Window* Window::GetChild(unsigned int index) const
{
  // An index past the end gives null, and so can a valid one while this window is being destroyed,
  // since slots are cleared then.
  return index < m_children.size() ? m_children[index] : nullptr;
}

Window* Window::FindChild(const String& name) const
{
  auto entry = m_childrenByName.find(name);
  return entry != m_childrenByName.end() ? entry->second : nullptr;
}

bool Window::HasChild(const Window* child) const
{
  return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// The index is the place in the z-order, 0 being the bottom. A window that is not a direct child
// gives an invalid value.
checked_value<unsigned int> Window::IndexOfChild(const Window* child) const
{
  auto entry = std::find(m_children.begin(), m_children.end(), child);
  if (entry == m_children.end())
    return checked_value<unsigned int>();
  return static_cast<unsigned int>(entry - m_children.begin());
}

// A window without a parent is looked up among the frame's top-level windows instead.
checked_value<unsigned int> Window::GetIndexInParent() const
{
  if (m_pParent)
    return m_pParent->IndexOfChild(this);
  if (m_pFrame)
    return m_pFrame->GetWindowIndex(this);
  return checked_value<unsigned int>();
}

bool Window::IsAncestorOf(const Window* other, bool orSelf) const
{
  if (!other)
    return false;
  if (orSelf && other == this)
    return true;
  // Climbing from other costs one step per level, where searching this subtree could visit every
  // window in it.
  for (const Window* w = other->m_pParent; w; w = w->m_pParent)
  {
    if (w == this)
      return true;
  }
  return false;
}

void Window::Rename(const String& name)
{
  if (m_pParent)
  {
    // The old entry has to go before SetName, while GetName still returns its key, and it goes
    // only if it points to this window and not to a namesake.
    auto named = m_pParent->m_childrenByName.find(GetName());
    if (named != m_pParent->m_childrenByName.end() && named->second == this)
      m_pParent->m_childrenByName.erase(named);
  }
  SetName(name);
  NoteTreeChanged();
  // The new name is entered only if it is free; otherwise the sibling that holds it stays the one
  // FindChild returns.
  if (m_pParent && m_pParent->m_childrenByName.find(name) == m_pParent->m_childrenByName.end())
    m_pParent->m_childrenByName[name] = this;
}

uint64_t Window::GetTreeGeneration()
{
  // A caller can keep this number and compare it later: an equal value means that no window was
  // added, removed, reordered or renamed through this code in between.
  return g_treeGeneration;
}

void Window::NoteTreeChanged()
{
  ++g_treeGeneration;
}

bool Window::IsDescendantOf(const Window* other, bool orSelf) const
{
  return other && other->IsAncestorOf(this, orSelf);
}

// The ancestor's own flag is not tested. With null, or with a window that is not on the parent
// chain, the walk goes on to the top.
bool Window::IsVisibleUpTo(const Window* ancestor) const
{
  for (const Window* w = this; w && w != ancestor; w = w->m_pParent)
  {
    if (!w->m_bVisible)
      return false;
  }
  return true;
}

bool Window::IsEnabledUpTo(const Window* ancestor) const
{
  for (const Window* w = this; w && w != ancestor; w = w->m_pParent)
  {
    if (!w->m_bEnabled)
      return false;
  }
  return true;
}

Canvas* Window::GetCanvas() const
{
  return m_pFrame ? m_pFrame->GetCanvas() : nullptr;
}

// --- z-order ------------------------------------------------------------------------------------------

void Window::BringToFront(Window* above)
{
  // Top-level windows are stacked by the frame, which holds their list.
  if (!m_pParent)
  {
    if (m_pFrame)
      m_pFrame->BringWindowToFront(this, above);
    return;
  }
  if (!MoveAmongSiblings(m_pParent->m_children, this, above, true))
    return;
  Invalidate();
  if (above)
    above->Invalidate();
}

void Window::SendToBack(Window* below)
{
  if (!m_pParent)
  {
    if (m_pFrame)
      m_pFrame->SendWindowToBack(this, below);
    return;
  }
  if (!MoveAmongSiblings(m_pParent->m_children, this, below, false))
    return;
  Invalidate();
  if (below)
    below->Invalidate();
}

// --- geometry -----------------------------------------------------------------------------------------

Rect Window::GetCanvasRect() const
{
  // Rect takes left, right, top, bottom with inclusive edges. SetRect(10, 20, 100, 50) stores 10,
  // 109, 20, 69; at canvas position 30, 40 this returns 30, 129, 40, 89.
  return Rect(m_canvasPosition.x, m_canvasPosition.x + (m_rect.right - m_rect.left), m_canvasPosition.y,
              m_canvasPosition.y + (m_rect.bottom - m_rect.top));
}

void Window::SetRect(int x, int y, int width, int height)
{
  // A fixed dimension overrides the argument without an error, while the position can still
  // change.
  if (m_bFixedWidth)
    width = GetWidth();
  if (m_bFixedHeight)
    height = GetHeight();
  const bool moved = x != m_rect.left || y != m_rect.top;
  if (!moved && width == GetWidth() && height == GetHeight())
    return;

  // Taken before m_rect changes, as the area the window leaves must be repainted too.
  const Rect oldCanvasRect = GetCanvasRect();
  m_rect = Rect(x, x + width - 1, y, y + height - 1);
  // Children are placed from the parent's top left corner, so a change of size alone moves none of
  // them.
  if (moved)
    UpdateCanvasPosition();
  if ((m_bFocused || m_bContainsFocus) && m_pFrame)
    m_pFrame->UpdateFocusIndicator(true);
  OnRectChanged();

  if (!m_bVisible || !m_pFrame)
    return;
  const Rect newCanvasRect = GetCanvasRect();
  if (!IsShownUpToTop())
    return;
  // Two areas that do not touch are invalidated separately, which spares the space between them;
  // overlapping ones go as a single union.
  if (Rect::Intersect(oldCanvasRect, newCanvasRect).IsEmpty())
  {
    m_pFrame->Invalidate(oldCanvasRect, true);
    m_pFrame->Invalidate(newCanvasRect, true);
  }
  else
  {
    m_pFrame->Invalidate(Rect::Union(oldCanvasRect, newCanvasRect), true);
  }
}

void Window::SetCanvasRect(int x, int y, int width, int height)
{
  if (m_pParent)
  {
    // SetRect expects coordinates relative to the parent, so the parent's canvas position is
    // subtracted; for a top-level window both systems are the same.
    x -= m_pParent->m_canvasPosition.x;
    y -= m_pParent->m_canvasPosition.y;
  }
  SetRect(x, y, width, height);
}

void Window::SetFixedWidth(int width)
{
  if (GetWidth() != width)
  {
    // The lock is lifted for this call, because SetRect would otherwise put the old width back. A
    // fixed height stays in force.
    m_bFixedWidth = false;
    SetRect(m_rect.left, m_rect.top, width, GetHeight());
  }
  m_bFixedWidth = true;
}

void Window::SetFixedHeight(int height)
{
  if (GetHeight() != height)
  {
    m_bFixedHeight = false;
    SetRect(m_rect.left, m_rect.top, GetWidth(), height);
  }
  m_bFixedHeight = true;
}

void Window::SetFixedSize(int width, int height)
{
  if (GetWidth() != width || GetHeight() != height)
  {
    m_bFixedWidth = false;
    m_bFixedHeight = false;
    SetRect(m_rect.left, m_rect.top, width, height);
  }
  m_bFixedWidth = true;
  m_bFixedHeight = true;
}

// Places the window so that the anchor point falls on x, y: 1 is the right edge, 2 the bottom, 3
// both, 4 the centre and any other value the top left. With a width of 50, x = 200 and anchor 1,
// left is 150 and the last column is 199.
void Window::MoveTo(int x, int y, unsigned int anchor)
{
  const int w = GetWidth();
  const int h = GetHeight();
  int left = x;
  int top = y;
  switch (anchor)
  {
  case 1:
    left = x - w;
    break;
  case 2:
    top = y - h;
    break;
  case 3:
    left = x - w;
    top = y - h;
    break;
  case 4:
    left = x - w / 2;
    top = y - h / 2;
    break;
  default:
    break;
  }
  SetRect(left, top, w, h);
}

Rect Window::GetVisibleCanvasRect() const
{
  Rect visible = GetCanvasRect();
  // Clips against every ancestor's rectangle; visibility flags and overlapping siblings are not
  // considered.
  for (const Window* w = m_pParent; w; w = w->m_pParent)
    visible = Rect::Intersect(visible, w->GetCanvasRect());
  return visible;
}

void Window::UpdateEffectiveOpacity(uint8_t parentEffectiveOpacity)
{
  // Opacities combine by subtracting what each lacks from 255, not by multiplying. With an own
  // opacity of 200 under a parent at 155 the result is 200 - 100 = 100; an alpha of 205 then gives
  // 100 - 50 = 50. Children inherit the 100, so alpha affects this window alone.
  m_uEffectiveOpacity = ClampByte(static_cast<int>(m_uOpacity) - (255 - static_cast<int>(parentEffectiveOpacity)));
  m_uEffectiveAlpha = ClampByte(static_cast<int>(m_uEffectiveOpacity) - (255 - static_cast<int>(m_uAlpha)));
  for (Window* child : m_children)
  {
    if (child)
      child->UpdateEffectiveOpacity(m_uEffectiveOpacity);
  }
}

void Window::UpdateCanvasPosition()
{
  // Adds the parent's cached position, which must be current already; hence the walk runs from the
  // top down.
  m_canvasPosition = Point(m_rect.left, m_rect.top);
  if (m_pParent)
  {
    m_canvasPosition.x += m_pParent->m_canvasPosition.x;
    m_canvasPosition.y += m_pParent->m_canvasPosition.y;
  }
  for (Window* child : m_children)
  {
    if (child)
      child->UpdateCanvasPosition();
  }
}

// --- visibility, enabling, focus ----------------------------------------------------------------------

void Window::Show()
{
  if (m_bVisible)
    return;
  m_bVisible = true;
  OnShow();
  if ((m_bFocused || m_bContainsFocus) && m_pFrame)
    m_pFrame->UpdateFocusIndicator(true);
  Invalidate();
  m_visibilityChanged.Emit(true);
}

void Window::Hide()
{
  if (!m_bVisible)
    return;
  // Asked before the flag changes, since the repaint below depends on whether the window was on
  // show until now.
  const bool wasShown = IsShownUpToTop();
  m_bVisible = false;
  OnHide();
  // Focus is given up if this window or one of its descendants has it.
  if ((m_bFocused || m_bContainsFocus) && m_pFrame)
    m_pFrame->SetFocusedWindow(nullptr);
  if (wasShown)
    Invalidate(checked_value<Rect>(), false, true);
  m_visibilityChanged.Emit(false);
}

void Window::SetEnabled(bool enabled)
{
  if (m_bEnabled == enabled)
    return;
  m_bEnabled = enabled;
  OnEnabledChanged(enabled);
  // Unlike Hide, this looks at focus held by the window itself and not by a descendant.
  if (!enabled && m_pFrame && m_pFrame->GetFocusedWindow() == this)
    m_pFrame->SetFocusedWindow(nullptr);
  Invalidate();
}

void Window::SetFocused(bool focused)
{
  if (m_bFocused == focused)
    return;
  m_bFocused = focused;
  // The flag is written on every ancestor, common ones included. When focus moves between two
  // windows, the loser must therefore be told before the winner, or the loss would clear the flags
  // the gain has just set.
  for (Window* w = m_pParent; w; w = w->m_pParent)
    w->m_bContainsFocus = focused;
  if (focused)
    OnFocusGained();
  else
    OnFocusLost();
  Invalidate();
}

// --- appearance ---------------------------------------------------------------------------------------

void Window::SetColor(unsigned int argb)
{
  // The alpha byte is forced to 255, so 0x00112233 is stored as 0xFF112233; transparency is set
  // through SetAlpha and SetOpacity.
  const unsigned int color = argb | 0xFF000000u;
  if (color == m_uColor)
    return;
  m_uColor = color;
  OnColorChanged();
  Invalidate();
}

void Window::SetAlpha(uint8_t alpha)
{
  if (alpha == m_uAlpha)
    return;
  m_uAlpha = alpha;
  // Children do not depend on this window's alpha, so no walk through the subtree is needed,
  // unlike in SetOpacity.
  m_uEffectiveAlpha = ClampByte(static_cast<int>(m_uEffectiveOpacity) - (255 - static_cast<int>(m_uAlpha)));
  OnAlphaChanged();
  if (m_bVisible)
    Invalidate();
}

void Window::SetOpacity(uint8_t opacity)
{
  if (opacity == m_uOpacity)
    return;
  m_uOpacity = opacity;
  UpdateEffectiveOpacity(m_pParent ? m_pParent->m_uEffectiveOpacity : 255);
  Invalidate();
}

// Without a frame there is no canvas, and the result is an invalid value that the caller must
// test; the other palette getters do the same.
checked_value<unsigned int> Window::GetPaletteColor(const String& key) const
{
  Canvas* canvas = GetCanvas();
  return canvas ? canvas->GetPaletteColor(key) : checked_value<unsigned int>();
}

checked_value<uint8_t> Window::GetPaletteByte(const String& key) const
{
  Canvas* canvas = GetCanvas();
  return canvas ? canvas->GetPaletteByte(key) : checked_value<uint8_t>();
}

checked_value<uint8_t> Window::GetPaletteOptionalByte(const String& key) const
{
  Canvas* canvas = GetCanvas();
  return canvas ? canvas->GetPaletteOptionalByte(key) : checked_value<uint8_t>();
}

checked_value<int> Window::GetPaletteInt(const String& key) const
{
  Canvas* canvas = GetCanvas();
  return canvas ? canvas->GetPaletteInt(key) : checked_value<int>();
}

void Window::RefreshPalette(bool recursive)
{
  if (recursive)
  {
    // Walks by index and reads the size at every step, so a palette hook that changes the list
    // does not leave a dangling iterator. Children are refreshed before this window.
    for (size_t i = 0; i < m_children.size(); ++i)
    {
      if (m_children[i])
        m_children[i]->RefreshPalette(true);
    }
  }
  ApplyPalette();
  if (m_bVisible)
    Invalidate();
}

String Window::Translate(const String& text, const String& context) const
{
  return m_pFrame ? m_pFrame->Translate(text, context) : text;
}

// --- metrics ------------------------------------------------------------------------------------------

void Window::SetMetric(unsigned int index, int value, bool notify)
{
  // The list grows on demand and fills gaps with 0: setting index 4 in an empty list makes five
  // entries. The hook runs even when the value stays the same.
  if (m_metrics.size() < index + 1u)
    m_metrics.resize(index + 1u, 0);
  m_metrics[index] = value;
  if (notify)
    OnMetricChanged(index);
}

void Window::RegisterMetric(unsigned int index, const String& name, checked_value<int> initialValue)
{
  if (m_metricNames.size() < index + 1u)
    m_metricNames.resize(index + 1u, String());
  m_metricNames[index] = name;
  if (m_metrics.size() < index + 1u)
    m_metrics.resize(index + 1u, 0);
  // Without an initial value a metric set earlier is kept. OnMetricChanged is not called in either
  // case.
  if (initialValue.IsValid())
    m_metrics[index] = initialValue.GetValue();
}

// --- cursor -------------------------------------------------------------------------------------------

Cursor Window::GetCursor() const
{
  // A null m_pCursor stands for the default cursor.
  return m_pCursor ? *m_pCursor : Cursor();
}

void Window::SetCursor(const Cursor& cursor, bool force)
{
  m_bHasCursor = true;
  ApplyCursor(cursor, force);
}

void Window::ResetCursor()
{
  m_bHasCursor = false;
  ApplyCursor(Cursor(), false);
}

void Window::ApplyCursor(const Cursor& cursor, bool force)
{
  const Cursor current = GetCursor();
  if (cursor == current && !force)
    return;
  // The arrow is stored as null, so windows with the plain cursor need no allocation.
  if (cursor.m_cursorType == Cursor::kArrow)
    m_pCursor.reset();
  else if (m_pCursor)
    *m_pCursor = cursor;
  else
    m_pCursor.reset(new Cursor(cursor));

  if (!m_pFrame || !m_pFrame->GetNativeView())
    return;
  const Point screen = Cursor::GetPosition();
  const Point origin = m_pFrame->GetScreenOrigin();
  // The mouse position is in screen coordinates and is moved into the frame's before it is
  // compared with the canvas rectangle.
  const Point p(screen.x - origin.x, screen.y - origin.y);

  Window* capture = m_pFrame->GetMouseCapture();
  // While another window holds the mouse capture the pointer's shape is left alone; the new cursor
  // is stored but not shown, even with force.
  if (capture && capture != this)
    return;
  if (!capture && !GetCanvasRect().Contains(p))
    return;
  if (capture != this)
  {
    // The frame is asked which window takes a mouse move at p. The flag is raised for the query,
    // because ResetCursor has just cleared it, and then put back.
    const bool hadCursor = m_bHasCursor;
    m_bHasCursor = true;
    Window* found = nullptr;
    const bool hit = m_pFrame->DispatchMouseEvent(kMouseMove, p, 0, 0, &found, true);
    m_bHasCursor = hadCursor;
    // With force the cursor is shown even if the query found another window, but the checks above
    // still apply.
    if (!(hit && found == this) && !force)
      return;
  }
  GetCursor().Set();
}

// --- layouts ------------------------------------------------------------------------------------------

bool Window::SaveLayout(bool withRect)
{
  // A window with this prefix reports success without writing anything, so its layout file stays
  // unchanged.
  if (m_layoutName.ToLower().StartsWith(kWindowOnlyPrefix))
    return true;
  if (m_layoutName.IsEmpty() || !m_pFrame || !GetCanvas())
    return false;
  const String fileName = String("%3/%4").Arg(GetCanvas()->m_layoutFolder).Arg(m_layoutName + ".layout");
  return LayoutFile::Write(LayoutFile::GetDesignFolder(), fileName, m_pFrame, this, withRect);
}

bool Window::LoadLayout(const Util::FolderPath& folder)
{
  String name = m_layoutName;
  // The prefix is dropped for reading: "$winonly$main" loads the file of "main", although
  // SaveLayout does not write it.
  if (name.ToLower().StartsWith(kWindowOnlyPrefix))
    name = name.Mid(kWindowOnlyPrefixLength);
  // Also catches a name that consisted of the prefix alone and is empty now.
  if (name.IsEmpty() || !m_pFrame || !GetCanvas())
    return false;
  const String fileName = String("%3/%4").Arg(GetCanvas()->m_layoutFolder).Arg(name + ".layout");
  return LayoutFile::Read(folder, fileName, m_pFrame, this);
}

} // namespace UI
