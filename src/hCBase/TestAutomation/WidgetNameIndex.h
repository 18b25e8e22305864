#pragma once

#include "Util/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UI {
class Canvas;
class Window;
} // namespace UI

namespace TestAutomation {

// The first window of each name in the order the widget lookup walks a canvas: its frames in order, each
// frame's top-level windows from the bottom one up, every window before its children, children by
// index. It is built on first use and again after any change of the window trees (the windows' tree
// generation), so it answers exactly what that walk would while a test asks for many widgets of an
// unchanged window.
class WidgetNameIndex
{
public:
  // The first window named name, or null. Names compare as the walk compares them: byte for byte up to
  // the first zero byte, a null name equal to an empty one.
  UI::Window* FindFirst(UI::Canvas* canvas, const String& name);

  // The index the lookup keeps from one request to the next.
  static WidgetNameIndex& Shared();

private:
  // An open-addressed slot. The name points into the window's own name, which lives unchanged as long
  // as the tree generation does.
  struct Slot
  {
    const char* m_pName = nullptr;
    size_t m_uLength = 0;
    uint32_t m_uHash = 0;
    UI::Window* m_pWindow = nullptr;
  };

  void Build(UI::Canvas* canvas);
  void Collect(UI::Window* window);
  size_t Probe(const char* name, size_t length, uint32_t hash) const;

  UI::Canvas* m_pCanvas = nullptr;
  bool m_bBuilt = false;
  uint64_t m_uGeneration = 0;
  std::vector<UI::Window*> m_walk;
  std::vector<Slot> m_slots;
};

} // namespace TestAutomation
