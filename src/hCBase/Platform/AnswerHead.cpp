#include "Platform/AnswerHead.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace Platform {
namespace {

const size_t kMaxQuotedBytes = 200;

std::string Trimmed(const char* begin, const char* end)
{
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n'))
    ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
    --end;
  return std::string(begin, end);
}

// The value of a header line of that name (case-insensitive), or false.
bool HeaderValue(const char* line, size_t size, const char* name, std::string& value)
{
  const size_t length = std::strlen(name);
  if (size <= length || line[length] != ':' || g_ascii_strncasecmp(line, name, length) != 0)
    return false;
  value = Trimmed(line + length + 1, line + size);
  return true;
}

// The one length a Content-Length value names. A list that repeats one length ("17, 17") names it, as
// two headers of the same length do; false with the first two that differ otherwise.
bool OneLength(const std::string& value, std::string& length, std::string& other)
{
  length.clear();
  size_t start = 0;
  while (start <= value.size())
  {
    size_t end = value.find(',', start);
    if (end == std::string::npos)
      end = value.size();
    const std::string piece = Trimmed(value.data() + start, value.data() + end);
    if (!piece.empty() && length.empty())
      length = piece;
    else if (!piece.empty() && piece != length)
    {
      other = piece;
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool IsOnlyChunked(const std::string& codings)
{
  size_t start = 0;
  while (start <= codings.size())
  {
    size_t end = codings.find(',', start);
    if (end == std::string::npos)
      end = codings.size();
    const std::string coding = Trimmed(codings.data() + start, codings.data() + end);
    if (!coding.empty() && g_ascii_strcasecmp(coding.c_str(), "chunked") != 0)
      return false;
    start = end + 1;
  }
  return true;
}

} // namespace

void AnswerHead::Clear()
{
  m_location.clear();
  m_contentLength.clear();
}

bool AnswerHead::IsEnd(const char* data, size_t size)
{
  return (size == 2 && data[0] == '\r' && data[1] == '\n') || (size == 1 && data[0] == '\n');
}

bool AnswerHead::Judge(const char* line, size_t size, UrlFailure& failure, std::string& message)
{
  std::string codings;
  if (HeaderValue(line, size, "transfer-encoding", codings) && !IsOnlyChunked(codings))
  {
    failure = UrlFailure::RefusedCoding;
    message = "the answer's transfer coding \"" + Quoted(codings) + "\" is not accepted";
    return false;
  }
  std::string location;
  if (HeaderValue(line, size, "location", location) && m_location.empty())
    m_location = location;
  std::string value;
  if (!HeaderValue(line, size, "content-length", value))
    return true;
  // Two lengths that differ, in two headers or in one, leave the answer's end to a guess (libcurl takes
  // the last header, and the first number of a list): the identifier could be cut off or a stranger's
  // bytes taken for it. Such an answer is no HTTP.
  std::string length;
  std::string other;
  if (!OneLength(value, length, other) || (!m_contentLength.empty() && length != m_contentLength))
  {
    const std::string& first = other.empty() ? m_contentLength : length;
    failure = UrlFailure::NotHttp;
    message = "the answer names two lengths, " + Quoted(first) + " and " + Quoted(other.empty() ? length : other);
    return false;
  }
  m_contentLength = length;
  return true;
}

std::string AnswerHead::Quoted(const std::string& text)
{
  std::string quoted = text.substr(0, kMaxQuotedBytes);
  for (char& c : quoted)
  {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  }
  return text.size() > kMaxQuotedBytes ? quoted + "..." : quoted;
}

} // namespace Platform
