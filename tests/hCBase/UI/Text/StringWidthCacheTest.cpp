/*
 * Checks a cache of measured string widths and the binary file that keeps it between runs. A cache
 * given a folder reads its file in the constructor and writes it in the destructor, so the tests
 * put caches in inner scopes and look at the file once the scope has closed. Expected or damaged
 * file images are put together field by field with a small byte builder and compared with, or fed
 * to, the cache. The modification time of a stand-alone font file decides whether stored entries
 * are still valid, and the last test runs the same path through a canvas and a font.
 */
#include "TestEnvironment.h"
#include "TextTestSupport.h"

#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/StringWidthCache.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

namespace {

using UI::FontDescription;
using UI::StringWidthCache;
using Key = UI::StringWidthCache::Key;

class StringWidthCacheTest : public hc::test::TextTest
{
protected:
  void SetUp() override
  {
    TextTest::SetUp();
    m_folder = hc::test::TempDir() + "/cache/app";
    m_fontFile = hc::test::TempDir() + "/Font.ttf";
    // The content is irrelevant because the cache tests need only a path that exists and has a
    // modification time; nothing here is rendered from it.
    hc::test::WriteFileBytes(m_fontFile, "not really a font");
    // The time is pinned so that the byte-for-byte test can expect 1000000000 in the font table
    // and later tests can move it by a known amount.
    SetTime(m_fontFile, 1000000000);
  }

  static void SetTime(const std::string& path, long seconds)
  {
    struct utimbuf times = {seconds, seconds};
    ::utime(path.c_str(), &times);
  }

  // A description needs a file path before AddWidth keeps its entry, so tests that store widths
  // start here, while lookups may use plain Named descriptions.
  FontDescription WithFile(const char* name = "Arial", float size = 12.0f) const
  {
    FontDescription d = Named(name, size);
    d.m_sFilePath = Util::FilePath(m_fontFile.c_str());
    return d;
  }

  std::string FilePath() const { return m_folder + "/stringCache.dat"; }

  std::string m_folder;
  std::string m_fontFile;
};

struct Bytes
{
  std::string b;
  // Appends the value least significant byte first whatever the host's byte order: 0x34134132
  // becomes 32 41 13 34. Returning the object lets a record be written as one chain.
  Bytes& u32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  // Copies the bit pattern instead of converting the number, then shares the byte order of u32.
  // NaN and infinity therefore pass through unchanged, which the damage test relies on.
  Bytes& f32(float f)
  {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& byte(uint8_t v)
  {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Strings are a 32-bit length followed by the raw bytes with no terminator, so an empty string
  // is just four zero bytes.
  Bytes& str(const std::string& s)
  {
    u32(static_cast<uint32_t>(s.size()));
    b += s;
    return *this;
  }
};

TEST_F(StringWidthCacheTest, FileIsWrittenByteForByte)
{
  {
    // The file does not exist until this object is destroyed, so the inner block must close before
    // the bytes are read.
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    FontDescription d = WithFile("Arial", 11.5f);
    d.m_sFallbackFontName = String("Helvetica");
    d.m_nAntialias = 1;
    d.m_nSmoothing = 2;
    d.m_bBold = true;
    cache.AddWidth(String("Hello"), d, 31);
    FontDescription indexed = WithFile("Droid", 9.0f);
    indexed.m_nFaceIndex = 7;
    indexed.m_bUnderline = true;
    indexed.m_bCondensed = true;
    // A negative width must survive as well; it is stored in two's complement, so -4 becomes FC FF
    // FF FF.
    cache.AddWidth(String("Zed"), indexed, -4);
  }
  Bytes expected;
  expected.u32(0x34134132).u32(3);
  // Both entries name the same font file, so the table holds a single path followed by its
  // modification time.
  expected.u32(1).str(m_fontFile).u32(1000000000);
  expected.u32(2);
  // "Zed" sorts before "Hello": texts run in descending byte order.
  expected.str("Zed").byte(1).u32(7).str("Droid").u32(0).f32(9.0f).u32(0).u32(0).u32(0);
  // Each flag takes a byte of its own. Underline and condensed set the second and fifth here, and
  // bold sets the third in the other record.
  expected.byte(0).byte(1).byte(0).byte(0).byte(1).u32(static_cast<uint32_t>(-4));
  // The byte after the text tells whether a face index follows. It is 0 here and the font name
  // comes directly after it, whereas "Zed" has 1 and then the index 7.
  expected.str("Hello").byte(0).str("Arial").str("Helvetica").f32(11.5f).u32(0).u32(1).u32(2);
  expected.byte(0).byte(0).byte(1).byte(0).byte(0).u32(31);
  std::string written = hc::test::ReadFileBytes(FilePath());
  EXPECT_EQ(expected.b, written);
  // Spells out the first four bytes literally, so a mistake in the byte order of the builder
  // cannot hide behind the comparison above.
  EXPECT_EQ(std::string("\x32\x41\x13\x34", 4), written.substr(0, 4));

  // Read back: widths found by key without the path and without hits; the file path is not stored.
  StringWidthCache again(m_canvas.get(), String(m_folder.c_str()));
  EXPECT_EQ(2, again.GetEntryCount());
  // Leaves out the fallback name "Helvetica" as well as the path, yet has to hit the stored entry.
  FontDescription lookup = Named("Arial", 11.5f, 1, 2);
  lookup.m_bBold = true;
  EXPECT_EQ(31, again.GetWidth(String("Hello"), lookup).GetValueOr(0));
  EXPECT_TRUE(again.Validate());
}

TEST_F(StringWidthCacheTest, KeyOrder)
{
  auto key = [](const char* text, FontDescription d) { return Key{String(text), d}; };
  FontDescription base = Named("M", 12);
  // Works on a fresh copy of the base each time, so a case differs from it only in the fields its
  // lambda changes.
  auto with = [&base](auto change) {
    FontDescription d = base;
    change(d);
    return d;
  };
  // Each pair is given in its expected order. A set face index goes before an unset one and larger
  // indexes go first, with -1 ahead of 5 as if it were the unsigned 0xFFFFFFFF. Name, size,
  // renderer, antialiasing and smoothing ascend. The flag pairs set one flag on each side, which
  // shows which flag is compared first.
  struct Case
  {
    Key before, after;
  } cases[] = {
    {key("b", base), key("a", base)},
    {key("a", base), key("", base)},
    {key("same", with([](FontDescription& d) { d.m_nFaceIndex = 0; })), key("same", base)},
    {key("same", with([](FontDescription& d) { d.m_nFaceIndex = 3; })),
     key("same", with([](FontDescription& d) { d.m_nFaceIndex = 2; }))},
    {key("same", with([](FontDescription& d) { d.m_nFaceIndex = -1; })),
     key("same", with([](FontDescription& d) { d.m_nFaceIndex = 5; }))},
    {key("same", with([](FontDescription& d) { d.m_sFontName = String("A"); })), key("same", base)},
    {key("same", with([](FontDescription& d) { d.m_fPointSize = 11.9f; })), key("same", base)},
    {key("same", with([](FontDescription& d) { d.m_nUseSystemRenderer = -1; })), key("same", base)},
    {key("same", base), key("same", with([](FontDescription& d) { d.m_nAntialias = 1; }))},
    {key("same", base), key("same", with([](FontDescription& d) { d.m_nSmoothing = 1; }))},
    {key("same", with([](FontDescription& d) { d.m_bUnderline = true; })),
     key("same", with([](FontDescription& d) { d.m_bAutoHint = true; }))},
    {key("same", with([](FontDescription& d) { d.m_bItalic = true; })),
     key("same", with([](FontDescription& d) { d.m_bBold = true; }))},
    {key("same", with([](FontDescription& d) { d.m_bBold = true; })),
     key("same", with([](FontDescription& d) { d.m_bCondensed = true; }))},
  };
  // Testing both directions proves a strict order; a comparison that returned true for equal keys
  // or ignored the field would fail one of the two.
  for (const Case& c : cases)
  {
    EXPECT_TRUE(StringWidthCache::KeyLess(c.before, c.after)) << c.before.m_sText.c_str();
    EXPECT_FALSE(StringWidthCache::KeyLess(c.after, c.before)) << c.before.m_sText.c_str();
  }
  // The path and the fallback name are not part of the key.
  Key a = key("x", with([](FontDescription& d) { d.m_sFilePath = Util::FilePath("/a"); }));
  Key b = key("x", with([](FontDescription& d) { d.m_sFallbackFontName = String("F"); }));
  // Neither key being less makes them equivalent, so such descriptions share one cache entry.
  EXPECT_FALSE(StringWidthCache::KeyLess(a, b));
  EXPECT_FALSE(StringWidthCache::KeyLess(b, a));
}

TEST_F(StringWidthCacheTest, AddingAndFinding)
{
  StringWidthCache cache(m_canvas.get());
  cache.AddWidth(String("x"), Named("Arial", 12), 5); // no path: not kept
  cache.AddWidth(String(""), WithFile(), 5);          // no text: not kept
  EXPECT_EQ(0, cache.GetEntryCount());
  cache.AddWidth(String("x"), WithFile(), 5);
  cache.AddWidth(String("x"), WithFile(), 9); // the first width stays
  EXPECT_EQ(1, cache.GetEntryCount());
  // A miss would give -1 and a replaced width would give 9, so 5 shows both that the entry was
  // found and that the second AddWidth left it alone.
  EXPECT_EQ(5, cache.GetWidth(String("x"), Named("Arial", 12)).GetValueOr(-1));
  EXPECT_FALSE(cache.GetWidth(String("x"), Named("Arial", 13)).IsValid());
  // Erasing uses the same key as finding, so a description without a path removes an entry that
  // was added with one.
  cache.Erase(String("x"), Named("Arial", 12));
  EXPECT_EQ(0, cache.GetEntryCount());
  EXPECT_EQ(104, StringWidthCache::GetEntryCost());
  EXPECT_EQ(1024, cache.GetMemoryLimit());
}

TEST_F(StringWidthCacheTest, TrimmingOnInsertionAndOnSave)
{
  StringWidthCache memory(m_canvas.get());
  // The limit of 1024 is in units of 1024 bytes. At 104 bytes an entry, 10082 entries cost 1048528
  // and fit into 1048576, while the 10083rd brings the cost to 1048632 and sets off the trim,
  // which leaves 5042.
  for (int i = 0; i < 10083; ++i)
    memory.AddWidth(String::FromNumber(i), WithFile(), 10);
  EXPECT_EQ(5042, memory.GetEntryCount());
  // The entries left are the newest one and those used since; with no uses ties go in key order, which
  // drops the texts that sort first (descending byte order).
  EXPECT_TRUE(memory.GetWidth(String("10082"), WithFile()).IsValid());

  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    // Widths repeat from 0 to 49, so the used entries differ in score. Text "10" has width 10 and
    // one hit, which scores 11, while an entry that was never looked up scores 0 whatever its
    // width.
    for (int i = 0; i < 6000; ++i)
      cache.AddWidth(String::FromNumber(i), WithFile(), i % 50);
    // Used entries score (width + 1) x hits and survive the trim.
    for (int i = 0; i < 959; ++i)
      cache.GetWidth(String::FromNumber(i * 5), WithFile());
  }
  StringWidthCache loaded(m_canvas.get(), String(m_folder.c_str()));
  // The number of lookups above equals the number of entries the save leaves, so the survivors
  // must be exactly the texts that were used.
  EXPECT_EQ(959, loaded.GetEntryCount());
  for (int i = 0; i < 959; ++i)
    ASSERT_TRUE(loaded.GetWidth(String::FromNumber(i * 5), WithFile()).IsValid()) << i * 5;

  // A memory limit at or below the save limit is refused; a larger one trims to itself.
  loaded.SetMemoryLimit(512);
  EXPECT_EQ(1024, loaded.GetMemoryLimit());
  // The save limit has to come down first, otherwise 50 would be refused just as 512 was.
  loaded.SetSaveLimit(1);
  loaded.SetMemoryLimit(50);
  EXPECT_EQ(50, loaded.GetMemoryLimit());
  // 51200 / 104 is 492 in integer division, so 467 entries are left.
  EXPECT_EQ(959 - 51200 / 104, loaded.GetEntryCount());
}

TEST_F(StringWidthCacheTest, MemoryOnlyCacheTouchesNoFile)
{
  ::mkdir(m_folder.c_str(), 0700);
  // A complete version 3 file with an empty font table and one record, placed where a cache with
  // this folder would look.
  hc::test::WriteFileBytes(FilePath(), Bytes().u32(0x34134132).u32(3).u32(0).u32(1).str("x").byte(0).str("A").str("")
                                          .f32(12).u32(0).u32(0).u32(0).byte(0).byte(0).byte(0).byte(0).byte(0).u32(3).b);
  std::string before = hc::test::ReadFileBytes(FilePath());
  {
    StringWidthCache cache(m_canvas.get());
    EXPECT_EQ(0, cache.GetEntryCount());
    // Gives the destructor something it could save, so the unchanged file afterwards means
    // something.
    cache.AddWidth(String("y"), WithFile(), 3);
    EXPECT_TRUE(cache.GetFilePath().IsNull());
  }
  EXPECT_EQ(before, hc::test::ReadFileBytes(FilePath()));
  StringWidthCache persistent(m_canvas.get(), String(m_folder.c_str()));
  // Shows that the prepared bytes do load, so the count of 0 above came from not reading the file
  // and not from a bad record.
  EXPECT_EQ(1, persistent.GetEntryCount());
}

TEST_F(StringWidthCacheTest, OtherVersionsAndChangedFontFilesStartEmpty)
{
  ::mkdir(m_folder.c_str(), 0700);
  Bytes entry;
  entry.str("x").byte(0).str("A").str("").f32(12).u32(0).u32(0).u32(0).byte(0).byte(0).byte(0).byte(0).byte(0).u32(3);
  // The record itself is well formed; only the version number 2 differs from what the cache
  // accepts.
  hc::test::WriteFileBytes(FilePath(), Bytes().u32(0x34134132).u32(2).u32(0).u32(1).b + entry.b);
  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    EXPECT_EQ(0, cache.GetEntryCount());
  }
  // Rewritten as version 3.
  std::string rewritten = hc::test::ReadFileBytes(FilePath());
  EXPECT_EQ(Bytes().u32(0x34134132).u32(3).u32(0).u32(0).b, rewritten);

  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    cache.AddWidth(String("x"), WithFile(), 7);
  }
  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    // The control case: with an untouched font file the entry does come back, so the empty cache
    // further down is due to the changed time alone.
    EXPECT_EQ(1, cache.GetEntryCount());
  }
  // The file still holds 1000000000 for this font, and the mismatch discards its contents on the
  // next load.
  SetTime(m_fontFile, 1000000123);
  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    EXPECT_EQ(0, cache.GetEntryCount());
  }
  // The font table was cleared with the entries.
  EXPECT_EQ(Bytes().u32(0x34134132).u32(3).u32(0).u32(0).b, hc::test::ReadFileBytes(FilePath()));
  // A removed font file counts as time 0.
  {
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    cache.AddWidth(String("x"), WithFile(), 7);
  }
  ::unlink(m_fontFile.c_str());
  // The table now holds 1000000123, which differs from the 0 of the missing file, so the entries
  // are dropped again.
  StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
  EXPECT_EQ(0, cache.GetEntryCount());
  EXPECT_TRUE(cache.Validate());
}

TEST_F(StringWidthCacheTest, DamagedFilesKeepTheWholeRecordsBeforeTheDamage)
{
  ::mkdir(m_folder.c_str(), 0700);
  // Includes a face index and a fallback name so that cuts fall inside the optional fields too.
  // With one-letter texts a record is 45 bytes long.
  auto record = [](const char* text, float size) {
    return Bytes().str(text).byte(1).u32(2).str("A").str("B").f32(size).u32(0).u32(1).u32(0).byte(0).byte(0).byte(0)
      .byte(0).byte(0).u32(9).b;
  };
  const std::string header = Bytes().u32(0x34134132).u32(3).u32(0).b;
  // Written in key order, "c" before "a", so that a cache which loads these records and saves them
  // again gives the same bytes.
  const std::string three = record("c", 12) + record("b", 12) + record("a", 12);
  const std::string whole = header + Bytes().u32(3).b + three;
  size_t recordSize = record("c", 12).size();

  // Cut anywhere in the header and the first record, and around the later record boundaries: whole
  // records before the cut stay, nothing throws.
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut <= header.size() + 4 + recordSize + 1; ++cut)
    cuts.push_back(cut);
  for (size_t boundary : {header.size() + 4 + 2 * recordSize, whole.size()})
    for (size_t cut : {boundary - 1, boundary})
      cuts.push_back(cut);
  for (size_t cut : cuts)
  {
    // Written anew for each cut because the previous cache may have saved over the file when it
    // went out of scope.
    hc::test::WriteFileBytes(FilePath(), whole.substr(0, cut));
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    // The first 16 bytes are the header and the record count. A cut at 105 leaves 89 bytes, which
    // is one whole record, and a cut at 106 leaves 90, which is two.
    size_t body = cut > header.size() + 4 ? cut - header.size() - 4 : 0;
    ASSERT_EQ(static_cast<int>(body / recordSize), cache.GetEntryCount()) << cut;
  }

  // Reading stops at the first bad record instead of skipping it: in the size cases a good "a"
  // record follows the bad one, yet only "c" is kept. The string of 200001 bytes is really present
  // in full, so the length limit rejects it and not the end of the file.
  struct Case
  {
    const char* what;
    std::string bytes;
    int entries;
  } cases[] = {
    {"wrong magic", Bytes().u32(0x34134133).u32(3).u32(0).u32(3).b + three, 0},
    {"count larger than the records", header + Bytes().u32(0x7FFFFFFF).b + three, 3},
    {"huge string length", header + Bytes().u32(3).b + record("c", 12) + Bytes().u32(0xFFFFFFF0).b + three, 1},
    {"string over 200000", header + Bytes().u32(2).b + record("c", 12) + Bytes().u32(200001).b +
                             std::string(200001, 'x'), 1},
    {"not-a-number size", header + Bytes().u32(3).b + record("c", 12) + record("b", std::nanf("")) + record("a", 1), 1},
    {"infinite size", header + Bytes().u32(3).b + record("c", 12) + record("b", INFINITY) + record("a", 1), 1},
    {"huge font file count", Bytes().u32(0x34134132).u32(3).u32(0xFFFFFFFF).b, 0},
    {"font file path cut", Bytes().u32(0x34134132).u32(3).u32(1).u32(100).b + "abc", 0},
    {"empty", std::string(), 0},
  };
  for (const Case& c : cases)
  {
    hc::test::WriteFileBytes(FilePath(), c.bytes);
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    EXPECT_EQ(c.entries, cache.GetEntryCount()) << c.what;
  }
  // The next save writes a sound file again.
  {
    // The count promises 9 records but only three are there. The next four bytes, "garb", are then
    // read as the length 0x62726167, far over the limit, and loading ends.
    hc::test::WriteFileBytes(FilePath(), header + Bytes().u32(9).b + three + "garbage");
    StringWidthCache cache(m_canvas.get(), String(m_folder.c_str()));
    EXPECT_EQ(3, cache.GetEntryCount());
  }
  // The saved count is 3 again and the trailing bytes are gone.
  EXPECT_EQ(whole, hc::test::ReadFileBytes(FilePath()));
}

TEST_F(StringWidthCacheTest, SavingWhereNoFolderCanBeMadeChangesNothing)
{
  // A regular file in the middle of the path makes creating the folder below it fail, so the
  // destructor has nowhere to save and must get by without throwing.
  std::string blocker = hc::test::TempDir() + "/blocker";
  hc::test::WriteFileBytes(blocker, "a file where the folder should be");
  {
    StringWidthCache cache(m_canvas.get(), String((blocker + "/sub").c_str()));
    cache.AddWidth(String("x"), WithFile(), 7);
  }
  EXPECT_EQ("a file where the folder should be", hc::test::ReadFileBytes(blocker));
}

TEST_F(StringWidthCacheTest, FontsMeasureThroughTheCanvasCache)
{
  std::string folder = hc::test::TempDir() + "/cache/com.example.app";
  int width = 0;
  {
    // The canvas owns the cache, so closing this block is what writes the file read below.
    UI::Canvas canvas(String("App"), 0, 0, String(""), String(""),
                      UI::Canvas::Options(true, String(folder.c_str())));
    ASSERT_NE(nullptr, canvas.GetStringWidthCache());
    // Declared after the canvas and therefore destroyed before it, which matters because the font
    // is given a pointer to it.
    UI::Font font(&canvas, Named("Arial", 12));
    width = font.GetStringWidth(String("Hello, World"));
    EXPECT_EQ(66, width);
    EXPECT_EQ(1, canvas.GetStringWidthCache()->GetEntryCount());
    EXPECT_EQ(width, font.GetStringWidth(String("Hello, World")));
    // The cache's key carries the file the renderer found, so the entry checks that file later.
    EXPECT_FALSE(font.GetFreeTypeFont()->GetDescription().m_sFilePath.IsEmpty());
    // With a text filter the cache is bypassed.
    canvas.SetTextFilter([](const String& text) { return text + "!"; });
    EXPECT_GT(font.GetStringWidth(String("Filtered")), 0);
    // Still 1 after measuring "Filtered", so a width that depends on the filter is not stored
    // under the unfiltered text.
    EXPECT_EQ(1, canvas.GetStringWidthCache()->GetEntryCount());
  }
  std::string saved = hc::test::ReadFileBytes(folder + "/stringCache.dat");
  EXPECT_NE(std::string::npos, saved.find("Hello, World"));
  EXPECT_NE(std::string::npos, saved.find(Liberation()));

  // A canvas made without the option keeps no cache.
  UI::Canvas plain(String("App"), 0, 0, String(""), String(""));
  EXPECT_EQ(nullptr, plain.GetStringWidthCache());
  UI::Font font(&plain, Named("Arial", 12));
  // Measuring without a cache must give the same width, so caching changes no result.
  EXPECT_EQ(width, font.GetStringWidth(String("Hello, World")));
}

} // namespace
