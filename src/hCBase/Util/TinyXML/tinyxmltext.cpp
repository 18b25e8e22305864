#include "Util/TinyXML/tinyxmlparser.h"

#include <cstdint>
#include <cstring>

// The parse of character data: texts, quoted values and comments, with their references decoded in
// place.

namespace {

struct Entity
{
  const char* text;
  size_t length;
  char character;
};

const Entity kEntities[] = {
  {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

// Texts are scanned a word of eight bytes at a time where that pays: a word whose bytes need no
// attention is taken whole, with few branches, and only the bytes that stop a run are looked at one
// by one. Each test flags the bytes it finds in their high bit; above the lowest true flag a flag may
// be false, which costs nothing but a look at an ordinary byte, and no true one is ever missed.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t LoadWord(const char* p)
{
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Bytes below n, which is at most 0x80.
uint64_t BytesBelow(uint64_t word, unsigned n)
{
  return (word - kOnes * n) & ~word & kHighBits;
}

uint64_t BytesEqual(uint64_t word, char c)
{
  return BytesBelow(word ^ (kOnes * static_cast<unsigned char>(c)), 1);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
size_t FirstFlagged(uint64_t flags)
{
  return static_cast<size_t>(__builtin_ctzll(flags)) / 8;
}
// Moves the flag of each byte's successor onto the byte; the last byte, whose successor lies in the
// next word, is flagged.
uint64_t SuccessorFlags(uint64_t flags)
{
  return (flags >> 8) | (0x80ull << 56);
}
#else
size_t FirstFlagged(uint64_t flags)
{
  return static_cast<size_t>(__builtin_clzll(flags)) / 8;
}
uint64_t SuccessorFlags(uint64_t flags)
{
  return (flags << 8) | 0x80ull;
}
#endif

// Takes the bytes at p up to the first that stops flags, moving them to out when out lies before p
// (a text shrunk by condensing or decoding).
template <class Stops>
void TakeWords(char*& p, char*& out, Stops stops)
{
  for (;;)
  {
    const uint64_t word = LoadWord(p);
    const uint64_t flags = stops(word);
    if (flags == 0)
    {
      // Every byte of the word is read before any is written, and out + 8 stays below p + 8.
      if (out != p)
        std::memcpy(out, &word, sizeof word);
      p += sizeof word;
      out += sizeof word;
      continue;
    }
    const size_t count = FirstFlagged(flags);
    if (out != p)
      for (size_t i = 0; i < count; ++i)
        out[i] = p[i];
    p += count;
    out += count;
    return;
  }
}

bool IsAsciiDigit(char c)
{
  return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
  if (IsAsciiDigit(c))
    return c - '0';
  const char lower = hCTiXmlParser::AsciiLower(c);
  if (lower >= 'a' && lower <= 'f')
    return lower - 'a' + 10;
  return -1;
}

// A reference up to 0xFF stands for that byte, which is how the printer writes every byte outside
// printable ASCII; a larger one is a code point and becomes its UTF-8 form. Answers the end of what
// was written, or null (nothing written) for a value that is no character.
char* WriteReference(unsigned long value, char* out)
{
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return nullptr;
  if (value <= 0xFF)
  {
    *out = static_cast<char>(value);
    return out + 1;
  }
  size_t count;
  if (value < 0x800)
  {
    out[0] = static_cast<char>(0xC0 | (value >> 6));
    count = 2;
  }
  else if (value < 0x10000)
  {
    out[0] = static_cast<char>(0xE0 | (value >> 12));
    count = 3;
  }
  else
  {
    out[0] = static_cast<char>(0xF0 | (value >> 18));
    count = 4;
  }
  for (size_t i = 1; i < count; ++i)
    out[i] = static_cast<char>(0x80 | ((value >> (6 * (count - 1 - i))) & 0x3F));
  return out + count;
}

// Decodes the reference at the '&' at p into out and answers the position after it; what is not a
// well-formed reference is a literal '&'. out lies at or before p, and what a reference decodes to is
// never longer than its text, so decoding in place never writes over bytes still to be read.
char* DecodeEntity(char* p, char*& out)
{
  if (p[1] == '#' && p[2] == 'x')
  {
    char* q = p + 3;
    unsigned long value = 0;
    int digits = 0;
    for (int digit; digits < 6 && (digit = HexDigit(*q)) >= 0; ++q, ++digits)
      value = value * 16 + static_cast<unsigned long>(digit);
    if (digits > 0 && *q == ';')
    {
      if (char* end = WriteReference(value, out))
      {
        out = end;
        return q + 1;
      }
    }
  }
  else
  {
    for (const Entity& entity : kEntities)
    {
      if (std::strncmp(p, entity.text, entity.length) == 0)
      {
        *out++ = entity.character;
        return p + entity.length;
      }
    }
  }
  *out++ = '&';
  return p + 1;
}

} // namespace

// White space is condensed: leading and trailing runs go, inner runs become one blank.
char* hCTiXmlParser::ParseText(hCTiXmlText* text, char* p)
{
  while (Is(*p, kWhiteSpace))
    ++p;
  char* const start = p;
  char* out = p;
  for (;;)
  {
    // A lone blank between two other bytes stays as it is, so only runs of white space, control
    // bytes, references and the end stop the words.
    TakeWords(p, out, [](uint64_t word) {
      const uint64_t stops = BytesBelow(word, 0x20) | BytesEqual(word, '<') | BytesEqual(word, '&');
      const uint64_t blanks = BytesEqual(word, ' ');
      return stops | (blanks & SuccessorFlags(stops | blanks));
    });

    const char c = *p;
    if (Is(c, kWhiteSpace))
    {
      ++p;
      while (Is(*p, kWhiteSpace))
        ++p;
      if (*p != '<' && *p != '\0')
        *out++ = ' ';
      continue;
    }
    if (c == '&')
    {
      p = DecodeEntity(p, out);
      continue;
    }
    if (c != '<' && c != '\0')
    {
      *out++ = c;
      ++p;
      continue;
    }
    *out = '\0';
    text->m_value = hCTiXmlString::View(start, static_cast<size_t>(out - start));
    return c == '<' ? p : nullptr;
  }
}

char* hCTiXmlParser::ReadQuoted(char* p, char quote, hCTiXmlString* value)
{
  char* const start = p;
  char* out = p;
  for (;;)
  {
    TakeWords(p, out, [quote](uint64_t word) {
      return BytesEqual(word, quote) | BytesEqual(word, '&') | BytesBelow(word, 1);
    });
    const char c = *p;
    if (c == quote || c == '\0')
    {
      *out = '\0';
      *value = hCTiXmlString::View(start, static_cast<size_t>(out - start));
      return c == quote ? p + 1 : nullptr;
    }
    if (c == '&')
    {
      p = DecodeEntity(p, out);
      continue;
    }
    *out++ = c;
    ++p;
  }
}

char* hCTiXmlParser::ReadComment(char* p, hCTiXmlString* value)
{
  char* const start = p;
  char* out = p;
  for (;;)
  {
    TakeWords(p, out, [](uint64_t word) {
      return BytesEqual(word, '-') | BytesEqual(word, '&') | BytesBelow(word, 1);
    });
    const char c = *p;
    const bool end = c == '-' && p[1] == '-' && p[2] == '>';
    if (end || c == '\0')
    {
      *out = '\0';
      *value = hCTiXmlString::View(start, static_cast<size_t>(out - start));
      return end ? p + 3 : nullptr;
    }
    if (c == '&')
    {
      p = DecodeEntity(p, out);
      continue;
    }
    *out++ = c;
    ++p;
  }
}
