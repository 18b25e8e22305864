#include "UI/Controls/ComboBoxItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::ComboBoxItems;

std::vector<String> Texts(std::initializer_list<const char*> texts)
{
  std::vector<String> out;
  for (const char* text : texts)
    out.push_back(String(text));
  return out;
}

// The widest text through every change of the items, with the number of texts measured for each change
// and the question after it: widths are measured once, then kept, and measured anew for another font or
// when a text no longer measures as it did.
TEST(ComboBoxItemsTest, WidestTextIsKeptAsItemsChange)
{
  int fontA = 0;
  int fontB = 0;
  const void* font = &fontA;
  int perByte = 10;
  int measured = 0;
  ComboBoxItems items([&]() { return font; },
                      [&](const String& text) {
                        ++measured;
                        return perByte * static_cast<int>(text.Length());
                      });
  enum Op { kAdd, kInsert, kReplace, kRemove, kAssign, kClear, kFontB, kNoFont, kDrift };
  struct Case
  {
    Op op;
    unsigned int index;
    const char* text;
    bool changed;
    int widest;
    int measured;
  };
  const Case cases[] = {
    { kAdd, 0, "ab", true, 20, 1 },         // counted at the first question
    { kAdd, 0, "abcdefgh", true, 80, 1 },   { kAdd, 0, "abcd", true, 80, 1 },
    { kReplace, 1, "a", true, 40, 2 },      // the old text and the new one
    { kInsert, 0, "abcdef", true, 60, 1 },  { kRemove, 0, "", true, 40, 1 },
    { kRemove, 9, "", false, 40, 0 },       { kInsert, 9, "x", false, 40, 0 },
    { kReplace, 3, "x", false, 40, 0 },     { kInsert, 3, "abc", true, 40, 1 }, // the end is a place too
    { kAssign, 0, "", true, 30, 2 },        // "x", "xyz": measured again when asked
    { kClear, 0, "", true, 0, 0 },          { kAdd, 0, "abcd", true, 40, 1 },
    { kAdd, 0, "ab", true, 40, 1 },         { kFontB, 0, "", true, 80, 2 },
    { kDrift, 1, "", true, 120, 2 },        // "ab" measures 60, not 40: everything anew
    { kNoFont, 0, "", true, 0, 0 },         { kAdd, 0, "ab", true, 0, 0 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " at " << c.index << " " << c.text);
    measured = 0;
    bool changed = true;
    switch (c.op)
    {
    case kAdd: changed = items.Add(String(c.text), checked_value<float>()); break;
    case kInsert: changed = items.Insert(c.index, String(c.text), checked_value<float>()); break;
    case kReplace: changed = items.Replace(c.index, String(c.text), checked_value<float>()); break;
    case kRemove: changed = items.Remove(c.index); break;
    case kAssign: changed = items.Assign(Texts({ "x", "xyz" })); break;
    case kClear: changed = items.Clear(); break;
    case kFontB: font = &fontB; perByte = 20; break;
    case kNoFont: font = nullptr; break;
    case kDrift:
      perByte = 30;
      changed = items.Remove(c.index);
      break;
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(items.GetWidestWidth(), c.widest);
    EXPECT_EQ(measured, c.measured);
    EXPECT_EQ(items.GetCount(), items.GetTexts().size());
  }
}

TEST(ComboBoxItemsTest, Finders)
{
  ComboBoxItems items;
  const char* texts[] = { "", "xaBc", "2.0", "ab", "seven", "2" };
  for (const char* text : texts)
    items.Add(String(text), std::string(text) == "seven" ? checked_value<float>(7.0f) : checked_value<float>());
  struct Case
  {
    const char* find;
    int number;     // FindNumber with the text read as a number; -1: none
    int text;       // FindText
    int containing; // FindContaining
  };
  const Case cases[] = {
    { "AB", -1, -1, 1 }, { "ab", -1, 3, 1 },  { "2", 2, 5, 2 },    { "7", 4, -1, -1 },
    { "", -1, 0, 1 },    { "2.0", 2, 2, 2 },  { "zz", -1, -1, -1 }, { "SEVEN", -1, -1, 4 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.find);
    const checked_value<float> number = String(c.find).ToFloat();
    EXPECT_EQ(static_cast<int>(items.FindNumber(number.GetValueOr(-1.0f)).GetValueOr(-1u)), c.number);
    EXPECT_EQ(static_cast<int>(items.FindText(String(c.find)).GetValueOr(-1u)), c.text);
    EXPECT_EQ(static_cast<int>(items.FindContaining(String(c.find)).GetValueOr(-1u)), c.containing);
  }
  EXPECT_FALSE(ComboBoxItems().FindContaining(String("")).IsValid());
}

// Stepping wraps at both ends; without a current index both directions give the first.
TEST(ComboBoxItemsTest, StepWraps)
{
  struct Case
  {
    int current; // -1: none
    size_t count;
    bool forward;
    unsigned int next;
  };
  const Case cases[] = {
    { 2, 3, true, 0 }, { 0, 3, false, 2 }, { -1, 3, false, 0 }, { -1, 3, true, 0 }, { 1, 3, true, 2 },
    { 0, 1, true, 0 }, { 0, 1, false, 0 }, { 7, 3, true, 2 },   { 4, 5, true, 0 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.current << " of " << c.count << (c.forward ? " forward" : " back"));
    const checked_value<unsigned int> current =
      c.current < 0 ? checked_value<unsigned int>() : checked_value<unsigned int>(static_cast<unsigned int>(c.current));
    EXPECT_EQ(ComboBoxItems::Step(current, c.count, c.forward), c.next);
  }
}

} // namespace
