#include "Platform/TrustedCertificates.h"

#include "Platform/HttpReadStream.h"
#include "ScopedEnv.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Loads the bundle in a child of its own session (no terminal to open) whose standard input is a pipe
// nobody writes to: whatever asks there waits for good. The child's standard error, and its exit status
// (or -1 when it did not end within the guard time and was killed), are handed back.
int LoadInAChildWithoutTerminal(std::string& problem, std::string& said)
{
  int input[2];
  int output[2];
  int errors[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
    return -2;
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::setsid();
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    std::string reason;
    const bool loaded = Platform::TrustedCertificates::Load(reason) != nullptr;
    (void)::write(output[1], reason.data(), reason.size());
    ::_exit(loaded ? 0 : 3);
  }
  for (int fd : {input[0], output[1], errors[1]})
    ::close(fd);
  int status = 0;
  int exited = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((exited = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (exited == 0)
  {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  char buffer[4096];
  ssize_t count = 0;
  ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);
  while ((count = ::read(errors[0], buffer, sizeof(buffer))) > 0)
    said.append(buffer, size_t(count));
  while ((count = ::read(output[0], buffer, sizeof(buffer))) > 0)
    problem.append(buffer, size_t(count));
  for (int fd : {input[1], output[0], errors[0]})
    ::close(fd);
  return exited == 0 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : -3);
}

// A block that names an encryption would need a pass phrase: nothing asks for one, on a terminal or on
// standard input or standard error. A certificate's block is decrypted with the empty pass phrase: it is
// read when that works, and refused, with the whole file, when it does not. An encrypted key's block is
// passed over, never decrypted. The TLS library's own reading of a bundle by name does the same.
TEST(TrustedCertificatesTest, BlocksThatNeedAPassPhraseAreReadWithoutAsking)
{
#if defined(__SANITIZE_THREAD__)
  // The bundle is read on a thread of its own, which the forked child of this threaded program starts:
  // ThreadSanitizer takes it for one of the parent's threads it still knows and ends the child.
  GTEST_SKIP() << "ThreadSanitizer does not follow threads started in a forked child";
#endif
  const std::string& root = hc::test::TestCertificates::Standard().m_root;
  std::string encrypted = root;
  const std::string begin = "-----BEGIN CERTIFICATE-----\n";
  encrypted.insert(begin.size(), "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n");
  const struct
  {
    const char* m_name;
    std::string m_bundle;
    int m_iExit; // 0: loaded, 3: refused
  } cases[] = {
    {"an encrypted certificate", encrypted + root, 3},
    {"a certificate encrypted under the empty pass phrase", hc::test::TestCertificates::EncryptedPem(root, ""), 0},
    {"a certificate encrypted under a pass phrase", hc::test::TestCertificates::EncryptedPem(root, "secret") + root, 3},
    {"an encrypted key", hc::test::TestCertificates::EncryptedKeyPem(5) + root, 0},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    const std::string bundle = hc::test::TempDir() + "/encrypted.pem";
    hc::test::WriteFileBytes(bundle, test.m_bundle);
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
    std::string problem;
    std::string said;
    EXPECT_EQ(test.m_iExit, LoadInAChildWithoutTerminal(problem, said)) << "-1: it waited for a pass phrase";
    EXPECT_EQ("", said);
    if (test.m_iExit != 0)
    {
      EXPECT_EQ(0u, problem.find("the certificates of SSL_CERT_FILE cannot be read: " + bundle + ": ")) << problem;
    }
  }
}

// Why a bundle cannot be read follows its name: what the file is reads on from the name, and the system's
// words for an error are set apart from it. A bundle in DER form, which is read only in PEM form, is told
// as such.
TEST(TrustedCertificatesTest, WhyABundleCannotBeReadFollowsItsName)
{
  const std::string folder = hc::test::TempDir();
  const std::string certificate = folder + "/root.der";
  hc::test::WriteFileBytes(certificate, hc::test::TestCertificates::Der(hc::test::TestCertificates::Standard().m_root));
  const std::string revocations = folder + "/revocations.der";
  hc::test::WriteFileBytes(revocations,
                           hc::test::TestCertificates::Der(hc::test::TestCertificates::MakeRevocations("Test Root", 0)));
  const std::string empty = folder + "/empty.pem";
  hc::test::WriteFileBytes(empty, "");
  const struct
  {
    std::string m_name;
    std::string m_why;
  } cases[] = {
    {folder + "/nowhere.pem", ": No such file or directory"},
    {folder, " is a folder, not a file"},
    {certificate, " holds a certificate in DER form, not PEM"},
    {revocations, " holds a revocation list in DER form, not PEM"},
    {empty, " holds no certificate"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", test.m_name.c_str());
    std::string problem;
    EXPECT_EQ(nullptr, Platform::TrustedCertificates::Load(problem));
    EXPECT_EQ("the certificates of SSL_CERT_FILE cannot be read: " + test.m_name + test.m_why, problem);
  }
}

// A folder SSL_CERT_DIR names that cannot be used at all refuses the exchange, naming the folder and why
// (what it trusts, where it can be used, CertificateFoldersTest checks beside curl). A FIFO in its place
// is never opened.
TEST(TrustedCertificatesTest, AFolderThatCannotBeUsedIsRefusedNamingIt)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string root = hc::test::TestCertificates::HashedName(chain.m_root);
  ASSERT_FALSE(root.empty());
  const std::string bundle = hc::test::TempDir() + "/folder-test-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_intermediate);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());

  const std::string hashed = hc::test::MakeTempSubdir("hashed");
  hc::test::WriteFileBytes(hashed + "/" + root, chain.m_root);
  const std::string unhashed = hc::test::MakeTempSubdir("unhashed");
  hc::test::WriteFileBytes(unhashed + "/root.pem", chain.m_root);
  hc::test::WriteFileBytes(unhashed + "/0badc0de.0", chain.m_root);
  hc::test::WriteFileBytes(unhashed + "/" + root.substr(0, 8) + ".1", chain.m_root);
  // Within the bound once, past it twice.
  const std::string large = hc::test::MakeTempSubdir("large");
  hc::test::WriteFileBytes(large + "/" + root, std::string(9u << 20, '#') + "\n" + chain.m_root);
  const std::string fifo = hc::test::TempDir() + "/certificates-fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string shown = "the certificates of SSL_CERT_DIR cannot be read: ";
  const struct
  {
    const char* m_what;
    std::string m_folder;
    std::string m_problem; // empty: read
  } cases[] = {
    {"a hashed folder", hashed, ""},
    {"a list of folders, one of them hashed", unhashed + ":" + hashed + ":", ""},
    {"a folder named twice, read once", large + ":" + large, ""},
    {"two folders past the bound together", large + ":" + large + "/",
     shown + large + "/" + root + " takes them past 16 MiB"},
    {"no folder", hashed + "/nowhere", shown + hashed + "/nowhere: No such file or directory"},
    {"a file", bundle, shown + bundle + " is not a folder"},
    {"a FIFO", fifo, shown + fifo + " is not a folder"},
    {"a folder without a certificate where the lookup finds it", unhashed,
     shown + unhashed + " holds no certificate named by its hash"},
    {"a list of such folders", unhashed + ":" + unhashed, shown + unhashed + ":" + unhashed +
                                                            " holds no certificate named by its hash"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const hc::test::ScopedEnv folder("SSL_CERT_DIR", test.m_folder.c_str());
    std::string problem;
    const auto certificates = Platform::TrustedCertificates::Load(problem);
    EXPECT_EQ(test.m_problem.empty(), certificates != nullptr);
    EXPECT_EQ(test.m_problem, problem);
  }
}

// Where no thread can be started to read the certificates, the update check's exchange is refused with
// words that name the variables the environment sets, and only those.
TEST(TrustedCertificatesTest, AReadThatCannotStartNamesWhatWasSet)
{
  const std::string bundle = hc::test::TempDir() + "/unstarted.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  const std::string folder = hc::test::MakeTempSubdir("unstarted");
  const struct
  {
    const char* m_file;
    const char* m_folder;
    const char* m_named;
  } cases[] = {
    {bundle.c_str(), nullptr, "SSL_CERT_FILE"},
    {nullptr, folder.c_str(), "SSL_CERT_DIR"},
    {bundle.c_str(), folder.c_str(), "SSL_CERT_FILE and SSL_CERT_DIR"},
  };
  const std::string why = hc::test::RunUnprivileged([&] {
    // Root passes over the limit; the unprivileged user already runs this process, so none more fits.
    const rlimit none{0, 0};
    ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &none));
    for (const auto& test : cases)
    {
      SCOPED_TRACE(test.m_named);
      const hc::test::ScopedEnv file("SSL_CERT_FILE", test.m_file);
      const hc::test::ScopedEnv named("SSL_CERT_DIR", test.m_folder);
      Platform::HttpReadStream stream("https://127.0.0.1:9/versions", Platform::TransferBounds());
      ASSERT_TRUE(stream.Open());
      for (int turn = 0; turn < 600 && stream.GetStatus() == Platform::HttpReadStream::Status::Open; ++turn)
        stream.Wait(100);
      ASSERT_EQ(Platform::HttpReadStream::Status::Error, stream.GetStatus());
      const std::string said = stream.GetErrorMessage();
      const std::string expected = std::string("no thread could be started to read the certificates of ") + test.m_named;
      const size_t at = said.find(expected);
      ASSERT_NE(std::string::npos, at) << said;
      EXPECT_EQ(said.size(), at + expected.size()) << said;
    }
  });
  if (!why.empty())
    GTEST_SKIP() << why;
}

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
  EXPECT_EQ("neither SSL_CERT_FILE nor SSL_CERT_DIR names certificates", problem);
}

} // namespace
