/*
 * Checks the labels, the close code and the answer of AlertButtons as plain data, without showing
 * a dialog. Make builds the button set of one wrapper, and the table gives the labels, the button
 * chosen and the expected result for each combination. Response codes follow the position of a
 * button and not its meaning, so reversing the order also changes which code counts as yes.
 */
#include "UI/Native/AlertButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using UI::Native::AlertButtons;

namespace {

// These name the button sets that Make can build; the values serve only to select a case there.
enum Wrapper
{
  kShowMessage,
  kOkCancel,
  kYesNo,
  kYesNoCancel,
  kRetryCancel
};

// The arguments each wrapper hands to RunAlert, with affirmativeFirst = !negativeDefault.
AlertButtons Make(Wrapper wrapper, bool negativeDefault)
{
  const bool affirmativeFirst = !negativeDefault;
  switch (wrapper)
  {
  // With a single button there is no order to choose, so negativeDefault is ignored here.
  case kShowMessage:
    return AlertButtons(false, false, true, false, false);
  case kOkCancel:
    return AlertButtons(true, false, affirmativeFirst, false, false);
  case kYesNo:
    return AlertButtons(true, true, affirmativeFirst, false, false);
  case kYesNoCancel:
    return AlertButtons(true, true, affirmativeFirst, true, false);
  case kRetryCancel:
    return AlertButtons(true, false, affirmativeFirst, false, true);
  }
  // Reached only by a value outside the enumeration, which then gets the single OK button.
  return AlertButtons(false, false, true, false, false);
}

// The separator is left out while the result is empty, so two labels give "Yes,No" with no leading
// comma.
std::string Join(const std::vector<const char*>& labels)
{
  std::string out;
  for (const char* label : labels)
    out += std::string(out.empty() ? "" : ",") + label;
  return out;
}

// Lies outside the response codes, which start at 1000, so it cannot be mistaken for a button.
const int kClose = -1;

struct Case
{
  Wrapper wrapper;
  bool negativeDefault;
  const char* labels;
  int chosen; // a response code, or kClose for the close button and Escape
  bool answer;
  int cancelled; // -1: no flag; 0/1: the flag's value afterwards
};

// Code 1000 is the first label, 1001 the second and 1002 the third. With "OK,Cancel" 1000 answers
// true, but with "Cancel,OK" it is 1001 that does.
const Case kCases[] = {
  { kShowMessage, false, "OK", 1000, true, -1 },
  { kShowMessage, false, "OK", kClose, true, -1 },
  { kShowMessage, true, "OK", 1000, true, -1 },
  { kOkCancel, false, "OK,Cancel", 1000, true, -1 },
  { kOkCancel, false, "OK,Cancel", 1001, false, -1 },
  { kOkCancel, false, "OK,Cancel", kClose, false, -1 },
  { kOkCancel, true, "Cancel,OK", 1000, false, -1 },
  { kOkCancel, true, "Cancel,OK", 1001, true, -1 },
  { kOkCancel, true, "Cancel,OK", kClose, false, -1 },
  { kYesNo, false, "Yes,No", 1000, true, -1 },
  { kYesNo, false, "Yes,No", 1001, false, -1 },
  { kYesNo, false, "Yes,No", kClose, false, -1 },
  { kYesNo, true, "No,Yes", 1000, false, -1 },
  { kYesNo, true, "No,Yes", 1001, true, -1 },
  { kYesNo, true, "No,Yes", kClose, false, -1 },
  // negativeDefault has no effect on the three-button box.
  { kYesNoCancel, false, "Yes,Cancel,No", 1000, true, 0 },
  { kYesNoCancel, false, "Yes,Cancel,No", 1001, false, 1 },
  { kYesNoCancel, false, "Yes,Cancel,No", 1002, false, 0 },
  { kYesNoCancel, false, "Yes,Cancel,No", kClose, false, 1 },
  { kYesNoCancel, true, "Yes,Cancel,No", 1000, true, 0 },
  { kYesNoCancel, true, "Yes,Cancel,No", 1002, false, 0 },
  { kRetryCancel, false, "Retry,Cancel", 1000, true, -1 },
  { kRetryCancel, false, "Retry,Cancel", 1001, false, -1 },
  { kRetryCancel, false, "Retry,Cancel", kClose, false, -1 },
  { kRetryCancel, true, "Cancel,Retry", 1000, false, -1 },
  { kRetryCancel, true, "Cancel,Retry", 1001, true, -1 },
  { kRetryCancel, true, "Cancel,Retry", kClose, false, -1 },
};

TEST(AlertButtonsTest, LabelsDefaultAndAnswerAcrossWrappers)
{
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.labels) + " chosen " + std::to_string(c.chosen) +
                 (c.negativeDefault ? " negativeDefault" : ""));
    const AlertButtons buttons = Make(c.wrapper, c.negativeDefault);
    EXPECT_EQ(Join(buttons.GetLabels()), c.labels);
    // Closing has no code of its own: the object names the button it stands for, and the answer is
    // then taken as if that button had been pressed.
    const int code = c.chosen == kClose ? buttons.GetCloseCode() : c.chosen;
    if (c.cancelled < 0)
    {
      // Button sets without a cancelled flag are asked with a null pointer, which GetAnswer has to
      // accept.
      EXPECT_EQ(buttons.GetAnswer(code, nullptr), c.answer);
      continue;
    }
    // The flag is written whatever it held before.
    for (bool before : { false, true })
    {
      // Starting from both values catches a flag that is left untouched and merely happens to be
      // right.
      bool cancelled = before;
      EXPECT_EQ(buttons.GetAnswer(code, &cancelled), c.answer);
      EXPECT_EQ(cancelled, c.cancelled == 1);
    }
  }
}

// The same meaning moves with the order: No is 1001 in "Yes,No" and 1000 in "No,Yes". In the
// three-button box Cancel stands second, so closing gives 1001 although No is there as well.
TEST(AlertButtonsTest, CloseChoosesCancelThenNoThenOk)
{
  EXPECT_EQ(Make(kYesNoCancel, false).GetCloseCode(), 1001);
  EXPECT_EQ(Make(kYesNo, false).GetCloseCode(), 1001);
  EXPECT_EQ(Make(kYesNo, true).GetCloseCode(), 1000);
  EXPECT_EQ(Make(kOkCancel, true).GetCloseCode(), 1000);
  EXPECT_EQ(Make(kShowMessage, false).GetCloseCode(), 1000);
}

} // namespace
