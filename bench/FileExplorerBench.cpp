// The file explorer against plain C on the same input: reading and sorting a large folder against GIO
// with its file-name collation keys, the natural-order comparison against strverscmp, and painting a
// view of many rows against one of few.
#include "UI/Canvas.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/NaturalStringLess.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs three comparisons on one seeded set of names. The names become files in temporary folders,
// which the reading and painting benchmarks open, and a list of pairs, which the two string
// comparison benchmarks walk. Folder and Pairs build their data on first use and keep it in
// function statics, so the benchmarks can run in any order or alone. Set-up stays ahead of each
// timed loop, and where a result is checked, a mismatch marks the run as an error.
const int kFileCount = 9990;

// "file1.xml" ... "file9990.xml", some letters of "file" upper-cased at random (seeded); the extension
// keeps its case, so that every file passes the default filter.
std::vector<std::string> MixedCaseNames()
{
  // The fixed seed makes every call return the same list, so the files on disk and the compared
  // pairs carry the same names.
  std::mt19937 random(9990);
  std::vector<std::string> names;
  for (int i = 1; i <= kFileCount; ++i)
  {
    std::string name = "file" + std::to_string(i) + ".xml";
    // Only the four letters of "file" can change, each with a chance of one in four: 'f' - 'a' +
    // 'A' gives 'F'. The number keeps each name unique whatever its case.
    for (size_t c = 0; c < 4; ++c)
      if (random() % 4 == 0)
        name[c] = static_cast<char>(name[c] - 'a' + 'A');
    names.push_back(name);
  }
  return names;
}

// The folders made by Folder, removed when the process ends.
struct MadeFolders
{
  ~MadeFolders()
  {
    // An empty path is a slot that was never filled, so there is nothing to remove.
    for (const std::string& folder : paths)
      if (!folder.empty())
        std::filesystem::remove_all(folder);
  }
  std::string paths[2];
};

// A folder of the names, made once per process (and per count) under TMPDIR.
const std::string& Folder(int count)
{
  static MadeFolders made;
  std::string* folders = made.paths;
  // Slot 0 is for kFileCount and slot 1 for any other count. Slot 1 is filled only once, so a
  // process can use just one other count: a second one would get the first one's files.
  std::string& folder = folders[count == kFileCount ? 0 : 1];
  if (folder.empty())
  {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern = std::string(::getenv("TMPDIR") ? ::getenv("TMPDIR") : "/tmp") + "/hc-explorer-XXXXXX";
    folder = ::mkdtemp(pattern.data());
    const std::vector<std::string> names = MixedCaseNames();
    // Takes the first count names, so 100 gives file1 to file100. The count must not exceed
    // kFileCount, the length of the list.
    for (int i = 0; i < count; ++i)
      std::ofstream(folder + "/" + names[i]) << "x";
  }
  return folder;
}

void BM_FileExplorerSetRootFolder(benchmark::State& state)
{
  const std::string& folder = Folder(kFileCount);
  size_t files = 0;
  for (auto _ : state)
  {
    // A new explorer for each pass, so every pass reads the folder from scratch.
    UI::FileExplorer explorer;
    explorer.SetRootFolder(folder.c_str());
    files = explorer.GetRoot().m_files.size();
    benchmark::DoNotOptimize(files);
  }
  // Fewer files would mean less work than the GIO side does, and the times could not be compared.
  if (files != static_cast<size_t>(kFileCount))
    state.SkipWithError("not every file was read");
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_FileExplorerSetRootFolder)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

struct KeyedName
{
  // Both strings are allocated by GLib and owned by the entry; they are released with g_free at
  // the end of each pass.
  char* key;
  char* name;
};

// For qsort. Collation keys are made to be ordered by plain strcmp, and the name moves along with
// its key.
int CompareKeys(const void* a, const void* b)
{
  return std::strcmp(static_cast<const KeyedName*>(a)->key, static_cast<const KeyedName*>(b)->key);
}

void BM_GioEnumerateCollateQsort(benchmark::State& state)
{
  const std::string& folder = Folder(kFileCount);
  size_t files = 0;
  for (auto _ : state)
  {
    GFile* dir = g_file_new_for_path(folder.c_str());
    GFileEnumerator* enumerator = g_file_enumerate_children(dir, "standard::name,standard::type",
                                                            G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::vector<KeyedName> entries;
    while (GFileInfo* info = g_file_enumerator_next_file(enumerator, nullptr, nullptr))
    {
      if (g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR)
      {
        const char* name = g_file_info_get_name(info);
        // The key is computed once per file, so the sort compares bytes only. The name belongs to
        // info and is copied before info is released.
        entries.push_back(KeyedName{g_utf8_collate_key_for_filename(name, -1), g_strdup(name)});
      }
      g_object_unref(info);
    }
    std::qsort(entries.data(), entries.size(), sizeof(KeyedName), &CompareKeys);
    files = entries.size();
    for (KeyedName& entry : entries)
    {
      g_free(entry.key);
      g_free(entry.name);
    }
    g_object_unref(enumerator);
    g_object_unref(dir);
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_GioEnumerateCollateQsort)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// A million seeded pairs of the names.
const std::vector<std::pair<std::string, std::string>>& Pairs()
{
  static const std::vector<std::pair<std::string, std::string>> pairs = [] {
    const std::vector<std::string> names = MixedCaseNames();
    std::mt19937 random(1000000);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(1000000);
    // A name may be paired with itself; such a pair counts as not less on both sides.
    for (int i = 0; i < 1000000; ++i)
      out.emplace_back(names[random() % names.size()], names[random() % names.size()]);
    return out;
  }();
  return pairs;
}

void BM_NaturalStringLess(benchmark::State& state)
{
  // Converted ahead of the loop, so that building the strings is not timed.
  std::vector<std::pair<String, String>> pairs;
  for (const auto& pair : Pairs())
    pairs.emplace_back(String(pair.first.c_str()), String(pair.second.c_str()));
  const UI::NaturalStringLess less;
  size_t count = 0;
  for (auto _ : state)
  {
    // Starts again in each pass, so the final value is the count of one pass and can be compared
    // with the reference.
    count = 0;
    for (const auto& pair : pairs)
      count += less(pair.first, pair.second) ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  // The same names the same way round: both orders agree here (digits by value, bytes otherwise).
  size_t reference = 0;
  // strverscmp puts file9.xml before file10.xml because 9 is less than 10. Only the totals are
  // compared, not the answer for each pair.
  for (const auto& pair : Pairs())
    reference += ::strverscmp(pair.first.c_str(), pair.second.c_str()) < 0 ? 1 : 0;
  if (reference != count)
    state.SkipWithError("the orders disagree");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_NaturalStringLess)->Unit(benchmark::kMillisecond);

void BM_Strverscmp(benchmark::State& state)
{
  const auto& pairs = Pairs();
  size_t count = 0;
  for (auto _ : state)
  {
    count = 0;
    for (const auto& pair : pairs)
      count += ::strverscmp(pair.first.c_str(), pair.second.c_str()) < 0 ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_Strverscmp)->Unit(benchmark::kMillisecond);

boost::shared_ptr<UI::DIBits> Image(int width, int height)
{
  return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(0xFFC0C0C0u));
}

// Paints a 300 x 380 view of the folder's rows: only the visible rows cost anything.
void PaintRows(benchmark::State& state, int count)
{
  UI::Canvas canvas(String("Bench"), 0, 0, String(""), String(""));
  UI::FontDescription description;
  description.m_sFontName = String("Arial");
  description.m_fPointSize = 12.0f;
  description.m_nAntialias = 1;
  canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
  UI::MemoryDrawContext drawContext(String("Bench"));
  // Rect takes left, right, top, bottom with inclusive ends: 0 to 299 is 300 pixels wide and 0 to
  // 379 is 380 high.
  UI::Frame frame(&canvas, nullptr, &drawContext, UI::Point(0, 0), String("Frame"), UI::Rect(0, 299, 0, 379));
  frame.SetDrawingEnabled(true);
  UI::FileExplorerView* view =
    new UI::FileExplorerView(&frame, nullptr, String("Files"), nullptr, String(""), Image(7, 7), Image(1, 1),
                             Image(7, 7), Image(11, 11), Image(1, 1), Image(11, 11), false);
  view->SetRect(0, 0, 300, 380);
  // The folder is read here, once, so the loop below times painting alone.
  view->SetRootFolder(Folder(count).c_str());
  for (auto _ : state)
  {
    // Marks the whole view dirty again, since the previous pass has already painted it.
    frame.Invalidate(UI::Rect(0, 299, 0, 379), false);
    frame.Paint(true);
  }
  state.counters["rows"] = static_cast<double>(view->GetRows().size());
}

void BM_FileExplorerPaint9990Rows(benchmark::State& state)
{
  PaintRows(state, kFileCount);
}
BENCHMARK(BM_FileExplorerPaint9990Rows)->Unit(benchmark::kMicrosecond);

void BM_FileExplorerPaint100Rows(benchmark::State& state)
{
  PaintRows(state, 100);
}
BENCHMARK(BM_FileExplorerPaint100Rows)->Unit(benchmark::kMicrosecond);

} // namespace
