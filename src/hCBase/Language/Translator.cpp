/*
 * Parses translation tables and looks texts up in them. Parse stores an entry for an English line,
 * keyed by that whole line, with a slot per language index. Translate builds the same kind of key
 * from the text and its optional context, and on a miss tries again with a number replaced by
 * "%1". The language may be switched before or after loading, since an entry keeps its languages
 * side by side.
 */
#include "Language/Translator.h"

#include "Util/ResourceManager.h"

#include <cstring>

namespace Language {

namespace {

// The position is the slot in an entry. English has to stay at 0, because Parse opens a new entry
// on that index.
const char* const kLanguageCodes[] = { "en", "ja", "de", "fr", "it", "es", "ko" };
const unsigned int kLanguageCount = 7;
const unsigned int kNoLanguage = 7;
// Must stay above the highest language index: Parse writes to an entry's slot without a bounds
// check.
const unsigned int kEntrySize = 8;

// Line feeds in texts and keys are written as backslash and "n".
String EscapeLineFeeds(const String& text)
{
  return text.Replace("\n", "\\n");
}

String UnescapeLineFeeds(const String& text)
{
  return text.Replace("\\n", "\n");
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

} // namespace

Translator::Translator()
  : m_languageIndex(0)
{
}

void Translator::SetLanguage(const String& code)
{
  unsigned int index = GetLanguageIndex(code);
  m_languageIndex = index < kLanguageCount ? index : 0;
}

void Translator::LoadFromResource(const String& resourceName)
{
  const char* data = nullptr;
  uint32_t size = 0;
  Util::ResourceManager::Instance().Get(resourceName, data, size);
  if (data == nullptr || size < 3)
    return;
  if (static_cast<unsigned char>(data[0]) != 0xEF || static_cast<unsigned char>(data[1]) != 0xBB ||
      static_cast<unsigned char>(data[2]) != 0xBF)
    return;
  Parse(data + 3, static_cast<int>(size - 3));
}

void Translator::Parse(const char* text, int length)
{
  if (text == nullptr || length <= 0)
    return;
  std::vector<String>* current = nullptr;
  int pos = 0;
  while (pos < length)
  {
    if (text[pos] == '#')
    {
      const void* lineFeed = std::memchr(text + pos, '\n', static_cast<size_t>(length - pos));
      if (lineFeed == nullptr)
        return;
      pos = static_cast<int>(static_cast<const char*>(lineFeed) - text) + 1;
      continue;
    }
    if (text[pos] == '\n')
    {
      ++pos;
      continue;
    }
    if (length - pos < 4)
      return;
    // A line starts with a two-letter code, a colon and a space, so its text begins 4 bytes in.
    if (text[pos + 2] != ':' || text[pos + 3] != ' ')
      return;
    unsigned int language = GetLanguageIndex(String(text + pos, 2));
    if (language == kNoLanguage)
      return;

    int start = pos + 4;
    const void* lineFeed = std::memchr(text + start, '\n', static_cast<size_t>(length - start));
    int end = lineFeed ? static_cast<int>(static_cast<const char*>(lineFeed) - text) : length;
    String lineText(text + start, end - start);
    pos = lineFeed ? end + 1 : length;

    if (language == 0)
    {
      // A key that occurs again, also from a later resource, has its earlier texts wiped by the
      // assign below.
      std::vector<String>& entry = m_table[lineText];
      entry.assign(kEntrySize, String(""));
      // The key keeps the context but the English text drops it: "Open|Menu" is stored under that
      // key with "Open" in slot 0.
      checked_value<unsigned int> bar = lineText.ReverseFind('|');
      entry[0] = bar.IsValid() ? lineText.Left(bar.GetValue()) : lineText;
      // The pointer survives later insertions, since a std::map does not move its elements.
      current = &entry;
    }
    else
    {
      if (current == nullptr)
        return;
      (*current)[language] = lineText;
    }
  }
}

String Translator::Translate(const String& text, const String& context) const
{
  // A line feed ends a table line, so keys hold the escaped form and the text has to be escaped
  // before the lookup.
  String key = EscapeLineFeeds(text);
  if (!context.IsEmpty())
    key = key + "|" + context;
  if (m_table.empty())
    return text;

  String digits;
  auto found = m_table.find(key);
  if (found == m_table.end())
  {
    uint32_t length = key.Length();
    uint32_t first = 0;
    while (first < length && !IsDigit(key.At(first)))
      ++first;
    if (first == length)
    {
      String("No translation for: '%1'").Arg(key);
      return text;
    }
    // Just the first run of digits is replaced: "Track 12 of 16" gives the digits "12" and the
    // pattern "Track %1 of 16".
    uint32_t last = first;
    while (last < length && IsDigit(key.At(last)))
      ++last;
    digits = key.Mid(first, last - first);
    String pattern = key.Left(first) + "%1" + key.Mid(last);
    found = m_table.find(pattern);
    if (found == m_table.end())
    {
      String("No translation for: '%1'").Arg(pattern);
      return text;
    }
  }

  const std::vector<String>& entry = found->second;
  if (m_languageIndex >= entry.size())
  {
    String("No translation for: '%1' in language '%2'").Args({ key, GetLanguageCode(m_languageIndex) });
    return text;
  }
  String translation = entry[m_languageIndex];
  // Digits are set only when the pattern was needed, so a "%1" in an exact match stays for the
  // caller to fill.
  if (!digits.IsEmpty())
    translation = translation.Replace("%1", digits);
  return UnescapeLineFeeds(translation);
}

unsigned int Translator::GetLanguageIndex(const String& code)
{
  String lowered = code.ToLower();
  for (unsigned int index = 0; index < kLanguageCount; ++index)
  {
    if (lowered == kLanguageCodes[index])
      return index;
  }
  return kNoLanguage;
}

String Translator::GetLanguageCode(unsigned int index)
{
  if (index >= 1 && index < kLanguageCount)
    return kLanguageCodes[index];
  return "en";
}

} // namespace Language
