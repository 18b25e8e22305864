/*
 * Presents several windows that read as one sentence as a single text element, with the hyperlinks
 * among them as its children. The pieces are asked of the frame each time, while the link nodes
 * are built once, at the first GetChildren, and kept until ReleaseLinks. Text, rectangle and shown
 * state are all put together from the pieces, and a piece shown or hidden leads to a text change
 * and, where needed, a state change.
 */
#include "UI/Native/Accessibility/AccessibleSentence.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"
#include "UI/Window.h"

#include <algorithm>

namespace UI::Native {

AccessibleSentence::AccessibleSentence(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleStaticText(window, parent, root)
{
}

AccessibleSentence::~AccessibleSentence()
{
  // Does nothing after Detach, which has emptied the list. Otherwise it gives back the references
  // held on the links and clears their pointer to this parent.
  ReleaseLinks();
}

std::vector<Window*> AccessibleSentence::GetPieces() const
{
  Frame* frame = GetFrame();
  return frame ? frame->GetAccessibleSentence(m_pWindow) : std::vector<Window*>();
}

void AccessibleSentence::SetAtk(AtkObject* atk)
{
  AccessibleStaticText::SetAtk(atk);
  // The starting point for OnWindowVisibilityChanged, which announces only a departure from the
  // state last told.
  m_bToldShown = IsShown();
  for (Window* piece : GetPieces())
  {
    // The base class already watches the sentence's own window; watching it here too would report
    // each change twice.
    if (piece != m_pWindow)
      WatchVisibility(piece);
  }
}

AccessibleShownText AccessibleSentence::GetShownText()
{
  return AccessibleShownText::OfPieces(GetPieces(), [this](Window* window) { return ShownRectOf(window); });
}

std::string AccessibleSentence::GetTextValue()
{
  return GetShownText().GetText();
}

std::vector<AccessibleNode*> AccessibleSentence::GetChildren()
{
  if (!m_pWindow)
    return {};
  if (!m_bLinksBuilt)
  {
    // A flag and not a test for an empty list, so a sentence without links is not searched again
    // at every call.
    m_bLinksBuilt = true;
    for (Window* piece : GetPieces())
    {
      // The first window is this node's own, even if it is a link: the factory would take it for
      // the start of a sentence and make another sentence node.
      if (piece == m_pWindow || !dynamic_cast<Hyperlink*>(piece))
        continue;
      if (AccessibleNode* link = AccessibleNodeFactory::Create(piece, this, m_pRoot))
        m_links.push_back(link);
    }
  }
  return m_links;
}

bool AccessibleSentence::IsIgnored()
{
  // Listed whether or not its window is a leaf; if it were ignored, Expose would put its links in
  // its place and the sentence's text would be lost.
  return !m_pWindow;
}

bool AccessibleSentence::IsShown()
{
  const std::vector<Window*> pieces = GetPieces();
  return m_pWindow && std::any_of(pieces.begin(), pieces.end(), [](Window* piece) { return piece->IsVisible(); });
}

bool AccessibleSentence::IsShowing()
{
  const std::vector<Window*> pieces = GetPieces();
  return m_pWindow &&
         std::any_of(pieces.begin(), pieces.end(), [](Window* piece) { return piece->IsVisibleUpTo(nullptr); });
}

AccessibleNode* AccessibleSentence::FindNodeForUIWindow(Window* window)
{
  if (!window || !m_pWindow)
    return nullptr;
  // Links are tried first because their windows are pieces as well, and the search below would
  // answer with the sentence for them.
  for (AccessibleNode* link : GetChildren())
  {
    if (link->GetUIWindow() == window)
      return link;
  }
  const std::vector<Window*> pieces = GetPieces();
  return window == m_pWindow || std::find(pieces.begin(), pieces.end(), window) != pieces.end() ? this : nullptr;
}

Rect AccessibleSentence::ShownRect()
{
  // Starts from the empty rectangle and grows by each visible piece, so hidden pieces do not
  // stretch it and a sentence with none shown stays empty.
  Rect rect(0, -1, 0, -1);
  for (Window* piece : GetPieces())
  {
    if (piece->IsVisible())
      rect = rect.Union(ShownRectOf(piece));
  }
  return rect;
}

Rect AccessibleSentence::GetScreenRect()
{
  return m_pWindow ? ShownRect() : Rect(0, -1, 0, -1);
}

Rect AccessibleSentence::GetExtents()
{
  return m_pWindow ? ShownRect() : Rect(0, -1, 0, -1);
}

AccessibleNode* AccessibleSentence::HitTest(const Point& pixel)
{
  // Only shown links are tried, so a point where a hidden link would lie falls to the sentence.
  for (AccessibleNode* link : GetShownLinks())
  {
    if (link->GetScreenRect().Contains(pixel))
      return link;
  }
  return this;
}

AccessibleNode* AccessibleSentence::GetFocusedElement()
{
  Window* focused = m_pWindow ? AccessibilityServerRoot::GetFocusedWindow(m_pWindow->GetFrame()) : nullptr;
  for (AccessibleNode* link : GetChildren())
  {
    if (link->GetUIWindow() == focused)
      return link;
  }
  return this;
}

// The text holds the words of the shown pieces only: a hidden link, still the sentence's child, has no
// place in it.
std::vector<AccessibleNode*> AccessibleSentence::GetShownLinks()
{
  std::vector<AccessibleNode*> shown;
  for (AccessibleNode* link : GetChildren())
  {
    if (link->IsShown())
      shown.push_back(link);
  }
  return shown;
}

std::pair<int, int> AccessibleSentence::GetLinkSpan(AccessibleNode* link)
{
  // The pair of -1 stands for no place in the text, given for a null link or a detached sentence.
  return link && !IsDetached() ? GetShownText().GetPieceSpan(link->GetUIWindow()) : std::pair<int, int>(-1, -1);
}

void AccessibleSentence::ReleaseLinks()
{
  std::vector<AccessibleNode*> links;
  // The list is emptied before the links are released, so m_links never holds a node already let
  // go. Clearing the flag lets a later GetChildren build them afresh.
  links.swap(m_links);
  m_bLinksBuilt = false;
  for (AccessibleNode* link : links)
    ReleaseChild(link);
}

void AccessibleSentence::Detach()
{
  ReleaseLinks();
  AccessibleStaticText::Detach();
}

// Each piece shown or hidden changes the words; the sentence itself shows with the first piece shown and
// hides with the last hidden.
void AccessibleSentence::OnWindowVisibilityChanged(Window*, bool)
{
  const bool shown = IsShown();
  // With two pieces shown, hiding one leaves the sentence shown and only the text change goes out;
  // hiding the other also announces VISIBLE and SHOWING as false.
  if (m_pAtk && shown != m_bToldShown)
  {
    m_bToldShown = shown;
    atk_object_notify_state_change(m_pAtk, ATK_STATE_VISIBLE, shown);
    atk_object_notify_state_change(m_pAtk, ATK_STATE_SHOWING, shown && IsShowing());
  }
  AccessibleAtkObject::PostTextChanged(this);
}

} // namespace UI::Native
