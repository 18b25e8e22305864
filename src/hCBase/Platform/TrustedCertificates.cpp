#include "Platform/TrustedCertificates.h"

#include "Platform/CertificateFolders.h"
#include "Platform/CurlLibrary.h"
#include "Platform/OpenSslCalls.h"
#include "Util/AsideCall.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

// Defined by a test program that acts as each load starts (a file system that holds the read, a count);
// the program itself defines none, and a load only looks whether there is one. Hidden: bound when a program
// is linked, never left for the dynamic loader to bind to a library's symbol of that name.
extern "C" void HcTrustedCertificatesLoading() __attribute__((weak, visibility("hidden")));

namespace Platform {
namespace {

// The system's bundle (CURLINFO_CAINFO) or folder (CURLINFO_CAPATH), as the network library is built to
// trust them when nothing else is named; empty when it names none.
std::string SystemDefault(CURLINFO which)
{
  const CurlLibrary* curl = CurlLibrary::Get();
  CURL* easy = curl != nullptr ? curl->EasyInit() : nullptr;
  if (easy == nullptr)
    return std::string();
  char* name = nullptr;
  std::string found;
  if (curl->EasyGetinfo(easy, which, &name) == CURLE_OK && name != nullptr)
    found = name;
  curl->EasyCleanup(easy);
  return found;
}

// The variables that name certificates, as a sentence names them.
std::string NamingVariables()
{
  const bool file = TrustedCertificates::GetNamedFile() != nullptr;
  const bool folder = TrustedCertificates::GetNamedFolder() != nullptr;
  return file && folder ? "SSL_CERT_FILE and SSL_CERT_DIR" : folder ? "SSL_CERT_DIR" : "SSL_CERT_FILE";
}

// The TLS library's functions, or null with the reason (the same every time).
const OpenSslCalls* GetOpenSsl(std::string& problem)
{
  static std::once_flag once;
  static OpenSslCalls functions;
  static const OpenSslCalls* found = nullptr;
  static std::string reason;
  std::call_once(once, [] {
    const CurlLibrary* curl = CurlLibrary::Get();
    if (curl == nullptr)
    {
      reason = CurlLibrary::GetLoadError();
      return;
    }
    const std::string tls = curl->GetTlsLibrary();
    if (!curl->HasOpenSslBackend())
    {
      reason = "the certificates of " + NamingVariables() + " cannot be handed to " +
               std::string(CurlLibrary::kSoname) + ", whose TLS library is " +
               (tls.empty() ? std::string("none") : tls);
      return;
    }
    if (functions.FindAll(*curl, reason))
      found = &functions;
  });
  if (found == nullptr)
    problem = reason;
  return found;
}

// The loads under way, so that the end of the process can wait for them a little.
// Never destroyed: a load still running on its own thread may end after the statics are gone.
struct Loads
{
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

Loads& GetLoads()
{
  static Loads* loads = new Loads;
  return *loads;
}

// Counts a load from its start until it has ended. Notified under the lock: a waiter sees the count at
// nought only once the notice is given, so it may end the process without a load still inside it.
struct LoadUnderWay
{
  LoadUnderWay()
  {
    Loads& loads = GetLoads();
    std::lock_guard<std::mutex> guard(loads.mutex);
    ++loads.count;
  }
  ~LoadUnderWay()
  {
    Loads& loads = GetLoads();
    std::lock_guard<std::mutex> guard(loads.mutex);
    --loads.count;
    loads.ended.notify_all();
  }
  LoadUnderWay(const LoadUnderWay&) = delete;
  LoadUnderWay& operator=(const LoadUnderWay&) = delete;
};

} // namespace

struct TrustedCertificates::Store
{
  const OpenSslCalls* m_pSsl = nullptr;
  X509_STORE* m_pStore = nullptr;
  size_t m_uBundleCount = 0;

  ~Store()
  {
    if (m_pStore != nullptr)
      m_pSsl->FreeStore(m_pStore);
  }

  // Puts into the store every certificate and revocation list the bytes hold, read by the TLS library's
  // own reader of bundles, the one its loading of a bundle by name uses: a BEGIN line counts only at the
  // start of a line, what lies between the blocks is passed over, and one block it cannot decode fails
  // the whole file.
  bool Read(std::string& bytes, std::string& why)
  {
    const BytesAsFile stream(*m_pSsl, bytes);
    if (stream.Get() == nullptr)
    {
      why = bytes.empty() ? std::string(" holds no certificate") : ": " + std::string(std::strerror(errno));
      return false;
    }
    STACK_OF(X509_INFO)* read = m_pSsl->ReadBundle(stream.Get(), nullptr, &NoPassPhrase, nullptr);
    if (read == nullptr)
    {
      why = ": " + m_pSsl->TakeReason();
      return false;
    }
    OPENSSL_STACK* blocks = reinterpret_cast<OPENSSL_STACK*>(read);
    bool added = true;
    size_t count = 0;
    for (int i = 0; i < m_pSsl->StackCount(blocks); ++i)
    {
      X509_INFO* block = static_cast<X509_INFO*>(m_pSsl->StackValue(blocks, i));
      if (block->x509 != nullptr)
      {
        added = added && m_pSsl->AddCertificate(m_pStore, block->x509) == 1;
        ++count;
      }
      if (block->crl != nullptr)
      {
        added = added && m_pSsl->AddRevocations(m_pStore, block->crl) == 1;
        ++count;
      }
      m_pSsl->FreeInfo(block);
    }
    m_pSsl->FreeStack(blocks);
    m_uBundleCount += count;
    if (!added)
      why = ": " + m_pSsl->TakeReason();
    else if (count == 0)
      why = DescribeNothingRead(*m_pSsl, bytes, " holds no certificate");
    m_pSsl->ClearErrors();
    return added && count > 0;
  }

  // Reads the bundle into the store; false with the reason, which begins with `shown` (what and which).
  bool ReadBundle(const std::string& name, const std::string& shown, std::string& problem)
  {
    std::string bytes;
    String reason;
    const Util::NamedFile::State state = Util::NamedFile::ReadWhole(name.c_str(), kMaxFileBytes, bytes, &reason);
    if (state != Util::NamedFile::State::Open)
    {
      // What the file is reads on from its name ("… is a FIFO, not a file"); the system's words for an
      // error are set apart from it, as a damaged bundle's reason is.
      const bool systemError = state == Util::NamedFile::State::Missing || state == Util::NamedFile::State::Refused;
      problem = shown + (systemError ? ": " : " ") + std::string(reason.c_str(), reason.Length());
      return false;
    }
    std::string why;
    if (!Read(bytes, why))
    {
      problem = shown + why;
      return false;
    }
    return true;
  }
};

const char* TrustedCertificates::GetNamedFile()
{
  const char* name = secure_getenv("SSL_CERT_FILE");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

const char* TrustedCertificates::GetNamedFolder()
{
  const char* name = secure_getenv("SSL_CERT_DIR");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

std::shared_ptr<const TrustedCertificates> TrustedCertificates::Load(std::string& problem)
{
  const LoadUnderWay underWay;
  if (HcTrustedCertificatesLoading != nullptr)
    HcTrustedCertificatesLoading();
  const char* file = GetNamedFile();
  const char* folder = GetNamedFolder();
  if (file == nullptr && folder == nullptr)
  {
    problem = "neither SSL_CERT_FILE nor SSL_CERT_DIR names certificates";
    return nullptr;
  }
  const OpenSslCalls* ssl = GetOpenSsl(problem);
  if (ssl == nullptr)
    return nullptr;
  auto store = std::make_unique<Store>();
  store->m_pSsl = ssl;
  store->m_pStore = ssl->NewStore();
  if (store->m_pStore == nullptr)
  {
    problem = "the certificates of " + NamingVariables() + " cannot be read: " + ssl->TakeReason();
    return nullptr;
  }
  // Each variable names its own kind, as the TLS library's default places are read: SSL_CERT_FILE the
  // bundle, instead of the system's; SSL_CERT_DIR the hashed folders, instead of the system's.
  const std::string bundle = file != nullptr ? std::string(file) : SystemDefault(CURLINFO_CAINFO);
  const std::string shown = file != nullptr ? "the certificates of SSL_CERT_FILE cannot be read: "
                                            : "the system's certificates cannot be read: ";
  if (!bundle.empty() && !store->ReadBundle(bundle, shown + Util::ShownPath(bundle), problem))
    return nullptr;
  // A list of folders, as the TLS library takes it, each apart, in its order.
  CertificateFolders folders(*ssl, folder != nullptr);
  unsigned long long bytesLeft = kMaxFileBytes;
  const std::string list = folder != nullptr ? std::string(folder) : SystemDefault(CURLINFO_CAPATH);
  for (size_t from = 0; from < list.size();)
  {
    const size_t end = std::min(list.find(':', from), list.size());
    if (end > from && !folders.Read(list.substr(from, end - from), bytesLeft, problem))
      return nullptr;
    from = end + 1;
  }
  if (folder != nullptr && !folders.FoundAny())
  {
    // A list of empty elements alone (":") names no folder to hold anything.
    const bool none = list.find_first_not_of(':') == std::string::npos;
    problem = "the certificates of SSL_CERT_DIR cannot be read: " +
              (none ? "it names no folder, only \"" + Util::ShownText(list) + "\""
                    : Util::ShownPath(list) + " holds no certificate named by its hash");
    return nullptr;
  }
  folders.AddTo(store->m_pStore);
  return std::shared_ptr<const TrustedCertificates>(new TrustedCertificates(std::move(store)));
}

std::string TrustedCertificates::DescribeUnfinishedLoad(int milliseconds)
{
  const char* file = GetNamedFile();
  const char* folder = GetNamedFolder();
  const int seconds = (milliseconds + 999) / 1000;
  const std::string names = file != nullptr && folder != nullptr
                              ? Util::ShownText(std::string(file)) + " and " + Util::ShownText(std::string(folder)) +
                                  " were"
                              : Util::ShownText(std::string(file != nullptr ? file : folder != nullptr ? folder : "")) +
                                  " was";
  return "the certificates of " + NamingVariables() + " cannot be read: " + names + " not read within " +
         std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string TrustedCertificates::DescribeUnstartedLoad()
{
  return "no thread could be started to read the certificates of " + NamingVariables();
}

bool TrustedCertificates::LoadAside(std::function<void(std::shared_ptr<const TrustedCertificates>, std::string)> told)
{
  // Counted from here, not from when the thread first runs: the process may end before then, and the
  // load would then run into the libraries' exit-time cleanup.
  auto underWay = std::make_shared<LoadUnderWay>();
  Util::AsideCall load;
  return load.Start([underWay, told = std::move(told)]() mutable {
    std::string problem;
    std::shared_ptr<const TrustedCertificates> certificates = Load(problem);
    told(std::move(certificates), std::move(problem));
    // What the outcome was handed to is gone before the load counts as ended.
    told = nullptr;
    underWay.reset();
  });
}

bool TrustedCertificates::WaitForLoads(int milliseconds)
{
  Loads& loads = GetLoads();
  std::unique_lock<std::mutex> guard(loads.mutex);
  return loads.ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [&loads] { return loads.count == 0; });
}

TrustedCertificates::TrustedCertificates(std::unique_ptr<Store> store)
  : m_pStore(std::move(store))
{
}

TrustedCertificates::~TrustedCertificates()
{
  // Freeing thousands of certificates takes tens of milliseconds, which the window's thread, where an
  // exchange ends, does not wait: the store goes on a thread of its own, counted as a load is, so that the
  // end of the process waits for it as well. The connections that shared it have let it go by now.
  Store* store = m_pStore.release();
  Util::AsideCall freeing;
  if (!freeing.Start([store, underWay = std::make_shared<LoadUnderWay>()] { delete store; }))
    delete store;
}

size_t TrustedCertificates::GetBundleCount() const
{
  return m_pStore->m_uBundleCount;
}

void TrustedCertificates::Install(void* sslContext) const
{
  m_pStore->m_pSsl->ShareStore(static_cast<SSL_CTX*>(sslContext), m_pStore->m_pStore);
}

} // namespace Platform
