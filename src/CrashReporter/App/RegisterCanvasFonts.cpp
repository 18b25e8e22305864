/*
 * Turns a constant table of font settings into Font objects, one per row, and hands each to the
 * canvas under the row's index.
 */
#include "CrashReporter/App/RegisterCanvasFonts.h"

#include "UI/Canvas.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <boost/make_shared.hpp>

namespace UI {
namespace {

// A row's position is its slot number, so inserting or removing one in the middle renumbers the
// fonts after it.
const struct
{
  float m_fPointSize;
  int m_nAntialias;
  bool m_bBold;
  bool m_bItalic;
  bool m_bUnderline;
} kCanvasFonts[] = {
  { 12, 1, false, false, false }, // 0: ordinary text
  { 9, 0, false, false, false },
  { 8, 0, false, false, false },
  { 7, 0, false, false, false },
  { 12, 1, false, false, false },
  { 12, 1, false, false, true },
  { 21, 1, false, false, false },
  { 12, 1, false, true, false },
  { 12, 1, true, false, false },  // 8: the "Note: " label
  { 12, 0, false, false, true },  // 9: the download link
};

} // namespace

void RegisterCanvasFonts(Canvas* canvas)
{
  unsigned int slot = 0;
  for (const auto& row : kCanvasFonts)
  {
    FontDescription description;
    description.m_sFontName = "Arial";
    description.m_fPointSize = row.m_fPointSize;
    description.m_nAntialias = row.m_nAntialias;
    description.m_bBold = row.m_bBold;
    description.m_bItalic = row.m_bItalic;
    description.m_bUnderline = row.m_bUnderline;
    // The slot counts up with the rows, so the ninth row lands in slot 8; equal rows (0 and 4)
    // still get separate Font objects.
    canvas->SetFont(slot++, boost::make_shared<Font>(canvas, description));
  }
}

} // namespace UI
