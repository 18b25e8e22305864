#include "CrashReporter/App/UpdateChoice.h"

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
    const checked_value<int> value = ParseProductNumber(number);
    if (value.IsValid() && value.GetValue() == refconID)
      return true;
  }
  return false;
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
    if (!chosenHasEdition ||
        (entryHasEdition && entry->m_productNumbers.size() < chosen->m_productNumbers.size()))
      chosen = entry;
  }
  return chosen;
}

} // namespace UI
