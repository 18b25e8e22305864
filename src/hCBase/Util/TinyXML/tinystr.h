#pragma once

#include <cstddef>
#include <memory>
#include <utility>

// The XML classes' own byte string. It keeps its length, so it never has to search for the end, and
// grows geometrically while a document is being printed character by character.
//
// A string may also be a view: it shows bytes that a parsed document owns (zero-terminated at its
// length) instead of copying them, so parsing allocates nothing per name or value. A view is never
// written through: changing it, or copying it, makes a buffer of its own first.
class hCTiXmlString
{
public:
  // The bytes must stay valid, and zero-terminated at length, for as long as the view is used.
  static hCTiXmlString View(char* bytes, size_t length)
  {
    hCTiXmlString view;
    view.m_pBuffer = bytes;
    view.m_uLength = length;
    return view;
  }

  hCTiXmlString() = default;
  hCTiXmlString(const char* text);
  hCTiXmlString(const char* bytes, size_t length);
  hCTiXmlString(const hCTiXmlString& other);
  hCTiXmlString(hCTiXmlString&& other) noexcept
    : m_pBuffer(std::exchange(other.m_pBuffer, nullptr)),
      m_uAllocated(std::exchange(other.m_uAllocated, 0)),
      m_uLength(std::exchange(other.m_uLength, 0))
  {
  }
  ~hCTiXmlString()
  {
    if (m_uAllocated != 0)
      delete[] m_pBuffer;
  }

  hCTiXmlString& operator=(const hCTiXmlString& other);
  hCTiXmlString& operator=(hCTiXmlString&& other) noexcept
  {
    if (this != &other)
    {
      if (m_uAllocated != 0)
        delete[] m_pBuffer;
      m_pBuffer = std::exchange(other.m_pBuffer, nullptr);
      m_uAllocated = std::exchange(other.m_uAllocated, 0);
      m_uLength = std::exchange(other.m_uLength, 0);
    }
    return *this;
  }
  hCTiXmlString& operator=(const char* text);

  // An unallocated string reads as the empty text.
  const char* c_str() const { return m_pBuffer != nullptr ? m_pBuffer : ""; }
  size_t length() const { return m_uLength; }
  bool empty() const { return m_uLength == 0; }
  bool allocated() const { return m_pBuffer != nullptr; }
  char operator[](size_t index) const { return index < m_uLength ? m_pBuffer[index] : '\0'; }

  hCTiXmlString& append(const char* bytes, size_t count);
  hCTiXmlString& operator+=(const char* text);
  hCTiXmlString& operator+=(const hCTiXmlString& other) { return append(other.c_str(), other.length()); }
  hCTiXmlString& operator+=(char c) { return append(&c, 1); }

  // Makes room for at least the given length without changing the text.
  void reserve(size_t length);
  void clear();

  // Bytewise equality; an unallocated string equals nothing, not even another unallocated one.
  bool operator==(const hCTiXmlString& other) const;
  bool operator==(const char* text) const;
  bool operator!=(const hCTiXmlString& other) const { return !(*this == other); }

  // Position of the first c at or after from, or -1.
  long find(char c, size_t from = 0) const;

  // A new zero-terminated copy of the text.
  std::unique_ptr<char[]> CopyToBuffer() const;

  bool IsView() const { return m_pBuffer != nullptr && m_uAllocated == 0; }
  // Turns a view into a copy of its own; other strings are left as they are.
  void Own();

private:
  void Grow(size_t needed);

  char* m_pBuffer = nullptr;
  // 0 with a buffer: a view of bytes owned elsewhere.
  size_t m_uAllocated = 0;
  size_t m_uLength = 0;
};
