#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The memory of a parsed document: the texts it parsed, which its names and values show in place,
// and its nodes and attributes, cut one after another from large chunks instead of each coming from
// the heap. Everything is given back at once, when the block is reset or goes; deleting a node that
// lives here only runs its destructor.
class hCTiXmlBlock
{
public:
  hCTiXmlBlock() = default;
  hCTiXmlBlock(const hCTiXmlBlock&) = delete;
  hCTiXmlBlock& operator=(const hCTiXmlBlock&) = delete;
  ~hCTiXmlBlock();

  // Room for an object of the XML classes, from the heap or from a block, behind a small header that
  // tells Delete where it came from.
  static void* New(size_t size);
  static void* New(size_t size, hCTiXmlBlock& block);
  static void Delete(void* object, size_t size);

  // The parser reads texts a word at a time, up to this many bytes past their terminating zero.
  static constexpr size_t kTextPadding = 8;

  // Room for length bytes of text, a terminating zero and the padding (zeros), kept as long as the
  // block.
  char* NewText(size_t length);

  // Gives back every chunk and text. Nothing made from the block may be used afterwards.
  void Reset();

private:
  void* Allocate(size_t size);
  void AddChunk(size_t size);

  struct Chunk
  {
    char* pBytes;
    size_t uSize;
  };

  std::vector<std::unique_ptr<char[]>> m_texts;
  std::vector<Chunk> m_chunks;
  char* m_pFree = nullptr;
  size_t m_uLeft = 0;
};
