#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <map>

namespace UI {

// A container that shows one of its child windows at a time. Each page is a child registered under an
// id, fills the whole stack, and showing one hides the others. Children added in code or by a layout
// become pages in the order they arrive.
class WindowStack : public Window
{
public:
  typedef std::map<unsigned int, Window*> PageMap;

  WindowStack(Frame* frame, Window* parent, const String& name);
  ~WindowStack() override;

  // Registers a page under the id, or without one under the largest id + 1 (the smallest free id once
  // the largest possible is taken). A taken id leaves the window unregistered.
  void AddPage(Window* page, checked_value<unsigned int> id = checked_value<unsigned int>());
  checked_value<unsigned int> GetPageId(const Window* window) const;
  Window* GetPage(unsigned int id) const;
  void ShowPage(unsigned int id);
  void ShowPageWindow(Window* window);
  // The first visible page in id order.
  checked_value<unsigned int> GetCurrentPageId() const;
  Window* GetCurrentPage() const;
  const PageMap& GetPages() const { return m_pages; }

  // --- Window ---
  void OnChildAdded(Window* child) override;
  void OnChildRemoved(Window* child) override;
  void OnRectChanged() override;

  Signal<int> m_pageShown;
  Signal<Window*> m_pageWindowShown;
  PageMap m_pages;
  bool m_bAddingPage = false;

private:
  checked_value<unsigned int> NextFreeId() const;
};

} // namespace UI
