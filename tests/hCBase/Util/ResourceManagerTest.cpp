/*
 * Builds resource containers, loads them through ResourceManager and checks what lookups return,
 * with ResourcePacker as the writing side. A container is an index of names with offsets and
 * sizes, ended by a zero byte, followed by the resource bytes; offsets count from the start of the
 * file. Load finds the file under a base folder and keeps the first success, so tests that need
 * another container use a new manager or let the earlier attempts fail. Get prefers loose files
 * from an enabled override folder, and GetEmbedded reads the container alone.
 */
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/ResourceManager.h"
#include "Util/TinyXML/tinyxml.h"

#include "ResourcePacker.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

using Util::ResourceManager;

// Writes the lowest byte first whatever the machine's own byte order: 31 becomes 1F 00 00 00.
std::string LE32(uint32_t value)
{
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8)
    bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// One index entry written by hand from the format: name, zero byte, offset, size.
std::string Entry(const std::string& name, uint32_t offset, uint32_t size)
{
  return name + std::string(1, '\0') + LE32(offset) + LE32(size);
}

// Keeps a missing resource apart from an empty one, which both have size 0.
std::string BytesOf(const char* data, uint32_t size)
{
  return data != nullptr ? std::string(data, size) : std::string("<null>");
}

class ResourceManagerTest : public ::testing::Test
{
protected:
  // Writes a container under base/<prefix> and answers base.
  std::string WriteContainer(const std::string& bytes, const std::string& prefix = "Resources/",
                             const std::string& name = "resources.resembed")
  {
    // The base is the same for repeated calls within a test, so a second call can add a container
    // beside the first or overwrite it.
    const std::string base = hc::test::TempDir() + "/app";
    ::mkdir(base.c_str(), 0700);
    std::string folder = base;
    for (const std::string& part : {std::string("Contents"), std::string("Resources")})
    {
      // The folders are made from the outside in. "Contents/Resources/" matches both parts and
      // gives app/Contents/Resources, while "Resources/" skips the first. A folder that already
      // exists is no problem, since the result of mkdir is not looked at.
      if (prefix.find(part) != std::string::npos)
      {
        folder += "/" + part;
        ::mkdir(folder.c_str(), 0700);
      }
    }
    hc::test::WriteFileBytes(folder + "/" + name, bytes);
    return base;
  }

  // Looks a name up and also checks the rule that a null pointer comes with size 0.
  std::string Get(const char* name)
  {
    const char* data = nullptr;
    // A size other than 0 beforehand shows whether a failed lookup clears it.
    uint32_t size = 99;
    m_manager.Get(String(name), data, size);
    if (data == nullptr)
    {
      EXPECT_EQ(0u, size);
    }
    return BytesOf(data, size);
  }

  ResourceManager m_manager;
};

TEST_F(ResourceManagerTest, ServesThePackedResources)
{
  // The first resource has a zero byte inside, so its length is given explicitly. It comes back
  // whole only if the stored size is used, not a terminator.
  const std::string container = ResourcePacker::Pack({
    {"UI/png/b.png", std::string("\x89PNG\0\x01", 6)},
    {"UI/Layout/MainWindow.layout", "<hCCanvasLayout-1 />"},
    {"a", "first"},
  });
  const std::string base = WriteContainer(container);
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_TRUE(m_manager.IsLoaded());

  EXPECT_EQ(std::string("\x89PNG\0\x01", 6), Get("UI/png/b.png"));
  EXPECT_EQ("<hCCanvasLayout-1 />", Get("UI/Layout/MainWindow.layout"));
  EXPECT_EQ("first", Get("a"));
  // Names match byte for byte: another case finds nothing, and neither does the folder part of a
  // name.
  EXPECT_EQ("<null>", Get("A"));
  EXPECT_EQ("<null>", Get("ui/png/b.png"));
  EXPECT_EQ("<null>", Get("UI/png"));

  const Util::ResourceData found = m_manager.GetResource(String("a"));
  EXPECT_EQ("first", BytesOf(found.m_pData, static_cast<uint32_t>(found.m_uSize)));
  const Util::ResourceData missing = m_manager.GetResource(String("missing"));
  EXPECT_EQ(nullptr, missing.m_pData);
  EXPECT_EQ(0u, missing.m_uSize);

  std::vector<std::string> names;
  for (const String& name : m_manager.GetResourceNames())
    names.push_back(name.c_str());
  // Names come back in byte order, not in the order they were packed: the capital U sorts before
  // the small a.
  EXPECT_EQ((std::vector<std::string>{"UI/Layout/MainWindow.layout", "UI/png/b.png", "a"}), names);
}

// Containers written from the format's description, independently of the packer.
TEST_F(ResourceManagerTest, ReadsContainersWrittenByHand)
{
  // Index: "x" (offset 31, size 3), "x" again (offset 34, size 2), "e" (at the very end, size 0),
  // end marker; then the bytes.
  std::string container = Entry("x", 31, 3) + Entry("x", 34, 2) + Entry("e", 37, 0) + std::string(1, '\0');
  // Each entry is 1 + 1 + 4 + 4 = 10 bytes, so three entries and the end marker take 31. The
  // offsets above are only right if this holds.
  ASSERT_EQ(31u, container.size());
  container += "oldnew";
  const std::string base = WriteContainer(container);
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  // The later entry of a repeated name wins. It starts at 34, behind "old", and its size of 2 cuts
  // "new" to "ne".
  EXPECT_EQ("ne", Get("x"));

  const char* data = nullptr;
  uint32_t size = 7;
  // Offset 37 is exactly the file's end. A resource of size 0 is found there with a pointer that
  // is not null, which sets it apart from a missing one.
  m_manager.GetEmbedded(String("e"), data, size);
  EXPECT_NE(nullptr, data);
  EXPECT_EQ(0u, size);
}

TEST_F(ResourceManagerTest, ContainerStartingWithZeroHasNoResources)
{
  // The first byte is already the end marker, so the index is empty and the text behind it is not
  // read as names. The explicit length keeps the leading zero in the string.
  const std::string base = WriteContainer(std::string("\0garbage after the end marker", 29));
  EXPECT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_TRUE(m_manager.IsLoaded());
  EXPECT_TRUE(m_manager.GetResourceNames().empty());
  EXPECT_EQ("<null>", Get("garbage"));
}

TEST_F(ResourceManagerTest, ResourcesFolderWinsOverContents)
{
  WriteContainer(ResourcePacker::Pack({{"n", "from Contents"}}), "Contents/Resources/");
  // Both containers must lie under one base for the test to mean anything, so the base answered by
  // this call serves for both.
  const std::string base = WriteContainer(ResourcePacker::Pack({{"n", "from Resources"}}), "Resources/");
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_EQ("from Resources", Get("n"));
}

TEST_F(ResourceManagerTest, ContentsFolderAloneIsRead)
{
  const std::string base = WriteContainer(ResourcePacker::Pack({{"n", "c"}}), "Contents/Resources/");
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_EQ("c", Get("n"));
}

TEST_F(ResourceManagerTest, OtherFileNameAndLoadingOnce)
{
  const std::string base = WriteContainer(ResourcePacker::Pack({{"n", "one"}}), "Resources/", "other.bin");
  // Only other.bin exists, so the default name finds nothing. The failure does not count as a
  // load, and the next call may try again.
  EXPECT_FALSE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_FALSE(m_manager.IsLoaded());
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str()), checked_value<String>(String("other.bin"))));
  EXPECT_EQ("one", Get("n"));

  const std::string second = hc::test::MakeTempSubdir("second");
  ::mkdir((second + "/Resources").c_str(), 0700);
  hc::test::WriteFileBytes(second + "/Resources/resources.resembed", ResourcePacker::Pack({{"n", "two"}}));
  // The manager is loaded already: the call answers true without taking up the second container,
  // and "n" keeps its first value.
  EXPECT_TRUE(m_manager.Load(Util::FolderPath(second.c_str())));
  EXPECT_EQ("one", Get("n"));
}

TEST_F(ResourceManagerTest, FileNameMayBeGivenAsTextOrString)
{
  const std::string base = WriteContainer(ResourcePacker::Pack({{"n", "one"}}), "Resources/", "other.bin");
  const Util::FolderPath folder(base.c_str());
  {
    // Each form gets its own manager, because a loaded one would answer true without looking at
    // the name.
    ResourceManager manager;
    EXPECT_TRUE(manager.Load(folder, "other.bin"));
  }
  {
    ResourceManager manager;
    EXPECT_TRUE(manager.Load(folder, String("other.bin")));
  }
  {
    ResourceManager manager;
    EXPECT_FALSE(manager.Load(folder, static_cast<const char*>(nullptr)));
  }
}

TEST_F(ResourceManagerTest, MissingContainer)
{
  EXPECT_FALSE(m_manager.Load(Util::FolderPath(hc::test::MakeTempSubdir("empty").c_str())));
  EXPECT_FALSE(m_manager.IsLoaded());
  // Lookups are allowed without a container and simply find nothing.
  EXPECT_EQ("<null>", Get("anything"));
  EXPECT_TRUE(m_manager.GetResourceNames().empty());
}

// The size limit is checked on the file's size, before anything is read; sparse files keep the test
// cheap on disk.
TEST_F(ResourceManagerTest, SizeLimitIsOneHundredMillionBytes)
{
  // The refused size comes first because a successful load sticks: in the other order the second
  // Load would answer true whatever the size.
  for (const unsigned long long size : {ResourceManager::kMaxContainerSize + 1, ResourceManager::kMaxContainerSize})
  {
    const std::string base = WriteContainer("");
    const std::string path = base + "/Resources/resources.resembed";
    // Lengthening the empty file fills it with zeros. Its first byte is then the end marker, so
    // the accepted size loads as a container without resources.
    ASSERT_EQ(0, ::truncate(path.c_str(), static_cast<off_t>(size)));
    const bool loaded = m_manager.Load(Util::FolderPath(base.c_str()));
    EXPECT_EQ(size <= ResourceManager::kMaxContainerSize, loaded) << size;
    EXPECT_EQ(loaded, m_manager.IsLoaded());
  }
}

// A container that is no regular file is refused without being opened, so a FIFO keeps no reader
// waiting and a device feeds it nothing; each refusal says why, and names the container it concerns.
TEST_F(ResourceManagerTest, RefusedContainersSayWhyAndWhich)
{
  struct Case
  {
    const char* m_what;
    std::string m_prefix; // where the item stands
    std::string m_problem;
  };
  // The empty prefix marks the case with no container at all, which is not a refusal and leaves
  // the problem text empty.
  const Case cases[] = {
    {"nothing", "", ""},
    {"fifo", "Resources/", "is a FIFO, not a file"},
    {"device", "Resources/", "is a device, not a file"},
    {"folder", "Resources/", "is a folder, not a file"},
    {"large", "Resources/", "is larger than 100000000 bytes"},
    {"inconsistent", "Resources/", "is not a consistent resources file"},
    {"fifo", "Contents/Resources/", "is a FIFO, not a file"},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_what) + " in " + c.m_prefix);
    // A new folder for each case keeps the FIFO, link or folder of one case out of the next.
    const std::string base = hc::test::MakeTempSubdir("refused-" + std::to_string(index++));
    ::mkdir((base + "/Contents").c_str(), 0700);
    ::mkdir((base + "/Contents/Resources").c_str(), 0700);
    ::mkdir((base + "/Resources").c_str(), 0700);
    const std::string item = base + "/" + c.m_prefix + "resources.resembed";
    // For the case in Contents a good container is put in Resources. Load must still fail and name
    // the item in Contents, so a refused container is not hidden by a good one.
    if (c.m_prefix == "Contents/Resources/")
      hc::test::WriteFileBytes(base + "/Resources/resources.resembed", ResourcePacker::Pack({{"a", "good"}}));
    int held = -1;
    const std::string what = c.m_what;
    if (what == "fifo")
    {
      ASSERT_EQ(0, ::mkfifo(item.c_str(), 0600));
      // Both ends held here: a reader that took the FIFO for a file would read these bytes and fail the
      // test instead of waiting for a writer.
      held = ::open(item.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(held, 0);
      ASSERT_EQ(1, ::write(held, "x", 1));
    }
    else if (what == "device")
      ASSERT_EQ(0, ::symlink("/dev/zero", item.c_str()));
    else if (what == "folder")
      ASSERT_EQ(0, ::mkdir(item.c_str(), 0700));
    else if (what == "large")
    {
      hc::test::WriteFileBytes(item, "");
      // One byte above the limit is enough for a refusal.
      ASSERT_EQ(0, ::truncate(item.c_str(), static_cast<off_t>(ResourceManager::kMaxContainerSize + 1)));
    }
    else if (what == "inconsistent")
      hc::test::WriteFileBytes(item, "abc");

    ResourceManager manager;
    EXPECT_FALSE(manager.Load(Util::FolderPath(base.c_str())));
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_EQ(c.m_problem, manager.GetLoadProblem().c_str());
    // With no container anywhere, the path reported is the one in Resources.
    EXPECT_EQ(c.m_prefix.empty() ? base + "/Resources/resources.resembed" : item, manager.GetContainerPath().c_str());
    if (held >= 0)
    {
      char left[2] = {};
      // The buffer has room for two bytes but exactly the one written earlier must come back,
      // which proves that Load took nothing from the FIFO.
      EXPECT_EQ(1, ::read(held, left, sizeof(left)));
      ::close(held);
    }
  }
}

// A byte sequence with one inconsistency, and a text that becomes both its description and its
// test name.
struct CorruptCase
{
  const char* what;
  std::string bytes;
};

void PrintTo(const CorruptCase& value, std::ostream* out)
{
  *out << value.what;
}

// The base fixture is already a GoogleTest Test, so only the parameter interface is added.
// TestWithParam would bring in Test a second time.
class ResourceManagerCorruptTest : public ResourceManagerTest, public ::testing::WithParamInterface<CorruptCase>
{
};

// A container with any inconsistency is refused whole, leaves the manager unloaded, and a good
// container loads afterwards on the same manager.
TEST_P(ResourceManagerCorruptTest, IsRefusedWhole)
{
  const std::string& bytes = GetParam().bytes;
  ResourceManager::Index index;
  // The parser is tried on the bytes alone first, so a failure here points to it and not to the
  // file handling of Load.
  EXPECT_FALSE(ResourceManager::ParseIndex(bytes.data(), bytes.size(), index));

  const std::string base = WriteContainer(bytes);
  EXPECT_FALSE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_FALSE(m_manager.IsLoaded());
  EXPECT_TRUE(m_manager.GetResourceNames().empty());
  EXPECT_EQ("<null>", Get("a"));

  hc::test::WriteFileBytes(base + "/Resources/resources.resembed", ResourcePacker::Pack({{"a", "good"}}));
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  EXPECT_EQ("good", Get("a"));
}

// One entry named "a" and the end marker make 11 bytes, which sets the limits here. Offset 6 with
// size 6 ends at 12, one too far, and offset 100 is refused even with size 0. 0xFFFFFFFF + 2 wraps
// to 1 in 32 bits and would look valid, so the sum needs a wider type or a check without adding.
// In the last case a sound first entry does not save the second.
INSTANTIATE_TEST_SUITE_P(
  Cases, ResourceManagerCorruptTest,
  ::testing::Values(
    CorruptCase{"empty file", ""},
    CorruptCase{"name without terminator", "abc"},
    CorruptCase{"fields missing", std::string("a\0", 2)},
    CorruptCase{"fields cut short", std::string("a\0", 2) + LE32(0) + "\0\0\0"},
    CorruptCase{"no end marker", Entry("a", 0, 1)},
    CorruptCase{"second name unterminated", Entry("a", 0, 1) + "bc"},
    CorruptCase{"offset past the end", Entry("a", 100, 0) + std::string(1, '\0')},
    CorruptCase{"resource past the end", Entry("a", 6, 6) + std::string(1, '\0')},
    CorruptCase{"size past the end", Entry("a", 0, 12) + std::string(1, '\0')},
    CorruptCase{"sum wraps in 32 bits", Entry("a", 0xFFFFFFFFu, 2) + std::string(1, '\0')},
    CorruptCase{"second entry past the end", Entry("a", 0, 1) + Entry("b", 0, 0x7FFFFFFF) + std::string(1, '\0')}),
  [](const ::testing::TestParamInfo<CorruptCase>& info) {
    // GoogleTest does not accept blanks in test names, so only letters and digits are kept: "empty
    // file" becomes "emptyfile".
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p)
      if (std::isalnum(static_cast<unsigned char>(*p)))
        name += *p;
    return name;
  });

TEST(ResourceIndex, EntryMayEndExactlyAtTheEndOfTheFile)
{
  // The index takes 10 + 1 = 11 bytes, so "z" sits at offset 11 and ends at 12, which equals the
  // file's size and is still valid.
  const std::string bytes = Entry("a", 11, 1) + std::string(1, '\0') + "z";
  ResourceManager::Index index;
  ASSERT_TRUE(ResourceManager::ParseIndex(bytes.data(), bytes.size(), index));
  ASSERT_EQ(1u, index.size());
  EXPECT_EQ(11u, index.begin()->second.m_uOffset);
  // An entry's length does not depend on its numbers, so a trial entry gives it. The offset
  // becomes 11, the file's length, which is allowed for size 0.
  const std::string empty = Entry("a", static_cast<uint32_t>(Entry("a", 0, 0).size() + 1), 0) + std::string(1, '\0');
  EXPECT_TRUE(ResourceManager::ParseIndex(empty.data(), empty.size(), index));
}

// ---- override folder ----------------------------------------------------------------------------

void SetModificationTime(const std::string& path, time_t seconds)
{
  // utimes takes the access time first and the modification time second; both are set to the same
  // whole second.
  const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(0, ::utimes(path.c_str(), times));
}

TEST_F(ResourceManagerTest, OverrideFolderServesLooseFilesPerVersion)
{
  const std::string base = WriteContainer(ResourcePacker::Pack({{"f", "embedded"}, {"only", "inside"}}));
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  const std::string folder = hc::test::MakeTempSubdir("override");
  const std::string loose = folder + "/f";
  hc::test::WriteFileBytes(loose, "loose one");
  // The time is set by hand because two quick writes could otherwise carry the same one, and the
  // second version might not be told from the first.
  SetModificationTime(loose, 1000000);

  ResourceManager::Override settings;
  settings.m_folder = Util::FolderPath(folder.c_str());
  settings.m_bEnabled = true;
  m_manager.SetOverride(settings);
  // SetOverride takes the settings over and leaves the caller's object with an empty folder; later
  // changes go through GetOverride.
  EXPECT_TRUE(settings.m_folder.IsEmpty());
  EXPECT_TRUE(m_manager.GetOverride().m_bEnabled);

  // This pointer is kept past the next change of the file, to check how long handed-out bytes
  // last.
  const char* first = nullptr;
  uint32_t firstSize = 0;
  m_manager.Get(String("f"), first, firstSize);
  EXPECT_EQ("loose one", BytesOf(first, firstSize));

  hc::test::WriteFileBytes(loose, "loose two!");
  SetModificationTime(loose, 2000000);
  EXPECT_EQ("loose two!", Get("f"));
  // The bytes handed out before stay valid and unchanged.
  EXPECT_EQ("loose one", BytesOf(first, firstSize));
  // Both versions stay in the cache under the one name, and this keeps the earlier pointer alive.
  // The price is memory for each version served.
  EXPECT_EQ(2u, m_manager.GetOverride().m_cache[String("f")].size());

  // A name without a loose file falls back to the container.
  EXPECT_EQ("inside", Get("only"));
  const char* data = nullptr;
  uint32_t size = 0;
  // The container's own version stays reachable while a loose file covers it in Get.
  m_manager.GetEmbedded(String("f"), data, size);
  EXPECT_EQ("embedded", BytesOf(data, size));

  hc::test::WriteFileBytes(folder + "/empty", "");
  // An empty loose file yields no resource, and the container has none of that name either.
  EXPECT_EQ("<null>", Get("empty"));

  // A loose item that is no regular file is never opened: the container's resource stands.
  ASSERT_EQ(0, ::mkfifo((folder + "/only").c_str(), 0600));
  // With both ends held here, opening the FIFO by mistake would not leave the test waiting for a
  // partner.
  const int held = ::open((folder + "/only").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_EQ("inside", Get("only"));
  ::close(held);

  // The switch acts on the live settings and takes effect at the next lookup, although loose
  // versions of "f" are still cached.
  m_manager.GetOverride().m_bEnabled = false;
  EXPECT_EQ("embedded", Get("f"));
}

TEST_F(ResourceManagerTest, OverrideWithoutItsFolderUsesTheContainer)
{
  const std::string base = WriteContainer(ResourcePacker::Pack({{"f", "embedded"}}));
  ASSERT_TRUE(m_manager.Load(Util::FolderPath(base.c_str())));
  ResourceManager::Override settings;
  // The folder is never created. An enabled override without its folder must not hide the
  // container.
  settings.m_folder = Util::FolderPath((hc::test::TempDir() + "/nowhere").c_str());
  settings.m_bEnabled = true;
  m_manager.SetOverride(settings);
  EXPECT_EQ("embedded", Get("f"));
}

TEST(ResourceManagerInstance, IsOneObject)
{
  EXPECT_EQ(&ResourceManager::Instance(), &ResourceManager::Instance());
}

// ---- the packer and the build's own container ---------------------------------------------------

TEST(ResourcePacker, RefusesWhatTheFormatCannotHold)
{
  // An empty name would begin with a zero byte and read as the end marker. A zero inside a name
  // would end it early, so the reader would take "b" for part of the offset. A repeated name is
  // refused as well, although the reader accepts one.
  EXPECT_THROW(ResourcePacker::Pack({{"", "x"}}), std::runtime_error);
  EXPECT_THROW(ResourcePacker::Pack({{std::string("a\0b", 3), "x"}}), std::runtime_error);
  EXPECT_THROW(ResourcePacker::Pack({{"a", "x"}, {"a", "y"}}), std::runtime_error);
  // No resources still give a valid container: the end marker alone.
  EXPECT_EQ(std::string(1, '\0'), ResourcePacker::Pack({}));
}

TEST(ResourcePacker, WritesTheDocumentedLayout)
{
  // Two entries of 10 bytes and the marker put the first resource at 21; "xy" takes two bytes, so
  // "z" is at 23. The input has "b" first, so the packer sorts by name.
  const std::string expected = Entry("a", 21, 2) + Entry("b", 23, 1) + std::string(1, '\0') + "xyz";
  EXPECT_EQ(expected, ResourcePacker::Pack({{"b", "z"}, {"a", "xy"}}));
}

TEST(ResourcePacker, CollectsAFolderTreeWithoutHiddenEntries)
{
  const std::string folder = hc::test::MakeTempSubdir("res");
  ::mkdir((folder + "/UI").c_str(), 0700);
  ::mkdir((folder + "/UI/Layout").c_str(), 0700);
  ::mkdir((folder + "/.git").c_str(), 0700);
  hc::test::WriteFileBytes(folder + "/UI/Layout/Main.layout", "<x/>");
  hc::test::WriteFileBytes(folder + "/top.txt", "t");
  hc::test::WriteFileBytes(folder + "/.hidden", "h");
  hc::test::WriteFileBytes(folder + "/.git/config", "c");

  std::vector<std::string> names;
  // Name and bytes are joined so that one comparison checks both.
  for (const ResourcePacker::Resource& resource : ResourcePacker::CollectFolder(folder))
    names.push_back(resource.m_name + "=" + resource.m_bytes);
  // Sorting makes the comparison independent of the order in which the folder is walked.
  std::sort(names.begin(), names.end());
  // Hidden entries are left out at both levels: .hidden itself, and config because its folder .git
  // is hidden.
  EXPECT_EQ((std::vector<std::string>{"UI/Layout/Main.layout=<x/>", "top.txt=t"}), names);
  EXPECT_THROW(ResourcePacker::CollectFolder(folder + "/missing"), std::runtime_error);

  // The output lies beside the collected folder, not inside it. Its folders do not exist yet, so
  // WriteContainer has to make them.
  const std::string output = folder + "-out/Resources/resources.resembed";
  ResourcePacker::WriteContainer(output, ResourcePacker::Pack(ResourcePacker::CollectFolder(folder)));
  ResourceManager manager;
  ASSERT_TRUE(manager.Load(Util::FolderPath((folder + "-out").c_str())));
  const char* data = nullptr;
  uint32_t size = 0;
  manager.Get(String("UI/Layout/Main.layout"), data, size);
  EXPECT_EQ("<x/>", BytesOf(data, size));
}

// Answers the folder of the running program, or an empty string if the link cannot be read.
std::string ExecutableFolder()
{
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return std::string();
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/'));
}

// The build packs resources/ beside this test program, as it does beside the application.
TEST(ResourceManagerBuild, ContainerBesideTheExecutableHoldsTheLayouts)
{
  ResourceManager manager;
  ASSERT_TRUE(manager.Load(Util::FolderPath(ExecutableFolder().c_str())));
  const char* data = nullptr;
  uint32_t size = 0;
  manager.Get(String("UI/Layout/MainWindow.layout"), data, size);
  // The pointer is checked before the parser gets it, and the first element below before its name
  // is read; each ASSERT ends the test there.
  ASSERT_NE(nullptr, data);
  hCTiXmlDocument document;
  ASSERT_TRUE(document.LoadBuffer(size, data)) << document.ErrorDesc();
  ASSERT_NE(nullptr, document.FirstChildElement());
  EXPECT_STREQ("hCCanvasLayout-1", document.FirstChildElement()->Value());
}

} // namespace
