/*
 * Answers ATK's text, editable text and hypertext calls for the accessible nodes. The init
 * functions at the end fill ATK's interface tables with the file-local functions above them, which
 * ATK then calls with the object in question. A call that needs the node opens an Entry on the
 * object first; the entry tests false for a detached node, and the answer is then empty, zero, -1
 * or null. Whole-text calls read the node's text value, while boundary and geometry calls go
 * through its shown text.
 */
#include "UI/Native/Accessibility/AccessibleAtkText.h"

#include "UI/Native/Accessibility/AccessibleAtkEntry.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleSentence.h"
#include "UI/Native/Accessibility/AccessibleShownText.h"
#include "UI/Native/Accessibility/AccessibleTextBoundaries.h"

#include <atk/atk.h>

#include <string>
#include <vector>

namespace UI::Native {

namespace {

using Entry = AccessibleAtkEntry;

// Returns a copy, so callers can measure and slice the text after the entry has gone out of scope.
std::string TextOf(gpointer object)
{
  Entry node(object);
  return node ? node->GetTextValue() : std::string();
}

gchar* GetText(AtkText* text, gint start, gint end)
{
  const std::string value = TextOf(text);
  const glong length = g_utf8_strlen(value.c_str(), -1);
  if (start < 0)
    start = 0;
  // A negative end means up to the last character. Offsets count characters, not bytes: for
  // "Größe", 5 characters in 7 bytes, start 1 and end -1 become 1 and 5 and give "röße".
  if (end < 0 || end > length)
    end = static_cast<gint>(length);
  // A start beyond the end gives an empty string: with length 5, start 9 becomes 5.
  if (start > end)
    start = end;
  return g_utf8_substring(value.c_str(), start, end);
}

gint GetCharacterCount(AtkText* text)
{
  return static_cast<gint>(g_utf8_strlen(TextOf(text).c_str(), -1));
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset)
{
  const std::string value = TextOf(text);
  // An offset equal to the length is refused too, as no character starts there.
  if (offset < 0 || offset >= g_utf8_strlen(value.c_str(), -1))
    return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(value.c_str(), offset));
}

// Reports 0 for every object, without looking at the node.
gint GetCaretOffset(AtkText*)
{
  return 0;
}

// The piece of a node's text that answers a request, with its bounds; nothing for a detached node.
gchar* Answer(AtkText* text, gint* startOffset, gint* endOffset,
              AccessibleTextBoundaries::Span (*find)(const AccessibleTextBoundaries&, gint, gint), gint offset,
              gint kind)
{
  Entry node(text);
  // A start of -1 marks that no piece was found; a detached node leaves it in both bounds.
  AccessibleTextBoundaries::Span span{-1, -1};
  std::string piece;
  if (node)
  {
    const AccessibleTextBoundaries boundaries = node->GetShownText().GetBoundaries();
    span = find(boundaries, kind, offset);
    piece = boundaries.Slice(span);
  }
  if (startOffset)
    *startOffset = span.start;
  if (endOffset)
    *endOffset = span.end;
  // An empty piece with a valid start comes back as an allocated empty string, distinct from null.
  // The caller frees the result with g_free.
  return span.start < 0 ? nullptr : g_strdup(piece.c_str());
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
  return Answer(text, startOffset, endOffset,
                [](const AccessibleTextBoundaries& b, gint kind, gint at) { return b.At(AtkTextBoundary(kind), at); },
                offset, boundary);
}

gchar* GetTextBeforeOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
  return Answer(text, startOffset, endOffset,
                [](const AccessibleTextBoundaries& b, gint kind, gint at) { return b.Before(AtkTextBoundary(kind), at); },
                offset, boundary);
}

gchar* GetTextAfterOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
  return Answer(text, startOffset, endOffset,
                [](const AccessibleTextBoundaries& b, gint kind, gint at) { return b.After(AtkTextBoundary(kind), at); },
                offset, boundary);
}

// Granularity is a different enum from the boundaries, so Answer carries the kind as a plain
// integer and each lambda casts it back. The lambdas capture nothing, which lets them convert to a
// function pointer.
gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* startOffset,
                         gint* endOffset)
{
  return Answer(text, startOffset, endOffset,
                [](const AccessibleTextBoundaries& b, gint kind, gint at) {
                  return b.AtGranularity(AtkTextGranularity(kind), at);
                },
                offset, granularity);
}

void GetCharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
  Entry node(text);
  Rect rect(0, -1, 0, -1);
  Point origin(0, 0);
  if (node)
  {
    rect = node->GetShownText().GetCharacterRect(offset);
    origin = AccessibleAtkObject::GetCoordOrigin(node.Get(), coords);
  }
  // A rectangle whose bottom lies above its top counts as not drawn, and all four results are then
  // 0.
  const bool drawn = node && !(rect.bottom < rect.top);
  if (x)
    *x = drawn ? rect.left - origin.x : 0;
  if (y)
    *y = drawn ? rect.top - origin.y : 0;
  // Edges are inclusive: left 10 and right 17 make a width of 8.
  if (width)
    *width = drawn ? rect.right - rect.left + 1 : 0;
  if (height)
    *height = drawn ? rect.bottom - rect.top + 1 : 0;
}

gint GetOffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords)
{
  Entry node(text);
  if (!node)
    return -1;
  const Point origin = AccessibleAtkObject::GetCoordOrigin(node.Get(), coords);
  // The reverse of the extents: with the origin at x 100, a given x of 10 is looked up at 110.
  return node->GetShownText().GetOffsetAtPoint(Point(x + origin.x, y + origin.y));
}

void SetTextContents(AtkEditableText* text, const gchar* contents)
{
  Entry node(text);
  if (node)
    node->SetTextValue(contents ? contents : "");
}

// The links a sentence shows; none for a detached node.
std::vector<AccessibleNode*> LinksOf(const Entry& node)
{
  auto* sentence = node ? dynamic_cast<AccessibleSentence*>(node.Get()) : nullptr;
  return sentence ? sentence->GetShownLinks() : std::vector<AccessibleNode*>();
}

gint GetNLinks(AtkHypertext* hypertext)
{
  Entry node(hypertext);
  return static_cast<gint>(LinksOf(node).size());
}

AtkHyperlink* GetLink(AtkHypertext* hypertext, gint index)
{
  Entry node(hypertext);
  const std::vector<AccessibleNode*> links = LinksOf(node);
  if (index < 0 || static_cast<size_t>(index) >= links.size())
    return nullptr;
  return AccessibleAtkObject::GetHyperlink(links[static_cast<size_t>(index)]->GetAtk());
}

gint GetLinkIndex(AtkHypertext* hypertext, gint characterIndex)
{
  Entry node(hypertext);
  auto* sentence = node ? dynamic_cast<AccessibleSentence*>(node.Get()) : nullptr;
  const std::vector<AccessibleNode*> links = LinksOf(node);
  for (size_t i = 0; i < links.size(); ++i)
  {
    // Links exist only if the cast to a sentence succeeded, so the pointer is not null here. Spans
    // are half-open: one from 4 to 9 holds offsets 4 through 8.
    const std::pair<int, int> span = sentence->GetLinkSpan(links[i]);
    if (characterIndex >= span.first && characterIndex < span.second)
      return static_cast<gint>(i);
  }
  return -1;
}

} // namespace

void AccessibleAtkText::TextInit(gpointer iface, gpointer)
{
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = &GetText;
  text->get_character_count = &GetCharacterCount;
  text->get_character_at_offset = &GetCharacterAtOffset;
  text->get_caret_offset = &GetCaretOffset;
  text->get_text_at_offset = &GetTextAtOffset;
  text->get_text_before_offset = &GetTextBeforeOffset;
  text->get_text_after_offset = &GetTextAfterOffset;
  text->get_string_at_offset = &GetStringAtOffset;
  text->get_character_extents = &GetCharacterExtents;
  text->get_offset_at_point = &GetOffsetAtPoint;
}

// Only replacing the whole contents is offered; the other editing slots stay as ATK set them up.
void AccessibleAtkText::EditableTextInit(gpointer iface, gpointer)
{
  static_cast<AtkEditableTextIface*>(iface)->set_text_contents = &SetTextContents;
}

void AccessibleAtkText::HypertextInit(gpointer iface, gpointer)
{
  auto* hypertext = static_cast<AtkHypertextIface*>(iface);
  hypertext->get_n_links = &GetNLinks;
  hypertext->get_link = &GetLink;
  hypertext->get_link_index = &GetLinkIndex;
}

} // namespace UI::Native
