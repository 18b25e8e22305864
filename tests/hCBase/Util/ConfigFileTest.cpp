/*
 * Checks ConfigFile from two sides: the values its getters return and the JSON left on disk. The
 * helpers write preference files as another program would and read them back without going through
 * ConfigFile, so a mistake made equally in reading and writing still shows. The fixture points
 * XDG_CONFIG_DIRS at a temporary folder, which gives the any-user scope a place the tests can
 * fill. Within a test the order matters: setters change what the handle returns at once, while the
 * file is compared after Synchronize or after the handle is destroyed. The last tests run two
 * threads and then two processes on one domain and count the keys that survive.
 */
#include "Util/ConfigFile.h"

#include "Platform/PreferenceStore.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Util::ConfigFile;
using json = nlohmann::json;

namespace {

const char* const kDomain = "com.halcyra.test";

// Asks PreferenceStore for both folder and file name, so the tests follow its naming for the
// chosen host scope.
std::string UserFile(const std::string& domain, Platform::PreferenceStore::Host host)
{
  return Platform::PreferenceStore::GetUserFolder(domain) + "/" + Platform::PreferenceStore::GetFileName(host);
}

json ReadJson(const std::string& path)
{
  // The last argument turns parse exceptions off: a missing or broken file yields a discarded
  // value, which is no object and contains no key, so the test fails on its expectation and not on
  // a throw.
  return json::parse(hc::test::ReadFileBytes(path), nullptr, false);
}

// Converts to std::string so that whole lists can be compared in one EXPECT_EQ and printed when
// they differ.
std::vector<std::string> Texts(const std::vector<String>& strings)
{
  std::vector<std::string> out;
  for (const String& s : strings)
    out.push_back(s.c_str());
  return out;
}

// Returns the names in the order readdir gives them, so callers count or search and don't rely on
// positions. A folder that can't be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// Writes one scope's file as another program (or an administrator) would.
void WriteScope(const std::string& folder, Platform::PreferenceStore::Host host, const json& values)
{
  ::mkdir(folder.c_str(), 0700);
  // The mkdir result is ignored because the folder may exist already. Only the last path level is
  // created, so the parent has to be there. The write replaces the whole scope: keys not in values
  // are gone from the file.
  hc::test::WriteFileBytes(folder + "/" + Platform::PreferenceStore::GetFileName(host), values.dump());
}

// Builds the stored form of one value, for example {"type":"int32","value":3}.
json Entry(const char* type, const json& value)
{
  return json{{"type", type}, {"value", value}};
}

// Gives a test its own any-user configuration root and puts the environment back afterwards. The
// variable belongs to the whole process, so a value left behind would leak into later tests.
class ConfigFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_anyUserDir = hc::test::MakeTempSubdir("xdg-dirs");
    // The text is copied into m_oldDirs before setenv runs, because the pointer from getenv may no
    // longer be valid after the variable changes.
    const char* old = ::getenv("XDG_CONFIG_DIRS");
    // Unset and set-but-empty are different states, and m_oldDirs is empty in both. This flag lets
    // TearDown choose between unsetenv and setenv.
    m_hadDirs = old != nullptr;
    if (old != nullptr)
      m_oldDirs = old;
    ::setenv("XDG_CONFIG_DIRS", m_anyUserDir.c_str(), 1);
  }
  void TearDown() override
  {
    if (m_hadDirs)
      ::setenv("XDG_CONFIG_DIRS", m_oldDirs.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_DIRS");
  }

  std::string UserFolder() const { return Platform::PreferenceStore::GetUserFolder(kDomain); }
  // Any-user files sit in a subfolder named after the domain, below the folder that
  // XDG_CONFIG_DIRS names.
  std::string AnyUserFolder() const { return m_anyUserDir + "/" + kDomain; }

  std::string m_anyUserDir;
  std::string m_oldDirs;
  bool m_hadDirs = false;
};

TEST(ConfigFileNormalizeKey, FoldsEveryRunOfSlashes)
{
  // A run of slashes shrinks to one wherever it stands, but the last slash of a run is kept: "//a"
  // becomes "/a" and "a////" becomes "a/", not "a".
  const struct
  {
    const char* key;
    const char* expected;
  } cases[] = {
    {"a//b///c", "a/b/c"}, {"//a", "/a"}, {"a/", "a/"}, {"a////", "a/"}, {"plain", "plain"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(ConfigFile::NormalizeKey(c.key).c_str(), c.expected) << c.key;
}

TEST_F(ConfigFileTest, ValuesReadBackWithTheirTypes)
{
  ConfigFile prefs(kDomain);
  prefs.SetString("s", "text");
  prefs.SetBool("b", true);
  prefs.SetInt32("i", -7);
  // The unsigned overload keeps the 32 bits as they are. 0xFFFFFFF0 read through the signed
  // overload is therefore -16, as checked below.
  prefs.SetInt32("u", 0xFFFFFFF0u);
  prefs.SetInt64("l", INT64_C(-9000000000));
  prefs.SetFloat("f", 3.25f);
  const uint8_t bytes[] = {0, 1, 2, 255};
  prefs.SetData("d", bytes, sizeof(bytes));

  EXPECT_STREQ(prefs.GetString("s", "dflt").c_str(), "text");
  EXPECT_TRUE(prefs.GetBool("b", false));
  EXPECT_EQ(prefs.GetInt32("i", 0), -7);
  EXPECT_EQ(prefs.GetInt32("u", 0u), 0xFFFFFFF0u);
  EXPECT_EQ(prefs.GetInt32("u", 0), -16);
  EXPECT_EQ(prefs.GetInt64("l", 0), INT64_C(-9000000000));
  // Widening works: an entry written as 32 bits can be read through the 64-bit getter.
  EXPECT_EQ(prefs.GetInt64("i", 0), -7);
  // Narrowing is checked by value: -9000000000 lies below the 32-bit minimum, so the default 5
  // comes back instead of a truncated number.
  EXPECT_EQ(prefs.GetInt32("l", 5), 5) << "a 64-bit value that does not fit 32 bits";
  EXPECT_EQ(prefs.GetFloat("f", 0.0f), 3.25f);
  std::vector<uint8_t> out;
  prefs.GetData("d", out);
  EXPECT_EQ(out, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));

  EXPECT_STREQ(prefs.GetString("missing", "dflt").c_str(), "dflt");
  // An entry of the wrong type acts like a missing one and gives the default. The next line shows
  // the same for an integer read as a float, which is not converted.
  EXPECT_EQ(prefs.GetInt32("s", 42), 42);
  EXPECT_EQ(prefs.GetFloat("i", 1.5f), 1.5f);
}

// Setters and getters both fold slashes, so different spellings reach one entry, and the file
// holds the folded spelling alone.
TEST_F(ConfigFileTest, KeysAreNormalisedBeforeUse)
{
  ConfigFile prefs(kDomain);
  prefs.SetString("a//b///c", "v");
  EXPECT_STREQ(prefs.GetString("a/b/c", "").c_str(), "v");
  EXPECT_STREQ(prefs.GetString("a//b/c", "").c_str(), "v");
  prefs.Synchronize();
  json file = ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any));
  EXPECT_TRUE(file.contains("a/b/c"));
  EXPECT_FALSE(file.contains("a//b///c"));
}

// The default stands for "no usable entry". A key stored with empty text does exist, so the getter
// returns a null String and not "dflt"; callers can tell the two apart.
TEST_F(ConfigFileTest, EmptyStoredStringReadsAsNullNotDefault)
{
  ConfigFile prefs(kDomain);
  prefs.SetString("empty", "");
  prefs.SetString("null", String());
  for (const char* key : {"empty", "null"}) {
    String value = prefs.GetString(key, "dflt");
    EXPECT_TRUE(value.IsNull()) << key;
  }
}

TEST_F(ConfigFileTest, FileKeepsTypedEntries)
{
  {
    // The inner block exists to end the handle's life before the file is read; there is no
    // Synchronize here.
    ConfigFile prefs(kDomain);
    prefs.SetString("s", "x");
    prefs.SetInt32("i", 3);
    prefs.SetInt64("l", 4);
    prefs.SetBool("b", false);
    const uint8_t bytes[] = {'h', 'i', '!'};
    prefs.SetData("d", bytes, 3);
  } // destruction writes the domain
  json file = ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any));
  EXPECT_EQ(file["s"], Entry("string", "x"));
  EXPECT_EQ(file["i"], Entry("int32", 3));
  EXPECT_EQ(file["l"], Entry("int64", 4));
  // A boolean has no stored type of its own when written by SetBool: false goes out as an int32 of
  // 0.
  EXPECT_EQ(file["b"], Entry("int32", 0));
  // Data is stored as Base64: the bytes of "hi!" become "aGkh".
  EXPECT_EQ(file["d"], Entry("data", "aGkh"));
}

// Values written by other programs: each row is one stored entry and what each getter makes of it.
TEST_F(ConfigFileTest, GettersDecodeStoredEntries)
{
  const struct
  {
    // Serves as the key in the file as well as the label in failure messages, so it must be unique
    // among the rows.
    const char* name;
    json entry;
    // 99 occurs in no row as a stored value, so getting it back means the entry was refused. A
    // real is accepted when it is whole (3.0 gives 3) and refused when it has a fraction (3.5).
    int int32;   // GetInt32 with default 99
    // Any number that fits 32 bits counts, with nonzero as true. 5000000000 does not fit and falls
    // back to the default.
    bool boolean; // GetBool with default false
    // Floats come from data entries. "P4AAAA==" is the bytes 3F 80 00 00, which is 1.0 in
    // big-endian order. In the 8-byte form the first four bytes must be zero and the float follows
    // in little-endian order: 00 00 80 3F is again 1.0. Real entries are not read as floats, so
    // 3.0 gives the default.
    float real;  // GetFloat with default -1
  } rows[] = {
    {"int 2", Entry("int32", 2), 2, true, -1.0f},
    {"int 0", Entry("int32", 0), 0, false, -1.0f},
    {"int64 small", Entry("int64", 5), 5, true, -1.0f},
    {"int64 big", Entry("int64", INT64_C(5000000000)), 99, false, -1.0f},
    {"real whole", Entry("real", 3.0), 3, true, -1.0f},
    {"real fraction", Entry("real", 3.5), 99, false, -1.0f},
    {"json bool", Entry("bool", true), 99, true, -1.0f},
    {"json bool false", Entry("bool", false), 99, false, -1.0f},
    {"string", Entry("string", "1"), 99, false, -1.0f},
    {"float big-endian 4 bytes", Entry("data", "P4AAAA=="), 99, false, 1.0f},
    {"float 8 bytes, first word 0", Entry("data", "AAAAAAAAgD8="), 99, false, 1.0f},
    {"float 8 bytes, first word set", Entry("data", "AQAAAAAAgD8="), 99, false, -1.0f},
    {"data 3 bytes", Entry("data", "AQID"), 99, false, -1.0f},
    {"unknown type", Entry("colour", "red"), 99, false, -1.0f},
    {"plain number", json(7), 7, true, -1.0f},
    {"plain list", json::array({7}), 99, false, -1.0f},
  };
  json file = json::object();
  for (const auto& row : rows)
    file[row.name] = row.entry;
  WriteScope(UserFolder(), Platform::PreferenceStore::Host::Any, file);

  ConfigFile prefs(kDomain);
  for (const auto& row : rows) {
    EXPECT_EQ(prefs.GetInt32(row.name, 99), row.int32) << row.name;
    EXPECT_EQ(prefs.GetBool(row.name, false), row.boolean) << row.name;
    EXPECT_EQ(prefs.GetFloat(row.name, -1.0f), row.real) << row.name;
  }
  EXPECT_STREQ(prefs.GetString("int 2", "dflt").c_str(), "dflt");
  // A stored boolean is read as it is, whatever the default; it is still no number.
  EXPECT_TRUE(prefs.GetBool("json bool", false));
  // The default is the opposite of the stored value here, so a getter that fell back to its
  // default would be noticed.
  EXPECT_FALSE(prefs.GetBool("json bool false", true));
}

TEST_F(ConfigFileTest, DataLimitIsOneMillionBytes)
{
  ConfigFile prefs(kDomain);
  // One byte over the limit. The same buffer, cut to 1000000 bytes, serves as the largest value
  // that still reads back.
  std::vector<uint8_t> big(1000001, 0x5A);
  prefs.SetData("big", big.data(), static_cast<uint32_t>(big.size()));
  prefs.SetData("limit", big.data(), 1000000);
  prefs.SetData("none", big.data(), 0);

  // The vector starts filled so that an emptied result can be told from one that was left alone.
  // GetData clears it for an oversized, an empty and a missing value alike.
  std::vector<uint8_t> out(3, 1);
  prefs.GetData("big", out);
  EXPECT_TRUE(out.empty());
  prefs.GetData("limit", out);
  EXPECT_EQ(out.size(), 1000000u);
  out.assign(3, 1);
  prefs.GetData("none", out);
  EXPECT_TRUE(out.empty());
  out.assign(3, 1);
  prefs.GetData("missing", out);
  EXPECT_TRUE(out.empty());
}

TEST_F(ConfigFileTest, HelpersOnADomainName)
{
  std::vector<uint8_t> big(1000001, 0x5A);
  ASSERT_TRUE(ConfigFile::WriteInt32(kDomain, "n", 7));
  // The helper reports success for a value over the limit; the refusal shows when ReadData is
  // asked for it below.
  ASSERT_TRUE(ConfigFile::WriteData(kDomain, "big", big.data(), static_cast<uint32_t>(big.size())));
  ASSERT_TRUE(ConfigFile::WriteData(kDomain, "empty", nullptr, 0));
  // The temporary handle is destroyed at the end of this statement, which writes the domain, so
  // the static readers that follow can find "s".
  ConfigFile(kDomain).SetString("s", "text");

  int number = 5;
  EXPECT_TRUE(ConfigFile::ReadInt32(kDomain, "n", number));
  EXPECT_EQ(number, 7);
  number = 5;
  // The entry exists but holds text. The result is false and the 5 is overwritten, so callers
  // can't preset a default in the output variable.
  EXPECT_FALSE(ConfigFile::ReadInt32(kDomain, "s", number));
  EXPECT_EQ(number, 0) << "a refused value sets out to 0";

  const struct
  {
    const char* key;
    bool untouched; // otherwise emptied
  } refused[] = {{"big", true}, {"empty", false}, {"s", false}, {"n", false}, {"missing", false}};
  // ReadData returns false for an empty value too, so false does not mean that the key is missing.
  // Just the oversized value leaves the caller's bytes in place; the other four rows clear them.
  for (const auto& r : refused) {
    std::vector<uint8_t> out = {1, 2};
    EXPECT_FALSE(ConfigFile::ReadData(kDomain, r.key, out)) << r.key;
    EXPECT_EQ(out, r.untouched ? std::vector<uint8_t>({1, 2}) : std::vector<uint8_t>()) << r.key;
  }

  WriteScope(AnyUserFolder(), Platform::PreferenceStore::Host::Any, {{"x//y", Entry("int32", 1)}});
  // The domain is already in use by the calls above, so it is synchronised between writing the
  // file from outside and listing its keys.
  ConfigFile(kDomain).Synchronize();
  std::vector<String> keys{"kept"};
  ConfigFile::CopyKeyList(kDomain, keys, ConfigFile::UserScope::Any, ConfigFile::HostScope::Any);
  EXPECT_EQ(Texts(keys), (std::vector<std::string>{"kept", "x/y"})) << "appended, each normalised";
}

TEST_F(ConfigFileTest, CopyValueFromTakesTheKeyAsItIs)
{
  ConfigFile source("com.halcyra.source");
  ConfigFile target(kDomain);
  source.SetString("a/b", "copied");
  source.SetInt32("n", 12);
  target.SetString("a/b", "old");

  // A key the source lacks is skipped: the target gains no entry for it and the default "none"
  // still comes back below.
  target.CopyValueFrom("missing", source);
  target.CopyValueFrom("a//b", source); // not normalised: no such key in the source
  EXPECT_STREQ(target.GetString("a/b", "").c_str(), "old");
  EXPECT_STREQ(target.GetString("missing", "none").c_str(), "none");

  target.CopyValueFrom("a/b", source);
  // The type travels with the value, so a copied number is still readable as a number.
  target.CopyValueFrom("n", source);
  EXPECT_STREQ(target.GetString("a/b", "").c_str(), "copied");
  EXPECT_EQ(target.GetInt32("n", 0), 12);
}

// Adds a handle filled with keys whose first part differs in case, "A" and "a", and with one
// top-level value, "B". Both listing tests depend on exactly this set.
class ConfigFileListingTest : public ConfigFileTest
{
protected:
  void SetUp() override
  {
    ConfigFileTest::SetUp();
    for (const char* key : {"A/x", "A/y/z", "a/v", "a/y/w", "B"})
      m_prefs.SetString(key, "1");
  }
  ConfigFile m_prefs{kDomain};
};

TEST_F(ConfigFileListingTest, SubKeys)
{
  // Path matching ignores case, so "A" covers A/y/z and a/y/w and their common part "y" is listed
  // once. At the root, "A" and "a" are still reported as two names. "B" is a value and not a
  // folder, so it does not appear.
  const struct
  {
    const char* path;
    std::vector<std::string> expected;
  } cases[] = {
    {"", {"A", "a"}},
    {"A", {"y"}},
    {"a//", {"y"}},
    {"A/y", {}},
    {"B", {}},
    {"Q", {}},
  };
  for (const auto& c : cases) {
    // The stale entry must vanish: the listing replaces the vector, unlike CopyKeyList, which
    // appends to it.
    std::vector<String> out{"stale"};
    m_prefs.GetSubKeys(out, c.path);
    EXPECT_EQ(Texts(out), c.expected) << "path '" << c.path << "'";
  }
}

TEST_F(ConfigFileListingTest, ValueNames)
{
  // Values directly under the path are listed, again ignoring its case. The order follows the full
  // keys, with capitals first: "x" from A/x stands before "v" from a/v. A path is matched from the
  // start of the key, so "y" alone finds nothing.
  const struct
  {
    const char* path;
    std::vector<std::string> expected;
  } cases[] = {
    {"A", {"x", "v"}},
    {"a//", {"x", "v"}},
    {"", {"B"}},
    {"a/y", {"z", "w"}},
    {"y", {}},
  };
  for (const auto& c : cases) {
    std::vector<String> out{"stale"};
    m_prefs.GetValueNames(out, c.path);
    EXPECT_EQ(Texts(out), c.expected) << "path '" << c.path << "'";
  }
}

TEST_F(ConfigFileTest, ListingsCoverAllFourScopesOnce)
{
  using Host = Platform::PreferenceStore::Host;
  // Both files that hold "both" also hold a name of their own, so a scope left out of the listing
  // would be missed by name.
  WriteScope(UserFolder(), Host::Current, {{"g/host", Entry("int32", 1)}, {"g/both", Entry("int32", 1)}});
  // "g//both" in this file and "g/both" in the user's file are one key after folding and must be
  // listed once.
  WriteScope(AnyUserFolder(), Host::Any, {{"g/admin", Entry("int32", 1)}, {"g//both", Entry("int32", 1)}});
  WriteScope(AnyUserFolder(), Host::Current, {{"h/adminhost", Entry("int32", 1)}});
  ConfigFile prefs(kDomain);
  prefs.SetString("g/user", "1");

  std::vector<String> names;
  prefs.GetValueNames(names, "g");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"admin", "both", "host", "user"}));
  std::vector<String> subKeys;
  prefs.GetSubKeys(subKeys, "");
  EXPECT_EQ(Texts(subKeys), (std::vector<std::string>{"g", "h"}));
}

TEST_F(ConfigFileTest, ScopesShadowEachOther)
{
  using Host = Platform::PreferenceStore::Host;
  // The scopes are filled from weakest to strongest, and "k" is read after each stronger one
  // joins. The order of precedence is user with this host, user with any host, any user with this
  // host, any user with any host.
  WriteScope(AnyUserFolder(), Host::Any, {{"k", Entry("string", "any user")}, {"admin", Entry("string", "a")}});
  WriteScope(AnyUserFolder(), Host::Current, {{"k", Entry("string", "any user, this host")}});
  ConfigFile prefs(kDomain);
  EXPECT_STREQ(prefs.GetString("k", "").c_str(), "any user, this host");
  prefs.SetString("k", "user");
  EXPECT_STREQ(prefs.GetString("k", "").c_str(), "user");
  prefs.SetStringForCurrentHost("k", "user, this host");
  EXPECT_STREQ(prefs.GetString("k", "").c_str(), "user, this host");
  prefs.SetInt32ForCurrentHost("n", 8);
  EXPECT_EQ(prefs.GetInt32("n", 0), 8);
  // A key held by just the weakest scope still shows through the stronger ones.
  EXPECT_STREQ(prefs.GetString("admin", "").c_str(), "a");
  prefs.Synchronize();

  json any = ReadJson(UserFile(kDomain, Host::Any));
  json host = ReadJson(UserFile(kDomain, Host::Current));
  EXPECT_EQ(any["k"], Entry("string", "user"));
  EXPECT_EQ(host["k"], Entry("string", "user, this host"));
  EXPECT_EQ(host["n"], Entry("int32", 8));
  EXPECT_FALSE(any.contains("admin")) << "any-user values are never copied into the user's files";
  // The two keys are "k" and "admin", as written at the start of the test.
  EXPECT_EQ(ReadJson(AnyUserFolder() + "/preferences.json").size(), 2u) << "any-user files are never written";
}

TEST_F(ConfigFileTest, RemoveClearsBothUserScopes)
{
  ConfigFile prefs(kDomain);
  prefs.SetString("k", "any host");
  prefs.SetStringForCurrentHost("k", "this host");
  prefs.SetString("other", "stays");
  // Both values must be on disk before the removal, so that Remove has to take them out of the
  // files and not merely drop unsaved changes.
  prefs.Synchronize();
  prefs.Remove("k");
  EXPECT_STREQ(prefs.GetString("k", "gone").c_str(), "gone");
  prefs.Synchronize();
  // Checked again after synchronising, because the files still held the key until then and could
  // have brought it back.
  EXPECT_STREQ(prefs.GetString("k", "gone").c_str(), "gone");
  EXPECT_FALSE(ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any)).contains("k"));
  EXPECT_FALSE(ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Current)).contains("k"));
  EXPECT_STREQ(prefs.GetString("other", "").c_str(), "stays");
}

TEST_F(ConfigFileTest, KeyThatIsNotUtf8IsRefused)
{
  ConfigFile prefs(kDomain);
  // An empty key is valid text and is stored like another key.
  prefs.SetString("", "empty key");
  // The byte FF does not occur in UTF-8, and C0 80 on the next line is an overlong form that UTF-8
  // forbids. Both keys are dropped without an exception, and reading them gives the default.
  prefs.SetString("bad\xFF", "x");
  prefs.SetInt32("\xC0\x80", 4);
  prefs.SetString("ok", "bad\xFFvalue");
  EXPECT_STREQ(prefs.GetString("", "").c_str(), "empty key");
  EXPECT_STREQ(prefs.GetString("bad\xFF", "dflt").c_str(), "dflt");
  EXPECT_EQ(prefs.GetInt32("\xC0\x80", 1), 1);
  EXPECT_TRUE(prefs.GetString("ok", "dflt").IsNull()) << "a value that is not UTF-8 is stored as empty text";
  prefs.Synchronize();
  json file = ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any));
  EXPECT_EQ(file[""], Entry("string", "empty key"));
  // The entries are the empty key and "ok"; neither refused key reached the file.
  EXPECT_EQ(file.size(), 2u);
}

TEST_F(ConfigFileTest, SynchronizeReadsWhatOthersWrote)
{
  ConfigFile prefs(kDomain);
  prefs.SetString("mine", "1");
  prefs.Synchronize();
  json file = ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any));
  // Adds to the content read back from disk, so "mine" stays in the file and can be checked after
  // the merge.
  file["theirs"] = Entry("string", "2");
  WriteScope(UserFolder(), Platform::PreferenceStore::Host::Any, file);
  EXPECT_STREQ(prefs.GetString("theirs", "").c_str(), "") << "nothing is read before synchronising";
  prefs.Synchronize();
  EXPECT_STREQ(prefs.GetString("theirs", "").c_str(), "2");
  EXPECT_STREQ(prefs.GetString("mine", "").c_str(), "1");
}

TEST_F(ConfigFileTest, CorruptFileIsMovedAsideAndDomainStartsEmpty)
{
  const std::string path = UserFile(kDomain, Platform::PreferenceStore::Host::Any);
  // JSON cut off in the middle of a string, as an interrupted write would leave it.
  const std::string garbage = "{\"k\": {\"type\": \"string\", \"value\": \"trunc";
  ::mkdir(UserFolder().c_str(), 0700);
  hc::test::WriteFileBytes(path, garbage);

  ConfigFile prefs(kDomain);
  EXPECT_STREQ(prefs.GetString("k", "dflt").c_str(), "dflt");
  prefs.SetString("new", "value");
  prefs.Synchronize();

  json file = ReadJson(path);
  ASSERT_TRUE(file.is_object());
  EXPECT_EQ(file.size(), 1u);
  int asideCount = 0;
  for (const std::string& name : FilesIn(UserFolder())) {
    // rfind with position 0 tests for a prefix; the rest of the name is left open.
    if (name.rfind("preferences.json.corrupt-", 0) == 0) {
      ++asideCount;
      // The damaged bytes are kept unchanged, so their content can still be recovered by hand.
      EXPECT_EQ(hc::test::ReadFileBytes(UserFolder() + "/" + name), garbage);
    }
  }
  EXPECT_EQ(asideCount, 1);
}

TEST_F(ConfigFileTest, FileDamagedWhileRunningIsMovedAsideOnWrite)
{
  const std::string path = UserFile(kDomain, Platform::PreferenceStore::Host::Any);
  ConfigFile prefs(kDomain);
  prefs.SetString("first", "1");
  prefs.Synchronize();
  // Damages the file behind a handle that has already loaded and saved it. The next write has to
  // notice this by reading the file again.
  hc::test::WriteFileBytes(path, "[1, 2");
  prefs.SetString("second", "2");
  prefs.Synchronize();
  json file = ReadJson(path);
  EXPECT_TRUE(file.contains("second"));
  // "first" was saved earlier and is no longer a pending change, so it is not written again. Just
  // "second" goes into the new file.
  EXPECT_FALSE(file.contains("first")) << "the damaged file's contents are not trusted";
  EXPECT_EQ(FilesIn(UserFolder()).size(), 2u); // the file and the one set aside
}

TEST_F(ConfigFileTest, TwoHandlesOnTwoThreadsLoseNothing)
{
  const int kKeys = 200;
  // Each thread opens its own handle on the shared domain. The prefixes keep the keys apart, so a
  // missing key means that one writer overwrote the other's work.
  auto writer = [](const char* prefix) {
    ConfigFile prefs(kDomain);
    for (int i = 0; i < kKeys; ++i) {
      String key = String("%1/%2").Arg(prefix).Arg(i);
      prefs.SetInt32(key, i);
      // Reading back at once checks that a synchronise in the other thread doesn't drop a change
      // that is not yet saved.
      EXPECT_EQ(prefs.GetInt32(key, -1), i);
      // Saves at 0, 16, 32 and so on up to 192; the keys after that are written when the handle is
      // destroyed.
      if (i % 16 == 0)
        prefs.Synchronize();
    }
  };
  std::thread one(writer, "one");
  std::thread two(writer, "two");
  one.join();
  two.join();

  json file = ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any));
  // 200 keys from each of the two threads, 400 together.
  EXPECT_EQ(file.size(), 2u * kKeys);
  ConfigFile prefs(kDomain);
  std::vector<String> names;
  prefs.GetValueNames(names, "two");
  EXPECT_EQ(names.size(), static_cast<size_t>(kKeys));
}

TEST_F(ConfigFileTest, TwoProcessesWritingTheSameDomainLoseNothing)
{
  const int kKeys = 60;
  {
    // Puts the domain in use before the fork, so both processes start with the same earlier state
    // and neither may lose "before".
    ConfigFile prefs(kDomain);
    prefs.SetString("before", "1");
  }
  auto write = [](const char* prefix) {
    ConfigFile prefs(kDomain);
    for (int i = 0; i < kKeys; ++i) {
      prefs.SetInt32(String("%1/%2").Arg(prefix).Arg(i), i);
      // Saving after every key makes the two processes meet at the file as often as possible.
      prefs.Synchronize();
    }
  };
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The handle inside the lambda is destroyed before _exit, which itself runs no destructors or
    // exit handlers; otherwise the child would also run the test program's own cleanup.
    write("child");
    ::_exit(0);
  }
  write("parent");
  int status = 0;
  // Waiting comes before the counts, since the child may still be writing when the parent is done.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ConfigFile prefs(kDomain);
  // Brings in what the child wrote after this process last read the file.
  prefs.Synchronize();
  for (const char* prefix : {"child", "parent"}) {
    std::vector<String> names;
    prefs.GetValueNames(names, prefix);
    EXPECT_EQ(names.size(), static_cast<size_t>(kKeys)) << prefix;
  }
  EXPECT_STREQ(prefs.GetString("before", "").c_str(), "1");
  // 60 keys from each process and "before" make 121.
  EXPECT_EQ(ReadJson(UserFile(kDomain, Platform::PreferenceStore::Host::Any)).size(), 2u * kKeys + 1);
}

} // namespace
