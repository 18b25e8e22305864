/*
 * Matches the update server's entries to the crashed product and words the notice for one of them.
 * ChooseUpdateEntry keeps the entries that list the product's number, read through
 * ParseProductNumber, and ranks them by edition and by how few products they cover.
 * BuildUpdateNoticeTexts takes an entry's two versions and shortens them only when the caller's
 * width functions find the texts too wide. Nothing is kept between calls.
 */
#include "CrashReporter/App/UpdateChoice.h"

#include "Util/ShownName.h"

namespace UI {
namespace {

bool SameText(const String& a, const String& b)
{
  if (a.IsEmpty() || b.IsEmpty())
    return a.IsEmpty() && b.IsEmpty();
  return a == b;
}

bool Lists(const Updater::UpdateEntry& entry, int refconID)
{
  for (const String& number : entry.m_productNumbers)
  {
    // A malformed number is passed over, so the entry's other numbers still count.
    const checked_value<int> value = ParseProductNumber(number);
    if (value.IsValid() && value.GetValue() == refconID)
      return true;
  }
  return false;
}

UpdateNoticeTexts NoticeTexts(const String& installed, const String& available)
{
  return { String("version %1, you may").Arg(installed), String("download version %2 here.").Arg(available) };
}

int Width(const UpdateNoticeTexts& texts, const TextFitting::WidthFunction& lineWidth,
          const TextFitting::WidthFunction& linkWidth)
{
  return lineWidth(texts.m_secondLine) + linkWidth(texts.m_link);
}

} // namespace

checked_value<int> ParseProductNumber(const String& text)
{
  // An empty piece ("4711,,4712") is no number at all, never a zero.
  if (text.IsEmpty())
    return checked_value<int>();
  return text.ToInt(10);
}

std::shared_ptr<Updater::UpdateEntry> ChooseUpdateEntry(const std::vector<std::shared_ptr<Updater::UpdateEntry>>& entries,
                                                        int refconID, const String& licenseType)
{
  std::shared_ptr<Updater::UpdateEntry> chosen;
  for (const std::shared_ptr<Updater::UpdateEntry>& entry : entries)
  {
    if (!entry || !Lists(*entry, refconID))
      continue;
    if (!chosen)
    {
      chosen = entry;
      continue;
    }
    const bool chosenHasEdition = SameText(chosen->m_edition, licenseType);
    const bool entryHasEdition = SameText(entry->m_edition, licenseType);
    // With licence type "Pro", an entry of another edition gives way to a "Pro" one with 3
    // numbers, that one to a "Pro" one with 2; a later entry of another edition changes nothing.
    // The strict comparison keeps the earlier of two equals.
    if (!chosenHasEdition ||
        (entryHasEdition && entry->m_productNumbers.size() < chosen->m_productNumbers.size()))
      chosen = entry;
  }
  return chosen;
}

UpdateNoticeTexts BuildUpdateNoticeTexts(const Updater::UpdateEntry& entry, const TextFitting::WidthFunction& lineWidth,
                                         const TextFitting::WidthFunction& linkWidth, int room)
{
  const String installed = Util::ShownText(entry.m_installedVersion);
  const String available = Util::ShownText(entry.m_newVersion);
  UpdateNoticeTexts texts = NoticeTexts(installed, available);
  int over = Width(texts, lineWidth, linkWidth) - room;
  if (over <= 0)
    return texts;

  // Empty versions measure the fixed words alone; the rest of room is for both versions.
  const int left = room - Width(NoticeTexts("", ""), lineWidth, linkWidth);
  const int installedWidth = lineWidth(installed);
  const int availableWidth = linkWidth(available);
  // With 100 left, each version gets 50; an installed version 30 wide leaves 70 to the available
  // one.
  int installedRoom = left / 2;
  int availableRoom = left - installedRoom;
  if (installedWidth <= installedRoom)
    availableRoom = left - installedWidth;
  else if (availableWidth <= availableRoom)
    installedRoom = left - availableWidth;
  // A text's width need not be the sum of its pieces' (kerning across a seam): a pixel or two over is
  // taken from the wider version, a few times at most.
  for (int attempt = 0; attempt < 4 && over > 0; ++attempt)
  {
    texts = NoticeTexts(TextFitting::FitWithEllipsis(lineWidth, installed, installedRoom, 0),
                        TextFitting::FitWithEllipsis(linkWidth, available, availableRoom, 0));
    over = Width(texts, lineWidth, linkWidth) - room;
    // On equal rooms the link's version gives way: 50 and 50 with 2 over become 50 and 48.
    if (over > 0 && installedRoom > availableRoom)
      installedRoom -= over;
    else if (over > 0)
      availableRoom -= over;
  }
  return texts;
}

} // namespace UI
