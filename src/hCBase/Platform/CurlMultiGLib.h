#pragma once

#include <curl/curl.h>
#include <glib.h>

#include <functional>
#include <map>

namespace Platform {

// A libcurl multi handle driven by a GLib main context: libcurl tells which sockets to watch and
// when to wake it (its socket and timer functions), and GLib sources on that context call it back.
// So its transfers make progress, and their results are handled, on the thread that runs the
// context's main loop, without a thread of their own.
//
// After every round of work the activity handler runs; it reads the transfers' results with
// ReadDoneMessage. The handler may destroy this object: nothing of it is touched afterwards.
class CurlMultiGLib
{
public:
  using ActivityHandler = std::function<void()>;

  // Attaches to the calling thread's default main context.
  explicit CurlMultiGLib(ActivityHandler handler);
  // Removes every source, so no callback comes afterwards. Transfers still added are left to
  // their owners, which must remove them before they clean them up.
  ~CurlMultiGLib();
  CurlMultiGLib(const CurlMultiGLib&) = delete;
  CurlMultiGLib& operator=(const CurlMultiGLib&) = delete;

  bool IsValid() const { return m_pMulti != nullptr; }
  bool Add(CURL* easy);
  void Remove(CURL* easy);

  // The next finished transfer: true with its handle and result, false when none is left.
  bool ReadDoneMessage(CURL*& easy, CURLcode& result);

private:
  struct SocketWatch;

  static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* userData, void* socketData);
  static int OnTimer(CURLM* multi, long timeoutMs, void* userData);
  static gboolean OnSocketReady(gint fd, GIOCondition condition, gpointer userData);
  static gboolean OnTimeout(gpointer userData);

  void WatchSocket(curl_socket_t socket, int what);
  void UnwatchSocket(curl_socket_t socket);
  void RemoveTimer();
  // Lets libcurl work on a socket (or on its timers), then runs the activity handler.
  void Act(curl_socket_t socket, int events);

  CURLM* m_pMulti = nullptr;
  GMainContext* m_pContext = nullptr;
  GSource* m_pTimer = nullptr;
  std::map<curl_socket_t, GSource*> m_watches;
  ActivityHandler m_onActivity;
};

} // namespace Platform
