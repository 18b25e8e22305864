#pragma once

namespace UI {

// The part of the window base that the font code needs: the parent chain. The window tree replaces
// this with the full base.
class Window
{
public:
  Window() = default;
  explicit Window(Window* parent)
    : m_pParent(parent)
  {
  }
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // True when ancestor is this window's parent, grandparent, and so on (the window itself does not
  // count).
  bool IsDescendantOf(const Window* ancestor) const
  {
    for (const Window* w = m_pParent; w != nullptr; w = w->m_pParent)
      if (w == ancestor)
        return true;
    return false;
  }

  Window* m_pParent = nullptr;
};

} // namespace UI
