#include "Util/TinyXML/tinyxml.h"

#include <cstring>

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

bool IsAsciiLetter(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
// printable ASCII; a larger one is a code point and becomes its UTF-8 form.
bool AppendReference(unsigned long value, hCTiXmlString* out)
{
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return false;
  if (value <= 0xFF)
  {
    *out += static_cast<char>(value);
    return true;
  }
  char bytes[4];
  size_t count;
  if (value < 0x800)
  {
    bytes[0] = static_cast<char>(0xC0 | (value >> 6));
    count = 2;
  }
  else if (value < 0x10000)
  {
    bytes[0] = static_cast<char>(0xE0 | (value >> 12));
    count = 3;
  }
  else
  {
    bytes[0] = static_cast<char>(0xF0 | (value >> 18));
    count = 4;
  }
  for (size_t i = 1; i < count; ++i)
    bytes[i] = static_cast<char>(0x80 | ((value >> (6 * (count - 1 - i))) & 0x3F));
  out->append(bytes, count);
  return true;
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
    while (*p != '\0' && *p != '>')
      ++p;
    return p;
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

} // namespace

// ---- hCTiXmlBase --------------------------------------------------------------------------------

bool hCTiXmlBase::IsWhiteSpace(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= 9 && u <= 13);
}

const char* hCTiXmlBase::SkipWhiteSpace(const char* p)
{
  if (p == nullptr || *p == '\0')
    return nullptr;
  while (*p != '\0' && IsWhiteSpace(*p))
    ++p;
  return p;
}

const char* hCTiXmlBase::ReadName(const char* p, hCTiXmlString* name)
{
  *name = hCTiXmlString();
  if (p == nullptr || !(IsAsciiLetter(*p) || *p == '_'))
    return nullptr;
  const char* start = p;
  while (IsAsciiLetter(*p) || IsAsciiDigit(*p) || *p == '_' || *p == '-' || *p == ':')
    ++p;
  name->append(start, static_cast<size_t>(p - start));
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

const char* hCTiXmlBase::GetEntity(const char* p, hCTiXmlString* out)
{
  if (p[1] == '#' && p[2] == 'x')
  {
    const char* q = p + 3;
    unsigned long value = 0;
    int digits = 0;
    for (int digit; digits < 6 && (digit = HexDigit(*q)) >= 0; ++q, ++digits)
      value = value * 16 + static_cast<unsigned long>(digit);
    if (digits > 0 && *q == ';' && AppendReference(value, out))
      return q + 1;
  }
  else
  {
    for (const Entity& entity : kEntities)
    {
      if (std::strncmp(p, entity.text, entity.length) == 0)
      {
        *out += entity.character;
        return p + entity.length;
      }
    }
  }
  *out += '&';
  return p + 1;
}

const char* hCTiXmlBase::ReadText(const char* p, hCTiXmlString* text, bool trim, const char* endTag)
{
  *text = hCTiXmlString("");
  if (p == nullptr)
    return nullptr;
  if (trim)
    p = SkipWhiteSpace(p);

  bool pendingBlank = false;
  while (p != nullptr && *p != '\0' && !StringEqual(p, endTag, false))
  {
    if (trim && IsWhiteSpace(*p))
    {
      pendingBlank = true;
      ++p;
      continue;
    }
    if (pendingBlank)
    {
      *text += ' ';
      pendingBlank = false;
    }
    if (*p == '&')
    {
      p = GetEntity(p, text);
    }
    else
    {
      *text += *p;
      ++p;
    }
  }
  if (p == nullptr || *p == '\0')
    return nullptr;
  return p + std::strlen(endTag);
}

// ---- hCTiXmlNode --------------------------------------------------------------------------------

hCTiXmlNode* hCTiXmlNode::Identify(const char* p)
{
  if (p == nullptr || *p != '<')
    return nullptr;
  hCTiXmlNode* node;
  if (StringEqual(p, "<?xml", true))
    node = new hCTiXmlDeclaration();
  else if (IsAsciiLetter(p[1]) || p[1] == '_')
    node = new hCTiXmlElement("");
  else if (StringEqual(p, "<!--", false))
    node = new hCTiXmlComment();
  else
    node = new hCTiXmlUnknown();
  node->m_pParent = this;
  return node;
}

// ---- hCTiXmlDocument ----------------------------------------------------------------------------

const char* hCTiXmlDocument::Parse(const char* p)
{
  ClearError();
  if (p == nullptr || *p == '\0')
  {
    SetError(TIXML_ERROR_DOCUMENT_EMPTY);
    return nullptr;
  }
  p = SkipWhiteSpace(p);
  while (p != nullptr && *p != '\0')
  {
    hCTiXmlNode* node = Identify(p);
    if (node == nullptr)
      break;
    p = node->Parse(p);
    LinkEndChild(node);
    if (p == nullptr)
      break;
    p = SkipWhiteSpace(p);
  }
  return p;
}

// ---- hCTiXmlElement -----------------------------------------------------------------------------

const char* hCTiXmlElement::Parse(const char* p)
{
  hCTiXmlDocument* document = GetDocument();
  p = SkipWhiteSpace(p);
  if (p == nullptr || *p != '<')
  {
    SetDocumentError(TIXML_ERROR_PARSING_ELEMENT);
    return nullptr;
  }
  const hCTiXmlNode* parent = m_pParent;
  m_iParseDepth = (parent != nullptr && parent->Type() == ELEMENT)
                    ? static_cast<const hCTiXmlElement*>(parent)->m_iParseDepth + 1
                    : 1;
  if (m_iParseDepth > kMaxNestingDepth)
  {
    SetDocumentError(TIXML_ERROR_PARSING_ELEMENT);
    return nullptr;
  }

  p = ReadName(SkipWhiteSpace(p + 1), &m_value);
  if (p == nullptr)
  {
    SetDocumentError(TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME);
    return nullptr;
  }
  hCTiXmlString endTag("</");
  endTag += m_value;
  endTag += '>';

  for (;;)
  {
    p = SkipWhiteSpace(p);
    if (p == nullptr || *p == '\0')
    {
      SetDocumentError(TIXML_ERROR_READING_ATTRIBUTES);
      return nullptr;
    }
    if (*p == '/')
    {
      if (p[1] != '>')
      {
        SetDocumentError(TIXML_ERROR_PARSING_EMPTY);
        return nullptr;
      }
      return p + 2;
    }
    if (*p == '>')
    {
      p = ReadValue(p + 1);
      if (p == nullptr)
        return nullptr;
      if (!StringEqual(p, endTag.c_str(), false))
      {
        SetDocumentError(TIXML_ERROR_READING_END_TAG);
        return nullptr;
      }
      return p + endTag.length();
    }

    hCTiXmlAttribute attribute;
    attribute.SetDocument(document);
    p = attribute.Parse(p);
    if (p == nullptr)
    {
      SetDocumentError(TIXML_ERROR_PARSING_ELEMENT);
      return nullptr;
    }
    SetAttribute(attribute.Name(), attribute.Value());
  }
}

const char* hCTiXmlElement::ReadValue(const char* p)
{
  p = SkipWhiteSpace(p);
  while (p != nullptr && *p != '\0')
  {
    if (StringEqual(p, "</", false))
      return p;

    hCTiXmlNode* node = (*p == '<') ? Identify(p) : new hCTiXmlText("");
    node->m_pParent = this;
    p = node->Parse(p);
    LinkEndChild(node);
    if (p == nullptr)
      break;
    p = SkipWhiteSpace(p);
  }
  SetDocumentError(TIXML_ERROR_READING_ELEMENT_VALUE);
  return nullptr;
}

// ---- hCTiXmlAttribute ---------------------------------------------------------------------------

const char* hCTiXmlAttribute::Parse(const char* p)
{
  const auto fail = [this]() -> const char* {
    if (m_pDocument != nullptr)
      m_pDocument->SetError(TIXML_ERROR_READING_ATTRIBUTES);
    return nullptr;
  };

  p = ReadName(SkipWhiteSpace(p), &m_name);
  if (p == nullptr)
    return fail();
  p = SkipWhiteSpace(p);
  if (p == nullptr || *p != '=')
    return fail();
  p = SkipWhiteSpace(p + 1);
  if (p == nullptr || *p == '\0')
    return fail();

  if (*p == '"' || *p == '\'')
  {
    const char endTag[] = {*p, '\0'};
    p = ReadText(p + 1, &m_value, false, endTag);
    return p != nullptr ? p : fail();
  }
  const char* start = p;
  while (*p != '\0' && !IsWhiteSpace(*p) && *p != '/' && *p != '>')
    ++p;
  m_value = hCTiXmlString(start, static_cast<size_t>(p - start));
  return p;
}

// ---- hCTiXmlText, hCTiXmlComment, hCTiXmlUnknown, hCTiXmlDeclaration -----------------------------

const char* hCTiXmlText::Parse(const char* p)
{
  p = ReadText(p, &m_value, true, "<");
  return p != nullptr ? p - 1 : nullptr;
}

const char* hCTiXmlComment::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (!StringEqual(p, "<!--", false))
  {
    SetDocumentError(TIXML_ERROR_PARSING_COMMENT);
    return nullptr;
  }
  p = ReadText(p + 4, &m_value, false, "-->");
  if (p == nullptr)
    SetDocumentError(TIXML_ERROR_PARSING_COMMENT);
  return p;
}

const char* hCTiXmlUnknown::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (p == nullptr || *p != '<')
  {
    SetDocumentError(TIXML_ERROR_PARSING_UNKNOWN);
    return nullptr;
  }
  ++p;
  const char* end = FindUnknownEnd(p);
  m_value = hCTiXmlString(p, static_cast<size_t>(end - p));
  return *end == '>' ? end + 1 : end;
}

const char* hCTiXmlDeclaration::Parse(const char* p)
{
  p = SkipWhiteSpace(p);
  if (!StringEqual(p, "<?xml", true))
  {
    SetDocumentError(TIXML_ERROR_PARSING_DECLARATION);
    return nullptr;
  }
  p += 5;
  m_version = hCTiXmlString("");
  m_encoding = hCTiXmlString("");
  m_standalone = hCTiXmlString("");

  for (;;)
  {
    p = SkipWhiteSpace(p);
    if (p == nullptr || *p == '\0')
      return nullptr;
    if (*p == '>')
      return p + 1;

    hCTiXmlString* field = nullptr;
    if (StringEqual(p, "version", true))
      field = &m_version;
    else if (StringEqual(p, "encoding", true))
      field = &m_encoding;
    else if (StringEqual(p, "standalone", true))
      field = &m_standalone;

    if (field == nullptr)
    {
      while (*p != '\0' && !IsWhiteSpace(*p) && *p != '>')
        ++p;
      continue;
    }
    hCTiXmlAttribute attribute;
    p = attribute.Parse(p);
    if (p == nullptr)
    {
      SetDocumentError(TIXML_ERROR_PARSING_DECLARATION);
      return nullptr;
    }
    *field = attribute.ValueString();
  }
}
