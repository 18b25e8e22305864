#pragma once

#include "Util/String.h"

#include <map>
#include <vector>

namespace Language {

// Turns English user-interface texts into the current language, from tables read out of translation
// resources: UTF-8 with a byte-order mark, one line per language ("de: Spur %1"), each "en" line opening
// an entry that the following lines fill. Texts without a translation come back unchanged.
class Translator
{
public:
  Translator();

  // A code outside the table selects English.
  void SetLanguage(const String& code);
  unsigned int GetCurrentLanguageIndex() const { return m_languageIndex; }

  // Adds the entries of a translation resource; a missing resource, or one without the byte-order mark,
  // adds nothing.
  void LoadFromResource(const String& resourceName);
  // Reads translation lines (after the byte-order mark). A malformed line ends the reading; what was read
  // before stays.
  void Parse(const char* text, int length);

  // The text in the current language. A number in the text may stand for "%1" in the table's key.
  String Translate(const String& text, const String& context = String()) const;

  // 0 "en", 1 "ja", 2 "de", 3 "fr", 4 "it", 5 "es", 6 "ko"; 7 for any other code (ASCII case ignored).
  static unsigned int GetLanguageIndex(const String& code);
  // The code of indices 1 to 6, "en" for every other index.
  static String GetLanguageCode(unsigned int index);

  bool IsEmpty() const { return m_table.empty(); }

private:
  unsigned int m_languageIndex;
  std::map<String, std::vector<String>> m_table;
};

} // namespace Language
