#include "CrashReporter/HTTPMultipartUpload.h"

#include "Util/Exception.h"
#include "Util/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <sys/random.h>

namespace {

const char* const kCRLF = "\r\n";
const char* const kBoundaryHyphens = "---------------------------";
const char* const kDispositionStart = "Content-Disposition: form-data; name=\"";
const char* const kFileNameLine = "\"; filename=\"minidump.dmp\"";
const char* const kFileTypeLine = "Content-Type: application/octet-stream";

// What each byte of a name becomes in the form: ASCII letters, digits and the URL's marks and reserved
// characters stay, any other byte becomes "%" and two hexadecimal digits. Every entry is four bytes
// wide, so the escaping writes an entry whole and moves on by its length, without a branch per byte.
struct NameEscapes
{
  struct Entry
  {
    char m_bytes[4] = {};
    size_t m_length = 0;
  };
  Entry m_entries[256];

  constexpr NameEscapes()
  {
    const char hex[] = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c)
    {
      m_entries[c].m_bytes[0] = '%';
      m_entries[c].m_bytes[1] = hex[c >> 4];
      m_entries[c].m_bytes[2] = hex[c & 0xF];
      m_entries[c].m_length = 3;
    }
    const char kept[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.!~*'();/?:@&=+$,";
    for (const char* c = kept; *c != 0; ++c)
    {
      Entry& entry = m_entries[static_cast<unsigned char>(*c)];
      entry.m_bytes[0] = *c;
      entry.m_length = 1;
    }
  }

  const Entry& operator[](char c) const { return m_entries[static_cast<unsigned char>(c)]; }
};
constexpr NameEscapes kNameEscapes;

size_t EscapedLength(const String& name)
{
  const char* bytes = name.c_str();
  size_t escaped = 0;
  for (uint32_t i = 0; i < name.Length(); ++i)
    escaped += kNameEscapes[bytes[i]].m_length;
  return escaped;
}

// Writes the escaped name at out, which has room for its escaped length and three bytes more; returns
// the end of the escaped name.
char* WriteEscaped(const char* name, size_t length, char* out)
{
  for (size_t i = 0; i < length; ++i)
  {
    const NameEscapes::Entry& entry = kNameEscapes[name[i]];
    std::memcpy(out, entry.m_bytes, sizeof(entry.m_bytes));
    out += entry.m_length;
  }
  return out;
}

void Append(HTTPMultipartUpload::Bytes& out, const char* text)
{
  out.insert(out.end(), text, text + std::strlen(text));
}

void Append(HTTPMultipartUpload::Bytes& out, const String& text)
{
  out.insert(out.end(), text.c_str(), text.c_str() + text.Length());
}

void Append(HTTPMultipartUpload::Bytes& out, const HTTPMultipartUpload::Bytes& bytes)
{
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The name escaped into the body a piece at a time, through a buffer small enough to stay in the cache,
// so each byte of the body is written once.
void AppendEscaped(HTTPMultipartUpload::Bytes& out, const String& name)
{
  static const size_t kPieceBytes = 1024;
  char escaped[kPieceBytes * 3 + sizeof(NameEscapes::Entry::m_bytes)];
  const char* bytes = name.c_str();
  for (size_t left = name.Length(); left > 0;)
  {
    const size_t piece = std::min(left, kPieceBytes);
    const char* end = WriteEscaped(bytes, piece, escaped);
    out.insert(out.end(), reinterpret_cast<const unsigned char*>(escaped),
               reinterpret_cast<const unsigned char*>(end));
    bytes += piece;
    left -= piece;
  }
}

// Linear in the text whatever its bytes: a search that compares the whole pattern at each place would
// spend the length of the boundary's hyphens at every byte of a run of hyphens.
bool Contains(const void* bytes, size_t length, const String& pattern)
{
  // An empty text may have no bytes at all, which memmem must not be given.
  if (length < pattern.Length())
    return false;
  return ::memmem(bytes, length, pattern.c_str(), pattern.Length()) != nullptr;
}

bool Contains(const String& text, const String& pattern)
{
  return Contains(text.c_str(), text.Length(), pattern);
}

uint32_t RandomWord()
{
  uint32_t word = 0;
  size_t filled = 0;
  while (filled < sizeof(word))
  {
    const ssize_t count = ::getrandom(reinterpret_cast<char*>(&word) + filled, sizeof(word) - filled, 0);
    if (count > 0)
      filled += size_t(count);
  }
  return word;
}

} // namespace

HTTPMultipartUpload::HTTPMultipartUpload(const String& url)
  : m_url(url)
  , m_boundary(MultipartBoundary())
{
}

void HTTPMultipartUpload::SetParameters(const Fields& parameters)
{
  // A report may hold a quarter of a million server parameters: each name is looked up in a hash, not
  // searched for. The names compare as String does, up to a zero byte; the views point into the
  // parameters given.
  Fields fields;
  fields.reserve(parameters.size());
  std::unordered_map<std::string_view, size_t> placeOfName;
  placeOfName.reserve(parameters.size());
  for (const auto& parameter : parameters)
  {
    const auto placed = placeOfName.emplace(std::string_view(parameter.first.c_str()), fields.size());
    if (placed.second)
      fields.push_back(parameter);
    else
      fields[placed.first->second].second = parameter.second;
  }
  m_parameters = std::move(fields);
}

void HTTPMultipartUpload::AddFileContents(const Bytes& data, const String& name)
{
  File file;
  file.m_data = data;
  m_files[name] = file;
}

void HTTPMultipartUpload::AddFileAtPath(const String& path, const String& name)
{
  File file;
  file.m_bIsPath = true;
  file.m_path = path;
  m_files[name] = file;
}

String HTTPMultipartUpload::MultipartBoundary()
{
  char digits[17];
  const uint32_t first = RandomWord();
  const uint32_t second = RandomWord();
  std::snprintf(digits, sizeof(digits), "%08X%08X", first, second);
  return String(kBoundaryHyphens) + digits;
}

String HTTPMultipartUpload::EscapeName(const String& name)
{
  Bytes escaped;
  escaped.reserve(EscapedLength(name));
  AppendEscaped(escaped, name);
  return String(reinterpret_cast<const char*>(escaped.data()), uint32_t(escaped.size()));
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::FormDataForKey(const String& key, const String& value) const
{
  Bytes part;
  part.reserve(FieldPartLength(key, value));
  AppendFieldPart(part, key, value);
  return part;
}

// The bytes AppendFieldPart writes, line by line.
size_t HTTPMultipartUpload::FieldPartLength(const String& key, const String& value) const
{
  return (2 + m_boundary.Length() + 2) + (std::strlen(kDispositionStart) + EscapedLength(key) + 1 + 2) + 2 +
         (value.Length() + 2);
}

void HTTPMultipartUpload::AppendFieldPart(Bytes& out, const String& key, const String& value) const
{
  Append(out, "--");
  Append(out, m_boundary);
  Append(out, kCRLF);
  Append(out, kDispositionStart);
  AppendEscaped(out, key);
  Append(out, "\"");
  Append(out, kCRLF);
  Append(out, kCRLF);
  Append(out, value);
  Append(out, kCRLF);
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::FormDataForFileContents(const Bytes& data, const String& name) const
{
  Bytes part;
  part.reserve(FilePartLength(data, name));
  AppendFilePart(part, data, name);
  return part;
}

// The bytes AppendFilePart writes, line by line.
size_t HTTPMultipartUpload::FilePartLength(const Bytes& data, const String& name) const
{
  return (2 + m_boundary.Length() + 2) +
         (std::strlen(kDispositionStart) + EscapedLength(name) + std::strlen(kFileNameLine) + 2) +
         (std::strlen(kFileTypeLine) + 2) + 2 + (data.size() + 2) + (2 + m_boundary.Length() + 2 + 2);
}

void HTTPMultipartUpload::AppendFilePart(Bytes& out, const Bytes& data, const String& name) const
{
  Append(out, "--");
  Append(out, m_boundary);
  Append(out, kCRLF);
  Append(out, kDispositionStart);
  AppendEscaped(out, name);
  Append(out, kFileNameLine);
  Append(out, kCRLF);
  Append(out, kFileTypeLine);
  Append(out, kCRLF);
  Append(out, kCRLF);
  Append(out, data);
  Append(out, kCRLF);
  Append(out, "--");
  Append(out, m_boundary);
  Append(out, "--");
  Append(out, kCRLF);
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::FormDataForFile(const String& path, const String& name) const
{
  return FormDataForFileContents(ReadFile(path), name);
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::ReadFile(const String& path)
{
  try
  {
    Util::File file{Util::FilePath(path)};
    file.Open(Util::File::OpenFlags::Read);
    return file.ReadRemaining();
  }
  catch (const Util::Exception::FileIO&)
  {
    // An unreadable file goes out as a file without contents.
    return Bytes();
  }
}

// The names are searched as they are, not escaped: an escaped name holds the boundary exactly when the
// name does. The boundary's hyphens and digits are kept bytes, so a boundary in the name stays whole;
// and a boundary in the escaped name cannot reach into an escape, as it holds no '%' and does not start
// with a hexadecimal digit.
bool HTTPMultipartUpload::ContentHoldsBoundary(const FileContents& files) const
{
  for (const auto& parameter : m_parameters)
  {
    if (Contains(parameter.first, m_boundary) || Contains(parameter.second, m_boundary))
      return true;
  }
  for (const auto& file : files)
  {
    if (Contains(*file.first, m_boundary) || Contains(file.second->data(), file.second->size(), m_boundary))
      return true;
  }
  return false;
}

Platform::UrlRequest HTTPMultipartUpload::Request()
{
  std::deque<Bytes> readFiles;
  FileContents files;
  for (const auto& file : m_files)
  {
    if (file.second.m_bIsPath)
    {
      readFiles.push_back(ReadFile(file.second.m_path));
      files.emplace_back(&file.first, &readFiles.back());
    }
    else
    {
      files.emplace_back(&file.first, &file.second.m_data);
    }
  }

  // Random 64-bit boundaries practically never collide; the check makes "practically" certain.
  while (ContentHoldsBoundary(files))
    m_boundary = MultipartBoundary();

  Platform::UrlRequest request;
  request.m_url.assign(m_url.c_str(), m_url.Length());
  request.m_method = "POST";
  request.m_iTimeoutSeconds = m_iTimeoutSeconds;
  request.m_headers.emplace_back("Content-type", std::string("multipart/form-data; boundary=") + m_boundary.c_str());
  // The body is reserved whole, so no byte of a long name or value is moved again once written.
  size_t bodyLength = 0;
  for (const auto& parameter : m_parameters)
    bodyLength += FieldPartLength(parameter.first, parameter.second);
  for (const auto& file : files)
    bodyLength += FilePartLength(*file.second, *file.first);
  request.m_body.reserve(bodyLength);
  for (const auto& parameter : m_parameters)
    AppendFieldPart(request.m_body, parameter.first, parameter.second);
  for (const auto& file : files)
    AppendFilePart(request.m_body, *file.second, *file.first);
  return request;
}
