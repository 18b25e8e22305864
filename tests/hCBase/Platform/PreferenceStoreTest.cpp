/*
 * Checks a preference store that keeps typed values in JSON files, one file per scope: the user's
 * own folder or the shared folders of any user, each for any host or for this one. Set and Remove
 * change what the process holds in memory, Copy looks a key up through the scopes, and Synchronize
 * writes pending changes under a lock file and takes in what others wrote. The tests plant files,
 * FIFOs or links by hand, drive the store, then compare the files on disk, the values and the
 * lines on stderr. Stderr is captured before a domain is first used, because a complaint is
 * printed once.
 */
#include "Platform/PreferenceStore.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Platform::PreferenceStore;
using Platform::PreferenceValue;
using Host = PreferenceStore::Host;
using User = PreferenceStore::User;
using json = nlohmann::json;
using hc::test::ScopedEnv;

namespace {

// The tests share this domain name; those that need a domain with no earlier state or messages
// make up a name of their own.
const char* const kDomain = "com.halcyra.store";

// Path of the current user's file for the given host scope. Files of the any-user scopes are not
// reached through here: the tests build those paths from m_anyUser.
std::string ScopeFile(const std::string& domain, Host host)
{
  return PreferenceStore::GetUserFolder(domain) + "/" + PreferenceStore::GetFileName(host);
}

json ReadJson(const std::string& path)
{
  // The last argument turns exceptions off, so text that is not JSON comes back as a discarded
  // value and the expectation that follows has to catch it.
  return json::parse(hc::test::ReadFileBytes(path), nullptr, false);
}

// Names in a folder without the two dot entries. A folder that is missing or cannot be opened
// gives an empty list, so an empty result does not prove that the folder exists.
std::vector<std::string> FilesIn(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    ::closedir(dir);
  }
  // readdir promises no order; sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Plants a scope's file behind the store's back, as an administrator or another process would. The
// folder is made one level deep, so its parent must exist; a folder that is already there is fine,
// since the result of mkdir is not looked at. A domain already loaded shows the new content after
// the next Synchronize.
void WriteScope(const std::string& folder, Host host, const json& values)
{
  ::mkdir(folder.c_str(), 0700);
  hc::test::WriteFileBytes(folder + "/" + PreferenceStore::GetFileName(host), values.dump());
}

// Points the any-user scopes at an empty temporary folder, so that settings installed on the
// machine running the tests cannot leak into a lookup.
class PreferenceStoreTest : public ::testing::Test
{
protected:
  // Must stay declared before m_dirs: members are initialised in order, and m_dirs takes its value
  // from this string.
  std::string m_anyUser = hc::test::MakeTempSubdir("any-user");
  ScopedEnv m_dirs{"XDG_CONFIG_DIRS", m_anyUser.c_str()};
};

TEST_F(PreferenceStoreTest, DataIsBase64InTheFile)
{
  // Lengths 0 to 6 go through the padding cases twice: one byte over a multiple of three ends in
  // "==", two bytes over in "=", and a full group of three has no padding. The text also serves as
  // the key, which puts an empty key into the file too.
  const struct
  {
    const char* bytes;
    const char* base64;
  } cases[] = {
    {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases)
    PreferenceStore::Set(kDomain, c.bytes, PreferenceValue::MakeData(c.bytes, std::strlen(c.bytes)), Host::Any);
  // The cases above are C strings and cannot hold a zero byte; this block holds each byte value
  // once. Its 256 bytes are 85 groups of three and one byte more, so it is padded as well.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<uint8_t>(i);
  PreferenceStore::Set(kDomain, "all", PreferenceValue::MakeData(all.data(), all.size()), Host::Any);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));

  json file = ReadJson(ScopeFile(kDomain, Host::Any));
  for (const auto& c : cases)
    EXPECT_EQ(file[c.bytes]["value"], c.base64) << c.bytes;

  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain)); // re-reads the file
  for (const auto& c : cases) {
    PreferenceValue value = PreferenceStore::Copy(kDomain, c.bytes);
    EXPECT_EQ(value.type, PreferenceValue::Type::Data);
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), c.bytes);
  }
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "all").data, all);
}

TEST_F(PreferenceStoreTest, MalformedEntriesAreOtherAndSurviveRewriting)
{
  // Entries that are valid JSON but not a value the store knows. "Zg=" is not a multiple of four
  // long, "Zm9!" has a character outside the alphabet, and "Zg==Zg==" has padding in the middle.
  // 4294967296 is 2^32, too big for int32, and 9223372036854775808 is 2^63, one more than int64
  // holds.
  const json entries = {
    {"short", {{"type", "data"}, {"value", "Zg="}}},
    {"badchar", {{"type", "data"}, {"value", "Zm9!"}}},
    {"innerpad", {{"type", "data"}, {"value", "Zg==Zg=="}}},
    {"int32 too big", {{"type", "int32"}, {"value", 4294967296LL}}},
    {"int32 as text", {{"type", "int32"}, {"value", "5"}}},
    {"no value", {{"type", "string"}}},
    {"future", {{"type", "colour"}, {"value", {1, 2, 3}}}},
    {"bare list", {1, 2}},
    {"bare fraction", 1.5},
    {"bare null", nullptr},
    {"bare integer past 64 bits", 9223372036854775808ull},
  };
  WriteScope(PreferenceStore::GetUserFolder(kDomain), Host::Any, entries);
  for (const auto& item : entries.items())
    EXPECT_EQ(PreferenceStore::Copy(kDomain, item.key()).type, PreferenceValue::Type::Other) << item.key();

  // A change gives Synchronize a reason to write the file again; without one, the comparison below
  // could be looking at the very file the test planted.
  PreferenceStore::Set(kDomain, "new", PreferenceValue::MakeString("x"), Host::Any);
  // A value of type Other carries its original JSON with it, so storing the copy under a second
  // key must reproduce the entry, unknown type name included.
  PreferenceStore::Set(kDomain, "copy", PreferenceStore::Copy(kDomain, "future"), Host::Any);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  json file = ReadJson(ScopeFile(kDomain, Host::Any));
  for (const auto& item : entries.items())
    EXPECT_EQ(file[item.key()], item.value()) << item.key();
  EXPECT_EQ(file["copy"], entries["future"]);
}

// A file written by hand holds plain values more often than typed ones: each counts by its kind, and the
// file written back keeps it as it was written.
TEST_F(PreferenceStoreTest, PlainValuesCountByTheirKindAndStayPlain)
{
  using Type = PreferenceValue::Type;
  // The integers sit on both sides of the type borders: 2147483647 is still Int32, while one more,
  // or -2147483649, becomes Int64. The largest int64 is given as an unsigned literal, because the
  // JSON library also holds non-negative numbers it parses as unsigned; the store must still call
  // it Int64.
  const struct
  {
    const char* m_key;
    json m_plain;
    Type m_type;
  } cases[] = {
    {"on", true, Type::Bool},
    {"off", false, Type::Bool},
    {"text", "a@example.com", Type::String},
    {"empty text", "", Type::String},
    {"small", -7, Type::Int32},
    {"largest int32", 2147483647, Type::Int32},
    {"past int32", 2147483648ll, Type::Int64},
    {"below int32", -2147483649ll, Type::Int64},
    {"largest int64", 9223372036854775807ull, Type::Int64},
  };
  json entries = json::object();
  for (const auto& c : cases)
    entries[c.m_key] = c.m_plain;
  WriteScope(PreferenceStore::GetUserFolder(kDomain), Host::Any, entries);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_key);
    const PreferenceValue value = PreferenceStore::Copy(kDomain, c.m_key);
    ASSERT_EQ(c.m_type, value.type);
    // The member to compare depends on the type; Int32 and Int64 values are both read from the
    // same integer member.
    if (c.m_type == Type::Bool)
      EXPECT_EQ(c.m_plain.get<bool>(), value.boolean);
    else if (c.m_type == Type::String)
      EXPECT_EQ(c.m_plain.get<std::string>(), value.text);
    else
      EXPECT_EQ(c.m_plain.get<int64_t>(), value.integer);
  }

  PreferenceStore::Set(kDomain, "new", PreferenceValue::MakeString("x"), Host::Any);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  const json file = ReadJson(ScopeFile(kDomain, Host::Any));
  for (const auto& c : cases)
    EXPECT_EQ(c.m_plain, file[c.m_key]) << c.m_key;
  // What the store adds itself is written in the typed form, next to entries that keep their plain
  // form.
  EXPECT_EQ(json({{"type", "string"}, {"value", "x"}}), file["new"]);
}

// Fills the scopes from the weakest to the strongest, so each step has to override the one before:
// any user on any host, any user on this host, the user on any host, the user on this host.
TEST_F(PreferenceStoreTest, LookupOrderOfTheFourScopes)
{
  const std::string anyUserFolder = m_anyUser + "/" + kDomain;
  WriteScope(anyUserFolder, Host::Any, {{"k", {{"type", "string"}, {"value", "any user, any host"}}}});
  auto text = [] { return PreferenceStore::Copy(kDomain, "k").text; };
  EXPECT_EQ(text(), "any user, any host");
  WriteScope(anyUserFolder, Host::Current, {{"k", {{"type", "string"}, {"value", "any user, this host"}}}});
  // The domain was loaded by the first lookup, so the file planted since then needs a Synchronize
  // to be seen. The Set calls below take effect without one.
  PreferenceStore::Synchronize(kDomain);
  EXPECT_EQ(text(), "any user, this host");
  PreferenceStore::Set(kDomain, "k", PreferenceValue::MakeString("user, any host"), Host::Any);
  EXPECT_EQ(text(), "user, any host");
  PreferenceStore::Set(kDomain, "k", PreferenceValue::MakeString("user, this host"), Host::Current);
  EXPECT_EQ(text(), "user, this host");

  EXPECT_EQ(PreferenceStore::CopyKeyList(kDomain, User::Any, Host::Current), std::vector<std::string>{"k"});
  // Named without a host, the removal takes the key out of both of the user's scopes: the lookup
  // falls back past "user, any host" to the any-user value, which the removal leaves alone.
  PreferenceStore::Remove(kDomain, "k");
  EXPECT_EQ(text(), "any user, this host");
  EXPECT_TRUE(PreferenceStore::CopyKeyList(kDomain, User::Current, Host::Any).empty());
}

TEST_F(PreferenceStoreTest, EarlierConfigDirsWin)
{
  const std::string first = hc::test::MakeTempSubdir("first");
  const std::string second = hc::test::MakeTempSubdir("second");
  // Four entries, of which two count: the relative path and the empty entry between the double
  // colons must be skipped without disturbing the order of the rest.
  const std::string dirs = "relative/ignored:" + first + "::" + second;
  ScopedEnv env("XDG_CONFIG_DIRS", dirs.c_str());
  WriteScope(first + "/" + kDomain, Host::Any, {{"k", {{"type", "int32"}, {"value", 1}}}});
  WriteScope(second + "/" + kDomain, Host::Any,
             {{"k", {{"type", "int32"}, {"value", 2}}}, {"only2", {{"type", "int32"}, {"value", 2}}}});
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").integer, 1);
  // Folders are merged key by key. Finding the domain in the first folder does not end the search,
  // so a key that is only in the second is still found.
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "only2").integer, 2);
  // "k" stands in both folders but is listed once.
  EXPECT_EQ(PreferenceStore::CopyKeyList(kDomain, User::Any, Host::Any), (std::vector<std::string>{"k", "only2"}));
}

TEST_F(PreferenceStoreTest, ConfigHomeDefaultsToDotConfig)
{
  const std::string home = hc::test::MakeTempSubdir("home");
  ScopedEnv homeEnv("HOME", home.c_str());
  ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(PreferenceStore::GetUserFolder(kDomain), home + "/.config/" + kDomain);
  // A relative path in this variable counts as if it were not set, so the folder stays the one
  // under HOME.
  ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute");
  EXPECT_EQ(PreferenceStore::GetUserFolder(kDomain), home + "/.config/" + kDomain);
  PreferenceStore::Set(kDomain, "k", PreferenceValue::MakeInt64(5), Host::Any);
  // The test makes no .config folder in the new home, so saving has to create the missing parent
  // as well as the domain's folder.
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(ReadJson(home + "/.config/" + kDomain + "/preferences.json")["k"]["value"], 5);
}

TEST_F(PreferenceStoreTest, DomainsThatNameNoFolderStayInMemory)
{
  // Names that are empty, climb out of the config folder or contain a slash get an empty folder
  // path. Their values still work within the process, and Synchronize reports success although it
  // has nowhere to write.
  for (const char* domain : {"", ".", "..", "a/b", "../escape"}) {
    EXPECT_EQ(PreferenceStore::GetUserFolder(domain), "") << domain;
    PreferenceStore::Set(domain, "k", PreferenceValue::MakeString(domain), Host::Any);
    EXPECT_TRUE(PreferenceStore::Synchronize(domain));
    EXPECT_EQ(PreferenceStore::Copy(domain, "k").text, domain);
  }
  EXPECT_TRUE(FilesIn(hc::test::TempDir() + "/config").empty());
  // The exact list catches a file that landed outside the config folder: "../escape" joined to it
  // would show up here as "escape".
  EXPECT_EQ(FilesIn(hc::test::TempDir()), (std::vector<std::string>{"any-user", "cache", "config", "data"}));
}

TEST_F(PreferenceStoreTest, FailedWriteKeepsTheChangeForTheNextTry)
{
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  // A regular file under the folder's name makes creating the folder fail, even when the tests run
  // as root, whom permission bits would not stop.
  hc::test::WriteFileBytes(folder, "a file where the folder should be");
  PreferenceStore::Set(kDomain, "k", PreferenceValue::MakeString("kept"), Host::Any);
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").text, "kept");

  ASSERT_EQ(::unlink(folder.c_str()), 0);
  // No second Set comes before this: the value saved now is the one still pending from the failed
  // try.
  EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(ReadJson(ScopeFile(kDomain, Host::Any))["k"]["value"], "kept");
}

TEST_F(PreferenceStoreTest, WrittenFilesArePrivateAndNoTemporaryFileRemains)
{
  PreferenceStore::Set(kDomain, "a", PreferenceValue::MakeBool(true), Host::Any);
  PreferenceStore::Set(kDomain, "b", PreferenceValue::MakeReal(2.5), Host::Current);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  // The lock file stays behind after a write and belongs to the expected content; any further name
  // would be a leftover temporary file.
  std::vector<std::string> expected{".preferences.lock", PreferenceStore::GetFileName(Host::Current),
                                    "preferences.json"};
  // Where the host's file sorts depends on the name of the machine, so the list is sorted here
  // like the one from FilesIn.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(folder), expected);
  struct stat st;
  ASSERT_EQ(::stat(ScopeFile(kDomain, Host::Any).c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadJson(ScopeFile(kDomain, Host::Current))["b"], (json{{"type", "real"}, {"value", 2.5}}));
  char host[256] = {};
  ::gethostname(host, sizeof(host) - 1);
  EXPECT_EQ(PreferenceStore::GetFileName(Host::Current), std::string("preferences.") + host + ".json");
}

// A damaged file in an any-user folder is not the user's to move: it counts as empty and keeps its
// name, unlike a damaged file of the user's own, which is moved aside.
TEST_F(PreferenceStoreTest, UnreadableAnyUserFileIsIgnoredNotMoved)
{
  const std::string anyUserFolder = m_anyUser + "/" + kDomain;
  ::mkdir(anyUserFolder.c_str(), 0700);
  hc::test::WriteFileBytes(anyUserFolder + "/preferences.json", "not json");
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").type, PreferenceValue::Type::None);
  EXPECT_EQ(FilesIn(anyUserFolder), std::vector<std::string>{"preferences.json"});
}

// Nesting deep enough to exhaust the stack of a recursive copy: the file counts as damaged.
TEST_F(PreferenceStoreTest, DeeplyNestedFileIsMovedAside)
{
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  // The text comes to about 400,000 bytes, well below the 4 MiB limit on size, so it is the
  // nesting that gets the file refused.
  const size_t depth = 200000;
  const std::string deep = "{\"k\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
  ::mkdir(folder.c_str(), 0700);
  hc::test::WriteFileBytes(ScopeFile(kDomain, Host::Any), deep);

  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").type, PreferenceValue::Type::None);
  PreferenceStore::Set(kDomain, "new", PreferenceValue::MakeString("x"), Host::Any);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  // Just "new" is in the file: nothing of the damaged document is carried over.
  EXPECT_EQ(ReadJson(ScopeFile(kDomain, Host::Any)).size(), 1u);
  int aside = 0;
  // The suffix after "corrupt-" is not fixed, so the file is recognised by its prefix and by
  // holding the damaged text byte for byte.
  for (const std::string& name : FilesIn(folder))
    if (name.rfind("preferences.json.corrupt-", 0) == 0 && hc::test::ReadFileBytes(folder + "/" + name) == deep)
      ++aside;
  EXPECT_EQ(aside, 1);

  // A depth check that counted brackets without following quotes would take these 1000 for nesting
  // and refuse a sound file.
  const std::string nestedInText = "{\"k\": {\"type\": \"string\", \"value\": \"" + std::string(1000, '[') + "\"}}";
  hc::test::WriteFileBytes(ScopeFile(kDomain, Host::Any), nestedInText);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").text, std::string(1000, '[')) << "brackets inside text do not nest";
}

// A file that is there but cannot be opened (here: no descriptor left) is not damaged: it stays
// where it is, and a write that would have to replace it waits for the next synchronisation.
TEST_F(PreferenceStoreTest, FileThatCannotBeOpenedIsNeitherMovedNorReplaced)
{
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  WriteScope(folder, Host::Any, {{"theirs", {{"type", "int32"}, {"value", 1}}}});
  const std::string before = hc::test::ReadFileBytes(ScopeFile(kDomain, Host::Any));

  // The descriptor limit is lowered in a child process, which leaves the test runner its own. The
  // child reports by exit code: 0 when Synchronize failed as expected, 1 when it wrote, 3 when the
  // planted value was not read, 4 when no descriptor could be opened. It leaves through _exit, so
  // none of the runner's cleanup runs twice.
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    PreferenceStore::Set(kDomain, "mine", PreferenceValue::MakeInt32(2), Host::Any);
    // Loads the file while descriptors are still to be had, so the later failure hits a domain
    // that has values in memory and a change waiting.
    if (PreferenceStore::Copy(kDomain, "theirs").integer != 1)
      ::_exit(3);
    struct rlimit limit = {256, 256};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int last = -1;
    // Opens until the limit is reached and remembers the last descriptor; closing that one leaves
    // exactly one free.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
      last = fd;
    if (last < 0)
      ::_exit(4);
    ::close(last); // the lock file takes it; the preferences file then finds none
    const bool written = PreferenceStore::Synchronize(kDomain);
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(hc::test::ReadFileBytes(ScopeFile(kDomain, Host::Any)), before);
  for (const std::string& name : FilesIn(folder))
    EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
}

// What a name holds, as far as a test can tell without opening it: its kind, and a regular file's
// bytes or a link's target.
std::string Describe(const std::string& path)
{
  struct stat st;
  // lstat looks at the name itself; stat would follow the link and describe its target.
  if (::lstat(path.c_str(), &st) != 0)
    return "missing";
  if (S_ISLNK(st.st_mode)) {
    // readlink adds no terminator. The zeroed buffer, filled to one byte less than its size,
    // provides it.
    char target[256] = {};
    ::readlink(path.c_str(), target, sizeof(target) - 1);
    return std::string("link to ") + target;
  }
  if (S_ISFIFO(st.st_mode))
    return "fifo";
  // The mode is printed in decimal, so 0600 reads 384. That does not matter for comparing a
  // description before with one after.
  return "file of " + std::to_string(st.st_size) + " bytes, mode " + std::to_string(st.st_mode & 0777);
}

// Counts line feeds, so a last line without one is not counted.
size_t LineCount(const std::string& text)
{
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Bytes this process has read through read() and its kin so far.
unsigned long long BytesReadSoFar()
{
  // The rchar field counts bytes returned by read calls even when they come from the page cache,
  // so a second read of a cached file still shows. A missing field gives 0, which the caller has
  // to rule out.
  const std::string io = hc::test::ReadFileBytes("/proc/self/io");
  const size_t field = io.find("rchar: ");
  return field == std::string::npos ? 0 : std::strtoull(io.c_str() + field + 7, nullptr, 10);
}

// A preferences file that is not read: nothing waits, the defaults stand, the item is left as it was
// (never moved aside, never replaced by a later synchronisation) and one line says so, however often
// the domain is synchronised.
TEST_F(PreferenceStoreTest, FileThatIsNotReadIsLeftAsItIsAndSaidOnce)
{
  // The text alone is 4 MiB, so the JSON around it pushes the file past the limit.
  const std::string overBound =
    json{{"k", {{"type", "string"}, {"value", std::string(4 * 1024 * 1024, 'x')}}}}.dump();
  // Ways a file can be refused: opening a FIFO for reading can wait for a writer, /dev/zero has no
  // end, one file is too large, and one has no permissions at all.
  const struct
  {
    const char* name;
    std::function<void(const std::string&)> make;
    bool unprivileged; // root reads it anyway, so a user meets it
  } kinds[] = {
    {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
    {"link to /dev/zero", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }, false},
    {"over the bound", [&](const std::string& path) { hc::test::WriteFileBytes(path, overBound); }, false},
    {"unreadable",
     [](const std::string& path) {
       hc::test::WriteFileBytes(path, R"({"k": {"type": "string", "value": "hidden"}})");
       ::chmod(path.c_str(), 0);
     },
     true},
  };
  int run = 0;
  std::string unprivileged;
  for (const auto& kind : kinds) {
    for (const bool anyUser : {false, true}) {
      // A new domain for each round, so neither loaded values nor a message already printed carry
      // over from the round before.
      const std::string domain = "com.halcyra.refused." + std::to_string(++run);
      // Kept as a function so that the same steps can run directly or be handed to
      // RunUnprivileged. A failed ASSERT inside it ends this round, not the whole test.
      const auto refused = [&] {
        SCOPED_TRACE(std::string(kind.name) + (anyUser ? ", any user" : ", current user"));
        const std::string folder = (anyUser ? m_anyUser + "/" + domain : PreferenceStore::GetUserFolder(domain));
        const std::string path = folder + "/preferences.json";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        kind.make(path);
        const std::string before = Describe(path);

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(PreferenceStore::Copy(domain, "k").type, PreferenceValue::Type::None);
        PreferenceStore::Set(domain, "mine", PreferenceValue::MakeString("x"), Host::Any);
        // The change goes to the user's own file. When the refused file is an any-user one, the
        // user's can be written and the result is true; when it is the user's own, saving would
        // replace it, so the result is false.
        EXPECT_EQ(PreferenceStore::Synchronize(domain), anyUser) << "the user's file is not replaced";
        EXPECT_EQ(PreferenceStore::Synchronize(domain), anyUser);
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(LineCount(said), 1u) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(Describe(path), before);
        for (const std::string& name : FilesIn(folder))
          EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
        EXPECT_EQ(PreferenceStore::Copy(domain, "mine").text, "x") << "the change is kept for a later try";
      };
      if (!kind.unprivileged)
        refused();
      else if (const std::string why = hc::test::RunUnprivileged(refused, {hc::test::TempDir()}); !why.empty())
        unprivileged = why;
    }
  }
  // Skipping is left until after the loop, so the kinds that need no special user have been
  // checked by then.
  if (!unprivileged.empty())
    GTEST_SKIP() << "the unreadable file: " << unprivileged;
}

// Every temporary handle synchronises when it goes; with nothing changed that costs no read of a file
// no other process changed either.
TEST_F(PreferenceStoreTest, SynchronizeWithoutChangesReadsOnlyWhatChanged)
{
  // Two files of 1 MiB each: reading both again in ten rounds would add 20 MiB, so staying below 1
  // MiB in total shows that neither was read whole even once.
  const std::string big(1024 * 1024, 'b');
  WriteScope(PreferenceStore::GetUserFolder(kDomain), Host::Any, {{"k", {{"type", "string"}, {"value", big}}}});
  WriteScope(m_anyUser + "/" + kDomain, Host::Any, {{"admin", {{"type", "string"}, {"value", big}}}});
  // These lookups load both files, and the count starts after them, so the first read is not held
  // against Synchronize.
  ASSERT_EQ(PreferenceStore::Copy(kDomain, "k").text, big);
  ASSERT_EQ(PreferenceStore::Copy(kDomain, "admin").text, big);

  const unsigned long long before = BytesReadSoFar();
  ASSERT_NE(before, 0u);
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_LT(BytesReadSoFar() - before, big.size());

  // Both files are replaced with far shorter ones without the store's knowledge: noticing a change
  // must work for the any-user file as well as for the user's.
  WriteScope(PreferenceStore::GetUserFolder(kDomain), Host::Any, {{"k", {{"type", "string"}, {"value", "new"}}}});
  WriteScope(m_anyUser + "/" + kDomain, Host::Any, {{"admin", {{"type", "string"}, {"value", "new"}}}});
  EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").text, "new") << "what another process wrote is seen";
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "admin").text, "new");
}

// Another process holding the domain's lock (a stuck writer) costs one bounded wait: nothing is
// written or moved aside, one line says so, and the next synchronisation after it let go catches up.
TEST_F(PreferenceStoreTest, HeldLockIsWaitedForABoundedTime)
{
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  // JSON cut off in the middle: the store wants to move such a file aside, which needs the lock as
  // well.
  const std::string damaged = "{\"k\": ";
  ::mkdir(folder.c_str(), 0700);
  hc::test::WriteFileBytes(ScopeFile(kDomain, Host::Any), damaged);
  const int holder = ::open((folder + "/.preferences.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  // flock belongs to the open file, not to the process, so this descriptor keeps out the one the
  // store opens itself and can stand in for another process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PreferenceStore::Copy(kDomain, "k").type, PreferenceValue::Type::None);
  PreferenceStore::Set(kDomain, "mine", PreferenceValue::MakeInt32(1), Host::Any);
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Copy meets the damaged file and prints the first line; the two failed Synchronize calls share
  // the second.
  EXPECT_EQ(LineCount(said), 2u) << "one for the damaged file, one for the changes: " << said;
  EXPECT_NE(said.find(".preferences.lock is held"), std::string::npos) << said;
  EXPECT_EQ(hc::test::ReadFileBytes(ScopeFile(kDomain, Host::Any)), damaged) << "neither moved aside nor replaced";

  ::close(holder);
  // Closing the holder released the lock. This one call now moves the damaged file aside and saves
  // the pending change.
  EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(ReadJson(ScopeFile(kDomain, Host::Any))["mine"]["value"], 1);
  EXPECT_EQ(FilesIn(folder).size(), 3u) << "the lock, the file and the damaged one moved aside";
}

// The lock is a regular file like any other: a FIFO (or a device) in its place is not opened, and the
// changes wait for a lock that is a file.
TEST_F(PreferenceStoreTest, LockThatIsNotAFileIsNotOpened)
{
  const std::string folder = PreferenceStore::GetUserFolder(kDomain);
  const std::string lock = folder + "/.preferences.lock";
  ::mkdir(folder.c_str(), 0700);
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);

  ::testing::internal::CaptureStderr();
  PreferenceStore::Set(kDomain, "k", PreferenceValue::MakeInt32(1), Host::Any);
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(LineCount(said), 1u) << said;
  EXPECT_NE(said.find(lock + " is a FIFO"), std::string::npos) << said;
  EXPECT_EQ(Describe(lock), "fifo");
  // Without a lock nothing is written, not even a preferences file that does not exist yet.
  EXPECT_EQ(Describe(ScopeFile(kDomain, Host::Any)), "missing");

  ASSERT_EQ(::unlink(lock.c_str()), 0);
  // With the FIFO gone, the store makes the lock file itself and saves the change kept from the
  // failed tries.
  EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
  EXPECT_EQ(ReadJson(ScopeFile(kDomain, Host::Any))["k"]["value"], 1);
}

// A lock that cannot be made where the folder leads (here a folder of the kernel's, which takes no new
// file) is said to be so, with the system's reason.
TEST_F(PreferenceStoreTest, LockThatCannotBeMadeIsSaidWithTheReason)
{
  const char* const domain = "com.halcyra.lockless";
  const std::string folder = PreferenceStore::GetUserFolder(domain);
  // The domain's folder is a link to /proc, so the folder exists but creating a file in it fails
  // with ENOENT, for root too.
  ASSERT_EQ(::symlink("/proc", folder.c_str()), 0);
  ::testing::internal::CaptureStderr();
  PreferenceStore::Set(domain, "k", PreferenceValue::MakeInt32(1), Host::Any);
  EXPECT_FALSE(PreferenceStore::Synchronize(domain));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The whole output is compared: one line, naming the path through the link rather than where it
  // leads.
  EXPECT_EQ(said, "Preferences: " + folder + "/.preferences.lock cannot be opened (No such file or directory); the "
                  "changes to the preferences are not saved now\n");
}

// A document that would be refused when read again is not written: the values on disk stay readable.
TEST_F(PreferenceStoreTest, FileOverTheBoundIsNotWritten)
{
  PreferenceStore::Set(kDomain, "small", PreferenceValue::MakeInt32(1), Host::Any);
  ASSERT_TRUE(PreferenceStore::Synchronize(kDomain));
  const std::string written = hc::test::ReadFileBytes(ScopeFile(kDomain, Host::Any));
  // 3,276,800 bytes are below 4 MiB (4,194,304), but base64 turns each started group of three into
  // four characters, which gives 4,369,068.
  const std::vector<uint8_t> large(3200 * 1024, 7); // base64 makes it larger than 4 MiB

  ::testing::internal::CaptureStderr();
  PreferenceStore::Set(kDomain, "large", PreferenceValue::MakeData(large.data(), large.size()), Host::Any);
  EXPECT_FALSE(PreferenceStore::Synchronize(kDomain));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(LineCount(said), 1u) << said;
  EXPECT_EQ(hc::test::ReadFileBytes(ScopeFile(kDomain, Host::Any)), written);

  // With the large value gone the document fits again, so the domain is not stuck after a refused
  // write.
  PreferenceStore::Remove(kDomain, "large");
  EXPECT_TRUE(PreferenceStore::Synchronize(kDomain));
}

// The folder is the user's to name: a line feed, a terminal's escape or a bidirectional control in it
// reach no terminal, and every line about it stays one line, naming it without them.
TEST_F(PreferenceStoreTest, LinesShowTheUsersFolderAsOutsideText)
{
  // The line feed, the escape byte and the three bytes at the end must vanish from messages. "[2J"
  // is printable and stays, which gives the text in shown.
  const std::string hostile = "conf\n\x1B[2J\xE2\x80\xAE";
  const std::string shown = "conf[2J";
  const struct
  {
    const char* name;
    // Makes what stands in the way in the domain's folder, and names the file the line is about.
    std::function<std::string(const std::string&)> make;
    // How the line must end after the path; the rest of it is put together in the loop.
    const char* said;
  } kinds[] = {
    {"a file where the folder goes",
     [](const std::string& folder) {
       hc::test::WriteFileBytes(folder, "");
       return folder;
     },
     " cannot be made a folder; the changes are not saved\n"},
    {"a FIFO for the lock",
     [](const std::string& folder) {
       ::mkdir(folder.c_str(), 0700);
       ::mkfifo((folder + "/.preferences.lock").c_str(), 0600);
       return folder + "/.preferences.lock";
     },
     " is a FIFO, not a file; the changes to the preferences are not saved now\n"},
    {"a FIFO for the file",
     [](const std::string& folder) {
       ::mkdir(folder.c_str(), 0700);
       ::mkfifo((folder + "/preferences.json").c_str(), 0600);
       return folder + "/preferences.json";
     },
     " is a FIFO, not a file; it is left as it is and the defaults are used\n"},
  };
  int run = 0;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string home = hc::test::MakeTempSubdir("hostile-config-" + std::to_string(++run)) + "/" + hostile;
    // The config folder itself has to exist, because the makers below create just the one level
    // beneath it.
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ScopedEnv configHome("XDG_CONFIG_HOME", home.c_str());
    const std::string domain = "com.halcyra.hostile." + std::to_string(run);
    const std::string named = kind.make(home + "/" + domain);
    std::string expected = "Preferences: " + named + kind.said;
    // The path really in use holds the raw name; swapping it for the shown form gives the line as
    // it should be printed.
    expected.replace(expected.find(hostile), hostile.size(), shown);

    ::testing::internal::CaptureStderr();
    // Copy runs first because the preferences file is met while reading, the lock and the folder
    // while saving. Whichever call hits the obstacle, the three together may print a single line,
    // and saving fails in each case.
    PreferenceStore::Copy(domain, "k");
    PreferenceStore::Set(domain, "k", PreferenceValue::MakeInt32(1), Host::Any);
    EXPECT_FALSE(PreferenceStore::Synchronize(domain));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
  }
}

} // namespace
