/*
 * Checks two parts of the update notice with tables of cases: which update entry is picked for a
 * report, and how two version strings are cut to fit one line. The first test hands each case's
 * entries, number and license type to UI::ChooseUpdateEntry and recognises the result by its link.
 * The second puts versions into an entry, has UI::BuildUpdateNoticeTexts lay them out with a
 * byte-counting measure, and compares both texts and their total width.
 */
#include "CrashReporter/App/UpdateChoice.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::shared_ptr<Updater::UpdateEntry>>;

// Links must differ within a case, since the link is what tells the test which entry came back.
// The edition is a String so that a case can pass a null one as well as an empty one.
std::shared_ptr<Updater::UpdateEntry> Entry(const char* link, std::vector<String> numbers, String edition)
{
  auto entry = std::make_shared<Updater::UpdateEntry>();
  entry->m_product = "Echo";
  entry->m_link = link;
  entry->m_productNumbers = std::move(numbers);
  entry->m_edition = edition;
  return entry;
}

TEST(UpdateChoiceTest, SelectionRule)
{
  struct Case
  {
    const char* m_what;
    Entries m_entries;
    // A number, while entries list theirs as text: "x4711" and "4711x" must not count as 4711, nor
    // "" as 0.
    int m_refconID;
    String m_licenseType;
    const char* m_expected; // the chosen entry's link; null for none
  };
  // Order within a case matters: on equal counts the earlier entry stays if both have the edition,
  // but the later one wins if neither has.
  const Case cases[] = {
    { "the report's edition wins over an earlier other edition",
      { Entry("a", { "4711" }, "Other"), Entry("b", { "4711" }, "Studio") }, 4711, "Studio", "b" },
    { "both of the edition: fewer product numbers",
      { Entry("a", { "4711", "4712" }, "Studio"), Entry("b", { "4711" }, "Studio") }, 4711, "Studio", "b" },
    { "both of the edition, equal counts: the earlier",
      { Entry("a", { "4711" }, "Studio"), Entry("b", { "4711" }, "Studio") }, 4711, "Studio", "a" },
    { "neither of the edition: the later",
      { Entry("a", { "4711" }, "Other"), Entry("b", { "4711" }, "Third") }, 4711, "Studio", "b" },
    { "the edition is kept against a later other edition",
      { Entry("a", { "4711" }, "Studio"), Entry("b", { "4711" }, "Other") }, 4711, "Studio", "a" },
    { "no license type matches an empty edition",
      { Entry("a", { "4711" }, ""), Entry("b", { "4711" }, "Studio") }, 4711, String(), "a" },
    { "a null edition equals an empty license type",
      { Entry("a", { "4711" }, String()), Entry("b", { "4711" }, "Studio") }, 4711, "", "a" },
    { "no entry lists the number", { Entry("a", { "1" }, "Studio"), Entry("b", { "2", "3" }, "Studio") }, 4711,
      "Studio", nullptr },
    { "no entries", {}, 4711, "Studio", nullptr },
    { "malformed numbers are skipped", { Entry("a", { "x4711", "4711x" }, "Studio"), Entry("b", { " ", "4711" }, "") },
      4711, "Studio", "b" },
    { "empty pieces never match 0", { Entry("a", { "", "7" }, ""), Entry("b", { String() }, "") }, 0, "", nullptr },
    { "a listed 0 still matches 0", { Entry("a", { "", "0" }, "") }, 0, "", "a" },
    { "the second of several numbers", { Entry("a", { "1", "2", "4711" }, "Studio") }, 4711, "Studio", "a" },
  };
  for (const Case& c : cases)
  {
    const std::shared_ptr<Updater::UpdateEntry> chosen = UI::ChooseUpdateEntry(c.m_entries, c.m_refconID, c.m_licenseType);
    if (c.m_expected == nullptr)
      EXPECT_FALSE(chosen) << c.m_what;
    else
    {
      // Ends the test on a null result, before the next line would dereference it.
      ASSERT_TRUE(chosen) << c.m_what;
      EXPECT_STREQ(chosen->m_link.c_str(), c.m_expected) << c.m_what;
    }
  }
}

// The notice's versions share the room of its line: whole while they fit, else each takes half, or
// what the other leaves. Measured here one pixel a byte, so the ellipsis is three pixels wide.
TEST(UpdateChoiceTest, NoticeVersionsShareTheLine)
{
  const auto bytes = [](const String& text) { return int(text.Length()); };
  const std::string e = "\xE2\x80\xA6";
  // At 100 bytes it exceeds the 60 pixels left for both versions, so it is cut in each case that
  // uses it.
  const std::string longer(100, '8');
  // The fixed words take 17 + 23 pixels; 60 of the 100 are left for the versions.
  struct Case
  {
    std::string m_installed;
    std::string m_available;
    // Beside "5.0", which takes 3 of the 60 pixels, a long version gets 57: 54 digits plus the
    // 3-pixel ellipsis. Two long ones get 30 each, so 27 digits plus the ellipsis. Control
    // characters and the bidirectional override are dropped, while the printable "[31m" after the
    // escape stays.
    std::string m_shownInstalled;
    std::string m_shownAvailable;
  } const cases[] = {
    { "5.0", "5.2", "5.0", "5.2" },
    { std::string(30, '0'), std::string(30, '8'), std::string(30, '0'), std::string(30, '8') },
    { "5.0", longer, "5.0", std::string(54, '8') + e },
    { longer, "5.2", std::string(54, '8') + e, "5.2" },
    { longer, longer, std::string(27, '8') + e, std::string(27, '8') + e },
    { "5.0\r\n\x1B[31m", "5.2\t\xE2\x80\xAE", "5.0[31m", "5.2" },
  };
  for (const Case& c : cases)
  {
    Updater::UpdateEntry entry;
    entry.m_installedVersion = c.m_installed.c_str();
    entry.m_newVersion = c.m_available.c_str();
    const UI::UpdateNoticeTexts texts = UI::BuildUpdateNoticeTexts(entry, bytes, bytes, 100);
    EXPECT_EQ(std::string(texts.m_secondLine.c_str()), "version " + c.m_shownInstalled + ", you may") << c.m_installed;
    EXPECT_EQ(std::string(texts.m_link.c_str()), "download version " + c.m_shownAvailable + " here.") << c.m_available;
    EXPECT_LE(bytes(texts.m_secondLine) + bytes(texts.m_link), 100);
  }
}

} // namespace
