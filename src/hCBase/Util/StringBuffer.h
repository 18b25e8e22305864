#pragma once

#include "Util/String.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

// The shared bytes of String values. Only String's own files include this.
//
// The reference count, the length and the NUL-terminated bytes live in one allocation, so a new text
// costs one call to the allocator whatever its length.
class String::Buffer
{
public:
    // A buffer of length bytes whose contents the caller writes before anyone else sees it.
    static Buffer* Allocate(size_t length)
    {
        void* memory = ::operator new(offsetof(Buffer, m_bytes) + length + 1);
        Buffer* buffer = new (memory) Buffer(static_cast<uint32_t>(length));
        buffer->MutableData()[length] = 0;
        return buffer;
    }
    static Buffer* Create(std::string_view bytes)
    {
        Buffer* buffer = Allocate(bytes.size());
        if (!bytes.empty())
            std::memcpy(buffer->MutableData(), bytes.data(), bytes.size());
        return buffer;
    }
    static void Destroy(Buffer* buffer)
    {
        buffer->~Buffer();
        ::operator delete(buffer);
    }

    void AddRef() { m_uRefs.fetch_add(1, std::memory_order_relaxed); }
    // True when the caller held the last reference (and must destroy the buffer). A sole holder skips
    // the atomic write: no other thread can take a reference from a String that only it holds.
    bool ReleaseRef()
    {
        if (m_uRefs.load(std::memory_order_acquire) == 1)
            return true;
        return m_uRefs.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    // Acquire pairs with the release of other holders, so their reads finished before we write.
    bool IsUnique() const { return m_uRefs.load(std::memory_order_acquire) == 1; }

    std::string_view Bytes() const { return std::string_view(m_bytes, m_uLength); }
    uint32_t Size() const { return m_uLength; }
    // NUL-terminated.
    const char* Data() const { return m_bytes; }
    // For the sole holder, or for the maker of a new buffer before it is shared.
    char* MutableData() { return m_bytes; }

private:
    explicit Buffer(uint32_t length) : m_uRefs(1), m_uLength(length) {}
    ~Buffer() = default;

    std::atomic<uint32_t> m_uRefs;
    uint32_t m_uLength;
    char m_bytes[1];
};

namespace StringDetail {

inline bool IsWhiteSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }
inline unsigned char ToLowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline unsigned char ToUpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

} // namespace StringDetail
