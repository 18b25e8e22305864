#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Util {

// A SHA-256 digest of bytes that arrive in pieces: two runs of bytes that end with the same digest and
// count are taken to be the same bytes.
class ByteDigest
{
public:
  ByteDigest();
  ByteDigest(ByteDigest&& other) noexcept;
  ByteDigest& operator=(ByteDigest&& other) noexcept;
  ~ByteDigest();

  void Add(const void* bytes, size_t count);
  // The digest of every byte added so far, as hexadecimal text; more may still be added afterwards.
  std::string Text() const;
  unsigned long long GetCount() const { return m_uCount; }
  // Starts again, as though nothing had been added.
  void Reset();

private:
  struct Checksum;
  std::unique_ptr<Checksum> m_pChecksum;
  unsigned long long m_uCount = 0;
};

} // namespace Util
