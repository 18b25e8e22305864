#include "Platform/UrlConnection.h"

#include "Platform/CurlLibrary.h"
#include "Platform/CurlMultiGLib.h"
#include "Platform/CurlTransfer.h"
#include "Platform/TrustedCertificates.h"
#include "Util/LifeFlag.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

// Defined by a test program that acts at that moment (UrlConnection::Stop); the program itself defines none,
// and Stop only looks whether there is one. Hidden: bound when a program is linked, never left for the
// dynamic loader to bind to a library's symbol of that name.
extern "C" void HcUrlConnectionStopDecided() __attribute__((weak, visibility("hidden")));

namespace Platform {
namespace {

TransferBounds BoundsOf(const UrlRequest& request)
{
  TransferBounds bounds;
  const int timeoutMs = (request.m_iTimeoutSeconds > 0 ? request.m_iTimeoutSeconds : 1) * 1000;
  bounds.m_iConnectMs = timeoutMs;
  bounds.m_iIdleMs = timeoutMs;
  bounds.m_iTimeLimitMs = (request.m_iTimeLimitSeconds > 0 ? request.m_iTimeLimitSeconds : 1) * 1000;
  bounds.m_uMaxHeadBytes = request.m_uMaxHeadBytes;
  bounds.m_uMaxBodyBytes = request.m_uMaxAnswerBytes;
  bounds.m_bLongerBodyIsCut = true;
  return bounds;
}

} // namespace

class UrlConnection::Impl
{
public:
  Impl(UrlRequest request, UrlConnectionDelegate* delegate);
  ~Impl();

  bool Start();
  LastWord Stop();

private:
  static gboolean OnRefusedAtStart(gpointer self);
  // Runs the round the transfer is set for, once it has what it needs.
  bool Run();
  // Reads and parses the trusted certificates on a thread of its own: a bundle of megabytes takes
  // seconds, which the window's thread does not wait. The round runs when they are there.
  bool LoadCertificatesAside();
  void OnCertificates(std::shared_ptr<const TrustedCertificates> certificates, const std::string& problem);
  // The certificates are waited for as long as connecting may take (never past the exchange's time
  // limit), when nothing of libcurl's runs to see the time: a read that never ends (a file system that
  // stopped answering) would otherwise hold the exchange for good.
  void LimitTheLoad();
  void StopTheLoadLimit();
  static gboolean OnLoadTimeLimit(gpointer self);
  void OnActivity();
  // Follows the redirect the round ended with, or holds it where the delegate lets no request go out again.
  void FollowRedirect();
  // Runs a redirect's round, unless the delegate lets no request go out again.
  void RunRedirected();
  void TellResponse();
  // Every end that is no answer comes here: the round is closed, its last word told, then the failure.
  void Fail();
  // The exchange cannot go on, for want of what runs it: it fails with the words given.
  void GiveUp(const std::string& message);

  UrlRequest m_request;
  UrlConnectionDelegate* m_pDelegate;
  CurlTransfer m_transfer;
  std::unique_ptr<CurlMultiGLib> m_pMulti;
  GSource* m_pRefusalSource = nullptr;
  GSource* m_pLoadLimit = nullptr;
  bool m_bAdded = false;
  bool m_bToldResponse = false;
  bool m_bEnded = false;
  // Reads false once the connection is gone: a delegate may destroy it while it is being told.
  Util::LifeFlag m_life;
};

UrlConnection::Impl::Impl(UrlRequest request, UrlConnectionDelegate* delegate)
  : m_request(std::move(request))
  , m_pDelegate(delegate)
  , m_transfer(m_request.m_url, BoundsOf(m_request), m_request.m_method == "POST" ? &m_request.m_body : nullptr,
               m_request.m_headers)
{
}

UrlConnection::Impl::~Impl()
{
  if (m_pRefusalSource != nullptr)
  {
    g_source_destroy(m_pRefusalSource);
    g_source_unref(m_pRefusalSource);
  }
  StopTheLoadLimit();
  if (m_bAdded && m_pMulti)
    m_pMulti->Remove(m_transfer.GetHandle());
  m_pMulti.reset();
}

bool UrlConnection::Impl::Start()
{
  if (m_pMulti || m_pRefusalSource != nullptr)
    return false;
  if (!m_transfer.Prepare())
  {
    if (m_transfer.GetHandle() == nullptr)
      return false;
    // Refused before it started: told from the loop, as any other failure is.
    m_pRefusalSource = g_idle_source_new();
    g_source_set_callback(m_pRefusalSource, &Impl::OnRefusedAtStart, this, nullptr);
    g_source_attach(m_pRefusalSource, g_main_context_get_thread_default());
    return true;
  }
  m_pMulti = std::make_unique<CurlMultiGLib>([this] { OnActivity(); });
  if (!m_pMulti->IsValid())
    return false;
  return m_transfer.NeedsCertificates() ? LoadCertificatesAside() : Run();
}

bool UrlConnection::Impl::Run()
{
  if (!m_pMulti)
    m_pMulti = std::make_unique<CurlMultiGLib>([this] { OnActivity(); });
  m_bAdded = m_pMulti->Add(m_transfer.GetHandle());
  return m_bAdded;
}

LastWord UrlConnection::Impl::Stop()
{
  m_bEnded = true;
  if (HcUrlConnectionStopDecided != nullptr)
    HcUrlConnectionStopDecided();
  // libcurl closes a connection whose transfer is removed unfinished, and the multi handle goes with any it
  // kept: a reset, as an upload's socket is set, which what the connection had not sent by then never
  // survives. The socket's last look comes as it closes, just before that reset.
  if (m_bAdded && m_pMulti)
    m_pMulti->Remove(m_transfer.GetHandle());
  m_bAdded = false;
  m_pMulti.reset();
  return m_transfer.CloseRound();
}

bool UrlConnection::Impl::LoadCertificatesAside()
{
  // The outcome is written on the loading thread and read on the loop's. GLib's own locking orders the
  // hand-over as well, but the outcome is guarded here by a lock of its own, which does not depend on
  // how GLib queues a call and which the thread checker sees.
  struct Loaded
  {
    Impl* pImpl;
    // Made and read on the loop's thread only.
    std::shared_ptr<const bool> alive;
    std::mutex mutex;
    std::shared_ptr<const TrustedCertificates> certificates;
    std::string problem;

    void Take(std::shared_ptr<const TrustedCertificates>& certificatesTaken, std::string& problemTaken)
    {
      std::lock_guard<std::mutex> guard(mutex);
      certificatesTaken = std::move(certificates);
      problemTaken = std::move(problem);
    }
  };
  auto* loaded = new Loaded{this, m_life.Watch(), {}, nullptr, std::string()};
  GMainContext* context = g_main_context_ref_thread_default();
  const bool started = TrustedCertificates::LoadAside(
    [loaded, context](std::shared_ptr<const TrustedCertificates> certificates, std::string problem) {
      {
        std::lock_guard<std::mutex> guard(loaded->mutex);
        loaded->certificates = std::move(certificates);
        loaded->problem = std::move(problem);
      }
      // Told on the loop's own thread, where the connection lives (or has gone, which the flag says), as
      // a source of its loop: a call handed to the context directly would run right here, on the loading
      // thread, whenever the loop's thread does not hold the context at this moment (before it first
      // runs its loop, or between two turns of a loop run by hand).
      GSource* const source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          auto* told = static_cast<Loaded*>(data);
          std::shared_ptr<const TrustedCertificates> certificates;
          std::string problem;
          told->Take(certificates, problem);
          if (*told->alive)
            told->pImpl->OnCertificates(std::move(certificates), problem);
          return G_SOURCE_REMOVE;
        },
        loaded,
        [](gpointer data) {
          // Not told when the loop went first: what was loaded is taken under the lock all the same.
          auto* told = static_cast<Loaded*>(data);
          std::shared_ptr<const TrustedCertificates> certificates;
          std::string problem;
          told->Take(certificates, problem);
          delete told;
        });
      g_source_attach(source, context);
      g_source_unref(source);
      g_main_context_unref(context);
    });
  if (!started)
  {
    g_main_context_unref(context);
    delete loaded;
  }
  else
  {
    LimitTheLoad();
  }
  return started;
}

void UrlConnection::Impl::LimitTheLoad()
{
  StopTheLoadLimit();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_transfer.GetLoadTimeLeft()).count();
  m_pLoadLimit = g_timeout_source_new(guint(std::max<long long>(left, 0)));
  g_source_set_callback(m_pLoadLimit, &Impl::OnLoadTimeLimit, this, nullptr);
  g_source_attach(m_pLoadLimit, g_main_context_get_thread_default());
}

void UrlConnection::Impl::StopTheLoadLimit()
{
  if (m_pLoadLimit == nullptr)
    return;
  g_source_destroy(m_pLoadLimit);
  g_source_unref(m_pLoadLimit);
  m_pLoadLimit = nullptr;
}

gboolean UrlConnection::Impl::OnLoadTimeLimit(gpointer self)
{
  auto* impl = static_cast<Impl*>(self);
  impl->StopTheLoadLimit();
  // The load is left to end by itself; its outcome then finds the exchange ended.
  impl->m_transfer.RefuseUnfinishedLoad();
  impl->Fail();
  return G_SOURCE_REMOVE;
}

void UrlConnection::Impl::OnCertificates(std::shared_ptr<const TrustedCertificates> certificates,
                                         const std::string& problem)
{
  StopTheLoadLimit();
  if (m_bEnded)
    return;
  m_transfer.TakeCertificates(std::move(certificates), problem);
  if (m_transfer.IsRefused())
  {
    Fail();
    return;
  }
  if (m_transfer.IsRedirected())
    RunRedirected();
  else if (!Run())
    GiveUp("the transfer could not be started");
}

gboolean UrlConnection::Impl::OnRefusedAtStart(gpointer self)
{
  auto* impl = static_cast<Impl*>(self);
  g_source_unref(impl->m_pRefusalSource);
  impl->m_pRefusalSource = nullptr;
  impl->Fail();
  return G_SOURCE_REMOVE;
}

void UrlConnection::Impl::TellResponse()
{
  if (m_bToldResponse)
    return;
  m_bToldResponse = true;
  const long status = m_transfer.GetResponseCode();
  if (status > 0)
    m_pDelegate->OnResponse(int(status), m_transfer.IsAnsweredByProxy(), m_transfer.IsAnsweredAfterRequest());
}

void UrlConnection::Impl::OnActivity()
{
  if (m_bEnded)
    return;
  // The body is handed on once libcurl has returned, so that no delegate code runs inside libcurl.
  const auto alive = m_life.Watch();
  // The answer's head is told as soon as it ended, before its body, whatever then becomes of it.
  if (m_transfer.HasAnswerHead())
    TellResponse();
  if (!*alive)
    return;
  if (m_transfer.HasBody())
  {
    TellResponse();
    if (!*alive)
      return;
    std::vector<unsigned char> bytes;
    m_transfer.TakeBody(bytes);
    m_pDelegate->OnData(bytes.data(), bytes.size());
    if (!*alive)
      return;
  }

  CURL* easy = nullptr;
  CURLcode result = CURLE_OK;
  if (!m_pMulti || !m_pMulti->ReadDoneMessage(easy, result))
    return;
  m_pMulti->Remove(m_transfer.GetHandle());
  m_bAdded = false;
  // libcurl may keep a connection whose round failed until its multi handle goes: it goes now, so that what
  // the connection's TLS reads as it closes (an alert that came before the other end's reset) is known
  // before the round is judged. So does one answered before its request arrived whole: its reset drops what
  // it still held by then, which never leaves. A round that follows makes a new one.
  if (result != CURLE_OK || !m_transfer.IsAnsweredAfterRequest())
    m_pMulti.reset();
  switch (m_transfer.Finish(result))
  {
    case CurlTransfer::Step::Follow:
      FollowRedirect();
      return;
    case CurlTransfer::Step::Answered:
      m_bEnded = true;
      TellResponse();
      if (!*alive)
        return;
      m_pDelegate->OnRequestEnded(m_transfer.CloseRound());
      if (*alive)
        m_pDelegate->OnFinished();
      return;
    case CurlTransfer::Step::Failed:
      Fail();
      return;
  }
}

void UrlConnection::Impl::FollowRedirect()
{
  if (!m_transfer.FollowRedirect())
  {
    Fail();
    return;
  }
  const auto alive = m_life.Watch();
  m_pDelegate->OnRedirectTaken();
  if (!*alive)
    return;
  if (m_transfer.NeedsCertificates())
  {
    if (!LoadCertificatesAside())
      GiveUp("the redirect could not be followed");
    return;
  }
  RunRedirected();
}

void UrlConnection::Impl::RunRedirected()
{
  // Asked right before anything goes out again, once the round has what it needs (its certificates may
  // take seconds): the delegate may have stopped letting requests go out meanwhile, and may destroy the
  // connection as it is asked.
  const auto alive = m_life.Watch();
  const bool follow = m_pDelegate->MayFollowRedirect();
  if (!*alive)
    return;
  if (!follow)
  {
    m_transfer.HoldRedirect();
    Fail();
    return;
  }
  if (!Run())
    GiveUp("the redirect could not be followed");
}

void UrlConnection::Impl::GiveUp(const std::string& message)
{
  m_transfer.GiveUp(message);
  Fail();
}

void UrlConnection::Impl::Fail()
{
  m_bEnded = true;
  const auto alive = m_life.Watch();
  // An answer whose head ended is told by its status, whatever became of its body.
  if (m_transfer.GetFailure() == UrlFailure::AnswerBrokenOff)
    TellResponse();
  if (!*alive)
    return;
  // The round's word is written before anyone hears of the end: libcurl runs it no more.
  m_pDelegate->OnRequestEnded(m_transfer.CloseRound());
  if (*alive)
    m_pDelegate->OnFailed(m_transfer.GetFailure(), m_transfer.GetMessage());
}

UrlConnection::UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate)
  : m_pImpl(std::make_unique<Impl>(std::move(request), delegate))
{
}

UrlConnection::~UrlConnection() = default;

bool UrlConnection::Start()
{
  return m_pImpl->Start();
}

LastWord UrlConnection::Stop()
{
  return m_pImpl->Stop();
}

} // namespace Platform
