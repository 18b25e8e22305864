#include "Platform/TrustedCertificates.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The end of the process waits for the loads under way before the libraries' exit-time cleanup runs. A
// load aside is under way from the call that starts it, before its thread has run at all, until its
// outcome has been handed over: the thread is still inside the program's code while it hands it over.
TEST(TrustedCertificatesTest, ALoadAsideIsUnderWayUntilItsOutcomeIsHandedOver)
{
  const hc::test::ScopedEnv noFile("SSL_CERT_FILE", nullptr);
  std::mutex mutex;
  std::condition_variable changed;
  bool told = false;
  bool released = false;
  std::string problem;
  ASSERT_TRUE(Platform::TrustedCertificates::LoadAside(
    [&](std::shared_ptr<const Platform::TrustedCertificates> certificates, std::string reason) {
      std::unique_lock<std::mutex> lock(mutex);
      told = true;
      problem = certificates ? std::string("certificates") : reason;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    }));
  EXPECT_FALSE(Platform::TrustedCertificates::WaitForLoads(0)) << "before its thread ran";
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return told; }));
  }
  EXPECT_FALSE(Platform::TrustedCertificates::WaitForLoads(0)) << "while its outcome is handed over";
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  EXPECT_TRUE(Platform::TrustedCertificates::WaitForLoads(10000));
  EXPECT_EQ("SSL_CERT_FILE names no file", problem);
}

} // namespace
