// What the bundle SSL_CERT_FILE names costs. Loading: a bundle at the 16 MiB bound, of certificates
// only, read into a store by Platform::TrustedCertificates::Load beside the TLS library's own loading of
// the same file by name (X509_load_cert_crl_file, what `curl --cacert` does); both must take the same
// number of certificates, and the load runs on a thread of its own in the program, so seconds are
// acceptable there. Stalling: an https upload through five redirects with a 4 MB bundle, run on a GLib
// loop as the window's thread runs it; a 1 ms timer on the same loop measures the longest time the
// loop was held (the bound is 0.05 s): the bundle is loaded aside and every connection shares its store.
#include "Platform/TrustedCertificates.h"
#include "Platform/UrlConnection.h"

#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TlsRelayServer.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <openssl/x509_vfy.h>

#include <chrono>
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
    count = certificates->GetCount();
  }
  ::unsetenv("SSL_CERT_FILE");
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

class Delegate : public Platform::UrlConnectionDelegate
{
public:
  explicit Delegate(GMainLoop* loop)
    : m_pLoop(loop)
  {
  }
  void OnResponse(int status) override { m_iStatus = status; }
  void OnData(const unsigned char*, size_t) override {}
  void OnFinished() override { g_main_loop_quit(m_pLoop); }
  void OnFailed(Platform::UrlFailure, const std::string& message) override
  {
    m_failure = message.empty() ? "failed" : message;
    g_main_loop_quit(m_pLoop);
  }

  GMainLoop* m_pLoop;
  int m_iStatus = 0;
  std::string m_failure;
};

struct Stall
{
  Clock::time_point m_last = Clock::now();
  Clock::duration m_longest{};
};

gboolean OnTick(gpointer data)
{
  auto* stall = static_cast<Stall*>(data);
  const Clock::time_point now = Clock::now();
  stall->m_longest = std::max(stall->m_longest, now - stall->m_last);
  stall->m_last = now;
  return G_SOURCE_CONTINUE;
}

void BM_UploadThroughFiveRedirectsWith4MBBundle(benchmark::State& state)
{
  const std::string path = WriteBundle(4u << 20);
  ::setenv("SSL_CERT_FILE", path.c_str(), 1);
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
    {
      Platform::UrlConnection connection(request, &delegate);
      if (connection.Start())
        g_main_loop_run(loop);
      else
        delegate.m_failure = "not started";
    }
    g_source_remove(tick);
    g_main_loop_unref(loop);
    if (!delegate.m_failure.empty() || delegate.m_iStatus != 200)
    {
      state.SkipWithError(delegate.m_failure.c_str());
      break;
    }
    longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(stall.m_longest).count());
  }
  state.counters["longest_stall_ms"] = longestMs;
  ::unsetenv("SSL_CERT_FILE");
  ::unlink(path.c_str());
}
BENCHMARK(BM_UploadThroughFiveRedirectsWith4MBBundle)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
