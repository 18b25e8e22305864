#include "CrashReporter/App/ReporterTexts.h"
#include "ReportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kTail = "  This could be caused by %1 or other software currently in use.  Please submit this report "
                          "to help Halcyra understand your environment and improve our products.  This is extremely "
                          "important to us.";

const char* const kDumpKept = "The crash dump file is in your crash reports folder.  You can send it to Halcyra support "
                              "yourself.";

std::string Tail(const std::string& product)
{
  std::string tail = kTail;
  tail.replace(tail.find("%1"), 2, product);
  return tail;
}

TEST(ReporterTextsTest, ExplanationNamesProductAndHostProgram)
{
  struct Case
  {
    const char* m_what;
    std::map<std::string, std::string> m_records;
    std::string m_expected;
  };
  const Case cases[] = {
    { "host program named", { { "BreakpadProductDisplay", "Echo Pro" }, { "HostProgramDisplayName", "Studio Host" } },
      "The plugin Echo Pro running in Studio Host has detected an error." + Tail("Echo Pro") },
    { "no host program", { { "BreakpadProductDisplay", "Echo Pro" } }, "Echo Pro has detected an error." + Tail("Echo Pro") },
    { "host program empty", { { "BreakpadProductDisplay", "Echo Pro" }, { "HostProgramDisplayName", "" } },
      "Echo Pro has detected an error." + Tail("Echo Pro") },
    { "display name empty", { { "BreakpadProductDisplay", "" }, { "BreakpadProduct", "Echo" } },
      "Echo has detected an error." + Tail("Echo") },
    { "no product keys", { { "HostProgramDisplayName", "Studio Host" } },
      "The plugin unknown running in Studio Host has detected an error." + Tail("unknown") },
    { "no product keys, no host", { { "BreakpadVersion", "1.0" } }, "unknown has detected an error." + Tail("unknown") },
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(c.m_records);
    ASSERT_TRUE(report) << c.m_what;
    EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()), c.m_expected) << c.m_what;
  }
  EXPECT_EQ(std::string(UI::BuildExplanationText(nullptr).c_str()), "unknown has detected an error." + Tail("unknown"));
}

TEST(ReporterTextsTest, PercentSignsInTheReportsTextsAreShownAsTheyAre)
{
  struct Case
  {
    std::string m_product;
    std::string m_host;
  };
  const Case cases[] = {
    { "A %2 B", "H" }, { "%1", "%2" }, { "%2", "%1" }, { "100%", "%%" }, { "%%1", "50%2" }, { "P", "%1 and %2" },
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CrashReport> report =
      hc::test::MakeReport({ { "BreakpadProductDisplay", c.m_product }, { "HostProgramDisplayName", c.m_host } });
    ASSERT_TRUE(report);
    EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()),
              "The plugin " + c.m_product + " running in " + c.m_host + " has detected an error." +
                Tail(c.m_product))
      << c.m_product << " / " << c.m_host;
  }
  const char* const messages[] = { "%1", "%2 of 100%", "%%" };
  for (const char* message : messages)
  {
    EXPECT_EQ(std::string(UI::BuildResultsText(String(), message).c_str()),
              "There was an error posting the crash report.  " + std::string(message) + "\n\n" + kDumpKept);
    EXPECT_EQ(std::string(UI::BuildResultsText(message, String()).c_str()),
              "The crash report was posted successfully.\n\nThe server ID for this crash is " + std::string(message) + ".");
  }
}

TEST(ReporterTextsTest, ResultsTextShowsTheIdOrTheError)
{
  EXPECT_STREQ(UI::BuildResultsText("abc-123", String()).c_str(),
               "The crash report was posted successfully.\n\nThe server ID for this crash is abc-123.");
  EXPECT_STREQ(UI::BuildResultsText("abc-123", "").c_str(),
               "The crash report was posted successfully.\n\nThe server ID for this crash is abc-123.");
  // A success whose answer named no identifier (200 "OK", 204) says nothing of one.
  EXPECT_STREQ(UI::BuildResultsText(String(), "").c_str(), "The crash report was posted successfully.");
  EXPECT_STREQ(UI::BuildResultsText("", String()).c_str(), "The crash report was posted successfully.");
  EXPECT_EQ(std::string(UI::BuildResultsText(String(), "Connection refused").c_str()),
            "There was an error posting the crash report.  Connection refused\n\n" + std::string(kDumpKept));
  EXPECT_STREQ(UI::BuildResultsText(String(), "The crash dump file \"x.dmp\" was not found.", false).c_str(),
               "There was an error posting the crash report.  The crash dump file \"x.dmp\" was not found.\n\nNo "
               "crash dump was sent.  You can tell Halcyra support what happened instead.");
  // Whether a dump is kept says nothing about a success.
  EXPECT_STREQ(UI::BuildResultsText("abc-123", String(), false).c_str(),
               "The crash report was posted successfully.\n\nThe server ID for this crash is abc-123.");
  // A success whose answer broke off before an identifier came says so, and is still a success.
  EXPECT_STREQ(UI::BuildResultsText(String(), "No identifier came.", true, true).c_str(),
               "The crash report was posted successfully.  No identifier came.");
}

// Names in another encoding than UTF-8 (here Latin-1, and a cut-off sequence) show with U+FFFD in the
// places of the bytes that are not UTF-8, and the rest of the explanation stays whole.
TEST(ReporterTextsTest, NamesThatAreNotUtf8ShowWithReplacementCharacters)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport(
    { { "BreakpadProductDisplay", "Caf\xE9 Studio \xFF\xFE" }, { "HostProgramDisplayName", "H\xF6st \xC3\x28" } });
  ASSERT_TRUE(report);
  const std::string product = "Caf\xEF\xBF\xBD Studio \xEF\xBF\xBD\xEF\xBF\xBD";
  EXPECT_EQ(std::string(UI::GetReportProductName(report.get()).c_str()), product);
  EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()),
            "The plugin " + product + " running in H\xEF\xBF\xBDst \xEF\xBF\xBD( has detected an error." + Tail(product));
}

// A window shows a few hundred characters of a name at most; the texts keep no more, cut where a
// character starts.
TEST(ReporterTextsTest, LongNamesAreCutWithAnEllipsis)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  };
  const Case cases[] = {
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(257, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(1000000, 'p'), std::string(256, 'p') + ellipsis },
    // The 256th byte is inside a two-byte character: the cut comes before it.
    { std::string(255, 'p') + "\xC3\xA9" + "tail", std::string(255, 'p') + ellipsis },
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CrashReport> report =
      hc::test::MakeReport({ { "BreakpadProductDisplay", c.m_name }, { "HostProgramDisplayName", c.m_name } });
    ASSERT_TRUE(report);
    EXPECT_EQ(std::string(UI::GetReportProductName(report.get()).c_str()), c.m_shown) << c.m_name.size();
    EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()),
              "The plugin " + c.m_shown + " running in " + c.m_shown + " has detected an error." + Tail(c.m_shown));
  }
}

// Names too long for the explanation's box are cut further, both after the same most characters with
// which the sentence still fits: a short name stays whole, a letter keeps its marks, a blank before the
// cut goes. The box here takes a number of bytes; the names are given as their characters.
TEST(ReporterTextsTest, ExplanationCutsTheNamesToFitItsBox)
{
  using Characters = std::vector<std::string>;
  const auto repeat = [](const Characters& unit, size_t times) {
    Characters characters;
    for (size_t i = 0; i < times; ++i)
      characters.insert(characters.end(), unit.begin(), unit.end());
    return characters;
  };
  const auto join = [](const Characters& characters, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < characters.size(); ++i)
      text += characters[i];
    return text;
  };
  // The expected text, found by trying every count from the most down.
  const auto expected = [&](const Characters& product, const Characters& host, size_t limit) {
    const auto cut = [&](const Characters& name, size_t count) {
      if (count >= name.size())
        return join(name, count);
      std::string kept = join(name, count);
      while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
      return kept + "\xE2\x80\xA6";
    };
    std::string text;
    for (size_t count = std::max(product.size(), host.size()) + 1; count-- > 0;)
    {
      text = "The plugin " + cut(product, count) + " running in " + cut(host, count) + " has detected an error." +
             Tail(cut(product, count));
      if (text.size() <= limit)
        break;
    }
    return text;
  };
  const Characters studio = { "S", "t", "u", "d", "i", "o" };
  const Characters words = repeat({ "E", "c", "h", "o", " ", "P", "r", "o", " " }, 20);
  struct Case
  {
    const char* m_what;
    Characters m_product;
    Characters m_host;
    std::vector<size_t> m_limits;
  };
  const Case cases[] = {
    { "short names", { "E", "c", "h", "o" }, studio, { 400 } },
    { "long product", repeat({ "W" }, 200), studio, { 400, 401 } },
    { "long host", { "E", "c", "h", "o" }, repeat({ "W" }, 200), { 400, 401 } },
    { "both long", repeat({ "A" }, 150), repeat({ "B" }, 200), { 400, 401, 402 } },
    { "wide characters", repeat({ "\xE6\xBC\xA2" }, 80), studio, { 400, 401, 402 } },
    { "combining marks", repeat({ "e\xCC\x81" }, 80), studio, { 400, 401, 402 } },
    { "blank before the cut", words, studio, { 380, 381, 382, 383, 384, 385, 386, 387, 388 } },
    { "nothing fits", repeat({ "W" }, 200), studio, { 10 } },
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(
      { { "BreakpadProductDisplay", join(c.m_product, c.m_product.size()) },
        { "HostProgramDisplayName", join(c.m_host, c.m_host.size()) } });
    ASSERT_TRUE(report);
    for (size_t limit : c.m_limits)
    {
      const String text =
        UI::BuildExplanationText(report.get(), [limit](const String& text) { return text.Length() <= limit; });
      EXPECT_EQ(std::string(text.c_str()), expected(c.m_product, c.m_host, limit)) << c.m_what << " " << limit;
    }
  }
}

// The report's names are shown on the explanation's line, not as the report's writer laid them out:
// line breaks, tabs and terminal escapes are no part of a name, and the bidirectional controls would
// show it in another order than its letters.
TEST(ReporterTextsTest, NamesShowWithoutTheirControlCharacters)
{
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  };
  const Case cases[] = {
    { "Echo\r\nPro", "EchoPro" },
    { "Echo\n\nSecond line\rThird", "EchoSecond lineThird" },
    { "\tEcho\tPro", "EchoPro" },
    { "\x1B[31mEcho\x1B[0m", "[31mEcho[0m" },
    { "Echo\xE2\x80\xAEorP", "EchoorP" },
    { "Echo\xC2\x85Pro\x7F", "EchoPro" },
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CrashReport> report =
      hc::test::MakeReport({ { "BreakpadProductDisplay", c.m_name }, { "HostProgramDisplayName", c.m_name } });
    ASSERT_TRUE(report);
    EXPECT_EQ(std::string(UI::GetReportProductName(report.get()).c_str()), c.m_shown) << c.m_name;
    EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()),
              "The plugin " + c.m_shown + " running in " + c.m_shown + " has detected an error." + Tail(c.m_shown))
      << c.m_name;
  }  // A name of nothing but controls is no name.
  std::unique_ptr<CrashReport> report =
    hc::test::MakeReport({ { "BreakpadProductDisplay", "\r\n\t" }, { "HostProgramDisplayName", "\x1B" } });
  ASSERT_TRUE(report);
  EXPECT_EQ(std::string(UI::BuildExplanationText(report.get()).c_str()), "unknown has detected an error." + Tail("unknown"));
}

TEST(ReporterTextsTest, UploadResultMessages)
{
  struct Case
  {
    int m_result;
    String m_message;
    const char* m_expected; // null: a null text
  };
  const Case cases[] = {
    { 0, String(), nullptr },
    { 1, String(), "A network error occurred while sending the report." },
    { 1, "", "A network error occurred while sending the report." },
    { 1, "Couldn't connect to server", "Couldn't connect to server" },
    { 2, "", "An unknown error occurred while sending the report." },
    { 2, "Timeout", "Timeout" },
    { 3, "", "" },
  };
  for (const Case& c : cases)
  {
    const String message = UI::GetUploadResultMessage(c.m_result, c.m_message);
    if (c.m_expected == nullptr)
      EXPECT_TRUE(message.IsEmpty()) << c.m_result;
    else
      EXPECT_STREQ(message.c_str(), c.m_expected) << c.m_result;
  }
}

TEST(ReporterTextsTest, ServerParametersAreReadWithoutAddingFields)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport(
    { { "BreakpadProduct", "Echo" }, { "BreakpadServerParameterPrefix_REFCON_ID", "4711" } });
  ASSERT_TRUE(report);
  EXPECT_STREQ(UI::FindServerParameter(report.get(), "REFCON_ID").c_str(), "4711");
  EXPECT_TRUE(UI::FindServerParameter(report.get(), "LICENSE_TYPE").IsNull());
  // The lookup of an absent edition must not add an empty field to the upload.
  EXPECT_EQ(report->GetServerParameters().size(), 1u);
  EXPECT_TRUE(UI::FindServerParameter(nullptr, "REFCON_ID").IsNull());
}

} // namespace
