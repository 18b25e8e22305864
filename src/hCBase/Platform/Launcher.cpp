#include "Platform/Launcher.h"

#include <gio/gio.h>

#include <mutex>

namespace Platform {
namespace {

std::mutex g_hookMutex;
Launcher::OpenHook g_openHook;
Launcher::RevealHook g_revealHook;

bool LaunchDefault(const std::string& uri)
{
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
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
  return hook ? hook(uri) : LaunchDefault(uri);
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
  if (hook ? hook(fileUri) : ShowInFileManager(fileUri))
    return;
  gchar* folder = g_path_get_dirname(path.c_str());
  const std::string folderUri = ToFileUri(folder);
  g_free(folder);
  if (!folderUri.empty())
    OpenURI(folderUri);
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
