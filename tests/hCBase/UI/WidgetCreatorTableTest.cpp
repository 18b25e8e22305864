/*
 * Checks a table of widget creators, in which each slot holds an optional callable and an empty
 * slot creates null. The tests fill slots through chained setters, call the matching create
 * methods and compare the returned pointers with fixed markers. They also cover copying one slot,
 * copying or assigning a whole table, and the shared default table.
 */
#include "UI/WidgetCreatorTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table only passes pointers on, so marker values stand for frames, windows and widgets.
template <class T>
T* Marker(uintptr_t value)
{
  // The result must never be dereferenced; it is good for comparing and passing on.
  return reinterpret_cast<T*>(value);
}

// The values are non-null and differ from each other, so a swapped argument or a creator in the
// wrong slot shows up as a wrong pointer.
UI::Frame* const kFrame = Marker<UI::Frame>(0x10);
UI::Window* const kParent = Marker<UI::Window>(0x20);
UI::FocusIndicator* const kIndicator = Marker<UI::FocusIndicator>(0x30);
UI::ScrollBar* const kScrollBar = Marker<UI::ScrollBar>(0x40);
UI::PushButton* const kButton = Marker<UI::PushButton>(0x50);

} // namespace

// Every creator slot is tried here, including the spare ones, so a call on an empty slot must
// return null rather than throw.
TEST(WidgetCreatorTableTest, AnEmptyTableCreatesNothing)
{
  UI::WidgetCreatorTable table;
  EXPECT_EQ(table.CreateFocusIndicator(kFrame, kParent), nullptr);
  EXPECT_EQ(table.CreateToolTip(kFrame, kParent), nullptr);
  EXPECT_EQ(table.CreatePushButton(kFrame, kParent, "n", "c", "l"), nullptr);
  EXPECT_EQ(table.CreateScrollBar(kFrame, kParent, "n", 1), nullptr);
  EXPECT_EQ(table.CreateComboBox(kFrame, kParent, "n", "t", nullptr), nullptr);
  EXPECT_EQ(table.CreateComboBoxPopup(nullptr, nullptr), nullptr);
  EXPECT_EQ(table.CreateCheckBox(kFrame, kParent, "n", "l"), nullptr);
  EXPECT_EQ(table.CreateSpare7(kFrame, kParent, "a", "b", 1), nullptr);
  EXPECT_EQ(table.CreateSplitter(kFrame, kParent, "n", 0, true), nullptr);
  EXPECT_EQ(table.CreateSpare9(kFrame, kParent, "a", 1, 2), nullptr);
  EXPECT_EQ(table.CreateSpare10(kFrame, kParent, "a", "b", 1, 2), nullptr);
}

TEST(WidgetCreatorTableTest, CreatorsGetTheArgumentsUnchangedAndSettersChain)
{
  std::vector<std::string> calls;
  UI::WidgetCreatorTable table;
  // Setters return the table itself; if they returned a copy, the second creator would be lost
  // with the temporary.
  UI::WidgetCreatorTable& chained =
    table
      .SetFocusIndicatorCreator([&](UI::Frame* frame, UI::Window* parent) {
        calls.push_back(std::string("focus ") + (frame == kFrame ? "frame" : "?") + (parent ? " parent" : " none"));
        return kIndicator;
      })
      .SetScrollBarCreator([&](UI::Frame*, UI::Window*, const String& name, UI::Orientation orientation) {
        calls.push_back(std::string("scroll ") + name.c_str() + " " + std::to_string(orientation));
        return kScrollBar;
      });
  EXPECT_EQ(&chained, &table);
  EXPECT_EQ(table.CreateFocusIndicator(kFrame, nullptr), kIndicator);
  EXPECT_EQ(table.CreateScrollBar(kFrame, kParent, "Vertical ScrollBar", 1), kScrollBar);
  // Filling two slots leaves the others empty, and the list below shows that this call reached
  // neither creator.
  EXPECT_EQ(table.CreatePushButton(kFrame, kParent, "n", "c", "l"), nullptr);
  // A null parent passes through as null, and the log holds the calls in order, one per create.
  EXPECT_EQ(calls, (std::vector<std::string>{ "focus frame none", "scroll Vertical ScrollBar 1" }));
}

TEST(WidgetCreatorTableTest, CopiesTakeOneSlotOrAll)
{
  UI::WidgetCreatorTable defaults;
  defaults.SetFocusIndicatorCreator([](UI::Frame*, UI::Window*) { return kIndicator; })
    .SetPushButtonCreator(
      [](UI::Frame*, UI::Window*, const String&, const String&, const String&) { return kButton; });

  // What the reporter's start-up does with its canvas's table.
  UI::WidgetCreatorTable canvasTable;
  canvasTable.CopyFocusIndicatorCreator(defaults);
  EXPECT_EQ(canvasTable.CreateFocusIndicator(kFrame, nullptr), kIndicator);
  // The button creator in defaults must not come along with the single-slot copy.
  EXPECT_EQ(canvasTable.CreatePushButton(kFrame, kParent, "n", "c", "l"), nullptr);

  // An empty slot copies as empty.
  UI::WidgetCreatorTable empty;
  // The slot was filled above, so this shows that copying from an empty slot clears the target
  // instead of leaving it as it was.
  canvasTable.CopyFocusIndicatorCreator(empty);
  EXPECT_EQ(canvasTable.CreateFocusIndicator(kFrame, nullptr), nullptr);

  UI::WidgetCreatorTable copy(defaults);
  EXPECT_EQ(copy.CreatePushButton(kFrame, kParent, "n", "c", "l"), kButton);
  // Assignment replaces every slot, which means an empty source also removes creators.
  copy = empty;
  EXPECT_EQ(copy.CreatePushButton(kFrame, kParent, "n", "c", "l"), nullptr);
  // The copy owns its slots: clearing it has not changed the table it came from.
  EXPECT_EQ(defaults.CreatePushButton(kFrame, kParent, "n", "c", "l"), kButton);
}

TEST(WidgetCreatorTableTest, TheDefaultTableIsOneMutableTable)
{
  UI::WidgetCreatorTable& first = UI::GetDefaultWidgetCreators();
  // Both calls must give the same address, otherwise creators set through one reference would be
  // missed by other callers.
  EXPECT_EQ(&first, &UI::GetDefaultWidgetCreators());
  EXPECT_EQ(first.CreateSpare7(kFrame, kParent, "a", "b", 1), nullptr);
}
