#include "UI/Controls/FileExplorerView.h"

#include "ControlTest.h"
#include "TestEnvironment.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/WidgetCreatorTable.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

using UI::FileExplorerView;

boost::shared_ptr<UI::DIBits> Image(int width, int height, uint32_t color)
{
  return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(color));
}

class FileExplorerViewDrawing : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_root = hc::test::MakeTempSubdir(std::string("view-") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  FileExplorerView* MakeView(int width, int height)
  {
    // Expanders 7 x 7 red; icon cell 11 wide; folder icon 11 x 11 blue.
    FileExplorerView* view = new FileExplorerView(
      m_pFrame.get(), nullptr, String("Files"), nullptr, String("Explorer/Expanded"), Image(7, 7, 0xFFFF0000u),
      Image(1, 1, 0xFF000000u), Image(7, 7, 0xFFFF00FFu), Image(11, 11, 0xFF000000u), Image(1, 1, 0xFF000000u),
      Image(11, 11, 0xFF0000FFu), false);
    view->SetRect(0, 0, width, height);
    return view;
  }

  void Files(int count)
  {
    for (int i = 1; i <= count; ++i)
      hc::test::WriteFileBytes(m_root + "/file" + std::to_string(i) + ".xml", "");
  }

  // The first column of a visible row that holds a white text pixel, or -1.
  static int FirstWhiteColumn(const UI::DIBits& image, int row)
  {
    for (int x = 1; x < kClientWidth; ++x)
      for (int y = row * 19 + 1; y < row * 19 + 18; ++y)
        if ((PixelAt(image, x, y) & 0xFF0000u) > 0x800000u && (PixelAt(image, x, y) & 0xFFu) > 0x80u)
          return x;
    return -1;
  }

  std::string m_root;
};

TEST_F(FileExplorerViewDrawing, GeometryOfRowsAndScrollingIntoView)
{
  Files(12);
  FileExplorerView* view = MakeView(150, 190);
  view->SetRootFolder(m_root.c_str());
  ASSERT_EQ(12u, view->GetRows().size());
  EXPECT_EQ(10, view->GetVisibleRowCount());
  EXPECT_EQ(0u, view->RowAtPoint(UI::Point(0, 0)).GetValue());
  EXPECT_EQ(9u, view->RowAtPoint(UI::Point(149, 189)).GetValue());
  EXPECT_FALSE(view->RowAtPoint(UI::Point(150, 5)).IsValid());
  EXPECT_FALSE(view->RowAtPoint(UI::Point(-1, 5)).IsValid());
  // A row already in view changes nothing; the last row ends as the last fully visible one.
  view->EnsureRowVisible(9);
  EXPECT_EQ(0u, view->GetTopRow());
  view->EnsureRowVisible(11);
  EXPECT_EQ(2u, view->GetTopRow());
  EXPECT_EQ(2u, view->RowAtPoint(UI::Point(10, 5)).GetValue());
  view->EnsureRowVisible(0);
  EXPECT_EQ(0u, view->GetTopRow());
  EXPECT_TRUE(view->GetExpanderRect(12) == UI::Rect(999, 999, 999, 999));
  EXPECT_TRUE(view->GetExpanderRect(1) == UI::Rect(0, 12, 19, 37));

  // Exactly ten rows in 190 pixels: every row is wholly visible, so nothing scrolls.
  ASSERT_EQ(0, ::unlink((m_root + "/file11.xml").c_str()));
  ASSERT_EQ(0, ::unlink((m_root + "/file12.xml").c_str()));
  view->Rescan();
  view->EnsureRowVisible(9);
  EXPECT_EQ(0u, view->GetTopRow());
  // 185 pixels: the tenth row is cut, so it scrolls into view by one row.
  view->SetRect(0, 0, 150, 185);
  view->EnsureRowVisible(9);
  EXPECT_EQ(1u, view->GetTopRow());
}

TEST_F(FileExplorerViewDrawing, TheBarSpansTheRowsBelowTheViewAndScrollsIt)
{
  UI::InstallDefaultControlCreators();
  m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
  Files(12);
  FileExplorerView* view = MakeView(150, 190);
  UI::ScrollBar* bar = view->GetScrollBar();
  ASSERT_NE(nullptr, bar);
  view->SetRootFolder(m_root.c_str());
  // Twelve rows of 19 pixels under 190 pixels: two rows (38 pixels) lie below the view.
  EXPECT_EQ(0, bar->GetRange().first);
  EXPECT_EQ(38, bar->GetRange().second);
  EXPECT_TRUE(bar->IsVisible());

  bar->SetPosition(19);
  EXPECT_EQ(1u, view->GetTopRow());
  view->EnsureRowVisible(0);
  EXPECT_EQ(0, bar->GetPosition());
  view->EnsureRowVisible(11);
  EXPECT_EQ(38, bar->GetPosition());

  // With every row wholly visible the bar goes and the view is back at its top.
  ASSERT_EQ(0, ::unlink((m_root + "/file11.xml").c_str()));
  ASSERT_EQ(0, ::unlink((m_root + "/file12.xml").c_str()));
  view->Rescan();
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(0u, view->GetTopRow());
}

TEST_F(FileExplorerViewDrawing, FillsOutlinesExpandersAndTextPlaces)
{
  ASSERT_EQ(0, ::mkdir((m_root + "/dir").c_str(), 0700));
  Files(3);
  FileExplorerView* view = MakeView(120, 95);
  view->SetRootFolder(m_root.c_str());
  // Rows: dir, file1, file2, file3.
  view->AddFileToSelection(view->GetRows()[1].m_path);
  view->AddFolderToSelection(view->GetRows()[0].m_path);
  view->SetHighlightedPath(view->GetRows()[2].m_path);
  view->SetStarredPath(view->GetRows()[3].m_path);

  const boost::shared_ptr<UI::DIBits> image = Paint();
  // Fills at alpha 125 of the opaque view over black: the selection (green) and highlight colour.
  EXPECT_EQ(0xFF007D00u, PixelAt(*image, 110, 19 + 2) & 0xFFFFFFFFu);
  EXPECT_EQ(0xFF004200u, PixelAt(*image, 110, 38 + 2) & 0xFFFFFFFFu);
  EXPECT_EQ(0xFF007D00u, PixelAt(*image, 110, 2));
  // The expander of the collapsed folder at (4, (19 - 7) / 2), the folder icon at 4 + 7 + 1.
  EXPECT_EQ(0xFFFF0000u, PixelAt(*image, 4, 6));
  EXPECT_EQ(0xFFFF0000u, PixelAt(*image, 10, 12));
  EXPECT_EQ(0xFF0000FFu, PixelAt(*image, 12, 4));
  EXPECT_EQ(0xFF0000FFu, PixelAt(*image, 22, 14));
  // The border in the border colour at full alpha; an unfilled row stays black inside it.
  EXPECT_EQ(0xFF00FF00u, PixelAt(*image, 0, 60));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 110, 57 + 2));
  // Text in white: folder text from x 29 (11 + 7 + 11), file text from x 3, the star included.
  EXPECT_NEAR(29, FirstWhiteColumn(*image, 0), 1);
  EXPECT_NEAR(3, FirstWhiteColumn(*image, 3), 1);
  EXPECT_LT(FirstWhiteColumn(*image, 3), 8);

  // A view of effective alpha 100 fills at alpha 0: the selection does not show.
  view->SetAlpha(100);
  const boost::shared_ptr<UI::DIBits> faint = Paint();
  EXPECT_EQ(0xFF000000u, PixelAt(*faint, 110, 19 + 2));
}

TEST_F(FileExplorerViewDrawing, TheDropTargetIsOutlinedWhileDragging)
{
  Files(3);
  FileExplorerView* view = MakeView(120, 95);
  view->SetRootFolder(m_root.c_str());
  view->m_bDragging = true;
  view->m_pressedRow = 0;
  view->m_dropTargetRow = 2;
  const boost::shared_ptr<UI::DIBits> image = Paint();
  // Outline of row 2 (y 38 to 56) in the highlight colour at alpha 125; inside stays black.
  EXPECT_EQ(0xFF004200u, PixelAt(*image, 60, 38));
  EXPECT_EQ(0xFF004200u, PixelAt(*image, 60, 56));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 60, 47));
  // The pressed row itself is never outlined.
  view->m_dropTargetRow = 0;
  const boost::shared_ptr<UI::DIBits> still = Paint();
  EXPECT_EQ(0xFF000000u, PixelAt(*still, 60, 18));
}

} // namespace
