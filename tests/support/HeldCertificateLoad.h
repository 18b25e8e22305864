#pragma once

#include "CertificateLoadSeam.h"
#include "Platform/TrustedCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hc::test {

// Holds every read of the trusted certificates, as a file system that stopped answering holds it, until
// released: at the latest as it goes, when it then waits for the reads to end and takes its hold away.
class HeldCertificateLoad
{
public:
  HeldCertificateLoad()
  {
    hc::test::SetCertificateLoadHook([this] {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_bRelease; });
      m_bReturned = true;
    });
  }
  ~HeldCertificateLoad()
  {
    Release();
    EXPECT_TRUE(Platform::TrustedCertificates::WaitForLoads(10000));
    hc::test::SetCertificateLoadHook(nullptr);
  }
  HeldCertificateLoad(const HeldCertificateLoad&) = delete;
  HeldCertificateLoad& operator=(const HeldCertificateLoad&) = delete;

  void Release()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bRelease = true;
    }
    m_released.notify_all();
  }
  // Whether a held read has come back (only once released).
  bool HasReturned()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bReturned;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_bRelease = false;
  bool m_bReturned = false;
};

} // namespace hc::test
