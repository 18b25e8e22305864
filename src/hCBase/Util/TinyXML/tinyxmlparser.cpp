#include "Util/TinyXML/tinyxml.h"
#include "Util/TinyXML/tinyxmlblock.h"

#include <cstdint>
#include <cstring>
#include <utility>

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

// What each byte is to the parser, looked up once per byte in the loops that run over most of a text.
enum : unsigned char
{
  kWhiteSpace = 1,
  kNameStart = 2,
  kNameChar = 4,
};

struct ByteClasses
{
  unsigned char of[256] = {};

  constexpr ByteClasses()
  {
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
      of[c] |= kWhiteSpace;
    for (int c = 'a'; c <= 'z'; ++c)
      of[c] |= kNameStart | kNameChar;
    for (int c = 'A'; c <= 'Z'; ++c)
      of[c] |= kNameStart | kNameChar;
    of[static_cast<unsigned char>('_')] |= kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c)
      of[c] |= kNameChar;
    of[static_cast<unsigned char>('-')] |= kNameChar;
    of[static_cast<unsigned char>(':')] |= kNameChar;
  }
};

constexpr ByteClasses kBytes;

bool Is(char c, unsigned char what)
{
  return (kBytes.of[static_cast<unsigned char>(c)] & what) != 0;
}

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

char AsciiLower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexDigit(char c)
{
  if (IsAsciiDigit(c))
    return c - '0';
  const char lower = AsciiLower(c);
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

// Where the markup after '<' ends, for the markup the model keeps uninterpreted. A CDATA section ends
// at "]]>"; a document type declaration may hold an internal subset in brackets, with quoted texts
// and comments that contain '>'. Anything else ends at the next '>'. Answers the position of the
// closing '>', or of the end of the text.
const char* FindUnknownEnd(const char* p)
{
  if (hCTiXmlBase::StringEqual(p, "![CDATA[", true))
  {
    const char* end = std::strstr(p + 8, "]]>");
    return end != nullptr ? end + 2 : p + std::strlen(p);
  }
  if (!hCTiXmlBase::StringEqual(p, "!DOCTYPE", false))
  {
    const char* end = std::strchr(p, '>');
    return end != nullptr ? end : p + std::strlen(p);
  }
  int brackets = 0;
  char quote = '\0';
  while (*p != '\0')
  {
    if (quote != '\0')
    {
      if (*p == quote)
        quote = '\0';
    }
    else if (brackets > 0 && hCTiXmlBase::StringEqual(p, "<!--", true))
    {
      const char* end = std::strstr(p + 4, "-->");
      if (end == nullptr)
        return p + std::strlen(p);
      p = end + 2;
    }
    else if (*p == '"' || *p == '\'')
      quote = *p;
    else if (*p == '[')
      ++brackets;
    else if (*p == ']' && brackets > 0)
      --brackets;
    else if (*p == '>' && brackets == 0)
      return p;
    ++p;
  }
  return p;
}

// The empty name of an element that has not read its own yet: a value, unlike an absent one.
char g_emptyText[1] = "";

} // namespace

// Parses a text in place. Names and values become views of the text, each ended by a zero written
// just behind it, which may be the byte that follows (a '>' after a name, the '<' after a text). So
// a position handed from step to step comes with the byte that was there (`c`), or is known to have
// held a '<'. Every rule of the model's parse is kept exactly, errors included.
class hCTiXmlParser
{
public:
  // Errors go to document (none when null); nodes come from block (the heap when null).
  hCTiXmlParser(hCTiXmlDocument* document, hCTiXmlBlock* block) : m_pDocument(document), m_pBlock(block) {}

  char* ParseDocument(hCTiXmlDocument* document, char* p);
  // p is at the '<' that starts the element, whose byte is not read again.
  char* ParseElement(hCTiXmlElement* element, char* p, int depth);
  // p is after "<!--".
  char* ParseComment(hCTiXmlComment* comment, char* p);
  // p is after '<'.
  char* ParseUnknown(hCTiXmlUnknown* unknown, char* p);
  // p is after "<?xml".
  char* ParseDeclaration(hCTiXmlDeclaration* declaration, char* p);
  // Answers the position of the '<' that ends the text, where the text's terminating zero may now be.
  char* ParseText(hCTiXmlText* text, char* p);
  // Answers the position after the attribute, and in next the byte there before the value's
  // terminating zero may have replaced it.
  char* ParseAttribute(hCTiXmlAttribute* attribute, char* p, char& next);

  // Gives every name and value below node, node's own included, a buffer of its own, so that the
  // text they were parsed from can go.
  static void Own(hCTiXmlNode* node);

private:
  template <class T>
  T* Make()
  {
    return m_pBlock != nullptr ? new (*m_pBlock) T() : new T();
  }

  static void Link(hCTiXmlNode* parent, hCTiXmlNode* node);
  // The node that the markup at the '<' at p starts, with parent as its parent.
  hCTiXmlNode* Identify(hCTiXmlNode* parent, const char* p);
  char* ParseChild(hCTiXmlNode* node, char* p, int depth);
  // Reads the content after a start tag; answers the position of the '<' of the end tag, or null.
  char* ReadContent(hCTiXmlElement* element, char* p, int depth);
  static bool IsEndTag(const char* p, const hCTiXmlString& name);
  // Makes name a view of the name at p (still to be terminated) and answers its end; null, with
  // name absent, when p starts none.
  static char* ReadName(char* p, hCTiXmlString* name);
  void Store(hCTiXmlElement* element, hCTiXmlAttribute& parsed);
  // Collects text up to the quote (or the end of a comment), decoding references in place. Answers
  // the position after the end, or null when the text ends first.
  static char* ReadQuoted(char* p, char quote, hCTiXmlString* value);
  static char* ReadComment(char* p, hCTiXmlString* value);
  void Fail(int id);

  hCTiXmlDocument* m_pDocument;
  hCTiXmlBlock* m_pBlock;
};

namespace {

// Runs parse on a copy of text (which it may change), with the nodes on the heap; then gives the
// names and values below node buffers of their own and answers the position in text where parsing
// stopped.
template <class Parse>
const char* ParseCopy(hCTiXmlNode* node, hCTiXmlDocument* document, const char* text, Parse parse)
{
  const size_t length = std::strlen(text);
  std::unique_ptr<char[]> copy(new char[length + 1 + hCTiXmlBlock::kTextPadding]);
  std::memcpy(copy.get(), text, length);
  std::memset(copy.get() + length, 0, 1 + hCTiXmlBlock::kTextPadding);
  hCTiXmlParser parser(document, nullptr);
  const char* end = parse(parser, copy.get());
  if (node != nullptr)
    hCTiXmlParser::Own(node);
  return end != nullptr ? text + (end - copy.get()) : nullptr;
}

} // namespace

void hCTiXmlParser::Fail(int id)
{
  if (m_pDocument != nullptr)
    m_pDocument->SetError(id);
}

void hCTiXmlParser::Link(hCTiXmlNode* parent, hCTiXmlNode* node)
{
  node->m_pParent = parent;
  node->m_pPrev = parent->m_pLastChild;
  node->m_pNext = nullptr;
  if (parent->m_pLastChild != nullptr)
    parent->m_pLastChild->m_pNext = node;
  else
    parent->m_pFirstChild = node;
  parent->m_pLastChild = node;
}

void hCTiXmlParser::Own(hCTiXmlNode* node)
{
  node->m_value.Own();
  if (node->m_iType == hCTiXmlNode::ELEMENT)
  {
    for (hCTiXmlAttribute* attribute = static_cast<hCTiXmlElement*>(node)->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
      attribute->m_name.Own();
      attribute->m_value.Own();
    }
  }
  else if (node->m_iType == hCTiXmlNode::DECLARATION)
  {
    auto* declaration = static_cast<hCTiXmlDeclaration*>(node);
    declaration->m_version.Own();
    declaration->m_encoding.Own();
    declaration->m_standalone.Own();
  }
  for (hCTiXmlNode* child = node->m_pFirstChild; child != nullptr; child = child->m_pNext)
    Own(child);
}

hCTiXmlNode* hCTiXmlParser::Identify(hCTiXmlNode* parent, const char* p)
{
  hCTiXmlNode* node;
  if (p[1] == '?' && p[2] == 'x' && p[3] == 'm' && p[4] == 'l')
    node = Make<hCTiXmlDeclaration>();
  else if (Is(p[1], kNameStart))
  {
    hCTiXmlElement* element = Make<hCTiXmlElement>();
    element->m_value = hCTiXmlString::View(g_emptyText, 0);
    node = element;
  }
  else if (p[1] == '!' && p[2] == '-' && p[3] == '-')
    node = Make<hCTiXmlComment>();
  else
    node = Make<hCTiXmlUnknown>();
  node->m_pParent = parent;
  return node;
}

char* hCTiXmlParser::ParseChild(hCTiXmlNode* node, char* p, int depth)
{
  switch (node->m_iType)
  {
  case hCTiXmlNode::ELEMENT:
    return ParseElement(static_cast<hCTiXmlElement*>(node), p, depth);
  case hCTiXmlNode::COMMENT:
    return ParseComment(static_cast<hCTiXmlComment*>(node), p + 4);
  case hCTiXmlNode::DECLARATION:
    return ParseDeclaration(static_cast<hCTiXmlDeclaration*>(node), p + 5);
  default:
    return ParseUnknown(static_cast<hCTiXmlUnknown*>(node), p + 1);
  }
}

char* hCTiXmlParser::ParseDocument(hCTiXmlDocument* document, char* p)
{
  while (Is(*p, kWhiteSpace))
    ++p;
  while (*p == '<')
  {
    hCTiXmlNode* node = Identify(document, p);
    p = ParseChild(node, p, 1);
    Link(document, node);
    // A node that ends the text leaves nothing to point at.
    if (p == nullptr || *p == '\0')
      return nullptr;
    while (Is(*p, kWhiteSpace))
      ++p;
  }
  return p;
}

char* hCTiXmlParser::ParseElement(hCTiXmlElement* element, char* p, int depth)
{
  element->m_iParseDepth = depth;
  if (depth > hCTiXmlBase::kMaxNestingDepth)
  {
    Fail(hCTiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
    return nullptr;
  }

  char* name = p + 1;
  while (Is(*name, kWhiteSpace))
    ++name;
  char* nameEnd = ReadName(name, &element->m_value);
  if (nameEnd == nullptr)
  {
    Fail(hCTiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME);
    return nullptr;
  }

  p = nameEnd;
  while (Is(*p, kWhiteSpace))
    ++p;
  char c = *p;
  *nameEnd = '\0';

  for (;;)
  {
    if (c == '\0')
    {
      Fail(hCTiXmlBase::TIXML_ERROR_READING_ATTRIBUTES);
      return nullptr;
    }
    if (c == '/')
    {
      if (p[1] != '>')
      {
        Fail(hCTiXmlBase::TIXML_ERROR_PARSING_EMPTY);
        return nullptr;
      }
      return p + 2;
    }
    if (c == '>')
    {
      p = ReadContent(element, p + 1, depth);
      if (p == nullptr)
        return nullptr;
      if (!IsEndTag(p, element->m_value))
      {
        Fail(hCTiXmlBase::TIXML_ERROR_READING_END_TAG);
        return nullptr;
      }
      return p + element->m_value.length() + 3;
    }

    hCTiXmlAttribute attribute;
    p = ParseAttribute(&attribute, p, c);
    if (p == nullptr)
    {
      Fail(hCTiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
      return nullptr;
    }
    Store(element, attribute);
    while (Is(c, kWhiteSpace))
      c = *++p;
  }
}

char* hCTiXmlParser::ReadName(char* p, hCTiXmlString* name)
{
  *name = hCTiXmlString();
  if (!Is(*p, kNameStart))
    return nullptr;
  char* end = p + 1;
  while (Is(*end, kNameChar))
    ++end;
  *name = hCTiXmlString::View(p, static_cast<size_t>(end - p));
  return end;
}

// "</" + name + ">" at p, ignoring letter case; the byte at p is known to have been '<'.
bool hCTiXmlParser::IsEndTag(const char* p, const hCTiXmlString& name)
{
  if (p[1] != '/')
    return false;
  const char* q = p + 2;
  const char* wanted = name.c_str();
  for (size_t i = 0; i < name.length(); ++i)
    if (q[i] == '\0' || AsciiLower(q[i]) != AsciiLower(wanted[i]))
      return false;
  return q[name.length()] == '>';
}

// As setting the attribute would: a name already present keeps its place and takes the new value.
void hCTiXmlParser::Store(hCTiXmlElement* element, hCTiXmlAttribute& parsed)
{
  hCTiXmlAttribute* sentinel = &element->m_attributes.m_sentinel;
  const size_t length = parsed.m_name.length();
  for (hCTiXmlAttribute* node = sentinel->m_pNext; node != sentinel; node = node->m_pNext)
  {
    if (node->m_name.allocated() && node->m_name.length() == length &&
        std::memcmp(node->m_name.c_str(), parsed.m_name.c_str(), length) == 0)
    {
      node->m_value = std::move(parsed.m_value);
      return;
    }
  }
  hCTiXmlAttribute* attribute = Make<hCTiXmlAttribute>();
  attribute->m_name = std::move(parsed.m_name);
  attribute->m_value = std::move(parsed.m_value);
  attribute->m_pNext = sentinel;
  attribute->m_pPrev = sentinel->m_pPrev;
  sentinel->m_pPrev->m_pNext = attribute;
  sentinel->m_pPrev = attribute;
}

char* hCTiXmlParser::ReadContent(hCTiXmlElement* element, char* p, int depth)
{
  while (Is(*p, kWhiteSpace))
    ++p;
  // Set after a text, which stops at a '<' that may now hold the text's terminating zero.
  bool atTag = false;
  while (atTag || *p != '\0')
  {
    if (atTag || *p == '<')
    {
      if (p[1] == '/')
        return p;
      hCTiXmlNode* node = Identify(element, p);
      p = ParseChild(node, p, depth + 1);
      Link(element, node);
      if (p == nullptr)
        break;
      atTag = false;
      while (Is(*p, kWhiteSpace))
        ++p;
    }
    else
    {
      hCTiXmlText* text = Make<hCTiXmlText>();
      text->m_pParent = element;
      p = ParseText(text, p);
      Link(element, text);
      if (p == nullptr)
        break;
      atTag = true;
    }
  }
  Fail(hCTiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE);
  return nullptr;
}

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

char* hCTiXmlParser::ParseAttribute(hCTiXmlAttribute* attribute, char* p, char& next)
{
  // Only a byte that ends a name or a value may have been overwritten; as the zero now there, it
  // starts no name.
  char* nameEnd = ReadName(p, &attribute->m_name);
  if (nameEnd == nullptr)
    return nullptr;

  p = nameEnd;
  while (Is(*p, kWhiteSpace))
    ++p;
  if (*p != '=')
    return nullptr;
  *nameEnd = '\0';
  ++p;
  while (Is(*p, kWhiteSpace))
    ++p;
  if (*p == '\0')
    return nullptr;

  if (*p == '"' || *p == '\'')
  {
    p = ReadQuoted(p + 1, *p, &attribute->m_value);
    if (p != nullptr)
      next = *p;
    return p;
  }
  char* const start = p;
  while (*p != '\0' && !Is(*p, kWhiteSpace) && *p != '/' && *p != '>')
    ++p;
  attribute->m_value = hCTiXmlString::View(start, static_cast<size_t>(p - start));
  next = *p;
  *p = '\0';
  return p;
}

char* hCTiXmlParser::ParseComment(hCTiXmlComment* comment, char* p)
{
  p = ReadComment(p, &comment->m_value);
  if (p == nullptr)
    Fail(hCTiXmlBase::TIXML_ERROR_PARSING_COMMENT);
  return p;
}

char* hCTiXmlParser::ParseUnknown(hCTiXmlUnknown* unknown, char* p)
{
  char* end = p + (FindUnknownEnd(p) - p);
  unknown->m_value = hCTiXmlString::View(p, static_cast<size_t>(end - p));
  if (*end != '>')
    return end;
  *end = '\0';
  return end + 1;
}

char* hCTiXmlParser::ParseDeclaration(hCTiXmlDeclaration* declaration, char* p)
{
  declaration->m_version = hCTiXmlString::View(g_emptyText, 0);
  declaration->m_encoding = hCTiXmlString::View(g_emptyText, 0);
  declaration->m_standalone = hCTiXmlString::View(g_emptyText, 0);

  char c = *p;
  for (;;)
  {
    while (Is(c, kWhiteSpace))
      c = *++p;
    if (c == '\0')
      return nullptr;
    if (c == '>')
      return p + 1;

    hCTiXmlString* field = nullptr;
    if (hCTiXmlBase::StringEqual(p, "version", true))
      field = &declaration->m_version;
    else if (hCTiXmlBase::StringEqual(p, "encoding", true))
      field = &declaration->m_encoding;
    else if (hCTiXmlBase::StringEqual(p, "standalone", true))
      field = &declaration->m_standalone;

    if (field == nullptr)
    {
      while (c != '\0' && !Is(c, kWhiteSpace) && c != '>')
        c = *++p;
      continue;
    }
    hCTiXmlAttribute attribute;
    p = ParseAttribute(&attribute, p, c);
    if (p == nullptr)
    {
      Fail(hCTiXmlBase::TIXML_ERROR_PARSING_DECLARATION);
      return nullptr;
    }
    *field = std::move(attribute.m_value);
  }
}

// ---- hCTiXmlBase --------------------------------------------------------------------------------

void* hCTiXmlBase::operator new(size_t size)
{
  return hCTiXmlBlock::New(size);
}

void* hCTiXmlBase::operator new(size_t size, hCTiXmlBlock& block)
{
  return hCTiXmlBlock::New(size, block);
}

void hCTiXmlBase::operator delete(void* object, size_t size)
{
  hCTiXmlBlock::Delete(object, size);
}

void hCTiXmlBase::operator delete(void* object, hCTiXmlBlock&)
{
  // Only reached when a constructor throws; the block keeps the memory.
  (void)object;
}

bool hCTiXmlBase::IsWhiteSpace(char c)
{
  return Is(c, kWhiteSpace);
}

const char* hCTiXmlBase::SkipWhiteSpace(const char* p)
{
  if (p == nullptr || *p == '\0')
    return nullptr;
  while (Is(*p, kWhiteSpace))
    ++p;
  return p;
}

bool hCTiXmlBase::StringEqual(const char* p, const char* tag, bool exact)
{
  if (p == nullptr || tag == nullptr || *p == '\0')
    return false;
  for (; *tag != '\0'; ++p, ++tag)
  {
    if (*p == '\0')
      return false;
    if (exact ? *p != *tag : AsciiLower(*p) != AsciiLower(*tag))
      return false;
  }
  return true;
}

// ---- the parse of each class, on a copy of the text -----------------------------------------------

const char* hCTiXmlElement::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (p == nullptr || *p != '<')
  {
    SetDocumentError(TIXML_ERROR_PARSING_ELEMENT);
    return nullptr;
  }
  const hCTiXmlNode* parent = m_pParent;
  const int depth = (parent != nullptr && parent->Type() == ELEMENT)
                      ? static_cast<const hCTiXmlElement*>(parent)->m_iParseDepth + 1
                      : 1;
  return ParseCopy(this, GetDocument(), p,
                   [&](hCTiXmlParser& parser, char* text) { return parser.ParseElement(this, text, depth); });
}

const char* hCTiXmlAttribute::Parse(const char* p)
{
  const char* end = ParseCopy(nullptr, nullptr, p != nullptr ? p : "", [&](hCTiXmlParser& parser, char* text) {
    while (IsWhiteSpace(*text))
      ++text;
    char next;
    char* after = parser.ParseAttribute(this, text, next);
    m_name.Own();
    m_value.Own();
    return after;
  });
  if (end == nullptr && m_pDocument != nullptr)
    m_pDocument->SetError(TIXML_ERROR_READING_ATTRIBUTES);
  return end;
}

const char* hCTiXmlText::Parse(const char* p)
{
  if (p == nullptr)
  {
    m_value = "";
    return nullptr;
  }
  return ParseCopy(this, GetDocument(), p, [&](hCTiXmlParser& parser, char* text) { return parser.ParseText(this, text); });
}

const char* hCTiXmlComment::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (!StringEqual(p, "<!--", false))
  {
    SetDocumentError(TIXML_ERROR_PARSING_COMMENT);
    return nullptr;
  }
  return ParseCopy(this, GetDocument(), p,
                   [&](hCTiXmlParser& parser, char* text) { return parser.ParseComment(this, text + 4); });
}

const char* hCTiXmlUnknown::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (p == nullptr || *p != '<')
  {
    SetDocumentError(TIXML_ERROR_PARSING_UNKNOWN);
    return nullptr;
  }
  return ParseCopy(this, GetDocument(), p,
                   [&](hCTiXmlParser& parser, char* text) { return parser.ParseUnknown(this, text + 1); });
}

const char* hCTiXmlDeclaration::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (!StringEqual(p, "<?xml", true))
  {
    SetDocumentError(TIXML_ERROR_PARSING_DECLARATION);
    return nullptr;
  }
  return ParseCopy(this, GetDocument(), p,
                   [&](hCTiXmlParser& parser, char* text) { return parser.ParseDeclaration(this, text + 5); });
}

// ---- hCTiXmlDocument ----------------------------------------------------------------------------

hCTiXmlBlock& hCTiXmlDocument::BlockForParse()
{
  if (m_pBlock == nullptr)
    m_pBlock.reset(new hCTiXmlBlock());
  else if (m_pFirstChild == nullptr)
    m_pBlock->Reset();
  return *m_pBlock;
}

char* hCTiXmlDocument::ParseCopy(const char* bytes, size_t length, char** copy)
{
  ClearError();
  if (const void* zero = length > 0 ? std::memchr(bytes, '\0', length) : nullptr)
    length = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  if (length == 0)
  {
    SetError(TIXML_ERROR_DOCUMENT_EMPTY);
    return nullptr;
  }
  char* text = BlockForParse().NewText(length);
  std::memcpy(text, bytes, length);
  text[length] = '\0';
  if (copy != nullptr)
    *copy = text;
  return hCTiXmlParser(this, m_pBlock.get()).ParseDocument(this, text);
}

const char* hCTiXmlDocument::Parse(const char* p)
{
  char* copy = nullptr;
  const char* end = ParseCopy(p, p != nullptr ? std::strlen(p) : 0, &copy);
  return end != nullptr ? p + (end - copy) : nullptr;
}
