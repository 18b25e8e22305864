#pragma once

#include "UI/Native/NestedLoop.h"

#include <functional>

typedef union _GdkEvent GdkEvent;

namespace UI {
namespace Native {

// Looks at the GDK events for the loops that read input themselves (the inline editor and the key wait).
// A filter acts only while its own loop is the innermost running loop; otherwise, and for every event it
// does not consume, GTK dispatches the event as usual, but for a close of the application's main window,
// which is acted on past a modal window's grab too. Every other event comes to a filter before GTK has
// it; a key comes only once the toolkit's key-event listeners have heard it (assistive technology
// listens there, and may take a key as its own command), as in any GTK window. Filters nest: the
// process handler is installed with the first and the layer's own (TakeEvents) restored after the last.
class EventFilter
{
public:
  // The handler answers true when it consumed the event.
  typedef std::function<bool(GdkEvent* event)> Handler;

  EventFilter(const NestedLoop& loop, Handler handler);
  ~EventFilter();
  EventFilter(const EventFilter&) = delete;
  EventFilter& operator=(const EventFilter&) = delete;

  // Installs the layer's handler of every event, as the layer is installed.
  static void TakeEvents();
  // Hands an event to GTK as if it had just arrived (a press that ended a loop, once the loop is gone).
  // The key-event listeners heard a key when it came: it goes to its window without them.
  static void Redispatch(GdkEvent* event);

private:
  static void Dispatch(GdkEvent* event, void* data);
  // Whether the filter of the innermost loop consumed the event.
  static bool Decide(GdkEvent* event);

  const NestedLoop& m_loop;
  Handler m_handler;
};

} // namespace Native
} // namespace UI
