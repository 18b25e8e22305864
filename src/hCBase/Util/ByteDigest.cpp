#include "Util/ByteDigest.h"

#include <glib.h>

#include <utility>

namespace Util {

struct ByteDigest::Checksum
{
  Checksum()
    : m_pState(g_checksum_new(G_CHECKSUM_SHA256))
  {
  }
  ~Checksum() { g_checksum_free(m_pState); }
  Checksum(const Checksum&) = delete;
  Checksum& operator=(const Checksum&) = delete;

  GChecksum* m_pState;
};

ByteDigest::ByteDigest()
  : m_pChecksum(new Checksum())
{
}

ByteDigest::ByteDigest(ByteDigest&& other) noexcept
  : m_pChecksum(std::exchange(other.m_pChecksum, nullptr))
  , m_uCount(std::exchange(other.m_uCount, 0))
{
}

ByteDigest& ByteDigest::operator=(ByteDigest&& other) noexcept
{
  if (this != &other)
  {
    m_pChecksum = std::exchange(other.m_pChecksum, nullptr);
    m_uCount = std::exchange(other.m_uCount, 0);
  }
  return *this;
}

ByteDigest::~ByteDigest() = default;

void ByteDigest::Add(const void* bytes, size_t count)
{
  // One moved from starts anew when it is used again.
  if (!m_pChecksum)
    m_pChecksum.reset(new Checksum());
  // GLib takes the length as a signed size: a piece larger than that goes in parts.
  const unsigned char* next = static_cast<const unsigned char*>(bytes);
  while (count > 0)
  {
    const size_t part = count < size_t(G_MAXSSIZE) ? count : size_t(G_MAXSSIZE);
    g_checksum_update(m_pChecksum->m_pState, next, static_cast<gssize>(part));
    next += part;
    count -= part;
    m_uCount += part;
  }
}

std::string ByteDigest::Text() const
{
  if (!m_pChecksum)
    return ByteDigest().Text();
  // A copy: reading the digest ends the checksum it is read from.
  GChecksum* const copy = g_checksum_copy(m_pChecksum->m_pState);
  const std::string text = g_checksum_get_string(copy);
  g_checksum_free(copy);
  return text;
}

void ByteDigest::Reset()
{
  if (m_pChecksum)
    g_checksum_reset(m_pChecksum->m_pState);
  m_uCount = 0;
}

} // namespace Util
