// What the bundle SSL_CERT_FILE names costs. Loading: a bundle at the 16 MiB bound, of certificates
// only, read into a store by Platform::TrustedCertificates::Load beside the TLS library's own loading of
// the same file by name (X509_load_cert_crl_file, what `curl --cacert` does), which must take as many
// certificates; the load runs on a thread of its own in the program, so seconds are acceptable there.
// Stalling: an https upload through five redirects with a 4 MB bundle (and, beside it, one of the test
// chain's root alone), run on a GLib loop as the window's thread runs it; a 1 ms timer on the same loop
// measures the longest time the loop was held (the bound is 0.05 s), and how much of it the loop's thread
// was working: the bundle is loaded aside, every connection shares its store, and the store is freed
// aside as the exchange ends. The network library is loaded before, as the reporter's start-up leaves it
// to the first Send.
#include "Platform/CurlLibrary.h"
#include "Platform/TrustedCertificates.h"
#include "Platform/UrlConnection.h"

#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TlsRelayServer.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Distinct certificate authorities, repeated until the bundle has `bytes`, the test chain's root last.
std::string Bundle(size_t bytes)
{
  static const std::vector<std::string> fillers = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 2000; ++i)
      made.push_back(hc::test::TestCertificates::Make({"Bench Filler CA " + std::to_string(i), 4}));
    return made;
  }();
  const std::string& root = hc::test::TestCertificates::Standard().m_root;
  std::string bundle;
  for (size_t i = 0; bundle.size() + fillers[i % fillers.size()].size() + root.size() <= bytes; ++i)
    bundle += fillers[i % fillers.size()];
  return bundle + root;
}

std::string WriteBundle(size_t bytes)
{
  const std::string path = "/tmp/hc-bundle-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bytes) + ".pem";
  std::ofstream(path, std::ios::binary) << Bundle(bytes);
  return path;
}

void BM_TrustedCertificatesLoad16MiB(benchmark::State& state)
{
  const std::string path = WriteBundle(16u << 20);
  ::setenv("SSL_CERT_FILE", path.c_str(), 1);
  size_t count = 0;
  for (auto _ : state)
  {
    std::string problem;
    auto certificates = Platform::TrustedCertificates::Load(problem);
    if (!certificates)
    {
      state.SkipWithError(problem.c_str());
      break;
    }
    count = certificates->GetBundleCount();
    // The store is freed on a thread of its own: not this load's time, nor the next one's.
    state.PauseTiming();
    certificates.reset();
    Platform::TrustedCertificates::WaitForLoads(60000);
    state.ResumeTiming();
  }
  ::unsetenv("SSL_CERT_FILE");
  X509_STORE* store = X509_STORE_new();
  const int peerCount = X509_load_cert_crl_file(X509_STORE_add_lookup(store, X509_LOOKUP_file()), path.c_str(),
                                                X509_FILETYPE_PEM);
  X509_STORE_free(store);
  if (size_t(peerCount) != count)
    state.SkipWithError("the TLS library's own loading takes another number of certificates");
  state.counters["certificates"] = double(count);
  ::unlink(path.c_str());
}
BENCHMARK(BM_TrustedCertificatesLoad16MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TrustedCertificatesLoad16MiBPeer(benchmark::State& state)
{
  const std::string path = WriteBundle(16u << 20);
  int count = 0;
  for (auto _ : state)
  {
    X509_STORE* store = X509_STORE_new();
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file());
    count = X509_load_cert_crl_file(lookup, path.c_str(), X509_FILETYPE_PEM);
    X509_STORE_free(store);
  }
  state.counters["certificates"] = double(count);
  ::unlink(path.c_str());
}
BENCHMARK(BM_TrustedCertificatesLoad16MiBPeer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Ends the exchange as the uploader does: the connection goes on the loop, and the loop runs on a
// little after it, so that what its end costs is measured too.
class Delegate : public Platform::UrlConnectionDelegate
{
public:
  explicit Delegate(GMainLoop* loop)
    : m_pLoop(loop)
  {
  }
  void OnResponse(int status, bool, bool) override { m_iStatus = status; }
  void OnData(const unsigned char*, size_t) override {}
  void OnFinished() override { End(); }
  void OnFailed(Platform::UrlFailure, const std::string& message) override
  {
    m_failure = message.empty() ? "failed" : message;
    End();
  }

  GMainLoop* m_pLoop;
  std::unique_ptr<Platform::UrlConnection> m_pConnection;
  int m_iStatus = 0;
  std::string m_failure;

private:
  void End()
  {
    m_pConnection.reset();
    g_timeout_add(
      20,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      m_pLoop);
  }
};

double ThreadCpuMs()
{
  timespec now = {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest time between two turns of the loop, as the window would see it, and the loop's thread's
// own working time within it: on a busy machine the first also holds the time the thread waited for a
// processor, which the second leaves out.
struct Stall
{
  Clock::time_point m_last = Clock::now();
  double m_lastCpuMs = ThreadCpuMs();
  Clock::duration m_longest{};
  double m_longestWorkMs = 0;
};

gboolean OnTick(gpointer data)
{
  auto* stall = static_cast<Stall*>(data);
  const Clock::time_point now = Clock::now();
  const double cpuMs = ThreadCpuMs();
  stall->m_longest = std::max(stall->m_longest, now - stall->m_last);
  stall->m_longestWorkMs = std::max(stall->m_longestWorkMs, cpuMs - stall->m_lastCpuMs);
  stall->m_last = now;
  stall->m_lastCpuMs = cpuMs;
  return G_SOURCE_CONTINUE;
}

// The bundle's size is the argument: 4 MB, and the test chain's root alone beside it, which shows what
// the bundle itself adds to the loop's longest stall.
void BM_UploadThroughFiveRedirects(benchmark::State& state)
{
  const std::string path = WriteBundle(size_t(state.range(0)));
  ::setenv("SSL_CERT_FILE", path.c_str(), 1);
  Platform::CurlLibrary::Get();
  const auto& chain = hc::test::TestCertificates::Standard();
  // Five relays that each send the request on to the next, and the last, which answers.
  std::vector<std::unique_ptr<hc::test::ScriptedHttpServer>> backends;
  std::vector<std::unique_ptr<hc::test::TlsRelayServer>> relays;
  backends.push_back(std::make_unique<hc::test::ScriptedHttpServer>(
    hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\nCrashID=bench-1\n")));
  relays.push_back(std::make_unique<hc::test::TlsRelayServer>(chain.Sent(), chain.m_serverKey, backends.back()->GetPort()));
  for (int i = 0; i < 5; ++i)
  {
    backends.push_back(std::make_unique<hc::test::ScriptedHttpServer>(hc::test::AnswerOf(
      "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + relays.back()->GetBaseURL() + "/submit\r\nContent-Length: 0\r\n\r\n")));
    relays.push_back(std::make_unique<hc::test::TlsRelayServer>(chain.Sent(), chain.m_serverKey, backends.back()->GetPort()));
  }
  double longestMs = 0;
  double longestWorkMs = 0;
  for (auto _ : state)
  {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Delegate delegate(loop);
    Platform::UrlRequest request;
    request.m_url = relays.back()->GetBaseURL() + "/submit";
    request.m_method = "POST";
    request.m_body.assign(1000, 'x');
    Stall stall;
    const guint tick = g_timeout_add(1, &OnTick, &stall);
    delegate.m_pConnection = std::make_unique<Platform::UrlConnection>(request, &delegate);
    if (delegate.m_pConnection->Start())
      g_main_loop_run(loop);
    else
      delegate.m_failure = "not started";
    delegate.m_pConnection.reset();
    g_source_remove(tick);
    g_main_loop_unref(loop);
    if (!delegate.m_failure.empty() || delegate.m_iStatus != 200)
    {
      state.SkipWithError(delegate.m_failure.c_str());
      break;
    }
    longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(stall.m_longest).count());
    longestWorkMs = std::max(longestWorkMs, stall.m_longestWorkMs);
  }
  state.counters["longest_stall_ms"] = longestMs;
  state.counters["longest_work_ms"] = longestWorkMs;
  ::unsetenv("SSL_CERT_FILE");
  ::unlink(path.c_str());
}
BENCHMARK(BM_UploadThroughFiveRedirects)->Arg(4 << 20)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
