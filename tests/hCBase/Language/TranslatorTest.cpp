/*
 * Tests the translation table: language codes and their indices, parsing of table text, lookup by
 * text and context, and loading from resources. The tests fill a Translator through the Parse
 * helper or LoadFromResource, choose a language and compare what the Translate helper returns. A
 * text without an entry comes back unchanged, while an entry that lacks a line for the chosen
 * language gives an empty text; many expected values rest on that difference. The resource tests
 * go through the process-wide ResourceManager, whose override the fixture turns on and off around
 * each test.
 */
#include "Language/Translator.h"
#include "Util/FolderPath.h"
#include "Util/ResourceManager.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using Language::Translator;

namespace {

// LoadFromResource accepts only bytes that begin with this UTF-8 mark; text handed straight to
// Parse goes without it.
const std::string kBom = "\xEF\xBB\xBF";

// The example table of the file format, written by hand.
const std::string kMixerTable = "# mixer texts\n"
                                "en: Track %1|mixer\n"
                                "de: Spur %1\n"
                                "fr: Piste %1\n";

void Parse(Translator& translator, const std::string& text)
{
  translator.Parse(text.data(), static_cast<int>(text.size()));
}

// A null result becomes a visible marker, so it cannot pass for the empty text that several cases
// expect.
std::string Translate(const Translator& translator, const char* text, const char* context = "")
{
  String result = translator.Translate(text, context);
  return result.IsNull() ? "<null>" : result.c_str();
}

} // namespace

TEST(TranslatorTest, LanguageCodesAndIndices)
{
  const char* codes[] = { "en", "ja", "de", "fr", "it", "es", "ko" };
  for (unsigned int index = 0; index < 7; ++index)
  {
    EXPECT_EQ(Translator::GetLanguageIndex(codes[index]), index);
    EXPECT_STREQ(Translator::GetLanguageCode(index).c_str(), index == 0 ? "en" : codes[index]);
  }
  // Case does not matter in a code. An unknown or empty code gives 7, one past the last valid
  // index, and GetLanguageCode turns such an index back into English.
  EXPECT_EQ(Translator::GetLanguageIndex("DE"), 2u);
  EXPECT_EQ(Translator::GetLanguageIndex("pt"), 7u);
  EXPECT_EQ(Translator::GetLanguageIndex(""), 7u);
  EXPECT_STREQ(Translator::GetLanguageCode(7).c_str(), "en");
  EXPECT_STREQ(Translator::GetLanguageCode(99).c_str(), "en");

  Translator translator;
  translator.SetLanguage("fr");
  EXPECT_EQ(translator.GetCurrentLanguageIndex(), 3u);
  // French is set first so that the fallback shows: an unknown code moves the translator to
  // English instead of leaving the language as it was.
  translator.SetLanguage("pt");
  EXPECT_EQ(translator.GetCurrentLanguageIndex(), 0u);
}

TEST(TranslatorTest, AnEmptyTableGivesTheTextBackUnchanged)
{
  Translator translator;
  translator.SetLanguage("de");
  EXPECT_EQ(Translate(translator, "Line one\nline two", "dialog"), "Line one\nline two");
}

TEST(TranslatorTest, ANumberInTheTextStandsForPercentOne)
{
  Translator translator;
  Parse(translator, kMixerTable);
  struct Case
  {
    const char* language;
    const char* text;
    const char* context;
    const char* expected;
  };
  // "Track 12" with context "mixer" matches the key "Track %1|mixer"; the German line "Spur %1"
  // then takes the 12 and gives "Spur 12". "Bus 3" has no such key and comes back with its number
  // in place.
  const Case cases[] = {
    { "de", "Track 12", "mixer", "Spur 12" },
    { "fr", "Track 7", "mixer", "Piste 7" },
    { "en", "Track 12", "mixer", "Track 12" },
    // The context is part of the key.
    { "de", "Track 12", "", "Track 12" },
    { "de", "Track 12", "other", "Track 12" },
    // No line for Japanese: the empty translation.
    { "ja", "Track 3", "mixer", "" },
    { "de", "Bus 3", "mixer", "Bus 3" },
    { "de", "No digits", "", "No digits" },
  };
  for (const Case& c : cases)
  {
    translator.SetLanguage(c.language);
    EXPECT_EQ(Translate(translator, c.text, c.context), c.expected) << c.language << " " << c.text;
  }
}

TEST(TranslatorTest, LineFeedsAreEscapedInKeysAndRestoredInTranslations)
{
  Translator translator;
  // The doubled backslash puts a backslash and an n into the table, since a real line feed would
  // end the entry's line. The lookups below pass real line feeds.
  Parse(translator, "en: First\\nSecond\nde: Erste\\nZweite\nes: Primera\n");
  translator.SetLanguage("de");
  EXPECT_EQ(Translate(translator, "First\nSecond"), "Erste\nZweite");
  translator.SetLanguage("es");
  EXPECT_EQ(Translate(translator, "First\nSecond"), "Primera");
}

TEST(TranslatorTest, ParsingRules)
{
  struct Case
  {
    const char* name;
    std::string file;
    const char* language;
    const char* text;
    const char* context;
    const char* expected;
  };
  // Where parsing stops decides the result. With the foreign line first, nothing after it is read,
  // so "Save" comes back as it is; skipping that line would give "Speichern". With the unknown
  // code, "en: Save" is already stored but its German line is never reached, so the result is
  // empty.
  const Case cases[] = {
    { "capital code is English", "EN: Save\nde: Sichern\n", "de", "Save", "", "Sichern" },
    { "a foreign line first loads nothing", "de: Sichern\nen: Save\nde: Speichern\n", "de", "Save", "", "Save" },
    { "comment lines and empty lines are skipped", "# c\n\nen: Save\n\n# c\nde: Sichern\n", "de", "Save", "",
      "Sichern" },
    { "a second line for one language replaces the first", "en: Save\nde: A\nde: B\n", "de", "Save", "", "B" },
    { "an English line read twice loses its translations", "en: Save\nde: A\nen: Save\nfr: F\n", "de", "Save", "",
      "" },
    { "the last line needs no line feed", "en: Save\nde: Sichern", "de", "Save", "", "Sichern" },
    { "a bad separator stops parsing and keeps what was read", "en: Save\nde: Sichern\nen:Open\nde: Offnen\n", "de",
      "Save", "", "Sichern" },
    { "an unknown code stops parsing", "en: Save\npt: Salvar\nde: Sichern\n", "de", "Save", "", "" },
    { "a context after the last bar", "en: A|B|ctx\nde: X\n", "de", "A|B", "ctx", "X" },
    // Found by fuzzing: any text may be a key, control bytes included.
    { "an entry without a German line gives the empty text", "en: \x01 never a key \x02", "de",
      "\x01 never a key \x02", "", "" },
    { "the same entry gives English its own text", "en: \x01 never a key \x02", "en", "\x01 never a key \x02", "",
      "\x01 never a key \x02" },
  };
  for (const Case& c : cases)
  {
    // Entries add up within one translator, and many cases share the key "Save", so each case
    // needs a fresh one.
    Translator translator;
    Parse(translator, c.file);
    translator.SetLanguage(c.language);
    EXPECT_EQ(Translate(translator, c.text, c.context), c.expected) << c.name;
  }
}

TEST(TranslatorTest, CarriageReturnsStayInTextsAndKeys)
{
  Translator translator;
  // Only the line feed ends a line, so the first key is "Save\r" and plain "Save" finds nothing.
  Parse(translator, "en: Save\r\nde: Sichern\r\n\r\nen: Open\r\nde: Offnen\r\n");
  translator.SetLanguage("de");
  EXPECT_EQ(Translate(translator, "Save"), "Save");
  EXPECT_EQ(Translate(translator, "Save\r"), "Sichern\r");
  // The empty line (a lone carriage return) is malformed and ends parsing: Open was never read.
  EXPECT_EQ(Translate(translator, "Open\r"), "Open\r");
}

class TranslatorResourceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Util::ResourceManager::Override settings;
    m_folder = hc::test::MakeTempSubdir("translations");
    settings.m_folder = Util::FolderPath(m_folder.c_str());
    settings.m_bEnabled = true;
    Util::ResourceManager::Instance().SetOverride(settings);
  }
  // Only the flag is cleared; the next SetUp replaces the folder.
  void TearDown() override { Util::ResourceManager::Instance().GetOverride().m_bEnabled = false; }

  // Each test uses names of its own: the resource store keeps what it read for the whole process.
  void Write(const std::string& name, const std::string& bytes)
  {
    hc::test::WriteFileBytes(m_folder + "/" + name, bytes);
  }

  std::string m_folder;
};

TEST_F(TranslatorResourceTest, LoadsOnlyResourcesThatBeginWithTheByteOrderMark)
{
  Write("with-bom.txt", kBom + kMixerTable);
  Write("without-bom.txt", kMixerTable);
  // Shorter than the mark itself, so the check must cope with fewer than three bytes.
  Write("two-bytes.txt", "\xEF\xBB");

  Translator translator;
  translator.SetLanguage("de");
  translator.LoadFromResource("without-bom.txt");
  translator.LoadFromResource("two-bytes.txt");
  translator.LoadFromResource("missing.txt");
  // Refused and missing resources raise no exception and add no entries, and the same translator
  // can still load a good one afterwards.
  EXPECT_TRUE(translator.IsEmpty());
  EXPECT_EQ(Translate(translator, "Track 1", "mixer"), "Track 1");

  translator.LoadFromResource("with-bom.txt");
  EXPECT_EQ(Translate(translator, "Track 1", "mixer"), "Spur 1");
}

TEST_F(TranslatorResourceTest, EntriesAddToThoseAlreadyLoaded)
{
  Write("first.txt", kBom + "en: Save\nde: Sichern\n");
  Write("second.txt", kBom + "en: Open\nde: Offnen\n");
  Translator translator;
  translator.LoadFromResource("first.txt");
  translator.LoadFromResource("second.txt");
  translator.SetLanguage("de");
  // Looked up after both loads: had the second replaced the first, "Save" would come back
  // untranslated.
  EXPECT_EQ(Translate(translator, "Save"), "Sichern");
  EXPECT_EQ(Translate(translator, "Open"), "Offnen");
}
