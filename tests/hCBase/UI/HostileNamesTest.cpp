// Every reader and writer of a named file, handed a name that holds a FIFO, a link to /dev/zero or a
// link to a terminal line: each comes back, says it failed, opens none of them and leaves each as it
// was. A reader that blocked on the FIFO or read /dev/zero without end would never come back, so each
// call runs in a child process that the test waits for within a bound and then ends.
#include "Platform/FontLookup.h"
#include "ResourcePacker.h"
#include "TestAutomation/Screenshot.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/PNGBitmap.h"
#include "UI/Drawing/PNGFile.h"
#include "UI/LayoutFile.h"
#include "UI/Text/FontFile.h"
#include "UI/Text/StringWidthCache.h"
#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Library.h"
#include "Util/Time.h"
#include "Util/TinyXML/tinyxml.h"
#include "Util/XMLSAXParser.h"

#include "FuseFixture.h"
#include "OpenWatch.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Long enough for a sanitised child to start and make one call on a loaded machine; a call that
// blocks or reads without end never finishes within it.
const int kChildSeconds = 60;

// A reader or writer, handed the name in folder (the file name is name); true when it said it failed.
struct Site
{
  const char* what;
  std::function<bool(const std::string& folder, const std::string& name)> fails;
};

std::string In(const std::string& folder, const std::string& name)
{
  return folder + "/" + name;
}

bool FileOpenFails(const std::string& path, int flags)
{
  Util::File file{Util::FilePath(String(path.c_str()))};
  try
  {
    file.Open(flags);
  }
  catch (const Util::Exception::FileIO& error)
  {
    return error.GetKind() == Util::Exception::FileIO::OpenError;
  }
  return false;
}

const std::vector<Site>& Sites()
{
  static const std::vector<Site> sites = {
    {"Util::File read",
     [](const std::string& f, const std::string& n) { return FileOpenFails(In(f, n), Util::File::OpenFlags::Read); }},
    {"Util::File write",
     [](const std::string& f, const std::string& n) { return FileOpenFails(In(f, n), Util::File::OpenFlags::Write); }},
    {"Util::File append",
     [](const std::string& f, const std::string& n) {
       return FileOpenFails(In(f, n), Util::File::OpenFlags::Read | Util::File::OpenFlags::Append);
     }},
    {"Util::Library",
     [](const std::string& f, const std::string& n) { return !Util::Library(String(In(f, n).c_str())).Load(); }},
    {"XMLSAXParser::ParseFile",
     [](const std::string& f, const std::string& n) {
       Util::XMLSAXParser parser;
       return !parser.ParseFile(Util::FilePath(String(In(f, n).c_str())));
     }},
    {"TinyXML LoadFile",
     [](const std::string& f, const std::string& n) {
       hCTiXmlDocument document;
       return !document.LoadFile(In(f, n).c_str()) && document.ErrorId() == hCTiXmlBase::TIXML_ERROR_OPENING_FILE;
     }},
    {"TinyXML SaveFile",
     [](const std::string& f, const std::string& n) {
       hCTiXmlDocument document;
       document.LinkEndChild(new hCTiXmlElement("Layout"));
       return !document.SaveFile(In(f, n).c_str());
     }},
    {"PNG ReadFile",
     [](const std::string& f, const std::string& n) {
       UI::PNG::Bitmap bitmap(1, 1);
       return UI::PNG::ReadFile(In(f, n).c_str(), bitmap, true) == 1;
     }},
    {"PNG WriteFile",
     [](const std::string& f, const std::string& n) {
       UI::PNG::Bitmap bitmap(2, 2);
       return UI::PNG::WriteFile(String(In(f, n).c_str()), bitmap, false, false, nullptr, nullptr,
                                 UI::PNG::WriteOptions()) == 1;
     }},
    {"FontFile", [](const std::string& f, const std::string& n) { return !UI::FontFile::Open(In(f, n)); }},
    {"FontLookup::RegisterFontFile",
     [](const std::string& f, const std::string& n) {
       return !Platform::FontLookup::RegisterFontFile(String(In(f, n).c_str()));
     }},
    {"StringWidthCache",
     [](const std::string& f, const std::string&) {
       // Loads stringCache.dat of the folder, then saves over it when it goes.
       UI::StringWidthCache cache(nullptr, String(f.c_str()));
       return cache.GetEntryCount() == 0;
     }},
    {"LayoutFile::Read",
     [](const std::string& f, const std::string& n) {
       return !UI::LayoutFile::Read(Util::FolderPath(String((f + "/").c_str())), String(n.c_str()), nullptr, nullptr);
     }},
    {"timing log",
     [](const std::string& f, const std::string& n) {
       // The log says nothing back: coming back, with the item unopened and unchanged, is the answer.
       Util::Time::StartTiming();
       Util::Time::StopTiming(In(f, n).c_str());
       return true;
     }},
    {"screenshot",
     [](const std::string& f, const std::string& n) {
       const boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(4, 4), checked_value<uint32>(0xff336699u));
       return !UI::WriteScreenshotPNG(*image, UI::Rect(0, 3, 0, 3), String(In(f, n).c_str()));
     }},
    {"resource packer",
     [](const std::string& f, const std::string& n) {
       try
       {
         ResourcePacker::WriteContainer(In(f, n), ResourcePacker::Pack({{"n", "bytes"}}));
       }
       catch (const std::runtime_error&)
       {
         return true;
       }
       return false;
     }},
  };
  return sites;
}

using Terminal = hc::test::TerminalLine;

// The hostile items, made afresh in a folder of their own for each site: the name StringWidthCache
// reads is fixed, the others read the same name.
struct Item
{
  const char* what;
  std::function<void(const std::string& path, const Terminal& terminal)> make;
  bool watched; // an open of it can be seen
};

const Item kItems[] = {
  {"a FIFO", [](const std::string& path, const Terminal&) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }, true},
  {"a link to /dev/zero", [](const std::string& path, const Terminal&) { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); },
   false},
  {"a link to a terminal line",
   [](const std::string& path, const Terminal& terminal) {
     ASSERT_FALSE(terminal.m_sLine.empty());
     ASSERT_EQ(0, symlink(terminal.m_sLine.c_str(), path.c_str()));
   },
   true},
};

enum class Outcome
{
  Failed,      // came back and said it failed
  Succeeded,   // came back and said it worked
  NeverReturned
};

Outcome FromStatus(int status)
{
  if (!WIFEXITED(status))
    return Outcome::NeverReturned;
  return WEXITSTATUS(status) == 0 ? Outcome::Failed : Outcome::Succeeded;
}

// Runs the site in a child and waits for it within the bound; a child still running then is ended.
Outcome RunInChild(const Site& site, const std::string& folder, const std::string& name)
{
  const pid_t child = fork();
  if (child == 0)
    _exit(site.fails(folder, name) ? 0 : 1);
  EXPECT_GT(child, 0);
  if (child <= 0)
    return Outcome::NeverReturned;
  int status = 0;
  // The child's descriptor turns readable when it ends.
  const int done = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (done >= 0)
  {
    pollfd event{done, POLLIN, 0};
    const bool ended = poll(&event, 1, kChildSeconds * 1000) == 1;
    close(done);
    if (ended && waitpid(child, &status, 0) == child)
      return FromStatus(status);
  }
  else
  {
    // Kernels before 5.3 have no such descriptor: the child is asked after every few milliseconds.
    for (int i = 0; i < kChildSeconds * 100; ++i)
    {
      if (waitpid(child, &status, WNOHANG) == child)
        return FromStatus(status);
      usleep(10000);
    }
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return Outcome::NeverReturned;
}

// What an item is: its kind, its inode and, for a link, where it leads.
std::string Describe(const std::string& path)
{
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return "gone";
  std::string text = std::to_string(info.st_mode & S_IFMT) + ":" + std::to_string(info.st_ino);
  char target[256] = {};
  if (S_ISLNK(info.st_mode) && readlink(path.c_str(), target, sizeof(target) - 1) > 0)
    text += std::string(" -> ") + target;
  return text;
}

TEST(HostileNames, EveryReaderAndWriterRefusesWithoutOpeningOrWaiting)
{
  // fontconfig's set-up is done once here rather than in every child.
  Platform::FontLookup::RegisterFontFile(String());
  Terminal terminal;
  const std::string root = hc::test::MakeTempSubdir("hostile");
  int row = 0;
  for (const Site& site : Sites())
  {
    for (const Item& item : kItems)
    {
      SCOPED_TRACE(std::string(site.what) + " given " + item.what);
      const std::string folder = In(root, std::to_string(++row));
      ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
      const std::string name = "stringCache.dat";
      const std::string path = In(folder, name);
      item.make(path, terminal);
      const std::string before = Describe(path);

      hc::test::OpenWatch watch;
      if (item.watched)
      {
        ASSERT_TRUE(watch.Add(path));
      }
      const Outcome outcome = RunInChild(site, folder, name);
      const bool opened = watch.SawAnOpen();

      EXPECT_EQ(Outcome::Failed, outcome) << (outcome == Outcome::NeverReturned ? "never returned" : "said it worked");
      EXPECT_FALSE(opened) << "opened it";
      EXPECT_EQ(before, Describe(path)) << "changed it";
    }
  }
}

// A regular file whose read would wait for more to come, as the kernel's log does and a file of a network
// or user-space file system may say (here one of the FUSE fixture, which answers EAGAIN to a read that
// must not wait, and holds one that may). Every reader that reads a file to its end (or hands it to a loader that does) comes
// back at once and says it failed. (Readers that take no more than the size the file had when opened,
// such as the PNG reader or a font's mapping, never wait: this file has none, as the kernel's log.)
TEST(HostileNames, EveryReaderRefusesAFileWhoseReadWouldWait)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  hc::test::WriteFileBytes(fuse.BackingPath() + "/log", "");
  ASSERT_EQ(fuse.Command("nonblocking-eagain"), "ok");
  ASSERT_EQ(fuse.Command("blocking-read-waits"), "ok");
  const std::string log = fuse.MountPath() + "/log";
  Platform::FontLookup::RegisterFontFile(String());
  const std::string root = hc::test::MakeTempSubdir("waits");
  const std::vector<std::string> readers = {"Util::Library",    "XMLSAXParser::ParseFile", "TinyXML LoadFile",
                                            "FontFile",         "FontLookup::RegisterFontFile",
                                            "StringWidthCache", "LayoutFile::Read"};
  int row = 0;
  for (const Site& site : Sites())
  {
    if (std::find(readers.begin(), readers.end(), site.what) == readers.end())
      continue;
    SCOPED_TRACE(site.what);
    const std::string folder = In(root, std::to_string(++row));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, symlink(log.c_str(), In(folder, "stringCache.dat").c_str()));
    const Outcome outcome = RunInChild(site, folder, "stringCache.dat");
    EXPECT_EQ(Outcome::Failed, outcome) << (outcome == Outcome::NeverReturned ? "never returned" : "said it worked");
  }
  EXPECT_EQ(static_cast<int>(readers.size()), row);
}

} // namespace
