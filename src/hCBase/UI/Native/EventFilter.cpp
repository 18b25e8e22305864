#include "UI/Native/EventFilter.h"

#include "UI/Native/NestedLoop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace UI {
namespace Native {

namespace {

std::vector<EventFilter*>& Filters()
{
  static std::vector<EventFilter*> filters;
  return filters;
}

// GTK's own handler, as GTK installs it.
void MainDoEvent(GdkEvent* event, gpointer)
{
  gtk_main_do_event(event);
}

} // namespace

EventFilter::EventFilter(const NestedLoop& loop, Handler handler)
  : m_loop(loop)
  , m_handler(std::move(handler))
{
  if (Filters().empty())
    gdk_event_handler_set(&EventFilter::Dispatch, nullptr, nullptr);
  Filters().push_back(this);
}

EventFilter::~EventFilter()
{
  auto& filters = Filters();
  filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
  if (filters.empty())
    gdk_event_handler_set(MainDoEvent, nullptr, nullptr);
}

void EventFilter::Redispatch(GdkEvent* event)
{
  if (event)
    gtk_main_do_event(event);
}

void EventFilter::Dispatch(GdkEvent* event, void*)
{
  // The newest filter whose loop is on top decides; a filter may end its loop (and be destroyed)
  // while it handles the event, so nothing of it is touched afterwards.
  const auto& filters = Filters();
  for (auto it = filters.rbegin(); it != filters.rend(); ++it)
  {
    EventFilter* filter = *it;
    if (filter->m_loop.IsOnTop())
    {
      if (filter->m_handler(event))
        return;
      break;
    }
  }
  gtk_main_do_event(event);
}

} // namespace Native
} // namespace UI
