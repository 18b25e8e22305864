/*
 * Builds the tree in one forward pass over a writable, zero-terminated copy of the text. For each
 * '<', Identify makes a node, ParseChild sends it to the routine for its kind and Link hangs it
 * under its parent; ParseElement and ReadContent repeat this for nested content. Names and values
 * are views of the copy, ended by a zero written over the byte behind them. That byte has to be
 * read first and travels on in c, next or atTag, because the text no longer shows it. The Parse
 * methods of the single classes run the same routines on a temporary copy.
 */
#include "Util/TinyXML/tinyxmlparser.h"

#include "Util/TinyXML/tinyxmlblock.h"

#include <cstring>
#include <utility>

namespace {

// Where the markup after '<' ends, for the markup the model keeps uninterpreted. A CDATA section ends
// at "]]>"; a document type declaration may hold an internal subset in brackets, with quoted texts
// and comments that contain '>'. Anything else ends at the next '>'. Answers the position of the
// closing '>', or of the end of the text.
const char* FindUnknownEnd(const char* p)
{
  if (hCTiXmlBase::StringEqual(p, "![CDATA[", true))
  {
    // The 8 skips "![CDATA[", and end + 2 is the '>' of "]]>", so the kept value still includes
    // the two brackets.
    const char* end = std::strstr(p + 8, "]]>");
    return end != nullptr ? end + 2 : p + std::strlen(p);
  }
  if (!hCTiXmlBase::StringEqual(p, "!DOCTYPE", false))
  {
    const char* end = std::strchr(p, '>');
    return end != nullptr ? end : p + std::strlen(p);
  }
  // A '>' counts only outside quotes and brackets. In !DOCTYPE a [<!ENTITY b "]>">]> the quoted
  // "]>" is passed over, the next '>' is skipped because brackets is still 1, and the last one,
  // after ']' has brought it to 0, is the end.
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
      // Comments are tested before quotes so that an apostrophe inside one does not open a quoted
      // text. The position is left on the comment's '>', which the increment below steps over.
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

const hCTiXmlParser::ByteClasses hCTiXmlParser::kBytes;

namespace {

// Runs parse on a copy of text (which it may change), with the nodes on the heap; then gives the
// names and values below node buffers of their own and answers the position in text where parsing
// stopped.
template <class Parse>
const char* ParseCopy(hCTiXmlNode* node, hCTiXmlDocument* document, const char* text, Parse parse)
{
  // The padding is needed because the parser may read a word at a time past the terminating zero.
  const size_t length = std::strlen(text);
  std::unique_ptr<char[]> copy(new char[length + 1 + hCTiXmlBlock::kTextPadding]);
  std::memcpy(copy.get(), text, length);
  std::memset(copy.get() + length, 0, 1 + hCTiXmlBlock::kTextPadding);
  hCTiXmlParser parser(document, nullptr);
  const char* end = parse(parser, copy.get());
  // Done after a failed parse as well: whatever was read so far still points into the copy, which
  // is freed on return. An attribute is no node, so its caller passes null and takes ownership
  // inside parse.
  if (node != nullptr)
    hCTiXmlParser::Own(node);
  // Carries the offset over to the caller's text: stopping 5 bytes into the copy answers text + 5.
  return end != nullptr ? text + (end - copy.get()) : nullptr;
}

} // namespace

void hCTiXmlParser::Fail(int id)
{
  // A node parsed outside a document has nowhere to record the error; its caller sees only the
  // null position. A later id replaces an earlier one.
  if (m_pDocument != nullptr)
    m_pDocument->SetError(id);
}

void hCTiXmlParser::Link(hCTiXmlNode* parent, hCTiXmlNode* node)
{
  // Appends in constant time through the parent's last child. The node must not be linked
  // elsewhere, as its old neighbours are not updated.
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
  // Covers every string of the subtree that may be a view. A new string member that the parser
  // fills has to be added here, or it would dangle once the temporary copy is freed.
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
  // The byte at p itself is not looked at, since ReadContent may pass a '<' that is already
  // overwritten. Comparing left to right stops at the terminating zero, so a '<' at the very end
  // of the text is not read past. Only the five bytes "<?xml" make a declaration; another
  // processing instruction becomes an unknown node.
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
  // The offsets skip what Identify has already recognised: 4 for "<!--", 5 for "<?xml", 1 for '<'.
  // ParseElement takes the position of the '<' and steps over it itself.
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
    // Linked even when its parse failed, so that the tree owns the node and deletes it later.
    Link(document, node);
    // A node that ends the text leaves nothing to point at.
    if (p == nullptr || *p == '\0')
      return nullptr;
    while (Is(*p, kWhiteSpace))
      ++p;
  }
  // Anything but markup at the top level ends the parse without an error: "<a/>x" answers the
  // position of the x. "<a/>" alone answers null, while "<a/>" with a line feed behind it answers
  // the end of the text.
  return p;
}

char* hCTiXmlParser::ParseElement(hCTiXmlElement* element, char* p, int depth)
{
  // Kept in the element so that a child parsed separately later can go on counting from it.
  element->m_iParseDepth = depth;
  // The root has depth 1, so depth 1000 is still read and 1001 is refused before any recursion
  // into it.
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
  // Read before the zero is written, as both may be the same byte: in "<a>" the name ends exactly
  // at the '>'.
  char c = *p;
  *nameEnd = '\0';

  for (;;)
  {
    // At the top of each round c is the true byte at p, whatever the text shows there. Bytes after
    // p are still untouched, which is why p[1] can be tested directly.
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
      // ReadContent stops at a '<' followed by '/', so only the name and the '>' remain to be
      // checked.
      if (!IsEndTag(p, element->m_value))
      {
        Fail(hCTiXmlBase::TIXML_ERROR_READING_END_TAG);
        return nullptr;
      }
      // The 3 stands for "</" and ">": with the name "item" the end tag "</item>" takes 4 + 3 = 7
      // bytes.
      return p + element->m_value.length() + 3;
    }

    // Parsed into a local first, so that a repeated name costs no new attribute in the block.
    hCTiXmlAttribute attribute;
    p = ParseAttribute(&attribute, p, c);
    if (p == nullptr)
    {
      Fail(hCTiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
      return nullptr;
    }
    Store(element, attribute);
    // Starts from c, not from *p, which may be the zero that ended an unquoted value. Testing *p
    // would take that zero for the end of the text.
    while (Is(c, kWhiteSpace))
      c = *++p;
  }
}

char* hCTiXmlParser::ReadName(char* p, hCTiXmlString* name)
{
  *name = hCTiXmlString();
  // On failure the name stays absent. On success the byte at the returned position is left as it
  // was; the caller ends the name with a zero after looking at it.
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
  // "</B>" closes "<b>", but "</b >" does not, as the '>' must follow the name at once. The test
  // for zero keeps the comparison from running past the end of the text.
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
  // A linear search per attribute, with the length compared before the bytes. For x="1" y="2"
  // x="3" the result is x="3" followed by y="2".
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
  // In a circular list, the place before the sentinel is the end. With no attributes yet, the
  // sentinel is its own neighbour, so the empty set needs no special case.
  attribute->m_pNext = sentinel;
  attribute->m_pPrev = sentinel->m_pPrev;
  sentinel->m_pPrev->m_pNext = attribute;
  sentinel->m_pPrev = attribute;
}

char* hCTiXmlParser::ReadContent(hCTiXmlElement* element, char* p, int depth)
{
  // White space before the first child and after each markup child is dropped, so in "<a> <b/>
  // x</a>" the text starts at the x.
  while (Is(*p, kWhiteSpace))
    ++p;
  // Set after a text, which stops at a '<' that may now hold the text's terminating zero.
  bool atTag = false;
  while (atTag || *p != '\0')
  {
    if (atTag || *p == '<')
    {
      // Answers the position of the end tag's '<', which may already be a zero; the slash behind
      // it is intact and is what the caller checks.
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
      // The loop condition would otherwise take the overwritten '<' for the end of the text and
      // fail on every element that has a text.
      atTag = true;
    }
  }
  // Reached when the text ends before the end tag or a child fails. The id set here replaces the
  // child's: in "<a><b/x></a>" the error for the bad empty tag becomes the one for the element
  // value of a.
  Fail(hCTiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE);
  return nullptr;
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
  // Tested before the zero is written, because in b=1 the name ends on the '=' itself.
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
    // The opening quote is passed along, so the value is closed by the same kind and may contain
    // the other.
    p = ReadQuoted(p + 1, *p, &attribute->m_value);
    if (p != nullptr)
      next = *p;
    return p;
  }
  // An unquoted value is kept byte for byte and ends at white space, '/' or '>'. So b=x/y gives
  // "x" and leaves a '/' that is not followed by '>', which fails the element, and b=> gives an
  // empty value.
  char* const start = p;
  while (*p != '\0' && !Is(*p, kWhiteSpace) && *p != '/' && *p != '>')
    ++p;
  attribute->m_value = hCTiXmlString::View(start, static_cast<size_t>(p - start));
  // Has to come before the zero below, or the caller would lose the '/' or '>' that ends the tag.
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
  // Going through the offset turns the const result back into a writable pointer without a cast.
  char* end = p + (FindUnknownEnd(p) - p);
  unknown->m_value = hCTiXmlString::View(p, static_cast<size_t>(end - p));
  // Markup without its closing '>' takes the rest of the text and is no failure here. At the top
  // level the parse simply ends; inside an element ReadContent then fails for want of an end tag.
  if (*end != '>')
    return end;
  *end = '\0';
  return end + 1;
}

char* hCTiXmlParser::ParseDeclaration(hCTiXmlDeclaration* declaration, char* p)
{
  // Resets all three, so nothing from an earlier parse survives when the new declaration leaves a
  // field out.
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
      // Skips an unrecognised word. The '?' of "?>" goes this way too, which leaves c on the '>'
      // that ends the declaration. At least one byte is consumed, so the outer loop makes
      // progress.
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
  // Since the destructor is virtual, size is that of the object's real class, even when it is
  // deleted through a base pointer.
  hCTiXmlBlock::Delete(object, size);
}

void hCTiXmlBase::operator delete(void* object, hCTiXmlBlock&)
{
  // Only reached when a constructor throws; the block keeps the memory.
  (void)object;
}

bool hCTiXmlBase::IsWhiteSpace(char c)
{
  return hCTiXmlParser::Is(c, hCTiXmlParser::kWhiteSpace);
}

const char* hCTiXmlBase::SkipWhiteSpace(const char* p)
{
  if (p == nullptr || *p == '\0')
    return nullptr;
  while (hCTiXmlParser::Is(*p, hCTiXmlParser::kWhiteSpace))
    ++p;
  return p;
}

bool hCTiXmlBase::StringEqual(const char* p, const char* tag, bool exact)
{
  // A prefix test, not full equality: "<!--x" matches the tag "<!--". A text shorter than the tag
  // does not match.
  if (p == nullptr || tag == nullptr || *p == '\0')
    return false;
  for (; *tag != '\0'; ++p, ++tag)
  {
    if (*p == '\0')
      return false;
    if (exact ? *p != *tag : hCTiXmlParser::AsciiLower(*p) != hCTiXmlParser::AsciiLower(*tag))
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
  // Continues the parent's count so that the nesting limit also holds across separate calls: under
  // a parent read at depth 4 this element gets 5. A parent that was never parsed has depth 0,
  // which gives 1.
  const hCTiXmlNode* parent = m_pParent;
  const int depth = (parent != nullptr && parent->Type() == ELEMENT)
                      ? static_cast<const hCTiXmlElement*>(parent)->m_iParseDepth + 1
                      : 1;
  return ParseCopy(this, GetDocument(), p,
                   [&](hCTiXmlParser& parser, char* text) { return parser.ParseElement(this, text, depth); });
}

const char* hCTiXmlAttribute::Parse(const char* p)
{
  // A null text is read as an empty one, which fails for lack of a name. The parser gets no
  // document, so the error is reported below instead.
  const char* end = ParseCopy(nullptr, nullptr, p != nullptr ? p : "", [&](hCTiXmlParser& parser, char* text) {
    while (IsWhiteSpace(*text))
      ++text;
    char next;
    char* after = parser.ParseAttribute(this, text, next);
    // Must happen inside the callback, while the copy that the views point into still exists.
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
  // Unlike the other nodes, a text does not skip leading white space here.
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
  // The block may be reset only while the document has no children, since they can live in it.
  // Parsing again without Clear therefore appends new nodes and lets the block grow; LoadFile and
  // LoadBuffer clear first.
  if (m_pBlock == nullptr)
    m_pBlock.reset(new hCTiXmlBlock());
  else if (m_pFirstChild == nullptr)
    m_pBlock->Reset();
  return *m_pBlock;
}

char* hCTiXmlDocument::ParseCopy(const char* bytes, size_t length, char** copy)
{
  ClearError();
  // The length is tested first because bytes may be null when it is 0. With length 10 and a zero
  // byte at index 4, only 4 bytes are parsed.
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
  // The copy's start is needed to turn the stop position into one in p. If the text is empty, copy
  // stays null, but so does end, and it is not used.
  const char* end = ParseCopy(p, p != nullptr ? std::strlen(p) : 0, &copy);
  return end != nullptr ? p + (end - copy) : nullptr;
}
