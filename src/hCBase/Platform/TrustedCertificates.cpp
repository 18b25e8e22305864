#include "Platform/TrustedCertificates.h"

#include "Platform/CurlLibrary.h"
#include "Util/AsideCall.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {
namespace {

// The TLS library's functions called here. They are found among libcurl's dependencies, so that they
// are the very library whose contexts libcurl hands over; none is linked.
struct OpenSsl
{
  decltype(&BIO_new_fp) NewFileBio = nullptr;
  decltype(&BIO_free) FreeBio = nullptr;
  decltype(&PEM_X509_INFO_read_bio) ReadBundle = nullptr;
  decltype(&X509_INFO_free) FreeInfo = nullptr;
  decltype(&OPENSSL_sk_num) StackCount = nullptr;
  decltype(&OPENSSL_sk_value) StackValue = nullptr;
  decltype(&OPENSSL_sk_free) FreeStack = nullptr;
  decltype(&X509_STORE_new) NewStore = nullptr;
  decltype(&X509_STORE_free) FreeStore = nullptr;
  decltype(&X509_STORE_add_cert) AddCertificate = nullptr;
  decltype(&X509_STORE_add_crl) AddRevocations = nullptr;
  decltype(&SSL_CTX_set1_cert_store) ShareStore = nullptr;
  decltype(&ERR_get_error) TakeError = nullptr;
  decltype(&ERR_reason_error_string) ErrorReason = nullptr;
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

bool FindAll(const CurlLibrary& curl, OpenSsl& functions, std::string& reason)
{
  bool ok = Find(curl, "BIO_new_fp", functions.NewFileBio, reason);
  ok &= Find(curl, "BIO_free", functions.FreeBio, reason);
  ok &= Find(curl, "PEM_X509_INFO_read_bio", functions.ReadBundle, reason);
  ok &= Find(curl, "X509_INFO_free", functions.FreeInfo, reason);
  ok &= Find(curl, "OPENSSL_sk_num", functions.StackCount, reason);
  ok &= Find(curl, "OPENSSL_sk_value", functions.StackValue, reason);
  ok &= Find(curl, "OPENSSL_sk_free", functions.FreeStack, reason);
  ok &= Find(curl, "X509_STORE_new", functions.NewStore, reason);
  ok &= Find(curl, "X509_STORE_free", functions.FreeStore, reason);
  ok &= Find(curl, "X509_STORE_add_cert", functions.AddCertificate, reason);
  ok &= Find(curl, "X509_STORE_add_crl", functions.AddRevocations, reason);
  ok &= Find(curl, "SSL_CTX_set1_cert_store", functions.ShareStore, reason);
  ok &= Find(curl, "ERR_get_error", functions.TakeError, reason);
  ok &= Find(curl, "ERR_reason_error_string", functions.ErrorReason, reason);
  ok &= Find(curl, "ERR_clear_error", functions.ClearErrors, reason);
  return ok;
}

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
      reason = "the certificates of " + NamingVariables() + " cannot be handed to " +
               std::string(CurlLibrary::kSoname) + ", whose TLS library is " +
               (tls.empty() ? std::string("none") : tls);
      return;
    }
    if (FindAll(*curl, functions, reason))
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

// Nothing read from outside ever asks for a pass phrase. A certificate's or revocation list's block that
// names an encryption is decrypted with the empty one, as the TLS library's own reading of a bundle by name
// does: it is read when that works, and fails the whole file when it does not. A key's block is never
// decrypted.
int NoPassPhrase(char*, int, int, void*)
{
  return 0;
}

// The first of the TLS library's reasons for the failure that has just happened, in its words.
std::string TakeReason(const OpenSsl& ssl)
{
  const unsigned long error = ssl.TakeError();
  ssl.ClearErrors();
  const char* reason = error != 0 ? ssl.ErrorReason(error) : nullptr;
  return reason != nullptr ? std::string(reason) : std::string("it cannot be read as a bundle of certificates");
}

} // namespace

struct TrustedCertificates::Store
{
  const OpenSsl* m_pSsl = nullptr;
  X509_STORE* m_pStore = nullptr;
  size_t m_uCount = 0;
  // What may still be read: of the bundle, then of the folders together.
  unsigned long long m_uBytesLeft = kMaxFileBytes;

  ~Store()
  {
    if (m_pStore != nullptr)
      m_pSsl->FreeStore(m_pStore);
  }

  // Puts into the store every certificate and revocation list the bytes hold, read by the TLS library's
  // own reader of bundles, the one its loading of a bundle by name uses: a BEGIN line counts only at the
  // start of a line, what lies between the blocks is passed over, and one block it cannot decode fails
  // the whole file. The bytes reach it as a stream, so that it sees lines exactly as when it reads the
  // file itself (where a line ends at a NUL byte, which a buffer of its own would keep).
  bool Read(std::string& bytes, std::string& why)
  {
    if (m_pStore == nullptr)
      m_pStore = m_pSsl->NewStore();
    const size_t before = m_uCount;
    FILE* stream = m_pStore != nullptr && !bytes.empty() ? fmemopen(&bytes[0], bytes.size(), "r") : nullptr;
    if (stream == nullptr)
    {
      why = bytes.empty() ? std::string(" holds no certificate") : ": " + std::string(std::strerror(errno));
      return false;
    }
    BIO* bio = m_pSsl->NewFileBio(stream, BIO_NOCLOSE);
    STACK_OF(X509_INFO)* read = bio != nullptr ? m_pSsl->ReadBundle(bio, nullptr, &NoPassPhrase, nullptr) : nullptr;
    if (bio != nullptr)
      m_pSsl->FreeBio(bio);
    std::fclose(stream);
    if (read == nullptr)
    {
      why = ": " + TakeReason(*m_pSsl);
      return false;
    }
    OPENSSL_STACK* blocks = reinterpret_cast<OPENSSL_STACK*>(read);
    bool added = true;
    for (int i = 0; i < m_pSsl->StackCount(blocks); ++i)
    {
      X509_INFO* block = static_cast<X509_INFO*>(m_pSsl->StackValue(blocks, i));
      if (block->x509 != nullptr)
      {
        added = added && m_pSsl->AddCertificate(m_pStore, block->x509) == 1;
        ++m_uCount;
      }
      if (block->crl != nullptr)
      {
        added = added && m_pSsl->AddRevocations(m_pStore, block->crl) == 1;
        ++m_uCount;
      }
      m_pSsl->FreeInfo(block);
    }
    m_pSsl->FreeStack(blocks);
    if (added)
      m_pSsl->ClearErrors();
    if (!added)
      why = ": " + TakeReason(*m_pSsl);
    else if (m_uCount == before)
      why = " holds no certificate";
    return added && m_uCount > before;
  }

  // Reads one file into the store; false with the reason, which begins with `shown` (what and which),
  // and what the file was found to be.
  bool ReadFile(const std::string& name, const std::string& shown, std::string& problem,
                Util::NamedFile::State& state)
  {
    std::string bytes;
    String reason;
    state = Util::NamedFile::ReadWhole(name.c_str(), m_uBytesLeft, bytes, &reason);
    if (state != Util::NamedFile::State::Open)
    {
      // What the file is reads on from its name ("… is a FIFO, not a file"); the system's words for an
      // error are set apart from it, as a damaged bundle's reason is.
      const bool systemError = state == Util::NamedFile::State::Missing || state == Util::NamedFile::State::Refused;
      problem = shown + (systemError ? ": " : " ") + std::string(reason.c_str(), reason.Length());
      return false;
    }
    m_uBytesLeft -= std::min<unsigned long long>(m_uBytesLeft, bytes.size());
    std::string why;
    if (!Read(bytes, why))
    {
      problem = shown + why;
      return false;
    }
    return true;
  }

  // Reads the files of a folder that the TLS library would look in, as it looks up a certificate in a
  // hashed folder: those named by a subject's hash, "1a2b3c4d.0" for certificates and "1a2b3c4d.r0" for
  // revocation lists (`openssl rehash` makes them). Others are never read, as the library reads none. A
  // name that leads nowhere (a link whose target went) is passed over, as the library passes it over. The
  // system's folder (not `named`) is read as the library reads it unasked: what of it cannot be used (the
  // folder itself, or a file of it) is passed over.
  bool ReadFolder(const std::string& folder, bool named, std::string& problem)
  {
    const std::string shown = "the certificates of SSL_CERT_DIR cannot be read: " + Util::ShownPath(folder);
    // The folder is opened as a folder only: a FIFO or a device by that name is refused unopened.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    DIR* listing = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (listing == nullptr)
    {
      const int error = errno;
      if (descriptor >= 0)
        ::close(descriptor);
      if (!named)
        return true;
      problem = shown + (error == ENOTDIR ? std::string(" is not a folder") : ": " + std::string(std::strerror(error)));
      return false;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(listing))
      if (IsHashedName(entry->d_name))
        names.push_back(entry->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
      const std::string path = folder + "/" + name;
      Util::NamedFile::State state = Util::NamedFile::State::Closed;
      if (ReadFile(path, "the certificates of SSL_CERT_DIR cannot be read: " + Util::ShownPath(path), problem, state))
        continue;
      if (state == Util::NamedFile::State::TooLarge && !named)
        return true;
      if (state == Util::NamedFile::State::Missing || !named)
        continue;
      if (state == Util::NamedFile::State::TooLarge)
        problem = shown + " holds more than " + std::to_string(kMaxFileBytes >> 20) + " MiB of certificates";
      return false;
    }
    return true;
  }

  // "1a2b3c4d.0" or "1a2b3c4d.r0": eight lower-case hexadecimal digits, a dot, an optional "r" and digits.
  static bool IsHashedName(const char* name)
  {
    for (int i = 0; i < 8; ++i)
      if (!g_ascii_isxdigit(name[i]) || g_ascii_isupper(name[i]))
        return false;
    const char* number = name[8] == '.' ? name + 9 : nullptr;
    if (number != nullptr && *number == 'r')
      ++number;
    if (number == nullptr || *number == '\0')
      return false;
    for (; *number != '\0'; ++number)
      if (!g_ascii_isdigit(*number))
        return false;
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
  std::function<void()> hook;
  {
    Loads& loads = GetLoads();
    std::lock_guard<std::mutex> guard(loads.mutex);
    hook = loads.hook;
  }
  if (hook)
    hook();
  const char* file = GetNamedFile();
  const char* folder = GetNamedFolder();
  if (file == nullptr && folder == nullptr)
  {
    problem = "neither SSL_CERT_FILE nor SSL_CERT_DIR names certificates";
    return nullptr;
  }
  const OpenSsl* ssl = GetOpenSsl(problem);
  if (ssl == nullptr)
    return nullptr;
  auto store = std::make_unique<Store>();
  store->m_pSsl = ssl;
  // Each variable names its own kind, as the TLS library's default places are read: SSL_CERT_FILE the
  // bundle, instead of the system's; SSL_CERT_DIR the hashed folders, instead of the system's.
  const std::string bundle = file != nullptr ? std::string(file) : SystemDefault(CURLINFO_CAINFO);
  const std::string shown = file != nullptr ? "the certificates of SSL_CERT_FILE cannot be read: "
                                            : "the system's certificates cannot be read: ";
  Util::NamedFile::State state = Util::NamedFile::State::Closed;
  if (!bundle.empty() && !store->ReadFile(bundle, shown + Util::ShownPath(bundle), problem, state))
    return nullptr;
  // A list of folders, as the TLS library takes it, each apart.
  const size_t fromTheBundle = store->m_uCount;
  store->m_uBytesLeft = kMaxFileBytes;
  const std::string folders = folder != nullptr ? std::string(folder) : SystemDefault(CURLINFO_CAPATH);
  for (size_t from = 0; from < folders.size();)
  {
    const size_t end = std::min(folders.find(':', from), folders.size());
    if (end > from && !store->ReadFolder(folders.substr(from, end - from), folder != nullptr, problem))
      return nullptr;
    from = end + 1;
  }
  if (folder != nullptr && store->m_uCount == fromTheBundle)
  {
    problem = "the certificates of SSL_CERT_DIR cannot be read: " + Util::ShownPath(std::string(folder)) +
              " holds no certificate named by its hash";
    return nullptr;
  }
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

size_t TrustedCertificates::GetCount() const
{
  return m_pStore->m_uCount;
}

void TrustedCertificates::Install(void* sslContext) const
{
  m_pStore->m_pSsl->ShareStore(static_cast<SSL_CTX*>(sslContext), m_pStore->m_pStore);
}

} // namespace Platform
