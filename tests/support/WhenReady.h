#pragma once

#include <glib.h>

#include <functional>
#include <utility>

namespace hc::test::gui {

// Runs `action` once from a timeout inside whatever loop runs, as soon as `ready` holds.
class WhenReady
{
public:
  WhenReady(std::function<bool()> ready, std::function<void()> action)
    : m_ready(std::move(ready))
    , m_action(std::move(action))
  {
    m_source = g_timeout_add(10, &WhenReady::Tick, this);
  }
  ~WhenReady()
  {
    if (m_source)
      g_source_remove(m_source);
  }
  bool Done() const { return m_bDone; }

private:
  static gboolean Tick(gpointer data)
  {
    WhenReady* self = static_cast<WhenReady*>(data);
    if (!self->m_ready())
      return G_SOURCE_CONTINUE;
    self->m_source = 0;
    self->m_bDone = true;
    self->m_action();
    return G_SOURCE_REMOVE;
  }

  std::function<bool()> m_ready;
  std::function<void()> m_action;
  guint m_source = 0;
  bool m_bDone = false;
};

} // namespace hc::test::gui
