#include "UI/Controls/ListBoxSelection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using UI::ListBoxSelection;

// Runs a script of steps, blank separated: "S2" selects row 2, "M1,3" marks the range 1..3, "T2"
// toggles row 2's mark, "K" clears the marks, "D" deselects, "c2" makes row 2 current, "a2" sets the
// anchor, "+2" inserts before row 2, "-2" removes row 2, "C" clears the list.
void RunSteps(ListBoxSelection& selection, const std::string& script)
{
  std::istringstream steps(script);
  std::string step;
  while (steps >> step)
  {
    const char* arguments = step.c_str() + 1;
    char* rest = nullptr;
    const unsigned int a = static_cast<unsigned int>(std::strtoul(arguments, &rest, 10));
    const unsigned int b = *rest == ',' ? static_cast<unsigned int>(std::strtoul(rest + 1, nullptr, 10)) : 0;
    switch (step[0])
    {
    case 'S': selection.Select(a); break;
    case 'M': selection.MarkRange(a, b); break;
    case 'T': selection.SetMark(a, !selection.IsMarked(a)); break;
    case 'K': selection.ClearMarks(); break;
    case 'D': selection.Deselect(); break;
    case 'c': selection.SetCurrent(a); break;
    case 'a': selection.SetAnchor(a); break;
    case '+': selection.Insert(a); break;
    case '-': selection.Remove(a); break;
    case 'C': selection.Clear(); break;
    default: FAIL() << "unknown step " << step;
    }
  }
}

// The marks, row by row, then the current row and the anchor: "00100 c2 a0".
std::string State(const ListBoxSelection& selection)
{
  std::string out;
  for (size_t i = 0; i < selection.GetCount(); ++i)
    out += selection.IsMarked(i) ? '1' : '0';
  const checked_value<unsigned int>& current = selection.GetCurrent();
  out += current.IsValid() ? " c" + std::to_string(current.GetValue()) : std::string(" c-");
  return out + " a" + std::to_string(selection.GetAnchor());
}

TEST(ListBoxSelectionTest, StepTable)
{
  struct Case
  {
    unsigned int rows;
    const char* script;
    const char* state;
  };
  const Case cases[] = {
    // Selecting, marking and an index past the rows.
    { 5, "S2", "00100 c2 a0" },
    { 5, "S2 S9", "00100 c2 a0" },
    { 5, "S1 T3 S4", "00001 c4 a0" },
    { 5, "T1 T3 T1", "00010 c- a0" },
    { 5, "S1 T3 K", "00000 c1 a0" },
    { 5, "T9 c9 a9", "00000 c- a0" },
    { 5, "S2 D", "00000 c- a0" },
    { 5, "T2 D", "00100 c- a0" },
    { 5, "M3,1", "01110 c- a0" },
    { 5, "S0 M1,9", "01111 c0 a0" },
    { 5, "M7,9", "00000 c- a0" },
    { 0, "M0,3 S0", " c- a0" },
    // The anchor follows its row, and goes back to the top when its row goes or the list is cleared.
    { 5, "a2 +0", "000000 c- a3" },
    { 5, "a2 +2", "000000 c- a3" },
    { 5, "a2 +3", "000000 c- a2" },
    { 5, "a2 -0", "0000 c- a1" },
    { 5, "a2 -2", "0000 c- a0" },
    { 5, "a2 -4", "0000 c- a2" },
    { 5, "a2 -9", "00000 c- a2" },
    { 5, "a3 C", " c- a0" },
    { 5, "a3 C +0 +0", "00 c- a1" }, // the anchor at the top is the first row
    // The current row and the marks follow their rows.
    { 5, "S2 +0", "000100 c3 a1" },
    { 5, "S2 +2", "000100 c3 a0" },
    { 5, "S2 +3", "001000 c2 a0" },
    { 5, "S2 -1", "0100 c1 a0" },
    { 5, "S2 -2", "0000 c- a0" },
    { 2, "+9", "000 c- a0" },
    // Clearing the marks reaches every marked row wherever inserts and removals moved it.
    { 5, "T4 +0 K", "000000 c- a1" },
    { 5, "T0 T4 -2 K", "0000 c- a0" },
    { 5, "T3 -0 -0 K", "000 c- a0" },
    { 5, "T0 -0 T3 +0 K", "00000 c- a1" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows: " << c.script);
    ListBoxSelection selection;
    for (unsigned int i = 0; i < c.rows; ++i)
      selection.Insert(i);
    RunSteps(selection, c.script);
    EXPECT_EQ(State(selection), c.state);
  }
}

TEST(ListBoxSelectionTest, MarkedRowsAscending)
{
  ListBoxSelection selection;
  for (unsigned int i = 0; i < 8; ++i)
    selection.Insert(i);
  RunSteps(selection, "T6 T1 T4 -0 +7");
  EXPECT_EQ(selection.GetMarked(), std::vector<unsigned int>({ 0, 3, 5 }));
  EXPECT_FALSE(selection.Select(8));
  EXPECT_TRUE(selection.Select(7));
  EXPECT_EQ(selection.GetMarked(), std::vector<unsigned int>({ 7 }));
  EXPECT_TRUE(selection.Deselect());
  EXPECT_FALSE(selection.Deselect());
  EXPECT_TRUE(selection.GetMarked().empty());
}

} // namespace
