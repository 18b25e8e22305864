/*
 * Shows the explorer's model as a scrolled list of rows of equal height. Rebuild is the centre: it
 * has the model refill m_rows, recomputes the scroll range and asks for a repaint. Drawing and hit
 * testing share m_nTopRow as the scroll position; OnScrollBarMoved derives it from the bar's pixel
 * position, and UpdateScrollBar writes it back to the bar. Rectangles include both edges, and
 * points are local to the view.
 */
#include "UI/Controls/FileExplorerView.h"

#include "UI/Canvas.h"
#include "UI/Controls/FileEntryLess.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/WidgetCreatorTable.h"

#include <algorithm>
#include <cmath>

// The scroll bar is reached only through its creator; a tree built without the bar's class gives views
// without a bar, which the view tolerates everywhere.
#if __has_include("UI/Controls/ScrollBar.h")
#include "UI/Controls/ScrollBar.h"
#define HC_FILE_EXPLORER_SCROLL_BAR 1
#else
#define HC_FILE_EXPLORER_SCROLL_BAR 0
#endif

namespace UI {

namespace {

// These colours apply while the matching value from SetColors is absent.
const unsigned int kDefaultTextColor = 0xFFFFFFFFu;
const unsigned int kDefaultSelectedTextColor = 0xFFFFFFFFu;
const unsigned int kDefaultSelectionColor = 0xFF00FF00u;
const unsigned int kDefaultHighlightColor = 0xFF008800u;
const unsigned int kDefaultBorderColor = 0xFF00FF00u;

// A partly visible row counts as a whole one: a height of 200 with rows of 19 gives 10.5, so 11.
// The row height must not be zero.
int CeilRows(int height, int rowHeight)
{
  return static_cast<int>(std::ceil(static_cast<float>(height) / static_cast<float>(rowHeight)));
}

} // namespace

FileExplorerView::FileExplorerView(Frame* frame, Window* parent, const String& name,
                                   Util::ConfigFile* preferences, const String& preferencesKey,
                                   const boost::shared_ptr<DIBits>& collapsedImage,
                                   const boost::shared_ptr<DIBits>& extraImage1,
                                   const boost::shared_ptr<DIBits>& expandedImage,
                                   const boost::shared_ptr<DIBits>& metricsImage,
                                   const boost::shared_ptr<DIBits>& extraImage2,
                                   const boost::shared_ptr<DIBits>& folderIcon, bool scrollBarOutside)
  : Window(frame, parent, name)
  , m_pPreferences(preferences)
  , m_preferencesKey(preferencesKey)
  , m_bScrollBarOutside(scrollBarOutside)
  , m_collapsedImage(collapsedImage)
  , m_extraImage1(extraImage1)
  , m_expandedImage(expandedImage)
  , m_metricsImage(metricsImage)
  , m_extraImage2(extraImage2)
  , m_folderIcon(folderIcon)
{
  m_explorer.m_pView = this;
#if HC_FILE_EXPLORER_SCROLL_BAR
  Canvas* canvas = GetCanvas();
  WidgetCreatorTable* creators = canvas ? canvas->GetWidgetCreators() : nullptr;
  // Without a canvas, a creator table or a created bar the pointer stays null. An outside bar
  // becomes a child of the view's parent, an inside one a child of the view, which is why
  // OnRectChanged places the two differently.
  if (creators)
    m_pScrollBar = creators->CreateScrollBar(frame, scrollBarOutside ? parent : this, String("Scroll Bar"),
                                             static_cast<Orientation>(1));
  if (m_pScrollBar)
    m_pScrollBar->m_positionChanged.Connect([](FileExplorerView* view, int) { view->OnScrollBarMoved(); }, this);
#endif
  // The width of this image sets both the indent per level and the expander cell; without an image
  // the default of 11 by 11 stays.
  if (m_metricsImage)
    m_iconSize = m_metricsImage->GetSize();
}

FileExplorerView::~FileExplorerView() = default;

int FileExplorerView::Width() const
{
  // Both edges belong to the rectangle, so left 0 and right 99 make a width of 100.
  return GetRect().right - GetRect().left + 1;
}

int FileExplorerView::Height() const
{
  return GetRect().bottom - GetRect().top + 1;
}

Window* FileExplorerView::GetScrollBarWindow() const
{
#if HC_FILE_EXPLORER_SCROLL_BAR
  return m_pScrollBar;
#else
  return nullptr;
#endif
}

int FileExplorerView::GetInsideBarWidth() const
{
  Window* bar = GetScrollBarWindow();
  // Draw shortens the row fills by this width, so a hidden or outside bar must count as 0.
  if (!bar || m_bScrollBarOutside || !bar->IsVisible())
    return 0;
  return bar->GetRect().right - bar->GetRect().left + 1;
}

bool FileExplorerView::AllRowsFit() const
{
  return m_bFitsWithoutBar;
}

void FileExplorerView::SetRootFolder(const String& path)
{
  m_explorer.SetRootFolder(path);
  // The old top row belongs to the previous folder's list, so the new one starts at its first row.
  m_nTopRow = 0;
  Rebuild();
}

void FileExplorerView::Refresh()
{
  Rebuild();
}

void FileExplorerView::Rebuild()
{
  // The rows come first, because the scroll range is computed from their number and
  // UpdateScrollBar may still reset the top row before the repaint.
  m_explorer.BuildRows(m_rows);
  UpdateScrollBar();
  Invalidate();
}

// Like SetFileIcons, SetColors and SetFonts, this asks for no repaint; the change shows when the
// view is next drawn.
void FileExplorerView::SetImages(const boost::shared_ptr<DIBits>& collapsedImage,
                                 const boost::shared_ptr<DIBits>& extraImage1,
                                 const boost::shared_ptr<DIBits>& expandedImage,
                                 const boost::shared_ptr<DIBits>& metricsImage,
                                 const boost::shared_ptr<DIBits>& extraImage2,
                                 const boost::shared_ptr<DIBits>& folderIcon)
{
  m_collapsedImage = collapsedImage;
  m_extraImage1 = extraImage1;
  m_expandedImage = expandedImage;
  m_metricsImage = metricsImage;
  m_extraImage2 = extraImage2;
  m_folderIcon = folderIcon;
}

void FileExplorerView::SetFileIcons(const boost::shared_ptr<DIBits>& selectedIcon,
                                    const boost::shared_ptr<DIBits>& icon)
{
  m_selectedFileIcon = selectedIcon;
  m_fileIcon = icon;
}

void FileExplorerView::SetShowFolderIcons(bool show)
{
  if (show == m_bShowFolderIcons)
    return;
  m_bShowFolderIcons = show;
  Invalidate();
}

void FileExplorerView::SetColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                                 checked_value<unsigned int> highlight, checked_value<unsigned int> selection,
                                 checked_value<unsigned int> border)
{
  m_textColor = text;
  m_selectedTextColor = selectedText;
  m_highlightColor = highlight;
  m_selectionColor = selection;
  m_borderColor = border;
}

void FileExplorerView::SetBorderWidth(int width)
{
  if (width == m_nBorderWidth)
    return;
  m_nBorderWidth = width;
  Invalidate();
}

void FileExplorerView::SetFonts(int fileFont, int folderFont, int highlightFont)
{
  m_nFileFont = fileFont;
  m_nFolderFont = folderFont;
  m_nHighlightFont = highlightFont;
}

void FileExplorerView::AddRootEntry(const String& key, const boost::shared_ptr<DIBits>& selectedIcon,
                                    const boost::shared_ptr<DIBits>& icon)
{
  m_explorer.AddRootEntry(key, selectedIcon, icon);
}

int FileExplorerView::GetVisibleRowCount() const
{
  return CeilRows(Height(), m_nRowHeight);
}

checked_value<unsigned int> FileExplorerView::FindRow(const String& path) const
{
  // Only the rows as last built are searched, so an item without a row gives an absent value even
  // when it exists on the disk.
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].m_path == path)
      return static_cast<unsigned int>(i);
  return checked_value<unsigned int>();
}

void FileExplorerView::SortEntries(std::vector<FileExplorerNode::FileEntry>& entries)
{
  FileEntryLess::Sort(entries);
}

void FileExplorerView::UpdateScrollBar()
{
  const int h = m_nRowHeight;
  const long long rowsHeight = static_cast<long long>(m_rows.size()) * h;
  // The range is in pixels but covers whole rows: 30 rows of 19 in a height of 200 give 570 - 11 *
  // 19 = 361, which is row 19 as the lowest top row.
  const long long max = rowsHeight - static_cast<long long>(CeilRows(Height(), h)) * h;
  // With every row wholly visible nothing can scroll, also when the formula gives 0 (a view whose
  // height is a multiple of the row height).
  m_bFitsWithoutBar = max < 0 || rowsHeight <= Height();
  if (m_bFitsWithoutBar)
    m_nTopRow = 0;
#if HC_FILE_EXPLORER_SCROLL_BAR
  if (!m_pScrollBar)
    return;
  const int clampedMax = static_cast<int>(std::min<long long>(max, 0x7FFFFFFF));
  m_pScrollBar->SetRange(std::pair<int, int>(0, clampedMax), m_pScrollBar->GetPosition(), m_pScrollBar->GetPage());
  // m_nTopRow is read only now, so if the first call made the bar report a move, the row stored by
  // OnScrollBarMoved is the one written back.
  m_pScrollBar->SetRange(m_pScrollBar->m_range, static_cast<int>(m_nTopRow) * h, m_pScrollBar->GetPage());
  if (m_bFitsWithoutBar)
    m_pScrollBar->Hide();
  else
    m_pScrollBar->Show();
#endif
}

void FileExplorerView::OnScrollBarMoved()
{
#if HC_FILE_EXPLORER_SCROLL_BAR
  if (!m_pScrollBar)
    return;
  // The view scrolls by whole rows: position 50 with rows of 19 gives 2.63, so row 2 is on top. A
  // negative position gives row 0.
  m_nTopRow = static_cast<unsigned int>(
    std::max(0.0f, std::floor(static_cast<float>(m_pScrollBar->GetPosition()) / static_cast<float>(m_nRowHeight))));
  Invalidate();
  // Called after the new top row is stored, so an override can already read it.
  OnScrolled();
#endif
}

void FileExplorerView::EnsureRowVisible(int row)
{
  if (AllRowsFit())
    return;
  // Integer division counts only the rows wholly visible, unlike GetVisibleRowCount: a height of
  // 200 gives 10 here, so a row cut off at the bottom is scrolled in.
  const long long full = Height() / m_nRowHeight;
  const long long top = m_nTopRow;
  const long long last = top + full - 1;
  // A view lower than one row has no wholly visible row, which puts last before top; no scrolling
  // could satisfy the request.
  if (last < top)
    return;
  if (row >= top && row <= last)
    return;
  // The view moves by the least needed. With top 5 and last 14, row 17 gives 3 and a new top of 8;
  // row 2 gives -3 and a new top of 2.
  const long long delta = row > last ? row - last : row - top;
  long long newTop = top + delta;
  if (newTop < 0)
    newTop = 0;
  else
    newTop = std::min<long long>(newTop, static_cast<long long>(m_rows.size()) - 1);
  // With no rows the upper limit above is -1, so the value is raised to 0 before it becomes
  // unsigned.
  m_nTopRow = static_cast<unsigned int>(std::max<long long>(newTop, 0));
  // This refills m_rows, so a caller must not keep a reference to a row across the call.
  Rebuild();
}

void FileExplorerView::ScrollToPath(const String& path)
{
  checked_value<unsigned int> row = FindRow(path);
  if (row.IsValid())
    EnsureRowVisible(static_cast<int>(row.GetValue()));
}

checked_value<unsigned int> FileExplorerView::RowAtPoint(const Point& point) const
{
  // A negative y has to be refused before the division: -5 / 19 is 0 in integers and would hit the
  // top row.
  if (point.x < 0 || point.x > Width() - 1 || point.y < 0 || point.y >= GetVisibleRowCount() * m_nRowHeight)
    return checked_value<unsigned int>();
  const unsigned long long row = static_cast<unsigned long long>(m_nTopRow) + point.y / m_nRowHeight;
  if (row >= m_rows.size())
    return checked_value<unsigned int>();
  return static_cast<unsigned int>(row);
}

Rect FileExplorerView::GetExpanderRect(unsigned int row) const
{
  // Keeps the lookup below from reading past the end of m_rows.
  if (row >= m_rows.size())
    return Rect(999, 999, 999, 999);
  const int w = m_iconSize.width;
  // Depth 1 starts at 0 and each level adds the icon width plus 2, so with a width of 11 depth 3
  // starts at 26. Draw repeats this formula; both must change together or clicks miss the drawn
  // expanders.
  const int x0 = (static_cast<int>(m_rows[row].m_nDepth) - 1) * (w + 2);
  // The casts let a row above the top one get a negative y instead of a huge unsigned value.
  const int y0 = (static_cast<int>(row) - static_cast<int>(m_nTopRow)) * m_nRowHeight;
  // Rect takes left, right, top, bottom in this order.
  return Rect(x0, x0 + w + 1, y0, y0 + m_nRowHeight - 1);
}

checked_value<unsigned int> FileExplorerView::HitTestExpander(const Point& point) const
{
  // All rows are tried, not just the visible ones; those scrolled out above have negative y ranges
  // and cannot match a point inside the view.
  for (unsigned int i = 0; i < m_rows.size(); ++i)
  {
    if (!m_rows[i].m_bFolder)
      continue;
    const Rect cell = GetExpanderRect(i);
    if (point.x >= cell.left && point.x <= cell.right && point.y >= cell.top && point.y <= cell.bottom)
      return i;
  }
  return checked_value<unsigned int>();
}

void FileExplorerView::OnRectChanged()
{
#if HC_FILE_EXPLORER_SCROLL_BAR
  if (m_pScrollBar)
  {
    const int height = Height();
    m_pScrollBar->SetFixedHeight(height);
    m_pScrollBar->SetRange(m_pScrollBar->m_range, m_pScrollBar->GetPosition(), height);
    const Rect bar = m_pScrollBar->GetRect();
    const int barWidth = bar.right - bar.left + 1;
    const int barHeight = bar.bottom - bar.top + 1;
    // The outside bar is placed in canvas coordinates, 3 pixels beyond the view's right edge. The
    // inside one ends at that edge: a width of 200 and a bar of 16 put it at 184.
    if (m_bScrollBarOutside)
    {
      const Point canvas = GetCanvasPosition();
      m_pScrollBar->SetCanvasRect(canvas.x + Width() + 3, canvas.y, barWidth, barHeight);
    }
    else
      m_pScrollBar->SetRect(Width() - barWidth, 0, barWidth, barHeight);
  }
#endif
  // Comes after the new page is set, because UpdateScrollBar passes the bar's page on unchanged.
  // It is needed without a bar too, as it decides anew whether all rows fit.
  UpdateScrollBar();
}

void FileExplorerView::Draw(DrawContext& dc)
{
  const int h = m_nRowHeight;
  const int w = m_iconSize.width;
  const int width = Width();
  const int height = Height();
  // The row cut off at the bottom is drawn too. If the top row lies past the end of the list, the
  // loop does not run.
  const size_t end = std::min<size_t>(m_rows.size(), static_cast<size_t>(m_nTopRow) + CeilRows(height, h));
  const int bw = GetInsideBarWidth();
  const uint8 alpha = m_uEffectiveAlpha;
  // Fills are fainter than text. The clamp matters in a faded view: alpha 100 gives 0, where a
  // plain conversion of -30 would wrap to 226.
  const uint8 fillAlpha = static_cast<uint8>(std::clamp(static_cast<int>(alpha) - 130, 0, 255));
  const unsigned int selectionColor = m_selectionColor.GetValueOr(kDefaultSelectionColor);
  const unsigned int highlightColor = m_highlightColor.GetValueOr(kDefaultHighlightColor);
  Canvas* canvas = GetCanvas();

  for (size_t i = m_nTopRow; i < end; ++i)
  {
    const Row& row = m_rows[i];
    const int y0 = static_cast<int>(i - m_nTopRow) * h;
    const Rect rowRect(0, width - 1 - bw, y0, y0 + h - 1);
    const int x0 = (static_cast<int>(row.m_nDepth) - 1) * (w + 2);
    const bool selected = IsFileSelected(row.m_path);
    const bool highlighted = m_highlightedPath.IsValid() && m_highlightedPath.GetValue() == row.m_path;
    const String prefix =
      m_starredPath.IsValid() && m_starredPath.GetValue() == row.m_path ? String("*") : String("");

    // Folders are selected in their own list. The text colour below depends on the file list
    // alone, so a folder selected here keeps the normal colour.
    if (row.m_bFolder && IsFolderSelected(row.m_path))
      dc.DrawRect(rowRect, 1, selectionColor, fillAlpha);
    if (selected)
      dc.DrawRect(rowRect, 1, selectionColor, fillAlpha);
    else if (highlighted)
      dc.DrawRect(rowRect, 1, highlightColor, fillAlpha);
    // The row where the press began is not marked as a drop target.
    if (m_bDragging && m_dropTargetRow.IsValid() && m_dropTargetRow.GetValue() == static_cast<int>(i) &&
        (!m_pressedRow.IsValid() || m_pressedRow.GetValue() != static_cast<int>(i)))
      dc.DrawRect(rowRect, 0, highlightColor, fillAlpha);

    const unsigned int textColor = selected ? m_selectedTextColor.GetValueOr(kDefaultSelectedTextColor)
                                            : m_textColor.GetValueOr(kDefaultTextColor);
    int textX = x0 + 3;
    if (row.m_bFolder)
    {
      const boost::shared_ptr<DIBits>& expander = row.m_bExpanded ? m_expandedImage : m_collapsedImage;
      const Size expanderSize = expander ? expander->GetSize() : Size();
      // Only the picture is left out for a folder without sub-folders; the text position below
      // still reserves its width, so names on one level stay aligned.
      if (expander && !(m_bHideEmptyExpanders && !row.m_bHasChildren))
        dc.DrawDIBits(*expander, expander->GetRect(), Point(x0 + 4, y0 + (h - expanderSize.height) / 2), alpha);
      if (m_bShowFolderIcons && m_folderIcon)
        dc.DrawDIBits(*m_folderIcon, m_folderIcon->GetRect(),
                      Point(x0 + expanderSize.width + 5, y0 + (h - m_folderIcon->GetSize().height) / 2), alpha);
      // With a width of 11, a name at depth 1 starts at 18, or at 29 when folder icons are shown,
      // whether or not an icon image is set.
      textX = x0 + w + 7 + (m_bShowFolderIcons ? w : 0);
    }
    else if (!row.m_bRootEntry)
    {
      // Both icons are required, since the selection picks either without a further check. The
      // text moves by the selected icon's width in both states, so selecting a file does not shift
      // its name.
      if (m_fileIcon && m_selectedFileIcon)
      {
        const DIBits& icon = selected ? *m_selectedFileIcon : *m_fileIcon;
        dc.DrawDIBits(icon, icon.GetRect(), Point(x0 + 5, y0 + 3), alpha);
        textX += m_selectedFileIcon->GetSize().width + 5;
      }
    }
    else
    {
      boost::shared_ptr<DIBits> selectedIcon;
      boost::shared_ptr<DIBits> icon;
      m_explorer.GetRootEntryIcons(row.m_name, selectedIcon, icon);
      if (selectedIcon && icon)
      {
        const DIBits& drawn = selected ? *selectedIcon : *icon;
        dc.DrawDIBits(drawn, drawn.GetRect(), Point(x0 + 5, y0 + 4), alpha);
        textX += drawn.GetSize().width + 5;
      }
    }

    // The folder test comes first, so a highlighted folder keeps the folder font.
    const int fontIndex = row.m_bFolder ? m_nFolderFont : highlighted ? m_nHighlightFont : m_nFileFont;
    // GetFont takes an unsigned index, so a negative one is raised to 0. Without a font the row
    // keeps its fills and icons but shows no name.
    Font* font = canvas ? canvas->GetFont(static_cast<unsigned int>(std::max(fontIndex, 0)), false) : nullptr;
    if (font)
    {
      // Centres the font in the row before the offset is added: a row of 19 and a font of 13 give
      // 9 - 6 = 3.
      const int textY = y0 + h / 2 - font->GetHeight() / 2 + m_nTextOffsetY;
      dc.DrawText(*font, Point(textX, textY), prefix + row.m_name, textColor, alpha);
    }
  }

  Rect border(0, width - 1, 0, height - 1);
  const unsigned int borderColor = m_borderColor.GetValueOr(kDefaultBorderColor);
  // Each pass draws a frame one pixel further in, over the rows already drawn; a width of 0 draws
  // none.
  for (int i = 0; i < m_nBorderWidth; ++i)
  {
    dc.DrawRect(border, 0, borderColor, alpha);
    border = Rect(border.left + 1, border.right - 1, border.top + 1, border.bottom - 1);
  }
  // The base class draws last, so what it paints lies over the rows and the border.
  Window::Draw(dc);
}

} // namespace UI
