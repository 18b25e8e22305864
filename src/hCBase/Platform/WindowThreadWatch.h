#pragma once

#include "Platform/ThreadWait.h"
#include "Util/Noncopyable.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

// Watches the window's thread for coming back to its main loops. The libraries under the toolkit open
// the files they are told of, by the environment or found in the user's folders (fontconfig's
// configuration and fonts, GTK's settings, its input-method and image-loader lists, cursor themes, the X
// authority file), with a plain open and read: a FIFO keeps them waiting for good, and no bound of ours
// reaches inside them. A thread of its own counts the ticks in which the window's thread did not turn
// its loop (a timer of the default main context notes each turn); after patience such ticks in a row it
// calls onStuck on that thread, which is expected to end the process. It hands onStuck what the window's
// thread waits for at that moment, so that the line can name it. Time the whole process spends
// stopped (a debugger, a suspended job) counts one tick at most: the watching thread was stopped too.
// Made and stopped on the window's thread.
class WindowThreadWatch : private noncopyable
{
public:
  WindowThreadWatch(std::chrono::milliseconds tick, unsigned patience,
                    std::function<void(const ThreadWait& wait)> onStuck);
  ~WindowThreadWatch();

  // After this returns, onStuck is not called (a call under way is waited for).
  void Stop();

  // For the end of a run, when the loop no longer turns: from now on the watch counts every tick,
  // and after ticks more it calls onLate on its thread, which is expected to end the process. Neither
  // Stop nor the watch's own end cancels it: it lasts until the process ends, so that nothing after
  // the window can hold the process without bound.
  void LastFor(unsigned ticks, std::function<void()> onLate);

private:
  struct Shared;
  std::shared_ptr<Shared> m_pShared;
  unsigned m_uTimer = 0;
};

} // namespace Platform
