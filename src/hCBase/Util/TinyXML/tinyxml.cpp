/*
 * Implements the XML tree: its links, its attributes and its output as text. A node owns its
 * children through a doubly linked list, and an element also owns a ring of attributes. The Insert
 * and Replace calls store clones, while LinkEndChild takes over the node it is given. Output has
 * two forms: Print writes to a file and lays elements out with indentation, StreamOut appends to a
 * string without layout. Both pass attribute values, text and comments through PutString, which
 * escapes them.
 */
#include "Util/TinyXML/tinyxml.h"

#include "Util/String.h"
#include "Util/TinyXML/tinyxmlblock.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Indexed by error id, so the order must follow the enumeration in hCTiXmlBase. An id without a
// text here would yield a null pointer.
const char* const kErrorTexts[hCTiXmlBase::TIXML_ERROR_STRING_COUNT] = {
  "No error",
  "Error",
  "Failed to open file",
  "Memory allocation failed.",
  "Error parsing Element.",
  "Failed to read Element name",
  "Error reading Element value.",
  "Error reading Attributes.",
  "Error: empty tag.",
  "Error reading end tag.",
  "Error parsing Unknown.",
  "Error parsing Comment.",
  "Error parsing Declaration.",
  "Error document empty.",
};

// Numbers in attributes are part of the file format, so they are written and read in the "C" locale:
// the toolkit switches the process to the user's locale, which may use ',' as the decimal point.
locale_t CLocale()
{
  // Created on first use and kept for the life of the process, because each conversion of a
  // floating-point number needs it.
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

hCTiXmlString FormatInC(const char* format, double value)
{
  // snprintf takes no locale argument, so the locale is switched for the calling thread alone and
  // put back before returning. Other threads keep theirs.
  const locale_t previous = ::uselocale(CLocale());
  char small[64];
  // The result is the length the full text needs, even when it was cut. 1e300 with six decimals
  // takes 301 digits, a point and 6 more, 308 characters, and so goes through the second pass with
  // an exact buffer.
  const int length = std::snprintf(small, sizeof small, format, value);
  hCTiXmlString text;
  if (length >= 0 && static_cast<size_t>(length) < sizeof small)
  {
    text = small;
  }
  else if (length >= 0)
  {
    std::unique_ptr<char[]> big(new char[length + 1]);
    std::snprintf(big.get(), length + 1, format, value);
    text = big.get();
  }
  ::uselocale(previous);
  return text;
}

// Reads leading decimal digits and clamps to the range of int: "12px" gives 12, "3000000000" gives
// INT_MAX, and text without a number gives 0.
int ToInt(const char* text)
{
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

hCTiXmlString FormatInt(int value)
{
  // The longest value, -2147483648, takes 11 characters and the terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return hCTiXmlString(text);
}

void Put(FILE* file, const hCTiXmlString& text)
{
  if (!text.empty())
    std::fwrite(text.c_str(), 1, text.length(), file);
}

} // namespace

// ---- hCTiXmlBase --------------------------------------------------------------------------------

const char* hCTiXmlBase::ErrorText(int id)
{
  // An id outside the table gets the general error text instead of reading past the array.
  if (id < 0 || id >= TIXML_ERROR_STRING_COUNT)
    return kErrorTexts[TIXML_ERROR];
  return kErrorTexts[id];
}

void hCTiXmlBase::PrintIndent(FILE* file, int depth)
{
  for (int i = 0; i < depth; ++i)
    std::fputs("    ", file);
}

// Appends the text with the five XML special characters as named entities and each byte outside 32
// to 126 as a hexadecimal reference. A line feed becomes &#x0A; and the byte 0xE9 becomes &#xE9;.
// The work is done byte by byte, without regard to multi-byte characters.
void hCTiXmlBase::PutString(const hCTiXmlString& text, hCTiXmlString* out)
{
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.length(); ++i)
  {
    // Where char is signed, bytes from 128 up would be negative and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c)
    {
    case '&': *out += "&amp;"; break;
    case '<': *out += "&lt;"; break;
    case '>': *out += "&gt;"; break;
    case '"': *out += "&quot;"; break;
    case '\'': *out += "&apos;"; break;
    default:
      if (c < 32 || c > 126)
      {
        // The array has no terminating zero, so it is appended by its size of 6 bytes.
        const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
        out->append(reference, sizeof reference);
      }
      else
      {
        *out += static_cast<char>(c);
      }
    }
  }
}

// ---- hCTiXmlNode --------------------------------------------------------------------------------

hCTiXmlNode::~hCTiXmlNode()
{
  Clear();
}

int hCTiXmlNode::Type() const
{
  return m_iType;
}

// Deletes the whole subtree: deleting a child runs its destructor, which clears that child's own
// children in turn. Pointers to any descendant are invalid afterwards.
void hCTiXmlNode::Clear()
{
  hCTiXmlNode* node = m_pFirstChild;
  while (node != nullptr)
  {
    // The link must be read before the node that holds it is deleted.
    hCTiXmlNode* next = node->m_pNext;
    delete node;
    node = next;
  }
  m_pFirstChild = nullptr;
  m_pLastChild = nullptr;
}

// The part of Clone shared by the node types: copies the value and appends deep clones of the
// children. Children the target already has stay in front, so callers pass a freshly made node.
// Attributes and declaration fields are left to the subclass.
void hCTiXmlNode::CopyTo(hCTiXmlNode* target) const
{
  target->m_value = m_value;
  for (const hCTiXmlNode* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
    target->LinkEndChild(child->Clone());
}

// Compares values bytewise and regardless of node type, so a text node can match as well as an
// element. A null value matches nothing.
const hCTiXmlNode* hCTiXmlNode::FirstChild(const char* value) const
{
  for (const hCTiXmlNode* node = m_pFirstChild; node != nullptr; node = node->m_pNext)
    if (node->m_value == value)
      return node;
  return nullptr;
}

hCTiXmlNode* hCTiXmlNode::FirstChild(const char* value)
{
  // The cast to const selects the const overload, which does the search. Casting the constness
  // away again is allowed because this object was not const to begin with.
  return const_cast<hCTiXmlNode*>(static_cast<const hCTiXmlNode*>(this)->FirstChild(value));
}

const hCTiXmlNode* hCTiXmlNode::LastChild(const char* value) const
{
  for (const hCTiXmlNode* node = m_pLastChild; node != nullptr; node = node->m_pPrev)
    if (node->m_value == value)
      return node;
  return nullptr;
}

hCTiXmlNode* hCTiXmlNode::LastChild(const char* value)
{
  return const_cast<hCTiXmlNode*>(static_cast<const hCTiXmlNode*>(this)->LastChild(value));
}

// The search starts after this node, so passing each result back in visits all later matches.
const hCTiXmlNode* hCTiXmlNode::NextSibling(const char* value) const
{
  for (const hCTiXmlNode* node = m_pNext; node != nullptr; node = node->m_pNext)
    if (node->m_value == value)
      return node;
  return nullptr;
}

hCTiXmlNode* hCTiXmlNode::NextSibling(const char* value)
{
  return const_cast<hCTiXmlNode*>(static_cast<const hCTiXmlNode*>(this)->NextSibling(value));
}

const hCTiXmlNode* hCTiXmlNode::PreviousSibling(const char* value) const
{
  for (const hCTiXmlNode* node = m_pPrev; node != nullptr; node = node->m_pPrev)
    if (node->m_value == value)
      return node;
  return nullptr;
}

hCTiXmlNode* hCTiXmlNode::PreviousSibling(const char* value)
{
  return const_cast<hCTiXmlNode*>(static_cast<const hCTiXmlNode*>(this)->PreviousSibling(value));
}

// Start with null, then pass the node last returned. Null marks the end, and passing that null
// back starts again from the first child. A node with another parent ends the iteration.
hCTiXmlNode* hCTiXmlNode::IterateChildren(const hCTiXmlNode* previous)
{
  if (previous == nullptr)
    return m_pFirstChild;
  if (previous->m_pParent != this)
    return nullptr;
  return previous->m_pNext;
}

hCTiXmlNode* hCTiXmlNode::IterateChildren(const char* value, const hCTiXmlNode* previous)
{
  if (previous == nullptr)
    return FirstChild(value);
  if (previous->m_pParent != this)
    return nullptr;
  // The parent check above guarantees that the siblings searched are children of this node.
  return const_cast<hCTiXmlNode*>(previous->NextSibling(value));
}

const hCTiXmlElement* hCTiXmlNode::FirstChildElement() const
{
  // The type is checked before the downcast, since text, comments and other nodes share the same
  // list.
  for (const hCTiXmlNode* node = m_pFirstChild; node != nullptr; node = node->m_pNext)
    if (node->Type() == ELEMENT)
      return static_cast<const hCTiXmlElement*>(node);
  return nullptr;
}

hCTiXmlElement* hCTiXmlNode::FirstChildElement()
{
  return const_cast<hCTiXmlElement*>(static_cast<const hCTiXmlNode*>(this)->FirstChildElement());
}

const hCTiXmlElement* hCTiXmlNode::FirstChildElement(const char* value) const
{
  // Both tests are needed: a text node may hold the same characters as an element's name.
  for (const hCTiXmlNode* node = m_pFirstChild; node != nullptr; node = node->m_pNext)
    if (node->Type() == ELEMENT && node->m_value == value)
      return static_cast<const hCTiXmlElement*>(node);
  return nullptr;
}

hCTiXmlElement* hCTiXmlNode::FirstChildElement(const char* value)
{
  return const_cast<hCTiXmlElement*>(static_cast<const hCTiXmlNode*>(this)->FirstChildElement(value));
}

const hCTiXmlElement* hCTiXmlNode::NextSiblingElement() const
{
  for (const hCTiXmlNode* node = m_pNext; node != nullptr; node = node->m_pNext)
    if (node->Type() == ELEMENT)
      return static_cast<const hCTiXmlElement*>(node);
  return nullptr;
}

hCTiXmlElement* hCTiXmlNode::NextSiblingElement()
{
  return const_cast<hCTiXmlElement*>(static_cast<const hCTiXmlNode*>(this)->NextSiblingElement());
}

const hCTiXmlElement* hCTiXmlNode::NextSiblingElement(const char* value) const
{
  for (const hCTiXmlNode* node = m_pNext; node != nullptr; node = node->m_pNext)
    if (node->Type() == ELEMENT && node->m_value == value)
      return static_cast<const hCTiXmlElement*>(node);
  return nullptr;
}

hCTiXmlElement* hCTiXmlNode::NextSiblingElement(const char* value)
{
  return const_cast<hCTiXmlElement*>(static_cast<const hCTiXmlNode*>(this)->NextSiblingElement(value));
}

// Takes ownership of the node, which Clear later deletes. The node must not be linked anywhere
// else, because its old neighbours are not updated. Null is passed back without any change.
hCTiXmlNode* hCTiXmlNode::LinkEndChild(hCTiXmlNode* node)
{
  if (node == nullptr)
    return nullptr;
  node->m_pParent = this;
  node->m_pPrev = m_pLastChild;
  node->m_pNext = nullptr;
  if (m_pLastChild != nullptr)
    m_pLastChild->m_pNext = node;
  else
    m_pFirstChild = node;
  m_pLastChild = node;
  return node;
}

// Expects next to be a child of this node; the callers check that.
void hCTiXmlNode::LinkBefore(hCTiXmlNode* node, hCTiXmlNode* next)
{
  node->m_pParent = this;
  node->m_pNext = next;
  // Taken before next's back link is overwritten below, which would lose the preceding sibling.
  node->m_pPrev = next->m_pPrev;
  if (next->m_pPrev != nullptr)
    next->m_pPrev->m_pNext = node;
  else
    m_pFirstChild = node;
  next->m_pPrev = node;
}

// Takes the child out of the list without deleting it, so the caller becomes its owner. A missing
// neighbour means the child stood at an end, and the first or last pointer moves instead.
void hCTiXmlNode::Unlink(hCTiXmlNode* child)
{
  if (child->m_pPrev != nullptr)
    child->m_pPrev->m_pNext = child->m_pNext;
  else
    m_pFirstChild = child->m_pNext;
  if (child->m_pNext != nullptr)
    child->m_pNext->m_pPrev = child->m_pPrev;
  else
    m_pLastChild = child->m_pPrev;
  child->m_pParent = nullptr;
  child->m_pPrev = nullptr;
  child->m_pNext = nullptr;
}

// The caller keeps addThis; the returned pointer is the clone in the tree.
hCTiXmlNode* hCTiXmlNode::InsertEndChild(const hCTiXmlNode& addThis)
{
  return LinkEndChild(addThis.Clone());
}

hCTiXmlNode* hCTiXmlNode::InsertBeforeChild(hCTiXmlNode* beforeThis, const hCTiXmlNode& addThis)
{
  // A position in another parent's list is refused before anything is cloned.
  if (beforeThis == nullptr || beforeThis->m_pParent != this)
    return nullptr;
  hCTiXmlNode* node = addThis.Clone();
  if (node != nullptr)
    LinkBefore(node, beforeThis);
  return node;
}

hCTiXmlNode* hCTiXmlNode::InsertAfterChild(hCTiXmlNode* afterThis, const hCTiXmlNode& addThis)
{
  if (afterThis == nullptr || afterThis->m_pParent != this)
    return nullptr;
  // After the last child there is no sibling to insert before, so the clone goes to the end.
  if (afterThis->m_pNext == nullptr)
    return InsertEndChild(addThis);
  return InsertBeforeChild(afterThis->m_pNext, addThis);
}

hCTiXmlNode* hCTiXmlNode::ReplaceChild(hCTiXmlNode* replaceThis, const hCTiXmlNode& withThis)
{
  if (replaceThis == nullptr || replaceThis->m_pParent != this)
    return nullptr;
  // Cloning comes first: withThis may be replaceThis itself or lie beneath it, and is gone after
  // the delete. If cloning gives null, the old child stays in place.
  hCTiXmlNode* node = withThis.Clone();
  if (node == nullptr)
    return nullptr;
  LinkBefore(node, replaceThis);
  Unlink(replaceThis);
  delete replaceThis;
  return node;
}

// On true the child and its subtree have been deleted, so the caller's pointer is no longer valid.
// On false nothing was touched.
bool hCTiXmlNode::RemoveChild(hCTiXmlNode* removeThis)
{
  if (removeThis == nullptr || removeThis->m_pParent != this)
    return false;
  Unlink(removeThis);
  delete removeThis;
  return true;
}

// Climbs the parent links starting with this node, so a document finds itself. A tree not linked
// under a document gives null.
const hCTiXmlDocument* hCTiXmlNode::GetDocument() const
{
  for (const hCTiXmlNode* node = this; node != nullptr; node = node->m_pParent)
    if (node->Type() == DOCUMENT)
      return static_cast<const hCTiXmlDocument*>(node);
  return nullptr;
}

hCTiXmlDocument* hCTiXmlNode::GetDocument()
{
  return const_cast<hCTiXmlDocument*>(static_cast<const hCTiXmlNode*>(this)->GetDocument());
}

// In a tree without a document there is nowhere to record the error, and it is dropped.
void hCTiXmlNode::SetDocumentError(int id)
{
  if (hCTiXmlDocument* document = GetDocument())
    document->SetError(id);
}

hCTiXmlString& operator<<(hCTiXmlString& out, const hCTiXmlNode& node)
{
  node.StreamOut(&out);
  return out;
}

// ---- hCTiXmlAttribute ---------------------------------------------------------------------------

int hCTiXmlAttribute::IntValue() const
{
  return ToInt(m_value.c_str());
}

double hCTiXmlAttribute::DoubleValue() const
{
  // Reads '.' as the decimal point whatever the user's locale is; text without a number gives 0.
  return ::strtod_l(m_value.c_str(), nullptr, CLocale());
}

void hCTiXmlAttribute::SetIntValue(int value)
{
  m_value = FormatInt(value);
}

void hCTiXmlAttribute::SetDoubleValue(double value)
{
  // Keeps six decimals, so 0.1234567 is stored as 0.123457.
  m_value = FormatInC("%lf", value);
}

const hCTiXmlAttribute* hCTiXmlAttribute::Next() const
{
  // The neighbour of the last attribute is the set's sentinel, which is hidden from callers as
  // null. Remove sets both links to null, so a removed attribute has no neighbours either.
  return m_pNext != nullptr && !m_pNext->IsSentinel() ? m_pNext : nullptr;
}

hCTiXmlAttribute* hCTiXmlAttribute::Next()
{
  return const_cast<hCTiXmlAttribute*>(static_cast<const hCTiXmlAttribute*>(this)->Next());
}

const hCTiXmlAttribute* hCTiXmlAttribute::Previous() const
{
  return m_pPrev != nullptr && !m_pPrev->IsSentinel() ? m_pPrev : nullptr;
}

hCTiXmlAttribute* hCTiXmlAttribute::Previous()
{
  return const_cast<hCTiXmlAttribute*>(static_cast<const hCTiXmlAttribute*>(this)->Previous());
}

void hCTiXmlAttribute::StreamOut(hCTiXmlString* out) const
{
  // A value holding a double quote is put between apostrophes. PutString still escapes both kinds
  // of quote, so the value cannot end its own delimiters.
  const bool apostrophes = m_value.find('"') >= 0;
  PutString(m_name, out);
  *out += apostrophes ? "='" : "=\"";
  PutString(m_value, out);
  *out += apostrophes ? '\'' : '"';
}

void hCTiXmlAttribute::Print(FILE* file, int depth) const
{
  hCTiXmlString text;
  StreamOut(&text);
  Put(file, text);
}

// ---- hCTiXmlAttributeSet ------------------------------------------------------------------------

hCTiXmlAttributeSet::hCTiXmlAttributeSet()
{
  // An empty set is a ring of the sentinel alone. Add and Remove thus always find a neighbour on
  // both sides and need no special case for the ends.
  m_sentinel.m_pNext = &m_sentinel;
  m_sentinel.m_pPrev = &m_sentinel;
}

hCTiXmlAttributeSet::~hCTiXmlAttributeSet()
{
  while (hCTiXmlAttribute* attribute = First())
  {
    // Remove moves First on to the next attribute; deleting without it would leave the ring
    // pointing at freed memory.
    Remove(attribute);
    delete attribute;
  }
}

// Takes ownership only when it returns true. Null and a name already present are refused, and the
// attribute then stays with the caller.
bool hCTiXmlAttributeSet::Add(hCTiXmlAttribute* addMe)
{
  if (addMe == nullptr || Find(addMe->Name()) != nullptr)
    return false;
  // The sentinel's previous link is the last attribute, so linking just before the sentinel
  // appends and keeps the order of addition.
  addMe->m_pNext = &m_sentinel;
  addMe->m_pPrev = m_sentinel.m_pPrev;
  m_sentinel.m_pPrev->m_pNext = addMe;
  m_sentinel.m_pPrev = addMe;
  return true;
}

bool hCTiXmlAttributeSet::Remove(hCTiXmlAttribute* removeMe)
{
  // Walking the ring proves that the attribute belongs to this set before its links are changed.
  // It is not deleted; the caller owns it after true.
  for (hCTiXmlAttribute* node = m_sentinel.m_pNext; node != &m_sentinel; node = node->m_pNext)
  {
    if (node == removeMe)
    {
      node->m_pPrev->m_pNext = node->m_pNext;
      node->m_pNext->m_pPrev = node->m_pPrev;
      node->m_pNext = nullptr;
      node->m_pPrev = nullptr;
      return true;
    }
  }
  return false;
}

hCTiXmlAttribute* hCTiXmlAttributeSet::Find(const char* name, bool caseSensitive) const
{
  if (name == nullptr)
    return nullptr;
  if (caseSensitive)
  {
    for (hCTiXmlAttribute* node = m_sentinel.m_pNext; node != &m_sentinel; node = node->m_pNext)
      if (node->m_name == name)
        return node;
    return nullptr;
  }
  // Both names are lowered for the comparison. Names differing only in case can coexist, because
  // Add compares exactly, and the one added first is found.
  const String wanted = String(name).ToLower();
  for (hCTiXmlAttribute* node = m_sentinel.m_pNext; node != &m_sentinel; node = node->m_pNext)
    if (String(node->Name()).ToLower() == wanted)
      return node;
  return nullptr;
}

// ---- hCTiXmlElement -----------------------------------------------------------------------------

hCTiXmlElement::hCTiXmlElement(const char* name) : hCTiXmlNode(ELEMENT)
{
  SetValue(name);
}

hCTiXmlElement::~hCTiXmlElement()
{
  ClearAttributes();
}

// Leaves the element with an empty set that can be filled again.
void hCTiXmlElement::ClearAttributes()
{
  while (hCTiXmlAttribute* attribute = m_attributes.First())
  {
    m_attributes.Remove(attribute);
    delete attribute;
  }
}

void hCTiXmlElement::SetAttribute(const char* name, const char* value)
{
  // A null value leaves an existing attribute as it is; it does not remove it.
  if (name == nullptr || *name == '\0' || value == nullptr)
    return;
  if (hCTiXmlAttribute* existing = m_attributes.Find(name))
  {
    // Changing the value in place keeps the attribute's position in the output.
    existing->SetValue(value);
    return;
  }
  // Find has just missed this name, so Add accepts the new attribute and becomes its owner.
  m_attributes.Add(new hCTiXmlAttribute(name, value));
}

void hCTiXmlElement::SetAttribute(const char* name, int value)
{
  SetAttribute(name, FormatInt(value).c_str());
}

// The value is widened to double and written with six decimals: 0.5 gives "0.500000".
void hCTiXmlElement::SetAttribute(const char* name, float value)
{
  SetAttribute(name, FormatInC("%f", value).c_str());
}

void hCTiXmlElement::SetAttribute(const char* name, double value)
{
  SetAttribute(name, FormatInC("%f", value).c_str());
}

String hCTiXmlElement::GetAttributeString(const char* name, bool caseSensitive) const
{
  if (const hCTiXmlAttribute* attribute = m_attributes.Find(name, caseSensitive))
    return String(attribute->Value());
  return String("");
}

std::string hCTiXmlElement::Attribute(const char* name, int* number) const
{
  const hCTiXmlAttribute* attribute = m_attributes.Find(name);
  std::string value = attribute != nullptr ? std::string(attribute->Value(), attribute->ValueString().length())
                                           : std::string();
  // The number is written even when the attribute is missing, so a default the caller placed there
  // is replaced by 0.
  if (number != nullptr)
    *number = value.empty() ? 0 : ToInt(value.c_str());
  return value;
}

void hCTiXmlElement::RemoveAttribute(const char* name)
{
  if (hCTiXmlAttribute* attribute = m_attributes.Find(name))
  {
    m_attributes.Remove(attribute);
    delete attribute;
  }
}

// The clone has no parent and belongs to the caller until it is linked. Attributes are added in
// their present order, so both elements print alike.
hCTiXmlNode* hCTiXmlElement::Clone() const
{
  hCTiXmlElement* clone = new hCTiXmlElement(Value());
  CopyTo(clone);
  for (const hCTiXmlAttribute* attribute = m_attributes.First(); attribute != nullptr;
       attribute = attribute->Next())
    clone->SetAttribute(attribute->Name(), attribute->Value());
  return clone;
}

// Uses three layouts: no children closes the tag at once, a single text child stays on the same
// line as both tags, and anything else puts each child that is not text on a line of its own, one
// level deeper. No line break follows the end tag; that is left to whoever prints the next node.
void hCTiXmlElement::Print(FILE* file, int depth) const
{
  PrintIndent(file, depth);
  std::fputc('<', file);
  Put(file, m_value);
  for (const hCTiXmlAttribute* attribute = m_attributes.First(); attribute != nullptr;
       attribute = attribute->Next())
  {
    std::fputc(' ', file);
    attribute->Print(file, depth);
  }

  if (m_pFirstChild == nullptr)
  {
    std::fputs(" />", file);
    return;
  }
  // A line break or indentation added here would become part of the text when the file is read.
  if (m_pFirstChild == m_pLastChild && m_pFirstChild->Type() == TEXT)
  {
    std::fputc('>', file);
    m_pFirstChild->Print(file, depth + 1);
  }
  else
  {
    std::fputc('>', file);
    for (const hCTiXmlNode* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
    {
      // Text follows directly on what precedes it, for the same reason.
      if (child->Type() != TEXT)
        std::fputc('\n', file);
      child->Print(file, depth + 1);
    }
    // The end tag goes on a new line at the element's own depth, matching its start tag.
    std::fputc('\n', file);
    PrintIndent(file, depth);
  }
  std::fputs("</", file);
  Put(file, m_value);
  std::fputc('>', file);
}

void hCTiXmlElement::StreamOut(hCTiXmlString* out) const
{
  *out += '<';
  *out += m_value;
  for (const hCTiXmlAttribute* attribute = m_attributes.First(); attribute != nullptr;
       attribute = attribute->Next())
  {
    *out += ' ';
    attribute->StreamOut(out);
  }
  if (m_pFirstChild == nullptr)
  {
    *out += " />";
    return;
  }
  *out += '>';
  // Nothing is put between the children, so the string holds no white space that the tree does
  // not, apart from that inside tags.
  for (const hCTiXmlNode* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
    child->StreamOut(out);
  *out += "</";
  *out += m_value;
  *out += '>';
}

// ---- hCTiXmlComment, hCTiXmlText, hCTiXmlUnknown ------------------------------------------------

hCTiXmlNode* hCTiXmlComment::Clone() const
{
  hCTiXmlComment* clone = new hCTiXmlComment();
  CopyTo(clone);
  return clone;
}

// The comment is escaped like any other value: the parser decodes references inside comments, so
// this is what keeps a comment's bytes across a save and a load.
void hCTiXmlComment::Print(FILE* file, int depth) const
{
  PrintIndent(file, depth);
  hCTiXmlString text;
  StreamOut(&text);
  Put(file, text);
}

void hCTiXmlComment::StreamOut(hCTiXmlString* out) const
{
  *out += "<!--";
  // Escaping also turns each '>' in the value into &gt;, so a comment containing the closing
  // sequence is not ended early.
  PutString(m_value, out);
  *out += "-->";
}

hCTiXmlNode* hCTiXmlText::Clone() const
{
  // The placeholder text is replaced by CopyTo.
  hCTiXmlText* clone = new hCTiXmlText("");
  CopyTo(clone);
  return clone;
}

// Unlike the other nodes an element may hold, text is printed without indentation, since leading
// spaces would count as its content.
void hCTiXmlText::Print(FILE* file, int depth) const
{
  hCTiXmlString text;
  StreamOut(&text);
  Put(file, text);
}

void hCTiXmlText::StreamOut(hCTiXmlString* out) const
{
  PutString(m_value, out);
}

hCTiXmlNode* hCTiXmlUnknown::Clone() const
{
  hCTiXmlUnknown* clone = new hCTiXmlUnknown();
  CopyTo(clone);
  return clone;
}

void hCTiXmlUnknown::Print(FILE* file, int depth) const
{
  PrintIndent(file, depth);
  hCTiXmlString text;
  StreamOut(&text);
  Put(file, text);
}

// The value is the raw markup between the angle brackets and is written unescaped; PutString would
// turn its quotes into entities and change its meaning.
void hCTiXmlUnknown::StreamOut(hCTiXmlString* out) const
{
  *out += '<';
  *out += m_value;
  *out += '>';
}

// ---- hCTiXmlDeclaration -------------------------------------------------------------------------

hCTiXmlDeclaration::hCTiXmlDeclaration(const char* version, const char* encoding, const char* standalone)
  : hCTiXmlNode(DECLARATION), m_version(version), m_encoding(encoding), m_standalone(standalone)
{
}

hCTiXmlNode* hCTiXmlDeclaration::Clone() const
{
  hCTiXmlDeclaration* clone = new hCTiXmlDeclaration();
  // CopyTo knows only the value and the children, so the three fields are copied separately.
  CopyTo(clone);
  clone->m_version = m_version;
  clone->m_encoding = m_encoding;
  clone->m_standalone = m_standalone;
  return clone;
}

// Writes the fields in the order XML prescribes, leaving out empty ones. Each is followed by a
// space, so version 1.0 alone gives version="1.0" and a space before the closing question mark.
void hCTiXmlDeclaration::AppendFields(hCTiXmlString* out) const
{
  const struct
  {
    const char* name;
    // References avoid copying the strings; the members outlive this local table.
    const hCTiXmlString& value;
  } fields[] = {{"version", m_version}, {"encoding", m_encoding}, {"standalone", m_standalone}};

  *out += "<?xml ";
  for (const auto& field : fields)
  {
    if (field.value.empty())
      continue;
    *out += field.name;
    *out += "=\"";
    PutString(field.value, out);
    *out += "\" ";
  }
  *out += "?>";
}

// The depth is ignored because an XML declaration must stand at the very start of the document,
// with no white space before it.
void hCTiXmlDeclaration::Print(FILE* file, int depth) const
{
  hCTiXmlString text;
  AppendFields(&text);
  Put(file, text);
}

void hCTiXmlDeclaration::StreamOut(hCTiXmlString* out) const
{
  AppendFields(out);
}
