#include "Util/ShownName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name is shown whole up to 256 bytes; a longer one is cut where a character starts and ends in an
// ellipsis, after bytes that are not UTF-8 became U+FFFD (which may make it longer).
TEST(ShownNameTest, LongNamesAreCutWhereACharacterStarts)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  } const cases[] = {
    { "crash.dmp", "crash.dmp" },
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(257, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(3000000, 'p'), std::string(256, 'p') + ellipsis },
    // The 256th byte is inside a two-byte character, or inside the third U+FFFD: the cut comes before it.
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
    { std::string(250, 'p') + "\xE9\xE9\xE9", std::string(250, 'p') + replacement + replacement + ellipsis },
    { "Caf\xE9", "Caf" + replacement },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::ShownName(String(c.m_name.data(), static_cast<uint32_t>(c.m_name.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_name.size();
  }
  EXPECT_TRUE(Util::ShownName(String()).IsNull());
  EXPECT_TRUE(Util::ShownName(String("")).IsEmpty());
}

// The cut alone, for names the system gave (a file's path): the same cut, the bytes left as they are.
TEST(ShownNameTest, TheCutAloneKeepsTheBytes)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  } const cases[] = {
    { "caf\xE9.xml", "caf\xE9.xml" },
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(254, 'p') + "\xE9\xE9\xE9", std::string(254, 'p') + "\xE9\xE9" + ellipsis },
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::CutShownName(String(c.m_name.data(), static_cast<uint32_t>(c.m_name.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_name.size();
  }
}

} // namespace
