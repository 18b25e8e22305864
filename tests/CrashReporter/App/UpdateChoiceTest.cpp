#include "CrashReporter/App/UpdateChoice.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::shared_ptr<Updater::UpdateEntry>>;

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
    int m_refconID;
    String m_licenseType;
    const char* m_expected; // the chosen entry's link; null for none
  };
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
      ASSERT_TRUE(chosen) << c.m_what;
      EXPECT_STREQ(chosen->m_link.c_str(), c.m_expected) << c.m_what;
    }
  }
}

} // namespace
