/*
 * Implements a byte string that either owns its buffer or shows bytes owned elsewhere. An
 * allocated size of 0 marks bytes that must be neither written nor freed, so a change to a view
 * first gives it a buffer of its own. The copying assignments and a growing append build a
 * complete temporary and move it in, which lets the source lie inside the string being changed.
 */
#include "tinystr.h"

#include <cstring>
#include <utility>

hCTiXmlString::hCTiXmlString(const char* text)
{
  // Null leaves the string unallocated, while a text of no characters still gets a buffer;
  // operator== tells the two apart.
  if (text != nullptr)
    append(text, std::strlen(text));
}

hCTiXmlString::hCTiXmlString(const char* bytes, size_t length)
{
  append(bytes, length);
}

hCTiXmlString::hCTiXmlString(const hCTiXmlString& other)
{
  if (other.allocated())
    append(other.m_pBuffer, other.m_uLength);
}

hCTiXmlString& hCTiXmlString::operator=(const hCTiXmlString& other)
{
  if (this != &other)
  {
    hCTiXmlString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

hCTiXmlString& hCTiXmlString::operator=(const char* text)
{
  hCTiXmlString copy(text);
  return *this = std::move(copy);
}

void hCTiXmlString::Grow(size_t needed)
{
  if (needed <= m_uAllocated)
    return;
  char* buffer = new char[needed];
  if (m_uLength > 0)
    std::memcpy(buffer, m_pBuffer, m_uLength);
  buffer[m_uLength] = '\0';
  // A view's bytes are left alone, since their owner frees them.
  if (m_uAllocated != 0)
    delete[] m_pBuffer;
  m_pBuffer = buffer;
  m_uAllocated = needed;
}

void hCTiXmlString::Own()
{
  if (IsView())
    Grow(m_uLength + 1);
}

void hCTiXmlString::clear()
{
  // Ending the text in place would write a zero into the viewed bytes.
  if (IsView())
    *this = hCTiXmlString("");
  m_uLength = 0;
  if (m_pBuffer != nullptr)
    m_pBuffer[0] = '\0';
}

void hCTiXmlString::reserve(size_t length)
{
  Grow(length + 1);
}

hCTiXmlString& hCTiXmlString::append(const char* bytes, size_t count)
{
  // A view, or a buffer without room for the bytes and the terminating zero, grows.
  if (m_uAllocated == 0 || count >= m_uAllocated - m_uLength)
  {
    // The bytes may lie in this string's own buffer, which growing gives back: copy them first.
    hCTiXmlString grown;
    // Asking for twice the need keeps repeated appends cheap: length 5 plus 7 bytes allocates (5 +
    // 7 + 1) * 2 = 26.
    grown.Grow((m_uLength + count + 1) * 2);
    if (m_uLength > 0)
      std::memcpy(grown.m_pBuffer, m_pBuffer, m_uLength);
    if (count > 0)
      std::memcpy(grown.m_pBuffer + m_uLength, bytes, count);
    grown.m_uLength = m_uLength + count;
    grown.m_pBuffer[grown.m_uLength] = '\0';
    return *this = std::move(grown);
  }
  // The source may overlap this buffer, which memcpy does not allow.
  if (count > 0)
    std::memmove(m_pBuffer + m_uLength, bytes, count);
  m_uLength += count;
  m_pBuffer[m_uLength] = '\0';
  return *this;
}

hCTiXmlString& hCTiXmlString::operator+=(const char* text)
{
  return text != nullptr ? append(text, std::strlen(text)) : *this;
}

bool hCTiXmlString::operator==(const hCTiXmlString& other) const
{
  if (!allocated() || !other.allocated())
    return false;
  return m_uLength == other.m_uLength && std::memcmp(m_pBuffer, other.m_pBuffer, m_uLength) == 0;
}

bool hCTiXmlString::operator==(const char* text) const
{
  if (!allocated() || text == nullptr)
    return false;
  return std::strlen(text) == m_uLength && std::memcmp(m_pBuffer, text, m_uLength) == 0;
}

long hCTiXmlString::find(char c, size_t from) const
{
  for (size_t i = from; i < m_uLength; ++i)
    if (m_pBuffer[i] == c)
      return static_cast<long>(i);
  return -1;
}

std::unique_ptr<char[]> hCTiXmlString::CopyToBuffer() const
{
  std::unique_ptr<char[]> copy(new char[m_uLength + 1]);
  if (m_uLength > 0)
    std::memcpy(copy.get(), m_pBuffer, m_uLength);
  copy[m_uLength] = '\0';
  return copy;
}
