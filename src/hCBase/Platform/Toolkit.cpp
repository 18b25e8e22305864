#include "Platform/Toolkit.h"

#include "Platform/CurlLibrary.h"
#include "Platform/ProcessEnd.h"
#include "Platform/ThreadWait.h"
#include "Util/ShownName.h"
#include "Util/StandardErrorWriter.h"
#include "Util/String.h"
#include "Util/UserLock.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace Platform {
namespace {

std::chrono::milliseconds g_displayPatience(20000);
// How long an end waits for the user's locks to be let go of, once its line is said.
const int kLockReleaseMs = 200;

// The libraries' own messages (a GTK module named in GTK_MODULES that is not installed, a theme's
// fault) are lines of the program too, said as its own are: outside text in them (a module's name)
// reaches no terminal as escapes, and a standard error that nobody reads holds the thread that says
// one, the window's, no longer than a line of ours. What GLib's own writer leaves out (debugging and
// informational messages, unless G_MESSAGES_DEBUG names their domain) stays out.
GLogWriterOutput SayLibraryMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
  const char* domain = nullptr;
  for (gsize i = 0; i < count; ++i)
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
      domain = static_cast<const char*>(fields[i].value);
  if (g_log_writer_default_would_drop(level, domain))
    return G_LOG_WRITER_HANDLED;
  gchar* const text = g_log_writer_format_fields(level, fields, count, FALSE);
  Util::SayLine("%s", text);
  g_free(text);
  return G_LOG_WRITER_HANDLED;
}

// A display that takes the connection and never answers holds whoever opens it for ever, before any
// window: the toolkit waits for its greeting without a bound. So may what the opening reads on the way
// (the X authority file, the resource files, a FIFO among them) and the session or accessibility bus
// the toolkit asks, which wait without a bound too. A slow display that answers every request is no
// such case, however many requests the opening takes. While the toolkit opens the display this looks at
// the opening thread now and then: once it has waited on one thing without progress for the patience,
// the process ends with 1 after one line that says what it waited for, as nothing can be shown.
class OpeningWatch
{
public:
  // The display's name and the buses' addresses are read here, on the opening thread: the toolkit
  // changes the environment as it opens the display, and the watch must not read it meanwhile.
  OpeningWatch()
    : m_wait(Platform::ThreadWait::CallingThread())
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
    // Silence is measured to a twentieth of the patience.
    const auto look = std::max(g_displayPatience / 20, std::chrono::milliseconds(1));
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_opened.wait_for(lock, look, [this] { return m_bOpened; }))
    {
      m_wait.Sample();
      if (m_wait.GetQuietFor() >= g_displayPatience)
        SayAndEnd();
    }
  }

  // Nothing can be shown. A request to end acted on meanwhile ends the process by its signal instead, with
  // its own line.
  [[noreturn]] void SayAndEnd()
  {
    const EndWay way = EndWay::AtOnce(1);
    // Its line, the release of the user's locks, and a second more for a busy machine.
    const std::chrono::milliseconds most(Util::StandardErrorWriter::kPatienceMs + kLockReleaseMs + 1000);
    if (!ClaimTheEnd(EndKind::DisplayUnopened, way, most))
      EndTheProcess(EndKind::DisplayUnopened, way);
    const std::string program = Util::ShownText(program_invocation_short_name).c_str();
    const std::string display = Util::ShownText(m_wait.GetDisplayName());
    // Its outside names (paths, addresses) were shown through ShownText as it was said.
    const std::string waits = m_wait.Describe();
    if (m_wait.WaitsForDisplay())
      Util::SayLine("%s: the display %s does not answer; nothing can be shown", program.c_str(), display.c_str());
    else if (!waits.empty())
      Util::SayLine("%s: opening the display %s %s; nothing can be shown", program.c_str(), display.c_str(),
                    waits.c_str());
    else
      Util::SayLine("%s: opening the display %s did not finish in %lld seconds; nothing can be shown", program.c_str(),
                    display.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(g_displayPatience).count()));
    // A lock of the user's that the run took before it opened the display (the report's) would outlive the
    // run in the user's folders: it is let go of once the line is said, as every end from outside does.
    (void)Util::UserLock::LetGoOfAll(kLockReleaseMs);
    EndTheProcess(EndKind::DisplayUnopened, way);
  }

  Platform::ThreadWait m_wait;
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_bOpened = false;
  std::thread m_thread;
};

bool g_bEnvironmentPrepared = false;
// The startup notification's id the program was started with, kept for the display.
std::string g_startupId;

} // namespace

void PrepareEnvironmentForToolkit()
{
  if (g_bEnvironmentPrepared)
    return;
  g_bEnvironmentPrepared = true;
  g_log_set_writer_func(&SayLibraryMessage, nullptr, nullptr);
  // The toolkit takes the id out of the environment as it opens the display, so that no program it
  // starts claims it, while the threads started meanwhile read the environment. It goes now instead,
  // and the display gets it once it is open, as the toolkit would have handed it on.
  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  if (startupId != nullptr)
  {
    g_startupId = startupId;
    ::unsetenv("DESKTOP_STARTUP_ID");
  }
  // Last, as it says its lines once its changes are made.
  CurlLibrary::ForgetFileVariables();
}

bool StartToolkit()
{
  if (gdk_display_get_default() == nullptr)
  {
    // Before the toolkit starts threads that read the environment.
    PrepareEnvironmentForToolkit();
    gdk_set_allowed_backends("x11");
    {
      OpeningWatch watch;
      gtk_init_check(nullptr, nullptr);
    }
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display))
      LetGoOfDisplayAtTheEnd(ConnectionNumber(gdk_x11_display_get_xdisplay(display)));
    if (display != nullptr && GDK_IS_X11_DISPLAY(display) && !g_startupId.empty() &&
        g_utf8_validate(g_startupId.c_str(), -1, nullptr))
      gdk_x11_display_set_startup_notification_id(display, g_startupId.c_str());
  }
  String::RestoreNumericLocale();
  return gdk_display_get_default() != nullptr;
}

void SetDisplayPatienceForTesting(std::chrono::milliseconds patience)
{
  g_displayPatience = patience;
}

} // namespace Platform
