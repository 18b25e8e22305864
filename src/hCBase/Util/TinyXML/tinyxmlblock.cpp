#include "Util/TinyXML/tinyxmlblock.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>
#include <type_traits>
#include <utility>

namespace {

// Sits in front of every object: null for the heap, else the block that holds the object. Its size
// keeps the object aligned as the heap would.
struct alignas(16) Header
{
  hCTiXmlBlock* pBlock;
};

constexpr size_t kAlignment = alignof(Header);
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kLargestChunk = 256 * 1024;

size_t Aligned(size_t size)
{
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

// Chunks of blocks that were reset, kept for the next document: fresh memory costs a page fault per
// page when it is first touched, and the heap hands large pieces back to the system when they are
// freed, so each document read after another would pay for its pages again. The cache keeps a few
// chunks of bounded total size for every thread to take; it has no destructor, so a document that
// goes at exit still finds it.
struct ChunkCache
{
  static constexpr size_t kSlots = 8;
  static constexpr size_t kMostBytes = 1024 * 1024;

  std::mutex lock;
  char* chunks[kSlots] = {};
  size_t sizes[kSlots] = {};
  size_t bytes = 0;

  // A kept chunk of at least size bytes, or null; its size goes to found.
  char* Take(size_t size, size_t& found)
  {
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < kSlots; ++i)
    {
      if (chunks[i] != nullptr && sizes[i] >= size)
      {
        found = sizes[i];
        bytes -= sizes[i];
        return std::exchange(chunks[i], nullptr);
      }
    }
    return nullptr;
  }

  // Keeps the chunk when there is room, else frees it.
  void Give(char* chunk, size_t size)
  {
    {
      std::lock_guard<std::mutex> guard(lock);
      for (size_t i = 0; i < kSlots && bytes + size <= kMostBytes; ++i)
      {
        if (chunks[i] == nullptr)
        {
          chunks[i] = chunk;
          sizes[i] = size;
          bytes += size;
          return;
        }
      }
    }
    delete[] chunk;
  }
};

static_assert(std::is_trivially_destructible<ChunkCache>::value, "the chunk cache must outlive every document");

ChunkCache g_chunkCache;

} // namespace

hCTiXmlBlock::~hCTiXmlBlock()
{
  Reset();
}

void* hCTiXmlBlock::New(size_t size)
{
  Header* header = static_cast<Header*>(::operator new(sizeof(Header) + size));
  header->pBlock = nullptr;
  return header + 1;
}

void* hCTiXmlBlock::New(size_t size, hCTiXmlBlock& block)
{
  Header* header = static_cast<Header*>(block.Allocate(sizeof(Header) + size));
  header->pBlock = &block;
  return header + 1;
}

void hCTiXmlBlock::Delete(void* object, size_t size)
{
  if (object == nullptr)
    return;
  Header* header = static_cast<Header*>(object) - 1;
  if (header->pBlock == nullptr)
  {
    ::operator delete(header);
    return;
  }
  // The memory stays with the block until it is reset; under the address sanitizer, a use of the
  // deleted object still counts as the use after free that it is.
  ASAN_POISON_MEMORY_REGION(header, sizeof(Header) + size);
}

char* hCTiXmlBlock::NewText(size_t length)
{
  m_texts.emplace_back(new char[length + 1 + kTextPadding]);
  char* text = m_texts.back().get();
  std::memset(text + length, 0, 1 + kTextPadding);
  return text;
}

void* hCTiXmlBlock::Allocate(size_t size)
{
  size = Aligned(size);
  if (size > m_uLeft)
    AddChunk(size);
  void* memory = m_pFree;
  ASAN_UNPOISON_MEMORY_REGION(memory, size);
  m_pFree += size;
  m_uLeft -= size;
  return memory;
}

// Chunks double from a small first one, so that a short layout costs little and a large file needs
// few of them.
void hCTiXmlBlock::AddChunk(size_t size)
{
  const size_t previous = m_chunks.empty() ? kFirstChunk / 2 : m_chunks.back().uSize;
  size_t chunkSize = std::max(size, std::min(previous * 2, kLargestChunk));
  char* bytes = g_chunkCache.Take(chunkSize, chunkSize);
  if (bytes == nullptr)
    bytes = new char[chunkSize];
  m_chunks.push_back({bytes, chunkSize});
  m_pFree = bytes;
  m_uLeft = chunkSize;
  ASAN_POISON_MEMORY_REGION(m_pFree, chunkSize);
}

void hCTiXmlBlock::Reset()
{
  for (const Chunk& chunk : m_chunks)
  {
    ASAN_UNPOISON_MEMORY_REGION(chunk.pBytes, chunk.uSize);
    g_chunkCache.Give(chunk.pBytes, chunk.uSize);
  }
  m_chunks.clear();
  m_texts.clear();
  m_pFree = nullptr;
  m_uLeft = 0;
}
