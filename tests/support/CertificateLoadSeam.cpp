#include "CertificateLoadSeam.h"

#include <mutex>

namespace hc::test {
namespace {

std::mutex g_hookGuard;
std::function<void()> g_hook;

} // namespace

void SetCertificateLoadHook(std::function<void()> hook)
{
  std::lock_guard<std::mutex> guard(g_hookGuard);
  g_hook = std::move(hook);
}

} // namespace hc::test

// The seam the reader of the trusted certificates calls where a program defines it. Linked into a test
// program with SetCertificateLoadHook, which lives beside it.
extern "C" void HcTrustedCertificatesLoading()
{
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(hc::test::g_hookGuard);
    hook = hc::test::g_hook;
  }
  if (hook)
    hook();
}
