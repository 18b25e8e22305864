#include "Platform/TrustedCertificates.h"

#include "Platform/CurlLibrary.h"
#include "Util/AsideCall.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {
namespace {

// The TLS library's functions called here. They are found among libcurl's dependencies, so that they
// are the very library whose contexts libcurl hands over; none is linked.
struct OpenSsl
{
  decltype(&BIO_new_mem_buf) NewMemoryBio = nullptr;
  decltype(&BIO_free) FreeBio = nullptr;
  decltype(&PEM_read_bio_X509_AUX) ReadCertificate = nullptr;
  decltype(&X509_free) FreeCertificate = nullptr;
  decltype(&X509_get_subject_name) GetSubject = nullptr;
  decltype(&X509_get_issuer_name) GetIssuer = nullptr;
  decltype(&X509_NAME_cmp) CompareNames = nullptr;
  decltype(&X509_STORE_add_cert) AddToStore = nullptr;
  decltype(&X509_STORE_CTX_get0_store) GetStore = nullptr;
  decltype(&X509_STORE_CTX_get0_cert) GetCertificate = nullptr;
  decltype(&X509_STORE_CTX_get0_untrusted) GetUntrusted = nullptr;
  decltype(&X509_verify_cert) Verify = nullptr;
  decltype(&OPENSSL_sk_num) StackCount = nullptr;
  decltype(&OPENSSL_sk_value) StackValue = nullptr;
  decltype(&SSL_CTX_set_cert_verify_callback) SetVerifyCallback = nullptr;
  decltype(&ERR_clear_error) ClearErrors = nullptr;
};

template <class Function>
bool Find(const CurlLibrary& curl, const char* name, Function& function, std::string& problem)
{
  function = reinterpret_cast<Function>(curl.FindSymbol(name));
  if (function == nullptr && problem.empty())
    problem = std::string("the TLS library of ") + CurlLibrary::kSoname + " has no " + name;
  return function != nullptr;
}

// The TLS library's functions, or null with the reason (the same every time).
const OpenSsl* GetOpenSsl(std::string& problem)
{
  static std::once_flag once;
  static OpenSsl functions;
  static const OpenSsl* found = nullptr;
  static std::string reason;
  std::call_once(once, [] {
    const CurlLibrary* curl = CurlLibrary::Get();
    if (curl == nullptr)
    {
      reason = CurlLibrary::GetLoadError();
      return;
    }
    const std::string tls = curl->GetTlsLibrary();
    if (tls.compare(0, 8, "OpenSSL/") != 0)
    {
      reason = "the certificates of SSL_CERT_FILE cannot be handed to " + std::string(CurlLibrary::kSoname) +
               ", whose TLS library is " + (tls.empty() ? std::string("none") : tls);
      return;
    }
    bool ok = Find(*curl, "BIO_new_mem_buf", functions.NewMemoryBio, reason);
    ok &= Find(*curl, "BIO_free", functions.FreeBio, reason);
    ok &= Find(*curl, "PEM_read_bio_X509_AUX", functions.ReadCertificate, reason);
    ok &= Find(*curl, "X509_free", functions.FreeCertificate, reason);
    ok &= Find(*curl, "X509_get_subject_name", functions.GetSubject, reason);
    ok &= Find(*curl, "X509_get_issuer_name", functions.GetIssuer, reason);
    ok &= Find(*curl, "X509_NAME_cmp", functions.CompareNames, reason);
    ok &= Find(*curl, "X509_STORE_add_cert", functions.AddToStore, reason);
    ok &= Find(*curl, "X509_STORE_CTX_get0_store", functions.GetStore, reason);
    ok &= Find(*curl, "X509_STORE_CTX_get0_cert", functions.GetCertificate, reason);
    ok &= Find(*curl, "X509_STORE_CTX_get0_untrusted", functions.GetUntrusted, reason);
    ok &= Find(*curl, "X509_verify_cert", functions.Verify, reason);
    ok &= Find(*curl, "OPENSSL_sk_num", functions.StackCount, reason);
    ok &= Find(*curl, "OPENSSL_sk_value", functions.StackValue, reason);
    ok &= Find(*curl, "SSL_CTX_set_cert_verify_callback", functions.SetVerifyCallback, reason);
    ok &= Find(*curl, "ERR_clear_error", functions.ClearErrors, reason);
    if (ok)
      found = &functions;
  });
  if (found == nullptr)
    problem = reason;
  return found;
}

// The loads under way, so that the end of the process can wait for them a little, and the tests' hook.
// Never destroyed: a load still running on its own thread may end after the statics are gone.
struct Loads
{
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
  std::function<void()> hook;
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

// The labels of the PEM blocks that hold a certificate; other blocks (a revocation list, a key) are
// passed over.
bool IsCertificateLabel(const std::string& label)
{
  return label == "CERTIFICATE" || label == "TRUSTED CERTIFICATE" || label == "X509 CERTIFICATE";
}

// A chain of a real server meets a few certificates of a bundle; past this many, a bundle of one name
// repeated would make every connection's store as costly as the whole bundle.
const size_t kMostJoiningAConnection = 64;

} // namespace

// The parsed certificates, ordered by their subjects' names.
struct TrustedCertificates::Index
{
  const OpenSsl* m_pSsl = nullptr;
  std::vector<X509*> m_certificates;

  ~Index()
  {
    for (X509* certificate : m_certificates)
      m_pSsl->FreeCertificate(certificate);
  }

  struct BySubject
  {
    const OpenSsl* m_pSsl;
    bool operator()(X509* a, X509* b) const { return m_pSsl->CompareNames(m_pSsl->GetSubject(a), m_pSsl->GetSubject(b)) < 0; }
    bool operator()(X509* a, const X509_NAME* b) const { return m_pSsl->CompareNames(m_pSsl->GetSubject(a), b) < 0; }
    bool operator()(const X509_NAME* a, X509* b) const { return m_pSsl->CompareNames(a, m_pSsl->GetSubject(b)) < 0; }
  };

  // Puts into the store the connection's check uses every certificate of the bundle that names a
  // certificate of the server's chain as its subject, or its issuer's, and so on up the chain.
  void JoinTheStoreOf(X509_STORE_CTX* context) const
  {
    X509_STORE* store = m_pSsl->GetStore(context);
    std::vector<X509*> pending{m_pSsl->GetCertificate(context)};
    if (STACK_OF(X509)* chain = m_pSsl->GetUntrusted(context))
    {
      const OPENSSL_STACK* stack = reinterpret_cast<const OPENSSL_STACK*>(chain);
      for (int i = 0; i < m_pSsl->StackCount(stack); ++i)
        pending.push_back(static_cast<X509*>(m_pSsl->StackValue(stack, i)));
    }
    std::vector<X509*> joined;
    while (!pending.empty() && joined.size() < kMostJoiningAConnection)
    {
      X509* certificate = pending.back();
      pending.pop_back();
      if (certificate == nullptr)
        continue;
      for (const X509_NAME* name : {m_pSsl->GetIssuer(certificate), m_pSsl->GetSubject(certificate)})
      {
        const auto named = std::equal_range(m_certificates.begin(), m_certificates.end(), name, BySubject{m_pSsl});
        for (auto it = named.first; it != named.second && joined.size() < kMostJoiningAConnection; ++it)
        {
          if (std::find(joined.begin(), joined.end(), *it) != joined.end())
            continue;
          m_pSsl->AddToStore(store, *it);
          joined.push_back(*it);
          pending.push_back(*it);
        }
      }
    }
  }

  // The TLS library's check of a server's chain, with the bundle's certificates it needs in its store.
  static int Verify(X509_STORE_CTX* context, void* self)
  {
    const Index* index = static_cast<const Index*>(self);
    index->JoinTheStoreOf(context);
    return index->m_pSsl->Verify(context);
  }
};

const char* TrustedCertificates::GetNamedFile()
{
  const char* name = secure_getenv("SSL_CERT_FILE");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

std::shared_ptr<const TrustedCertificates> TrustedCertificates::Load(std::string& problem)
{
  const LoadUnderWay underWay;
  std::function<void()> hook;
  {
    Loads& loads = GetLoads();
    std::lock_guard<std::mutex> guard(loads.mutex);
    hook = loads.hook;
  }
  if (hook)
    hook();
  const char* name = GetNamedFile();
  if (name == nullptr)
  {
    problem = "SSL_CERT_FILE names no file";
    return nullptr;
  }
  const OpenSsl* ssl = GetOpenSsl(problem);
  if (ssl == nullptr)
    return nullptr;
  const std::string shown = "the certificates of SSL_CERT_FILE cannot be read: " + Util::ShownText(std::string(name));
  std::string bytes;
  String reason;
  if (Util::NamedFile::ReadWhole(name, kMaxFileBytes, bytes, &reason) != Util::NamedFile::State::Open)
  {
    problem = shown + " " + std::string(reason.c_str(), reason.Length());
    return nullptr;
  }

  auto index = std::make_unique<Index>();
  index->m_pSsl = ssl;
  const std::string begin = "-----BEGIN ";
  size_t at = 0;
  for (size_t start = bytes.find(begin); start != std::string::npos; start = bytes.find(begin, at))
  {
    const size_t labelStart = start + begin.size();
    const size_t labelEnd = bytes.find("-----", labelStart);
    if (labelEnd == std::string::npos)
      break;
    const std::string label = bytes.substr(labelStart, labelEnd - labelStart);
    const std::string end = "-----END " + label + "-----";
    const size_t endAt = bytes.find(end, labelEnd);
    if (endAt == std::string::npos)
    {
      problem = shown + " ends inside a block of " + Util::ShownText(label);
      return nullptr;
    }
    at = endAt + end.size();
    if (!IsCertificateLabel(label))
      continue;
    BIO* block = ssl->NewMemoryBio(bytes.data() + start, int(at - start));
    X509* certificate = block != nullptr ? ssl->ReadCertificate(block, nullptr, nullptr, nullptr) : nullptr;
    if (block != nullptr)
      ssl->FreeBio(block);
    if (certificate == nullptr)
    {
      ssl->ClearErrors();
      problem = shown + ": its certificate number " + std::to_string(index->m_certificates.size() + 1) +
                " cannot be read";
      return nullptr;
    }
    index->m_certificates.push_back(certificate);
  }
  if (index->m_certificates.empty())
  {
    problem = shown + " holds no certificate";
    return nullptr;
  }
  std::stable_sort(index->m_certificates.begin(), index->m_certificates.end(), Index::BySubject{ssl});
  return std::shared_ptr<const TrustedCertificates>(new TrustedCertificates(std::move(index)));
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

void TrustedCertificates::SetLoadHook(std::function<void()> hook)
{
  Loads& loads = GetLoads();
  std::lock_guard<std::mutex> guard(loads.mutex);
  loads.hook = std::move(hook);
}

bool TrustedCertificates::WaitForLoads(int milliseconds)
{
  Loads& loads = GetLoads();
  std::unique_lock<std::mutex> guard(loads.mutex);
  return loads.ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [&loads] { return loads.count == 0; });
}

TrustedCertificates::TrustedCertificates(std::unique_ptr<Index> index)
  : m_pIndex(std::move(index))
{
}

TrustedCertificates::~TrustedCertificates() = default;

size_t TrustedCertificates::GetCount() const
{
  return m_pIndex->m_certificates.size();
}

void TrustedCertificates::Install(void* sslContext) const
{
  m_pIndex->m_pSsl->SetVerifyCallback(static_cast<SSL_CTX*>(sslContext), &Index::Verify, m_pIndex.get());
}

} // namespace Platform
