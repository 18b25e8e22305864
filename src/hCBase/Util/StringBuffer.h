#pragma once

#include "Util/String.h"

#include <atomic>
#include <string>

// The shared bytes of String values. Only String's own files include this.
class String::Buffer
{
public:
    explicit Buffer(std::string bytes) : m_uRefs(1), m_bytes(std::move(bytes)) {}

    void AddRef() { m_uRefs.fetch_add(1, std::memory_order_relaxed); }
    // True when the caller held the last reference (and must delete the buffer).
    bool ReleaseRef() { return m_uRefs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Acquire pairs with the release of other holders, so their reads finished before we write.
    bool IsUnique() const { return m_uRefs.load(std::memory_order_acquire) == 1; }

    std::string& Bytes() { return m_bytes; }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::atomic<uint32_t> m_uRefs;
    std::string m_bytes;
};

namespace StringDetail {

inline bool IsWhiteSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }
inline unsigned char ToLowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline unsigned char ToUpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

} // namespace StringDetail
