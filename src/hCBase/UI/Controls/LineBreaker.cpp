/*
 * Cuts a text into lines by walking a working copy of its bytes and measuring the growing start of
 * the current line at character boundaries. Break drives the walk and hands PrefixWidth a Prefix
 * record, which carries the sum from one call to the next so that only new characters are
 * measured. For an additive font PrefixWidth builds on IsOmitted, SingleWidth and PairTerm, which
 * remember their answers by character key; otherwise it asks the measuring function for the whole
 * prefix. The remembered answers hold for one measuring function only, so SetWidthFunction drops
 * them all.
 */
#include "UI/Controls/LineBreaker.h"

#include <climits>
#include <cstring>

namespace UI {
namespace {

// Marks a table slot that has not been measured. Zero and small negative numbers are possible pair
// terms, so they could not serve as the mark.
const int kUnknown = INT_MIN;

// The end of the character that starts at index: its first byte and the continuation bytes after it.
uint32_t CharacterEnd(const std::string& bytes, uint32_t index)
{
  // The first byte is passed without a look, so the end lies past index even when a stray
  // continuation byte stands there, and a caller's loop moves on.
  uint32_t end = index + 1;
  while (end < bytes.size() && LineBreaker::IsContinuationByte(static_cast<unsigned char>(bytes[end])))
    ++end;
  return end;
}

// A character of at most four bytes packed into one number, for the remembered widths.
bool CharacterKey(const char* bytes, uint32_t length, uint32_t& key)
{
  // Only malformed text, with a long run of continuation bytes, gets past four. It has no key, so
  // the callers measure it afresh and remember nothing.
  if (length == 0 || length > 4)
    return false;
  key = 0;
  // The first byte goes lowest: the bytes C3 A9 give 0xA9C3. A one-byte character keeps its own
  // value as its key.
  for (uint32_t i = 0; i < length; ++i)
    key |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return true;
}

} // namespace

LineBreaker::LineBreaker(WidthFunction width, bool additive, OmittedFunction omitted)
{
  SetWidthFunction(std::move(width), additive, std::move(omitted));
}

void LineBreaker::SetWidthFunction(WidthFunction width, bool additive, OmittedFunction omitted)
{
  m_fnWidth = std::move(width);
  m_fnOmitted = std::move(omitted);
  m_bAdditive = additive;
  m_asciiOmitted.clear();
  m_omitted.clear();
  m_asciiSingles.clear();
  m_asciiPairs.clear();
  m_singles.clear();
  m_pairs.clear();
}

int LineBreaker::Measure(const String& text) const
{
  return m_fnWidth ? m_fnWidth(text) : 0;
}

int LineBreaker::MeasureLine(const String& line)
{
  if (!m_bAdditive)
    return Measure(line);
  const std::string bytes(line.c_str());
  Prefix prefix;
  // A fresh Prefix makes the sum start at the first character, and the full byte count as length
  // takes in the whole line.
  return PrefixWidth(bytes, 0, static_cast<uint32_t>(bytes.size()), prefix);
}

int LineBreaker::MeasureBytes(const char* bytes, uint32_t length) const
{
  if (!m_fnWidth || length == 0)
    return 0;
  return m_fnWidth(String(bytes, length));
}

bool LineBreaker::IsOmitted(const char* bytes, uint32_t length, uint32_t key, bool keyValid)
{
  if (!m_fnOmitted)
    return false;
  if (!keyValid)
    return m_fnOmitted(String(bytes, length));
  // Keys below 128 are exactly the one-byte ASCII characters, since a longer character has a
  // continuation byte of 0x80 or more in the higher bits. They index a flat table, made on first
  // use.
  if (key < 128) {
    if (m_asciiOmitted.empty())
      m_asciiOmitted.assign(128, -1);
    // A slot holds -1 until the font has been asked, then 0 or 1.
    int8_t& slot = m_asciiOmitted[key];
    if (slot < 0)
      slot = m_fnOmitted(String(bytes, length)) ? 1 : 0;
    return slot == 1;
  }
  auto found = m_omitted.find(key);
  if (found != m_omitted.end())
    return found->second;
  const bool omitted = m_fnOmitted(String(bytes, length));
  m_omitted.emplace(key, omitted);
  return omitted;
}

int LineBreaker::SingleWidth(const char* bytes, uint32_t length, uint32_t key, bool keyValid)
{
  if (!keyValid)
    return MeasureBytes(bytes, length);
  if (key < 128) {
    if (m_asciiSingles.empty())
      m_asciiSingles.assign(128, kUnknown);
    int& slot = m_asciiSingles[key];
    if (slot == kUnknown)
      slot = MeasureBytes(bytes, length);
    return slot;
  }
  auto found = m_singles.find(key);
  if (found != m_singles.end())
    return found->second;
  const int width = MeasureBytes(bytes, length);
  m_singles.emplace(key, width);
  return width;
}

int LineBreaker::PairTerm(const char* first, uint32_t firstLength, uint32_t firstKey, bool firstKeyValid,
                          const char* second, uint32_t secondLength, uint32_t secondKey, bool secondKeyValid)
{
  const bool keyed = firstKeyValid && secondKeyValid;
  int* asciiSlot = nullptr;
  if (keyed && firstKey < 128 && secondKey < 128) {
    if (m_asciiPairs.empty())
      m_asciiPairs.assign(128 * 128, kUnknown);
    // One row of 128 slots per first character: 'A' (65) before 'V' (86) is slot 65 * 128 + 86 =
    // 8406.
    asciiSlot = &m_asciiPairs[firstKey * 128 + secondKey];
    if (*asciiSlot != kUnknown)
      return *asciiSlot;
  } else if (keyed) {
    // The first character takes the high half, so the same two characters in the other order have
    // an entry of their own.
    auto found = m_pairs.find((static_cast<uint64_t>(firstKey) << 32) | secondKey);
    if (found != m_pairs.end())
      return found->second;
  }

  char pair[8];
  std::string longPair;
  const char* pairBytes = pair;
  // Two keyed characters take at most eight bytes and fit the stack buffer; only characters too
  // long for a key need the string.
  if (firstLength + secondLength <= sizeof(pair)) {
    std::memcpy(pair, first, firstLength);
    std::memcpy(pair + firstLength, second, secondLength);
  } else {
    longPair.assign(first, firstLength);
    longPair.append(second, secondLength);
    pairBytes = longPair.data();
  }
  // What the first character adds when the second follows it. If the pair is 17 wide and the
  // second alone 9, the term is 8.
  const int term = MeasureBytes(pairBytes, firstLength + secondLength) -
                   SingleWidth(second, secondLength, secondKey, secondKeyValid);
  if (asciiSlot != nullptr)
    *asciiSlot = term;
  else if (keyed)
    m_pairs.emplace((static_cast<uint64_t>(firstKey) << 32) | secondKey, term);
  return term;
}

// Width of the line's first length bytes (the line starts at start in rest). Without the additive
// promise the font measures the prefix itself.
int LineBreaker::PrefixWidth(const std::string& rest, uint32_t start, uint32_t length, Prefix& prefix)
{
  if (!m_bAdditive)
    return MeasureBytes(rest.data() + start, length);

  // Goes on where the last call stopped, so for one Prefix the length may only grow and start must
  // stay the same. The length has to be a character boundary, or the last character would be
  // counted whole.
  while (prefix.end < length) {
    const uint32_t characterStart = prefix.end;
    const uint32_t characterEnd = CharacterEnd(rest, start + characterStart) - start;
    const char* bytes = rest.data() + start + characterStart;
    const uint32_t characterLength = characterEnd - characterStart;
    prefix.end = characterEnd;
    uint32_t key = 0;
    const bool keyValid = CharacterKey(bytes, characterLength, key);
    // The font leaves the character out: the next one pairs with the one before it.
    if (IsOmitted(bytes, characterLength, key, keyValid))
      continue;
    if (prefix.count > 0)
      prefix.sum += PairTerm(rest.data() + start + prefix.lastStart, prefix.lastLength, prefix.lastKey,
                             prefix.lastKeyValid, bytes, characterLength, key, keyValid);
    // Replaced and not added up, because only the final character counts with its full width. With
    // A 10, V 9 and the pair 17, "AV" gives the sum 8 plus 9, which is 17.
    prefix.lastWidth = SingleWidth(bytes, characterLength, key, keyValid);
    prefix.lastStart = characterStart;
    prefix.lastLength = characterLength;
    prefix.lastKey = key;
    prefix.lastKeyValid = keyValid;
    ++prefix.count;
  }
  return prefix.count == 0 ? 0 : prefix.sum + prefix.lastWidth;
}

std::vector<String> LineBreaker::Break(const String& text, int width, bool wrap, std::vector<int>& offsets)
{
  std::vector<String> lines;
  offsets.clear();
  if (text.IsEmpty()) {
    lines.push_back(String());
    offsets.push_back(0);
    return lines;
  }
  // Below a width of one pixel nothing fits, but line feeds still separate the lines.
  if (width < 1)
    wrap = false;

  // A copy, because tabs are erased from it during the walk.
  std::string rest(text.c_str());
  uint32_t start = 0;   // where the rest of the text begins
  uint32_t position = 0; // the walk's position in the rest
  int offset = 0;
  int indent = 0;
  Prefix prefix;

  // Reads start and offset at the time of the call, so a line must be emitted before restart or a
  // new offset changes them.
  auto emit = [&](uint32_t length) {
    lines.push_back(String(rest.data() + start, length).Trimmed());
    offsets.push_back(offset);
  };
  auto restart = [&](uint32_t newStart) {
    start = newStart;
    position = 0;
    // The positions in a Prefix count from start, so it cannot survive a move of start.
    prefix = Prefix();
  };

  for (;;) {
    const uint32_t length = static_cast<uint32_t>(rest.size()) - start;
    // Widths and cuts are taken only at character boundaries; stopping inside a character would
    // split it.
    if (position < length && IsContinuationByte(static_cast<unsigned char>(rest[start + position]))) {
      ++position;
      continue;
    }

    // A line exactly as wide as the limit still fits.
    if (wrap && position > 0 && PrefixWidth(rest, start, position, prefix) > width) {
      // Look back over whole characters for the last blank before this position.
      uint32_t cursor = position;
      uint32_t lastCharacter = 0;
      bool lastCharacterSet = false;
      bool blankFound = false;
      uint32_t blank = 0;
      while (cursor > 0) {
        uint32_t characterStart = cursor - 1;
        while (characterStart > 0 && IsContinuationByte(static_cast<unsigned char>(rest[start + characterStart])))
          --characterStart;
        if (!lastCharacterSet) {
          lastCharacter = characterStart;
          lastCharacterSet = true;
        }
        if (IsBreakByte(static_cast<unsigned char>(rest[start + characterStart]))) {
          blank = characterStart;
          blankFound = true;
          break;
        }
        cursor = characterStart;
      }
      uint32_t cut = 0;
      // If "ab cd" overflows at position 5, the blank at 2 gives the line "ab" and the rest starts
      // at that blank. A blank at 0 is no use, as cutting there would not move the walk on.
      // Without a blank, "abcd" overflowing at 3 is cut before the "c".
      if (blankFound && blank > 0)
        cut = blank;
      else
        // A first character wider than the whole width becomes a line of its own; cutting before it
        // would emit empty lines for ever.
        cut = lastCharacter > 0 ? lastCharacter : position;
      emit(cut);
      // Going on would emit one more, empty line.
      if (cut == length)
        break; // that character was the last one
      offset = indent;
      restart(start + cut);
      continue;
    }

    // A text that ends in a line feed gets here with length 0 and so ends with an empty line.
    if (position == length) {
      emit(length);
      break;
    }
    const char byte = rest[start + position];
    if (byte == '\n') {
      emit(position);
      offset = 0;
      indent = 0;
      restart(start + position + 1);
      continue;
    }
    if (byte == '\t') {
      // The position stays, as the next byte moves into the gap. The prefix measured so far ends
      // before the tab and remains valid. A later tab in the same paragraph replaces the indent.
      rest.erase(start + position, 1);
      if (wrap)
        indent = PrefixWidth(rest, start, position, prefix);
      continue;
    }
    ++position;
  }
  return lines;
}

} // namespace UI
