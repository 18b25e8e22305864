#include "Platform/Launcher.h"

#include "Platform/EndRequest.h"
#include "Util/AsideCall.h"
#include "Util/ShownName.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

// The desktop answers after reading its own configuration (mimeapps.list, the applications' entries)
// and after a call over the session bus: a FIFO among those files, or a bus that never answers, would
// hold the caller for ever. The work runs on a thread of its own; the caller waits this long for it.
const std::chrono::milliseconds kDesktopPatience(2000);

enum class Answer { Yes, No, None };

// Set while a question to the desktop has not come back: a desktop that holds one holds the next as
// well, so the next is not asked. Each press of a link would otherwise leave one more thread waiting
// and cost the window's thread the whole patience again.
std::atomic<bool> g_bDesktopBusy{false};

// Runs work on a thread of its own and waits a bounded time for its answer. Without one, the thread
// is left to end whenever the desktop lets it; what it answers then is dropped, and until then the
// desktop is asked nothing more.
Answer AskDesktop(std::function<bool()> work, const std::string& what)
{
  if (g_bDesktopBusy.exchange(true)) {
    // The address may come from a server: it is shown as outside text.
    Util::SayLine("The desktop has not answered an earlier request yet; not asked to %s", Util::ShownText(what).c_str());
    return Answer::None;
  }
  Util::AsideCallOf<Answer> asking;
  const bool started = asking.Start([work = std::move(work)] {
    const Answer answer = work() ? Answer::Yes : Answer::No;
    g_bDesktopBusy.store(false);
    return answer;
  });
  if (!started) {
    g_bDesktopBusy.store(false);
    return Answer::No;
  }
  if (!asking.WaitFor(kDesktopPatience))
    Util::SayLine("The desktop did not answer within 2 seconds to %s; going on without it", Util::ShownText(what).c_str());
  return asking.TakeResult(Answer::None);
}

std::mutex g_hookMutex;
Launcher::OpenHook g_openHook;
Launcher::RevealHook g_revealHook;
std::vector<std::string> g_leftOut;

// The requests to end that the process's starter ignored (nohup), which the process never catches and so
// still ignores. GLib puts SIGHUP, SIGINT and SIGTERM back to their defaults in every program it starts.
int IgnoredRequests()
{
  int ignored = 0;
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    if (IsIgnoredByTheStarter(signal))
      ignored |= 1 << signal;
  return ignored;
}

// In the started program's child, just before it executes: what the starter ignored stays ignored, as the
// user of nohup expects of the browser (it outlives the terminal), and no signal is blocked, whatever the
// thread that forked it blocks. Only calls that are safe after a fork.
void KeepTheStartersSignals(gpointer data)
{
  const int ignored = GPOINTER_TO_INT(data);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    if ((ignored & (1 << signal)) != 0)
      ::signal(signal, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The desktop's default application for the address, as GLib chooses it for its own launch of a URI:
// the scheme's handler, else the handler of what the address names.
GAppInfo* DefaultApplicationFor(const std::string& uri, GError** error)
{
  GAppInfo* application = nullptr;
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (scheme != nullptr && scheme[0] != '\0')
    application = g_app_info_get_default_for_uri_scheme(scheme);
  g_free(scheme);
  if (application == nullptr)
  {
    GFile* file = g_file_new_for_uri(uri.c_str());
    application = g_file_query_default_handler(file, nullptr, error);
    g_object_unref(file);
  }
  return application;
}

bool LaunchWith(GAppInfo* application, const std::string& uri, GAppLaunchContext* context, GError** error)
{
  GList uris = {const_cast<char*>(uri.c_str()), nullptr, nullptr};
  if (!G_IS_DESKTOP_APP_INFO(application))
    return g_app_info_launch_uris(application, &uris, context, error);
  return g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(application), &uris, context,
                                                   G_SPAWN_SEARCH_PATH, &KeepTheStartersSignals,
                                                   GINT_TO_POINTER(IgnoredRequests()), nullptr, nullptr, error);
}

bool LaunchDefault(const std::string& uri)
{
  // The started program's environment is given explicitly: the process's own may not change while
  // threads run.
  GAppLaunchContext* context = g_app_launch_context_new();
  {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    for (const std::string& variable : g_leftOut)
      g_app_launch_context_unsetenv(context, variable.c_str());
  }
  GError* error = nullptr;
  GAppInfo* application = DefaultApplicationFor(uri, &error);
  const bool ok = application != nullptr && LaunchWith(application, uri, context, &error);
  if (application != nullptr)
    g_object_unref(application);
  g_object_unref(context);
  // A press that opens nothing says why: no program handles the address, or the one that does could not
  // be started. The address may come from a server: it is shown as outside text, as are the desktop's
  // words, which may quote it.
  if (!ok)
    Util::SayLine("The desktop could not open %s: %s", Util::ShownText(uri).c_str(),
                  Util::ShownText(error != nullptr ? error->message : "no reason given").c_str());
  if (error != nullptr)
    g_error_free(error);
  return ok;
}

bool ShowInFileManager(const std::string& fileUri)
{
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  const gchar* uris[] = {fileUri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
    bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
    "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::string ToFileUri(const std::string& path)
{
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr)
    return std::string();
  std::string result(uri);
  g_free(uri);
  return result;
}

} // namespace

bool Launcher::OpenURI(const std::string& uri)
{
  OpenHook hook;
  {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    hook = g_openHook;
  }
  if (hook)
    return hook(uri);
  return AskDesktop([uri] { return LaunchDefault(uri); }, "open " + uri) == Answer::Yes;
}

void Launcher::RevealFile(const std::string& path)
{
  const std::string fileUri = ToFileUri(path);
  if (fileUri.empty())
    return;
  RevealHook hook;
  {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    hook = g_revealHook;
  }
  if (hook) {
    if (hook(fileUri))
      return;
  } else {
    const Answer shown = AskDesktop([fileUri] { return ShowInFileManager(fileUri); }, "show " + fileUri);
    // Unanswered, the file manager may still show it: the folder is not opened on top.
    if (shown != Answer::No)
      return;
  }
  gchar* folder = g_path_get_dirname(path.c_str());
  const std::string folderUri = ToFileUri(folder);
  g_free(folder);
  if (!folderUri.empty())
    OpenURI(folderUri);
}

void Launcher::LeaveOutOfStartedPrograms(const std::string& variable)
{
  std::lock_guard<std::mutex> guard(g_hookMutex);
  g_leftOut.push_back(variable);
}

void Launcher::SetOpenHook(OpenHook hook)
{
  std::lock_guard<std::mutex> guard(g_hookMutex);
  g_openHook = std::move(hook);
}

void Launcher::SetRevealHook(RevealHook hook)
{
  std::lock_guard<std::mutex> guard(g_hookMutex);
  g_revealHook = std::move(hook);
}

} // namespace Platform
