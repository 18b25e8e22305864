/*
 * Turns the text of an update reply into entries for installed products that have a newer version.
 * Parse cuts the text into lines, SplitFields cuts a line into fields that point into the text,
 * and MakeEntry copies them into strings once a name matches and the version is greater. Malformed
 * lines go to the complaint callback and the pass goes on; a set stop flag undoes what the call
 * appended.
 */
#include "Updater/VersionList.h"

#include <cstring>

namespace Updater {
namespace {

const size_t kFieldsRead = 5;

// Borrows its range from the text being parsed, so a Field must not outlive that text.
struct Field
{
  const char* m_begin;
  const char* m_end;

  String Text() const { return String(m_begin, uint32_t(m_end - m_begin)); }
  bool Equals(const String& text) const
  {
    return size_t(m_end - m_begin) == text.Length() && std::memcmp(m_begin, text.c_str(), text.Length()) == 0;
  }
};

// Splits [begin, end) at '|' into at most kFieldsRead fields (the rest of the line is ignored);
// returns how many there are.
size_t SplitFields(const char* begin, const char* end, Field (&fields)[kFieldsRead])
{
  // A line without '|' still gives one field, and "A||x" gives three with the middle one empty.
  size_t count = 0;
  const char* start = begin;
  while (count < kFieldsRead)
  {
    const void* bar = std::memchr(start, '|', size_t(end - start));
    const char* stop = bar != nullptr ? static_cast<const char*>(bar) : end;
    fields[count++] = Field{start, stop};
    if (bar == nullptr)
      break;
    start = stop + 1;
  }
  return count;
}

// Needs a count of at least 3; fields past count hold unset pointers, hence the checks on count.
std::shared_ptr<UpdateEntry> MakeEntry(const InstalledProduct& product, const Field (&fields)[kFieldsRead],
                                       size_t count)
{
  auto entry = std::make_shared<UpdateEntry>();
  entry->m_product = product.m_name;
  entry->m_installedVersion = product.m_version;
  entry->m_newVersion = fields[1].Text();
  entry->m_link = fields[2].Text().Replace("\n", "").Replace("\r", "");
  if (count >= 4)
    fields[3].Text().Split(',', entry->m_productNumbers);
  if (count >= 5)
    entry->m_edition = fields[4].Text();
  return entry;
}

} // namespace

bool VersionList::Parse(const char* text, size_t size, const std::vector<InstalledProduct>& installed,
                        const std::atomic<bool>& stop, std::vector<std::shared_ptr<UpdateEntry>>& entries,
                        const Complaint& complain)
{
  // memchr may not be given a null pointer, even with size 0. The empty text still counts as one
  // malformed line.
  if (text == nullptr)
  {
    text = "";
    size = 0;
  }
  if (const void* zero = std::memchr(text, 0, size))
    size = size_t(static_cast<const char*>(zero) - text);
  // Parsed once and matched to installed by index; a bad version is reported only when a line
  // names its product.
  std::vector<checked_value<float>> installedVersions;
  for (const InstalledProduct& product : installed)
    installedVersions.push_back(product.m_version.ToFloat());

  const size_t entriesBefore = entries.size();
  const char* const end = text + size;
  const char* line = text;
  // The piece after the last line feed is a line too, an empty one included.
  for (;;)
  {
    if (stop.load(std::memory_order_relaxed))
    {
      entries.resize(entriesBefore);
      return false;
    }
    const void* feed = std::memchr(line, '\n', size_t(end - line));
    const char* lineEnd = feed != nullptr ? static_cast<const char*>(feed) : end;
    const char* contentEnd = lineEnd > line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;

    Field fields[kFieldsRead];
    const size_t count = SplitFields(line, contentEnd, fields);
    if (count < 3)
    {
      complain("Incorrectly formatted version line");
    }
    else
    {
      for (size_t i = 0; i < installed.size(); ++i)
      {
        // The loop goes on after a match, so two installed products of the same name are both
        // checked.
        if (!fields[0].Equals(installed[i].m_name))
          continue;
        const String newText = fields[1].Text();
        const checked_value<float> newVersion = newText.ToFloat();
        if (!installedVersions[i].IsValid() || !newVersion.IsValid())
        {
          complain(String("Incorrectly formatted version for %1 %2 %3")
                     .Args({installed[i].m_name, installed[i].m_version, newText}));
          continue;
        }
        if (newVersion.GetValue() > installedVersions[i].GetValue())
          entries.push_back(MakeEntry(installed[i], fields, count));
      }
    }
    if (feed == nullptr)
      return true;
    line = lineEnd + 1;
  }
}

} // namespace Updater
