#include "CrashReporter/HTTPMultipartUpload.h"

#include "Util/Exception.h"
#include "Util/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <sys/random.h>

namespace {

const char* const kCRLF = "\r\n";
const char* const kBoundaryHyphens = "---------------------------";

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

bool Contains(const char* bytes, size_t length, const String& pattern)
{
  const char* begin = pattern.c_str();
  const char* end = begin + pattern.Length();
  return std::search(bytes, bytes + length, begin, end) != bytes + length;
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
  // A report may hold a million server parameters: each name is looked up in a hash, not searched for.
  // The names compare as String does, up to a zero byte; the views point into the parameters given.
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
  static const char kKept[] = "-_.!~*'();/?:@&=+$,";
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(name.Length());
  for (uint32_t i = 0; i < name.Length(); ++i)
  {
    const unsigned char c = static_cast<unsigned char>(name.At(i));
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      (c != 0 && std::strchr(kKept, c) != nullptr);
    if (kept)
    {
      escaped += char(c);
    }
    else
    {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    }
  }
  return String(escaped.data(), uint32_t(escaped.size()));
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::FormDataForKey(const String& key, const String& value) const
{
  Bytes part;
  AppendFieldPart(part, EscapeName(key), value);
  return part;
}

void HTTPMultipartUpload::AppendFieldPart(Bytes& out, const String& escapedKey, const String& value) const
{
  Append(out, "--");
  Append(out, m_boundary);
  Append(out, kCRLF);
  Append(out, "Content-Disposition: form-data; name=\"");
  Append(out, escapedKey);
  Append(out, "\"");
  Append(out, kCRLF);
  Append(out, kCRLF);
  Append(out, value);
  Append(out, kCRLF);
}

HTTPMultipartUpload::Bytes HTTPMultipartUpload::FormDataForFileContents(const Bytes& data, const String& name) const
{
  Bytes part;
  Append(part, "--");
  Append(part, m_boundary);
  Append(part, kCRLF);
  Append(part, "Content-Disposition: form-data; name=\"");
  Append(part, EscapeName(name));
  Append(part, "\"; filename=\"minidump.dmp\"");
  Append(part, kCRLF);
  Append(part, "Content-Type: application/octet-stream");
  Append(part, kCRLF);
  Append(part, kCRLF);
  Append(part, data);
  Append(part, kCRLF);
  Append(part, "--");
  Append(part, m_boundary);
  Append(part, "--");
  Append(part, kCRLF);
  return part;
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

bool HTTPMultipartUpload::ContentHoldsBoundary(const std::vector<String>& escapedKeys,
                                               const std::map<String, Bytes>& files) const
{
  for (size_t i = 0; i < m_parameters.size(); ++i)
  {
    if (Contains(escapedKeys[i], m_boundary) || Contains(m_parameters[i].second, m_boundary))
      return true;
  }
  for (const auto& file : files)
  {
    if (Contains(EscapeName(file.first), m_boundary) ||
        Contains(reinterpret_cast<const char*>(file.second.data()), file.second.size(), m_boundary))
      return true;
  }
  return false;
}

Platform::UrlRequest HTTPMultipartUpload::Request()
{
  std::map<String, Bytes> files;
  for (const auto& file : m_files)
    files[file.first] = file.second.m_bIsPath ? ReadFile(file.second.m_path) : file.second.m_data;
  // Each name is escaped once, for the boundary check and for its part.
  std::vector<String> escapedKeys;
  escapedKeys.reserve(m_parameters.size());
  size_t fieldBytes = 0;
  for (const auto& parameter : m_parameters)
  {
    escapedKeys.push_back(EscapeName(parameter.first));
    fieldBytes += escapedKeys.back().Length() + parameter.second.Length();
  }

  // Random 64-bit boundaries practically never collide; the check makes "practically" certain.
  while (ContentHoldsBoundary(escapedKeys, files))
    m_boundary = MultipartBoundary();

  Platform::UrlRequest request;
  request.m_url.assign(m_url.c_str(), m_url.Length());
  request.m_method = "POST";
  request.m_iTimeoutSeconds = m_iTimeoutSeconds;
  request.m_headers.emplace_back("Content-type", std::string("multipart/form-data; boundary=") + m_boundary.c_str());
  const size_t partFrame = 2 + m_boundary.Length() + 2 + std::strlen("Content-Disposition: form-data; name=\"\"") + 6;
  request.m_body.reserve(fieldBytes + m_parameters.size() * partFrame);
  for (size_t i = 0; i < m_parameters.size(); ++i)
    AppendFieldPart(request.m_body, escapedKeys[i], m_parameters[i].second);
  for (const auto& file : files)
    Append(request.m_body, FormDataForFileContents(file.second, file.first));
  return request;
}
