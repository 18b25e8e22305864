#include "Platform/Toolkit.h"

#include "Platform/CurlLibrary.h"
#include "Util/ShownName.h"
#include "Util/String.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace Platform {
namespace {

std::chrono::milliseconds g_displayPatience(20000);

// A display that takes the connection and never answers holds whoever opens it for ever, before any
// window: the toolkit waits for its greeting without a bound. While the toolkit opens the display this
// watches the time; past the patience the process ends with 1 after one line, as nothing can be shown.
class OpeningWatch
{
public:
  // The display's name is read here, on the opening thread: the toolkit changes the environment as it
  // opens the display, and the watch must not read it meanwhile.
  OpeningWatch()
    : m_display(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
    , m_thread([this] { Watch(); })
  {
  }
  ~OpeningWatch()
  {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_bOpened = true;
    }
    m_opened.notify_all();
    m_thread.join();
  }

private:
  void Watch()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_opened.wait_for(lock, g_displayPatience, [this] { return m_bOpened; }))
      return;
    Util::SayLine("%s: the display %s does not answer; nothing can be shown",
                  Util::ShownText(program_invocation_short_name).c_str(), Util::ShownText(m_display).c_str());
    _exit(1);
  }

  const std::string m_display;
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_bOpened = false;
  std::thread m_thread;
};

} // namespace

bool StartToolkit()
{
  if (gdk_display_get_default() == nullptr)
  {
    // Before the toolkit starts threads that read the environment.
    CurlLibrary::ForgetFileVariables();
    gdk_set_allowed_backends("x11");
    OpeningWatch watch;
    gtk_init_check(nullptr, nullptr);
  }
  String::RestoreNumericLocale();
  return gdk_display_get_default() != nullptr;
}

void SetDisplayPatienceForTesting(std::chrono::milliseconds patience)
{
  g_displayPatience = patience;
}

} // namespace Platform
