#include "Platform/CurlMultiGLib.h"

#include "Platform/CurlLibrary.h"

#include <glib-unix.h>

namespace Platform {

struct CurlMultiGLib::SocketWatch
{
  CurlMultiGLib* m_pOwner;
  curl_socket_t m_socket;
};

CurlMultiGLib::CurlMultiGLib(ActivityHandler handler)
  : m_onActivity(std::move(handler))
{
  m_pContext = g_main_context_ref_thread_default();
  const CurlLibrary* curl = CurlLibrary::Get();
  if (curl == nullptr)
    return;
  m_pMulti = curl->MultiInit();
  if (m_pMulti == nullptr)
    return;
  CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_SOCKETFUNCTION, &CurlMultiGLib::OnSocket);
  CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_SOCKETDATA, this);
  CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_TIMERFUNCTION, &CurlMultiGLib::OnTimer);
  CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_TIMERDATA, this);
}

CurlMultiGLib::~CurlMultiGLib()
{
  RemoveTimer();
  while (!m_watches.empty())
    UnwatchSocket(m_watches.begin()->first);
  if (m_pMulti != nullptr)
  {
    CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_SOCKETFUNCTION, nullptr);
    CurlLibrary::Loaded().MultiSetopt(m_pMulti, CURLMOPT_TIMERFUNCTION, nullptr);
    CurlLibrary::Loaded().MultiCleanup(m_pMulti);
  }
  g_main_context_unref(m_pContext);
}

bool CurlMultiGLib::Add(CURL* easy)
{
  // Adding makes libcurl ask for an immediate timer, which starts the transfer from the loop.
  return m_pMulti != nullptr && CurlLibrary::Loaded().MultiAddHandle(m_pMulti, easy) == CURLM_OK;
}

void CurlMultiGLib::Remove(CURL* easy)
{
  if (m_pMulti != nullptr)
    CurlLibrary::Loaded().MultiRemoveHandle(m_pMulti, easy);
}

bool CurlMultiGLib::ReadDoneMessage(CURL*& easy, CURLcode& result)
{
  int left = 0;
  while (CURLMsg* message = CurlLibrary::Loaded().MultiInfoRead(m_pMulti, &left))
  {
    if (message->msg == CURLMSG_DONE)
    {
      easy = message->easy_handle;
      result = message->data.result;
      return true;
    }
  }
  return false;
}

int CurlMultiGLib::OnSocket(CURL*, curl_socket_t socket, int what, void* userData, void*)
{
  auto* self = static_cast<CurlMultiGLib*>(userData);
  if (what == CURL_POLL_REMOVE)
    self->UnwatchSocket(socket);
  else
    self->WatchSocket(socket, what);
  return 0;
}

int CurlMultiGLib::OnTimer(CURLM*, long timeoutMs, void* userData)
{
  auto* self = static_cast<CurlMultiGLib*>(userData);
  self->RemoveTimer();
  if (timeoutMs < 0)
    return 0;
  // libcurl must not be called back from inside its own timer function, so even a time-out of 0
  // goes through the loop.
  self->m_pTimer = g_timeout_source_new(guint(timeoutMs));
  g_source_set_callback(self->m_pTimer, &CurlMultiGLib::OnTimeout, self, nullptr);
  g_source_attach(self->m_pTimer, self->m_pContext);
  return 0;
}

void CurlMultiGLib::WatchSocket(curl_socket_t socket, int what)
{
  UnwatchSocket(socket);
  int condition = G_IO_ERR | G_IO_HUP;
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
    condition |= G_IO_IN;
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
    condition |= G_IO_OUT;
  GSource* source = g_unix_fd_source_new(socket, GIOCondition(condition));
  auto* watch = new CurlMultiGLib::SocketWatch{this, socket};
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&CurlMultiGLib::OnSocketReady)),
                        watch, [](gpointer data) { delete static_cast<CurlMultiGLib::SocketWatch*>(data); });
  g_source_attach(source, m_pContext);
  m_watches[socket] = source;
}

void CurlMultiGLib::UnwatchSocket(curl_socket_t socket)
{
  auto found = m_watches.find(socket);
  if (found == m_watches.end())
    return;
  g_source_destroy(found->second);
  g_source_unref(found->second);
  m_watches.erase(found);
}

void CurlMultiGLib::RemoveTimer()
{
  if (m_pTimer == nullptr)
    return;
  g_source_destroy(m_pTimer);
  g_source_unref(m_pTimer);
  m_pTimer = nullptr;
}

gboolean CurlMultiGLib::OnSocketReady(gint, GIOCondition condition, gpointer userData)
{
  const auto* watch = static_cast<const CurlMultiGLib::SocketWatch*>(userData);
  int events = 0;
  // A hang-up is news for the reader: libcurl reads the end of the stream (or the error) itself.
  if (condition & (G_IO_IN | G_IO_HUP))
    events |= CURL_CSELECT_IN;
  if (condition & G_IO_OUT)
    events |= CURL_CSELECT_OUT;
  if (condition & G_IO_ERR)
    events |= CURL_CSELECT_ERR;
  // The source stays until libcurl says otherwise; Act may destroy it, and then GLib ignores the
  // value returned here.
  watch->m_pOwner->Act(watch->m_socket, events);
  return G_SOURCE_CONTINUE;
}

gboolean CurlMultiGLib::OnTimeout(gpointer userData)
{
  auto* self = static_cast<CurlMultiGLib*>(userData);
  // This one-shot source ends here; libcurl may ask for the next timer while it works.
  g_source_unref(self->m_pTimer);
  self->m_pTimer = nullptr;
  self->Act(CURL_SOCKET_TIMEOUT, 0);
  return G_SOURCE_REMOVE;
}

void CurlMultiGLib::Act(curl_socket_t socket, int events)
{
  int running = 0;
  CurlLibrary::Loaded().MultiSocketAction(m_pMulti, socket, events, &running);
  // The handler may let this object go: it runs from a copy, and nothing of this object is touched after.
  const ActivityHandler handler = m_onActivity;
  if (handler)
    handler();
}

} // namespace Platform

