/*
 * Keeps a map from ids to child windows and switches between them by hiding and showing. Children
 * arrive through AddPage directly or through the child hooks, and a shared flag keeps the hooks
 * quiet while AddPage itself moves a window in. No current page is stored: it is read back from
 * the windows' visibility. Window calls can run code that changes the map, so loops that make such
 * calls walk a copy.
 */
#include "UI/Controls/WindowStack.h"

#include <climits>

namespace UI {

namespace {

// Sets a flag for a scope and puts back what it was.
class FlagScope
{
public:
  explicit FlagScope(bool& flag)
    : m_flag(flag)
    , m_bWas(flag)
  {
    // The destructor puts back the earlier value rather than false, so a nested AddPage leaves the
    // flag set for the outer one.
    m_flag = true;
  }
  ~FlagScope() { m_flag = m_bWas; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& m_flag;
  bool m_bWas;
};

} // namespace

WindowStack::WindowStack(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
}

WindowStack::~WindowStack() = default;

checked_value<unsigned int> WindowStack::NextFreeId() const
{
  if (m_pages.empty())
    return 0u;
  const unsigned int largest = m_pages.rbegin()->first;
  if (largest != UINT_MAX)
    return largest + 1;
  // The ids ran out at the top: the smallest one nobody holds.
  unsigned int candidate = 0;
  // Ids come in ascending order, so the first mismatch is a gap: with 0, 1, 3 and UINT_MAX taken,
  // the candidate reaches 2, meets 3 and is returned.
  for (const auto& entry : m_pages)
  {
    if (entry.first != candidate)
      break;
    ++candidate;
  }
  return candidate;
}

void WindowStack::AddPage(Window* page, checked_value<unsigned int> id)
{
  if (!page)
    return;
  FlagScope adding(m_bAddingPage);
  if (!HasChild(page))
    page->SetParent(this, m_pFrame);
  // Dropping the window's old entry first means it holds at most one id, and that id is free
  // again: the page with the largest id, 2, after 0 and 1 gets 2 back when added without an id.
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
  {
    if (it->second == page)
    {
      m_pages.erase(it);
      break;
    }
  }
  const unsigned int chosen = id.IsValid() ? id.GetValue() : NextFreeId().GetValue();
  if (m_pages.find(chosen) != m_pages.end())
  {
    (void)String("ID %1 is not unique").Arg(static_cast<int>(chosen));
    return;
  }
  // Every page fills the stack.
  page->SetRect(0, 0, GetWidth(), GetHeight());
  // Only a page that enters an empty map is shown; later ones wait hidden for ShowPage.
  if (m_pages.empty())
    page->Show();
  else
    page->Hide();
  m_pages[chosen] = page;
}

checked_value<unsigned int> WindowStack::GetPageId(const Window* window) const
{
  for (const auto& entry : m_pages)
  {
    if (entry.second == window)
      return entry.first;
  }
  return checked_value<unsigned int>();
}

Window* WindowStack::GetPage(unsigned int id) const
{
  const auto it = m_pages.find(id);
  return it != m_pages.end() ? it->second : nullptr;
}

void WindowStack::ShowPage(unsigned int id)
{
  // An unknown id gives null, which hides the registered pages and emits m_pageWindowShown alone.
  ShowPageWindow(GetPage(id));
}

void WindowStack::ShowPageWindow(Window* window)
{
  // A copy: showing and hiding run window code that may add or remove pages.
  const PageMap pages = m_pages;
  for (const auto& entry : pages)
  {
    // The lookup compares pointers only, so a page that an earlier Hide unregistered is skipped
    // without being touched.
    if (entry.second != window && GetPageId(entry.second).IsValid())
      entry.second->Hide();
  }
  // Looked up after the hiding, which may have unregistered this window too.
  const checked_value<unsigned int> id = GetPageId(window);
  if (window && id.IsValid())
    window->Show();
  if (window)
    m_pageShown.Emit(static_cast<int>(id.GetValueOr(0)));
  m_pageWindowShown.Emit(window);
}

checked_value<unsigned int> WindowStack::GetCurrentPageId() const
{
  for (const auto& entry : m_pages)
  {
    if (entry.second->IsVisible())
      return entry.first;
  }
  return checked_value<unsigned int>();
}

Window* WindowStack::GetCurrentPage() const
{
  const checked_value<unsigned int> id = GetCurrentPageId();
  return id.IsValid() ? GetPage(id.GetValue()) : nullptr;
}

void WindowStack::OnChildAdded(Window* child)
{
  if (m_bAddingPage)
    return;
  child->SetRect(0, 0, GetWidth(), GetHeight());
  AddPage(child);
}

void WindowStack::OnChildRemoved(Window* child)
{
  if (m_bAddingPage)
    return;
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
  {
    if (it->second == child)
    {
      // No other page is shown in its place, so there may be no current page until the next
      // ShowPage.
      m_pages.erase(it);
      return;
    }
  }
}

void WindowStack::OnRectChanged()
{
  const PageMap pages = m_pages;
  for (const auto& entry : pages)
    entry.second->SetRect(0, 0, GetWidth(), GetHeight());
}

} // namespace UI
