#include "TestAutomation/WidgetNameIndex.h"

#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <cstring>

namespace TestAutomation {

namespace {

uint32_t HashName(const char* name, size_t length)
{
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i)
    hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return hash;
}

} // namespace

UI::Window* WidgetNameIndex::FindFirst(UI::Canvas* canvas, const String& name)
{
  if (!canvas)
    return nullptr;
  if (!m_bBuilt || canvas != m_pCanvas || m_uGeneration != UI::Window::GetTreeGeneration())
    Build(canvas);
  const char* text = name.c_str();
  const size_t length = std::strlen(text);
  return m_slots[Probe(text, length, HashName(text, length))].m_pWindow;
}

WidgetNameIndex& WidgetNameIndex::Shared()
{
  static WidgetNameIndex index;
  return index;
}

// The slot that holds the name, or the empty one where it would go.
size_t WidgetNameIndex::Probe(const char* name, size_t length, uint32_t hash) const
{
  const size_t mask = m_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask)
  {
    const Slot& slot = m_slots[i];
    if (!slot.m_pWindow ||
        (slot.m_uHash == hash && slot.m_uLength == length && std::memcmp(slot.m_pName, name, length) == 0))
      return i;
  }
}

void WidgetNameIndex::Build(UI::Canvas* canvas)
{
  m_walk.clear();
  for (UI::Frame* frame : canvas->GetFrames())
  {
    for (unsigned int i = 0; frame && i < frame->GetWindows().size(); ++i)
    {
      if (UI::Window* top = frame->GetWindow(i))
        Collect(top);
    }
  }
  // At most half full, so every probe ends at an empty slot soon.
  size_t size = 16;
  while (size < 2 * m_walk.size())
    size *= 2;
  m_slots.assign(size, Slot());
  for (UI::Window* window : m_walk)
  {
    const char* name = window->GetName().c_str();
    const size_t length = std::strlen(name);
    const uint32_t hash = HashName(name, length);
    Slot& slot = m_slots[Probe(name, length, hash)];
    // The walk meets the first window of a name first; later ones leave it in place.
    if (!slot.m_pWindow)
      slot = Slot{ name, length, hash, window };
  }
  m_pCanvas = canvas;
  m_uGeneration = UI::Window::GetTreeGeneration();
  m_bBuilt = true;
}

// The walk's order: the window itself, then each child's whole subtree by index.
void WidgetNameIndex::Collect(UI::Window* window)
{
  m_walk.push_back(window);
  for (UI::Window* child : window->m_children)
  {
    if (child)
      Collect(child);
  }
}

} // namespace TestAutomation
