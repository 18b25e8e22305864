#include "Platform/CertificateFolders.h"

#include "Platform/OpenSslCalls.h"
#include "Platform/TrustedCertificates.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

const char* const kShown = "the certificates of SSL_CERT_DIR cannot be read: ";

// A name a hashed folder gives a certificate's file: eight lower-case hexadecimal digits, a dot and
// digits ("1a2b3c4d.0"). The hash it begins with is handed back; the lookup reads only the runs such names
// start, from their first number on. A revocation list's name ("1a2b3c4d.r0") is none: the lookup reads
// those only for a verification that checks revocation, which neither this end nor curl without
// --crlfile asks for.
bool IsHashedName(const char* name, unsigned long& hash)
{
  for (int i = 0; i < 8; ++i)
    if (!g_ascii_isxdigit(name[i]) || g_ascii_isupper(name[i]))
      return false;
  const char* number = name[8] == '.' ? name + 9 : nullptr;
  if (number == nullptr || *number == '\0')
    return false;
  for (const char* digit = number; *digit != '\0'; ++digit)
    if (!g_ascii_isdigit(*digit))
      return false;
  hash = std::strtoul(std::string(name, 8).c_str(), nullptr, 16);
  return true;
}

std::string RunName(const std::string& folder, unsigned long hash, int number)
{
  char name[32];
  std::snprintf(name, sizeof(name), "/%08lx.%d", hash, number);
  // The same file as the lookup's "folder//name", told without the doubled slash.
  const size_t last = folder.find_last_not_of('/');
  return (last == std::string::npos ? std::string() : folder.substr(0, last + 1)) + name;
}

} // namespace

CertificateFolders::CertificateFolders(const OpenSslCalls& ssl, bool named)
  : m_ssl(ssl)
  , m_bNamed(named)
{
}

CertificateFolders::~CertificateFolders()
{
  for (const Found& found : m_found)
    m_ssl.FreeCertificate(found.m_pCertificate);
}

bool CertificateFolders::Read(const std::string& folder, unsigned long long& bytesLeft, std::string& problem)
{
  ++m_uFolder;
  if (m_bFull || std::find(m_folders.begin(), m_folders.end(), folder) != m_folders.end())
    return true;
  m_folders.push_back(folder);
  // The folder is opened as a folder only: a FIFO or a device by that name is refused unopened.
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  DIR* listing = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
  if (listing == nullptr)
  {
    const int error = errno;
    if (descriptor >= 0)
      ::close(descriptor);
    if (!m_bNamed)
      return true;
    problem = kShown + Util::ShownPath(folder) +
              (error == ENOTDIR ? std::string(" is not a folder") : ": " + std::string(std::strerror(error)));
    return false;
  }
  // The runs to look into, each from its first number: the names listed only say which hashes to try.
  std::vector<unsigned long> runs;
  while (const struct dirent* entry = ::readdir(listing))
  {
    unsigned long hash = 0;
    if (IsHashedName(entry->d_name, hash))
      runs.push_back(hash);
  }
  ::closedir(listing);
  std::sort(runs.begin(), runs.end());
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  for (const unsigned long hash : runs)
  {
    const RunEnd end = ReadRun(folder, hash, bytesLeft, problem);
    if (end == RunEnd::Refused)
      return false;
    if (end == RunEnd::Full && m_bNamed)
      return false;
    if (end == RunEnd::Full)
    {
      m_bFull = true;
      break;
    }
  }
  return true;
}

CertificateFolders::RunEnd CertificateFolders::ReadRun(const std::string& folder, unsigned long hash,
                                                       unsigned long long& bytesLeft, std::string& problem)
{
  for (int number = 0;; ++number)
  {
    const std::string name = RunName(folder, hash, number);
    Util::NamedFile file = Util::NamedFile::OpenToRead(String(name.c_str()), bytesLeft);
    std::string bytes;
    if (file.IsOpen())
      file.ReadRest(bytes);
    const Util::NamedFile::State state = file.GetState();
    // A name the lookup's stat() finds nothing by (a link that leads nowhere, a loop of links) ends the
    // run; so does one whose kind could not even be looked at.
    if (state == Util::NamedFile::State::Missing ||
        (state == Util::NamedFile::State::Refused && file.GetType() == 0))
      return RunEnd::Ended;
    if (state == Util::NamedFile::State::TooLarge)
    {
      // The file the bound is passed at, which may be one file too large or the last of many.
      problem = kShown + Util::ShownPath(name) + " takes them past " +
                std::to_string(TrustedCertificates::kMaxFileBytes >> 20) + " MiB";
      return RunEnd::Full;
    }
    std::string why;
    if (state != Util::NamedFile::State::Open)
    {
      // What the file is reads on from its name ("… is a FIFO, not a file"); the system's words for an
      // error are set apart from it.
      const String reason = file.DescribeProblem();
      why = (state == Util::NamedFile::State::Refused ? ": " : " ") + std::string(reason.c_str(), reason.Length());
    }
    else
    {
      bytesLeft -= std::min<unsigned long long>(bytesLeft, bytes.size());
      if (ReadFile(bytes, hash, why))
        continue;
    }
    if (!m_bNamed)
      return RunEnd::Ended;
    problem = kShown + Util::ShownPath(name) + why;
    return RunEnd::Refused;
  }
}

bool CertificateFolders::ReadFile(std::string& bytes, unsigned long hash, std::string& why)
{
  const char* const nothing = " holds no certificate";
  const BytesAsFile stream(m_ssl, bytes);
  if (stream.Get() == nullptr)
  {
    why = bytes.empty() ? std::string(nothing) : ": " + std::string(std::strerror(errno));
    return false;
  }
  m_ssl.ClearErrors();
  for (size_t count = 0;; ++count)
  {
    X509* read = m_ssl.ReadCertificate(stream.Get(), nullptr, &NoPassPhrase, nullptr);
    if (read == nullptr)
    {
      // The end of the file, once something was read; anything else stops the lookup at this file, which
      // keeps what it read before.
      const bool ended = ERR_GET_REASON(m_ssl.PeekLastError()) == PEM_R_NO_START_LINE;
      if (ended && count > 0)
      {
        m_ssl.ClearErrors();
        return true;
      }
      why = ended ? DescribeNothingRead(m_ssl, bytes, nothing) : ": " + m_ssl.TakeReason();
      m_ssl.ClearErrors();
      return false;
    }
    const bool placed = m_ssl.Hash(m_ssl.SubjectOf(read)) == hash;
    m_found.push_back({placed, m_uFolder - 1, read});
    if (placed)
      ++m_uPlaced;
  }
}

void CertificateFolders::AddTo(X509_STORE* store) const
{
  // Every certificate by its subject: the bundle's, already in the store, and the folders', so that each
  // subject's are seen together.
  enum Source
  {
    Bundle,
    Placed,
    Foreign
  };
  struct Entry
  {
    const X509_NAME* m_pSubject;
    Source m_source;
    size_t m_uFolder;
    X509* m_pCertificate;
  };
  std::vector<Entry> entries;
  const auto* stored = reinterpret_cast<const OPENSSL_STACK*>(m_ssl.StoredObjects(store));
  for (int i = 0; stored != nullptr && i < m_ssl.StackCount(stored); ++i)
  {
    X509* certificate = m_ssl.StoredCertificate(static_cast<const X509_OBJECT*>(m_ssl.StackValue(stored, i)));
    if (certificate != nullptr)
      entries.push_back({m_ssl.SubjectOf(certificate), Bundle, 0, certificate});
  }
  for (const Found& found : m_found)
    entries.push_back({m_ssl.SubjectOf(found.m_pCertificate), found.m_bPlaced ? Placed : Foreign, found.m_uFolder,
                       found.m_pCertificate});
  std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    const int names = m_ssl.CompareNames(a.m_pSubject, b.m_pSubject);
    if (names != 0)
      return names < 0;
    return a.m_source != b.m_source ? a.m_source < b.m_source : a.m_uFolder < b.m_uFolder;
  });
  for (size_t from = 0; from < entries.size();)
  {
    size_t to = from + 1;
    while (to < entries.size() && m_ssl.CompareNames(entries[to].m_pSubject, entries[from].m_pSubject) == 0)
      ++to;
    // Sorted: the bundle's first, then the folders' in the order of the list, then those out of place.
    size_t placed = from;
    while (placed < to && entries[placed].m_source == Bundle)
      ++placed;
    size_t firstFolderEnd = placed;
    while (firstFolderEnd < to && entries[firstFolderEnd].m_source == Placed &&
           entries[firstFolderEnd].m_uFolder == entries[placed].m_uFolder)
      ++firstFolderEnd;
    size_t placedEnd = firstFolderEnd;
    while (placedEnd < to && entries[placedEnd].m_source == Placed)
      ++placedEnd;
    bool trusted = placed == from && firstFolderEnd > placed;
    for (size_t i = placedEnd; trusted && i < to; ++i)
      trusted = firstFolderEnd - placed == 1 &&
                m_ssl.CompareCertificates(entries[i].m_pCertificate, entries[placed].m_pCertificate) == 0;
    for (size_t i = placed; trusted && i < firstFolderEnd; ++i)
      m_ssl.AddCertificate(store, entries[i].m_pCertificate);
    from = to;
  }
  m_ssl.ClearErrors();
}

} // namespace Platform
