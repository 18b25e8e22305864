#include "CrashReporter/App/ReportFate.h"
#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadTransfer.h"

#include "CrashServerProcess.h"
#include "LoopbackListener.h"
#include "ScriptedHttpServer.h"
#include "FuseFixture.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "Util/AsideCall.h"
#include "Util/FilePath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <poll.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Renames and reads at an offset of this test program go through here, the library's included: while
// held, a rename (the move of the report's name aside) or a read at an offset (the judging of its bytes)
// waits as one on a file system that has stopped answering does.
namespace {

enum class Held
{
  Nothing,
  Renames,
  Reads
};

std::atomic<Held> g_held{Held::Nothing};
std::atomic<int> g_callsHeld{0};

void HoldWhile(Held what)
{
  if (g_held.load() != what)
    return;
  ++g_callsHeld;
  while (g_held.load() == what)
    usleep(1000);
}

template <class Function>
Function TheLibrarys(const char* name)
{
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int renameat2(int fromFolder, const char* from, int toFolder,
                                                                const char* to, unsigned int flags)
{
  HoldWhile(Held::Renames);
  static const auto next = TheLibrarys<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int descriptor, void* buffer, size_t count, off_t at)
{
  HoldWhile(Held::Reads);
  static const auto next = TheLibrarys<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return next(descriptor, buffer, count, at);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int descriptor, void* buffer, size_t count,
                                                                  off_t at)
{
  HoldWhile(Held::Reads);
  static const auto next = TheLibrarys<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  return next(descriptor, buffer, count, at);
}

namespace {

// The run's report, written and read as the reporter reads it: only the bytes read are ever removed.
std::shared_ptr<UI::ReportFate> ReadReportsFate(const std::string& report)
{
  hc::test::WriteFileBytes(report, std::string("BreakpadProduct\n6\nshort\0\n", 25));
  auto file = std::make_shared<UI::ReportFile>(String(report.c_str()));
  CrashReport read;
  EXPECT_TRUE(file->Read(read));
  return std::make_shared<UI::ReportFate>(file);
}

// A report that names the crashed product and then breaks off: unreadable, so its refusal removes it.
std::shared_ptr<UI::ReportFate> UnreadableReportsFate(const std::string& report)
{
  hc::test::WriteFileBytes(report, "BreakpadProduct\n6\nsh");
  auto file = std::make_shared<UI::ReportFile>(String(report.c_str()));
  CrashReport read;
  EXPECT_FALSE(file->Read(read));
  return std::make_shared<UI::ReportFate>(file);
}

bool Exists(const std::string& path)
{
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

using End = UI::ReportFate::End;

// An end as the fate takes it; one that ends the process claims that end at once: the test's process is
// no run's.
UI::ReportFate::EndOf EndOf(End kind, const std::string& why, std::chrono::milliseconds patience)
{
  return {kind, why, patience, [](const UI::ReportFate::Settled&) { return true; }, [] { return false; }};
}

// A Send begun as its transfer begins it, with the Send's word to write as its exchange writes it.
std::shared_ptr<Crash::SendWord> BeginSend(UI::ReportFate& fate)
{
  auto word = std::make_shared<Crash::SendWord>();
  EXPECT_TRUE(fate.BeginSend(word));
  return word;
}

// The exchange's last word, as its end or its stop writes it: how far the request got, whether it went to a
// proxy that answers for the server, and whether that proxy's own 407 kept it.
void TellLastWord(Crash::SendWord& word, Platform::RequestReach reach, bool keptByProxy = false, bool byProxy = false)
{
  word.NoteLastWord(Platform::LastWord{reach, false, keptByProxy, byProxy});
}

// What a request to end said: the end of its line after "ended by SIGTERM", and the removal's own line.
struct Asked
{
  std::string tail;
  std::string said;
};

Asked AskToEnd(UI::ReportFate& fate, std::chrono::milliseconds patience = std::chrono::seconds(1))
{
  const std::string head = "CrashReporter: ended by SIGTERM";
  const UI::ReportFate::Settled settled = fate.Settle(EndOf(End::Request, "ended by SIGTERM", patience));
  Asked asked;
  if (!settled.lines.empty())
  {
    EXPECT_EQ(head, settled.lines[0].substr(0, head.size()));
    asked.tail = settled.lines[0].substr(std::min(head.size(), settled.lines[0].size()));
  }
  if (settled.lines.size() > 1)
    asked.said = settled.lines[1];
  EXPECT_LE(settled.lines.size(), 2u);
  return asked;
}

// The end after the window: the line it said (the removal's own, or why the report stays), and whether
// the report stays.
std::string CloseWindow(UI::ReportFate& fate, bool& kept,
                        std::chrono::milliseconds patience = std::chrono::seconds(2))
{
  const UI::ReportFate::Settled settled = fate.Settle(EndOf(End::Window, "", patience));
  kept = settled.kept;
  EXPECT_LE(settled.lines.size(), 1u);
  return settled.lines.empty() ? std::string() : settled.lines[0];
}

// A lost display's lines.
std::vector<std::string> LoseDisplay(UI::ReportFate& fate, std::chrono::milliseconds patience)
{
  return fate.Settle(EndOf(End::Outside, "the display :9 went away", patience)).lines;
}

// Lets what is held go on after a while, so that a wait without bound still ends (and fails the test)
// instead of holding it for good.
std::thread ReleaseLater()
{
  return std::thread([] {
    for (int tick = 0; tick < 600 && g_held.load() != Held::Nothing; ++tick)
      usleep(50000);
    g_held.store(Held::Nothing);
  });
}

// A request to end waits for the report's removal at most its patience, whoever removes it and however
// long the file system takes: its own removal, or the end of the run's, which holds the report's fate
// meanwhile. Its line says where the report is, and stays true once the process has ended: a removal
// still judging the bytes has not touched the name, and moves it nowhere any more, so the report stays
// under its name, to be sent again; one that was moving the name aside may leave it under the hidden
// name, which the line gives. The removal given up on goes on when the file system answers again, with
// the report file and its fate alive, though the run that made them has let go of both.
TEST(ReportFateTest, ARequestToEndWaitsForAHungRemovalOnlyItsPatience)
{
  struct Case
  {
    const char* what;
    Held held;
    bool endOfRunRemoves;
    const char* tail; // a pattern
    bool stays;
  };
  const char* const kStays = "^ after the report was sent; the report's removal did not finish within 1 second, so it "
                             "may stay and be sent again$";
  // The move aside has not come back: it may never happen, and the report stay under its name.
  const char* const kAside = "^ after the report was sent; the report's removal did not finish within 1 second; the "
                             "report may be left under the hidden name /.+/fate[^/]*/\\.removing-[0-9]+-[0-9]+-"
                             "[A-Za-z0-9]{8} or under /.+/fate[^/]*/crash\\.report, where it may be sent again$";
  const Case cases[] = {
    {"the request's own removal judges the bytes", Held::Reads, false, kStays, true},
    {"the end of the run's removal judges the bytes, holding the fate", Held::Reads, true, kStays, true},
    {"the request's own removal moves the name aside", Held::Renames, false, kAside, false},
    {"the end of the run's removal moves the name aside, holding the fate", Held::Renames, true, kAside, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(report);
    BeginSend(*fate);
    fate->NoteSendEnded(true);
    g_callsHeld.store(0);
    g_held.store(c.held);
    std::thread releaser = ReleaseLater();
    std::thread endOfRun;
    if (c.endOfRunRemoves)
    {
      endOfRun = std::thread([fate] {
        bool kept = false;
        CloseWindow(*fate, kept);
      });
      while (g_callsHeld.load() == 0)
        usleep(1000);
    }
    EXPECT_THAT(AskToEnd(*fate).tail, ::testing::ContainsRegex(c.tail));
    EXPECT_TRUE(Exists(report) || c.held == Held::Renames);
    // The run lets go of all it made; only the removal given up on holds them now.
    fate.reset();
    g_held.store(Held::Nothing);
    releaser.join();
    if (endOfRun.joinable())
      endOfRun.join();
    for (int tick = 0; tick < 600 && Exists(report) != c.stays; ++tick)
      usleep(10000);
    EXPECT_EQ(c.stays, Exists(report));
  }
}

// What a request to end says became of the report, once its work is done within the patience. The Send's
// word, written by its exchange (its last word as it ended, or as the end's stop found it), says how far
// the request got, and to which server: after a redirect, the words are of the address it went on to.
TEST(ReportFateTest, ARequestToEndSaysWhatBecameOfTheReport)
{
  enum class Send
  {
    None,
    UnderWay, // no answer: the end stops it, and its stop's word is the one written
    Taken,
    Failed,
    // Told taken as the head of a success came, then failed: its body was no HTTP. The last word holds.
    TakenThenFailed
  };
  using Platform::RequestReach;
  struct Case
  {
    const char* what;
    Send send;
    // The exchange's last word; Short also stands for none written.
    RequestReach reach;
    bool endOfRunRemoved;
    const char* tail;
    bool stays;
    // Redirects taken: the server the words are of.
    int hop = 0;
    // The proxy that answers for the server asked for credentials (its own 407).
    bool keptByProxy = false;
    // The request went to a proxy that answers for the server.
    bool byProxy = false;
  };
  const char* const kMayHaveIt =
    "; the report was kept; the crash server may have it already, and it may be sent again";
  const char* const kOnwardMayHaveIt = "; the report was kept; the address the crash server sent the upload on to may "
                                       "have it already, and it may be sent again";
  const Case cases[] = {
    {"the window up", Send::None, RequestReach::Short, false, "; the report was kept", true},
    {"a Send whose request went out whole, with no answer", Send::UnderWay, RequestReach::Sent, false,
     "; the crash server had not answered within 1 second, so the report was kept; the server may have it already, "
     "and it may be sent again",
     true},
    {"a Send that failed before its request went out whole", Send::Failed, RequestReach::Short, false,
     "; the report was kept", true},
    {"a Send that failed once its request went out whole", Send::Failed, RequestReach::Sent, false, kMayHaveIt, true},
    // The server's TLS refused the request that went out whole, before its HTTP read it.
    {"a Send refused before the server read its request", Send::Failed, RequestReach::Refused, false,
     "; the report was kept", true},
    // Bytes of the request unsent at the connection's last look, just before this end's reset: the server may
    // have read on in that moment.
    {"a Send that failed with its request unsent at the last look", Send::Failed, RequestReach::Unsent, false,
     kMayHaveIt, true},
    {"the crash server took it", Send::Taken, RequestReach::Arrived, false,
     " after the report was sent; it was removed", false},
    {"a success whose body was no HTTP", Send::TakenThenFailed, RequestReach::Arrived, false, kMayHaveIt, true},
    {"the end of the run removed it after the Send", Send::Taken, RequestReach::Arrived, true,
     " after the report was sent; it was removed", false},
    {"the end of the run removed it after Ignore", Send::None, RequestReach::Short, true, "; the report was removed",
     false},
    // A proxy's own 407 passes nothing on, however much of the report it read: no server has it.
    {"a Send whose whole request a proxy answered with its own 407", Send::Failed, RequestReach::Arrived, false,
     "; the report was kept", true, 0, true},
    {"redirected: a proxy's own 407 to the request for that address", Send::Failed, RequestReach::Sent, false,
     "; the report was kept", true, 1, true},
    // Through a proxy that answers for the server, a silence is the proxy's, and the server may have the report.
    {"through a proxy: no answer", Send::UnderWay, RequestReach::Arrived, false,
     "; the proxy that the environment names for the crash server had not answered within 1 second, so the report "
     "was kept; the crash server may have it already, and it may be sent again",
     true, 0, false, true},
    {"through a proxy: not gone out whole to it", Send::UnderWay, RequestReach::Short, false,
     "; the report had not reached the proxy that the environment names for the crash server whole within 1 second, "
     "so it was kept",
     true, 0, false, true},
    {"redirected: a Send that failed once its request went out whole there", Send::Failed, RequestReach::Sent, false,
     kOnwardMayHaveIt, true, 1},
    {"redirected: a Send refused there by its TLS", Send::Failed, RequestReach::Refused, false,
     "; the report was kept", true, 1},
    {"redirected: no answer there", Send::UnderWay, RequestReach::Arrived, false,
     "; the address the crash server sent the upload on to had not answered within 1 second, so the report was "
     "kept; that address may have it already, and it may be sent again",
     true, 1},
    {"redirected: not gone out whole there", Send::UnderWay, RequestReach::Short, false,
     "; the whole report had not reached the address the crash server sent the upload on to within 1 second, so it "
     "was kept",
     true, 1},
    {"redirected: a success whose body was no HTTP", Send::TakenThenFailed, RequestReach::Arrived, false,
     kOnwardMayHaveIt, true, 1},
    // A second redirect is the answer of the address the first named: the words are of the one it named.
    {"redirected twice: a Send that failed once its request went out whole there", Send::Failed, RequestReach::Sent,
     false,
     "; the report was kept; the address the second redirect sent the upload on to may have it already, and it may "
     "be sent again",
     true, 2},
    {"redirected five times: no answer there", Send::UnderWay, RequestReach::Arrived, false,
     "; the address the fifth redirect sent the upload on to had not answered within 1 second, so the report was "
     "kept; that address may have it already, and it may be sent again",
     true, 5},
    {"redirected twice: not gone out whole there", Send::UnderWay, RequestReach::Short, false,
     "; the whole report had not reached the address the second redirect sent the upload on to within 1 second, so "
     "it was kept",
     true, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(report);
    if (c.send != Send::None)
    {
      const std::shared_ptr<Crash::SendWord> word = BeginSend(*fate);
      for (int hop = 0; hop < c.hop; ++hop)
        word->NoteRedirected();
      if (c.reach != RequestReach::Short || c.byProxy)
        TellLastWord(*word, c.reach, c.keptByProxy, c.byProxy);
    }
    if (c.send == Send::TakenThenFailed)
      fate->NoteSendEnded(true);
    if (c.send != Send::None && c.send != Send::UnderWay)
      fate->NoteSendEnded(c.send == Send::Taken);
    if (c.endOfRunRemoved)
    {
      bool kept = true;
      EXPECT_EQ("", CloseWindow(*fate, kept));
      EXPECT_FALSE(kept);
    }
    const Asked asked = AskToEnd(*fate);
    EXPECT_EQ(c.tail, asked.tail);
    EXPECT_EQ("", asked.said);
    EXPECT_EQ(c.stays, Exists(report));
  }
}

// The Send's answer reaches the fate from the thread that takes it in, while an end from outside waits
// for it (a request to end on its own thread, a lost display on the window's thread itself): no turn of
// the window's loop is needed. An answer within the patience settles the report by what it says; one
// that comes later finds the report kept, and the line says the crash server may have it already.
TEST(ReportFateTest, AnEndWaitsForTheAnswerToldOnAnotherThread)
{
  struct Case
  {
    const char* what;
    bool asked; // a request to end; otherwise a lost display
    int answerMs;
    bool taken;
    const char* said;
    bool stays;
    bool gone = true; // the request went out whole before the end
  };
  const Case cases[] = {
    {"a request, the report taken", true, 100, true, "ended by SIGTERM after the report was sent; it was removed",
     false},
    // A Send that failed once its request went out whole (the connection broke off before the answer) may
    // have left the report with the crash server all the same.
    {"a request, the upload failed", true, 100, false,
     "ended by SIGTERM; the report was kept; the crash server may have it already, and it may be sent again", true},
    {"a request, the answer too late", true, 2000, true,
     "ended by SIGTERM; the crash server had not answered within 1 second, so the report was kept; the server may "
     "have it already, and it may be sent again",
     true},
    {"the display lost, the report taken", false, 100, true, "the display :9 went away after the report was sent; "
                                                              "it was removed", false},
    {"the display lost, the upload failed", false, 100, false,
     "the display :9 went away; the report was kept; the crash server may have it already, and it may be sent again",
     true},
    {"the display lost, the answer too late", false, 2000, true,
     "the display :9 went away; the crash server had not answered within 1 second, so the report was kept; the "
     "server may have it already, and it may be sent again",
     true},
    // Only a request that went out whole may have reached the crash server: one still going out (a slow
    // link, a handshake that stalls, certificates still being read) has not.
    {"a request, the request not yet out whole", true, 2000, true,
     "ended by SIGTERM; the report had not reached the crash server whole within 1 second, so it was kept", true,
     false},
    {"the display lost, the request not yet out whole", false, 2000, true,
     "the display :9 went away; the report had not reached the crash server whole within 1 second, so it was kept",
     true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(report);
    const std::shared_ptr<Crash::SendWord> word = BeginSend(*fate);
    // A request that went out whole: the word the end's stop finds.
    if (c.gone)
      TellLastWord(*word, Platform::RequestReach::Sent);
    std::thread transfer([fate, c] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.answerMs));
      fate->NoteSendEnded(c.taken);
    });
    std::string said;
    if (c.asked)
      said = "ended by SIGTERM" + AskToEnd(*fate).tail;
    else
    {
      const std::vector<std::string> lines = LoseDisplay(*fate, std::chrono::seconds(1));
      EXPECT_EQ(1u, lines.size());
      const std::string prefix = "CrashReporter: ";
      said = lines.empty() ? std::string() : lines[0];
      if (said.compare(0, prefix.size(), prefix) == 0)
        said = said.substr(prefix.size());
    }
    transfer.join();
    EXPECT_EQ(c.said, said);
    EXPECT_EQ(c.stays, Exists(report));
    // What the end settled stays settled: the end after the window, should the run get there, removes
    // nothing more.
    bool kept = false;
    EXPECT_EQ("", CloseWindow(*fate, kept));
    EXPECT_EQ(c.stays, Exists(report));
  }
}

// The Send's observer as the window hands it to a Send, but the thread that starts the Send is held right
// as the Send begins, as a loaded or swapping machine holds it, until the test lets it go on.
struct HeldAsItBegins : Crash::SendObserver
{
  std::shared_ptr<UI::ReportFate> fate;
  std::atomic<bool> begun{false};
  std::atomic<bool> goOn{false};

  bool BeginSend(std::shared_ptr<const Crash::SendWord> word) override
  {
    const bool begins = fate->BeginSend(std::move(word));
    begun.store(true);
    while (!goOn.load())
      usleep(1000);
    return begins;
  }
  bool MaySendOnward() override { return fate->MaySendOnward(); }
  void NoteSendEnded(bool taken) override { fate->NoteSendEnded(taken); }
};

std::string Record(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
}

// An end that gives up on a Send the moment it began, its transfer not running yet, has the Send's words
// true: what it says ("had not reached the crash server whole") holds once the process ended, since the
// transfer it gave up on never starts, and the crash server never hears of the report.
TEST(ReportFateTest, ASendAnEndGaveUpOnAsItBeganNeverGoesOut)
{
  hc::test::CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  const std::string folder = hc::test::MakeTempSubdir("fate-send");
  hc::test::WriteFileBytes(folder + "/dump.dmp", "MDMP" + std::string(100000, 'd'));
  hc::test::WriteFileBytes(folder + "/send.report", Record("BreakpadURL", server.GetBaseURL() + "/submit") +
                                                      Record("MinidumpDir", folder) + Record("MinidumpID", "dump") +
                                                      Record("BreakpadProduct", "Alpha"));
  CrashReport report;
  ASSERT_TRUE(report.Read(Util::FilePath((folder + "/send.report").c_str())));
  const auto observer = std::make_shared<HeldAsItBegins>();
  observer->fate = ReadReportsFate(hc::test::MakeTempSubdir("fate") + "/crash.report");
  auto uploader = std::make_shared<Crash::CrashReportUploader>();
  uploader->SetReport(&report);
  uploader->SetObserver(observer);
  // The window's thread, clicking Send.
  Util::AsideCallOf<bool> send;
  ASSERT_TRUE(send.Start([uploader] { return uploader->Start(); }));
  while (!observer->begun.load())
    usleep(1000);
  const Asked asked = AskToEnd(*observer->fate);
  observer->goOn.store(true);
  ASSERT_TRUE(send.WaitFor(std::chrono::seconds(30)));
  // Whatever it went on to do, the transfer's thread is over.
  ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(30000));
  EXPECT_EQ("; the report had not reached the crash server whole within 1 second, so it was kept", asked.tail);
  EXPECT_TRUE(server.GetRawConnections().empty()) << "the crash server was reached";
  EXPECT_TRUE(server.GetUploads().empty());
  uploader.reset();
}

// A request to end during a Send that a redirect led on: the crash server read the whole report and
// answered 307, and the address it named never makes a secure connection, or reads the report whole and
// never answers, or answers with a redirect of its own to an address that reads it whole and never answers.
// The line speaks of the address the request went to last, as the Send's word says: not of a server that had
// the report whole and answered with a redirect. A redirect that comes only once the end has begun is not
// followed: nothing goes out to the address it names, and the line says so of that address.
TEST(ReportFateTest, AnEndDuringASendARedirectLedOnSpeaksOfThatAddress)
{
  // Takes the connection, and never answers its handshake.
  std::atomic<int> taken{0};
  hc::test::LoopbackListener silent;
  ASSERT_TRUE(silent.Start([&taken, &silent](int) {
    ++taken;
    pollfd stop = {silent.GetStopFd(), POLLIN, 0};
    (void)::poll(&stop, 1, 30000);
  }));
  // Read the request whole, and never answer.
  hc::test::AnswerScript never;
  never.m_rest = "HTTP/1.1 200 OK\r\n";
  never.m_iPauseMs = 30000;
  hc::test::ScriptedHttpServer reading(never);
  hc::test::ScriptedHttpServer readingAfterTwo(never);
  hc::test::ScriptedHttpServer untouched(never);
  const auto redirectTo = [](const std::string& url) {
    return "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + url + "\r\nContent-Length: 0\r\n\r\n";
  };
  hc::test::ScriptedHttpServer second(hc::test::AnswerOf(redirectTo(readingAfterTwo.GetBaseURL() + "/submit")));
  // Reads the request whole, and answers with a redirect half a second later.
  hc::test::AnswerScript late;
  late.m_rest = redirectTo(untouched.GetBaseURL() + "/submit");
  late.m_iPauseMs = 500;
  hc::test::ScriptedHttpServer lateCrashServer(late);
  struct Case
  {
    const char* what;
    std::string onward;
    std::function<bool()> reached;
    const char* tail;
    // The crash server itself, instead of one that redirects at once.
    const hc::test::ScriptedHttpServer* crashServer = nullptr;
  };
  const Case cases[] = {
    {"it never answers the handshake", "https://127.0.0.1:" + std::to_string(silent.GetPort()) + "/submit",
     [&taken] { return taken.load() > 0; },
     "; the whole report had not reached the address the crash server sent the upload on to within 1 second, so it "
     "was kept"},
    {"it reads it all and never answers", reading.GetBaseURL() + "/submit",
     [&reading] { return reading.GetRequestCount() > 0; },
     "; the address the crash server sent the upload on to had not answered within 1 second, so the report was "
     "kept; that address may have it already, and it may be sent again"},
    {"it sends it on to one that reads it all and never answers", second.GetBaseURL() + "/submit",
     [&readingAfterTwo] { return readingAfterTwo.GetRequestCount() > 0; },
     "; the address the second redirect sent the upload on to had not answered within 1 second, so the report was "
     "kept; that address may have it already, and it may be sent again"},
    {"the crash server's redirect comes once the end has begun", "",
     [&lateCrashServer] { return lateCrashServer.GetRequestCount() > 0; },
     "; the report was not sent to the address the crash server sent the upload on to, because the run had begun "
     "to end before the upload went there, so it was kept",
     &lateCrashServer},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    hc::test::CrashServerOptions options;
    options.m_mode = "redirect";
    options.m_iRedirectStatus = 307;
    options.m_redirectTo = c.onward;
    std::unique_ptr<hc::test::CrashServerProcess> server;
    if (c.crashServer == nullptr)
    {
      server = std::make_unique<hc::test::CrashServerProcess>(options);
      ASSERT_TRUE(server->IsRunning());
    }
    const std::string address = (server ? server->GetBaseURL() : c.crashServer->GetBaseURL()) + "/submit";
    const std::string folder = hc::test::MakeTempSubdir("fate-redirect");
    hc::test::WriteFileBytes(folder + "/dump.dmp", "MDMP" + std::string(200000, 'd'));
    hc::test::WriteFileBytes(folder + "/send.report", Record("BreakpadURL", address) + Record("MinidumpDir", folder) +
                                                        Record("MinidumpID", "dump") +
                                                        Record("BreakpadProduct", "Alpha"));
    CrashReport report;
    ASSERT_TRUE(report.Read(Util::FilePath((folder + "/send.report").c_str())));
    const std::string path = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(path);
    auto uploader = std::make_shared<Crash::CrashReportUploader>();
    uploader->SetReport(&report);
    uploader->SetObserver(fate);
    ASSERT_TRUE(uploader->Start());
    for (int waited = 0; !c.reached() && waited < 20000; waited += 10)
      usleep(10000);
    ASSERT_TRUE(c.reached());
    EXPECT_EQ(c.tail, AskToEnd(*fate).tail);
    EXPECT_TRUE(Exists(path));
    ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(30000));
    uploader.reset();
  }
  // The redirect that came once the end had begun sent nothing to the address it named.
  EXPECT_EQ(1, lateCrashServer.GetRequestCount());
  EXPECT_EQ(0, untouched.GetRequestCount());
}

// Once an end of the run has begun, no Send starts: the window may still take a click while the end
// says its line, and a Send then would upload a report the line says was kept.
TEST(ReportFateTest, NoSendStartsOnceAnEndHasBegun)
{
  struct Case
  {
    const char* what;
    void (*end)(UI::ReportFate& fate);
  };
  const Case cases[] = {
    {"a request to end", [](UI::ReportFate& fate) { AskToEnd(fate); }},
    {"a lost display", [](UI::ReportFate& fate) { LoseDisplay(fate, std::chrono::seconds(1)); }},
    {"Ignore", [](UI::ReportFate& fate) { fate.NoteWindowEnds(); }},
    {"the end after the window",
     [](UI::ReportFate& fate) {
       bool kept = false;
       CloseWindow(fate, kept);
     }},
    {"the end that did not finish",
     [](UI::ReportFate& fate) { fate.Settle(EndOf(End::Late, "the program's end did not finish", {})); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto fate = ReadReportsFate(hc::test::MakeTempSubdir("fate") + "/crash.report");
    c.end(*fate);
    EXPECT_FALSE(fate->BeginSend(std::make_shared<Crash::SendWord>()));
    EXPECT_FALSE(fate->MaySendOnward()) << "a redirect sent the request out again";
  }
}

// The window closed during a Send, and the crash server's redirect came while its end waited: the request
// does not go out again, and the report stays, as it does when no answer comes. No server was let take it.
TEST(ReportFateTest, ARedirectHeldAsTheWindowClosedKeepsTheReport)
{
  const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
  auto fate = ReadReportsFate(report);
  const std::shared_ptr<Crash::SendWord> word = BeginSend(*fate);
  EXPECT_TRUE(fate->MaySendOnward());
  fate->NoteWindowEnds();
  word->NoteRedirected();
  EXPECT_FALSE(fate->MaySendOnward());
  TellLastWord(*word, Platform::RequestReach::Short);
  fate->NoteSendEnded(false);
  bool kept = false;
  EXPECT_EQ("CrashReporter: the window was closed during a Send; the report was not sent to the address the crash "
            "server sent the upload on to, because the run had begun to end before the upload went there, so it was "
            "kept",
            CloseWindow(*fate, kept));
  EXPECT_TRUE(kept);
  EXPECT_TRUE(Exists(report));
}

// An end that settled the report gives the ends after it its words for what became of it: a logout takes
// the display away during a Send and sends SIGTERM a moment later, and the request's line, the one said,
// tells what the display's end decided. The end after the window, when the window closed during a Send,
// waits for the answer as every end does, and keeps the report without one.
TEST(ReportFateTest, ALaterEndSaysWhatTheFirstSettled)
{
  struct Case
  {
    const char* what;
    bool sendUnderWay;
    int answerMs; // -1: none comes
    bool taken;
    bool afterWindow; // the first end is the end after the window; otherwise a lost display
    const char* firstSaid;
    const char* tail;
    bool stays;
  };
  const char* const kNoAnswer = "; the crash server had not answered within 1 second, so the report was kept; the "
                                "server may have it already, and it may be sent again";
  const Case cases[] = {
    {"the display lost, no answer", true, -1, false, false, "", kNoAnswer, true},
    {"the display lost, the report taken", true, 100, true, false, "", " after the report was sent; it was removed",
     false},
    {"the display lost, the window up", false, -1, false, false, "", "; the report was kept", true},
    {"the window closed during a Send, no answer", true, -1, false, true,
     "CrashReporter: the window was closed during a Send; the crash server had not answered within 1 second, so "
     "the report was kept; the server may have it already, and it may be sent again",
     kNoAnswer, true},
    {"the window closed during a Send, the report taken", true, 100, true, true, "",
     " after the report was sent; it was removed", false},
    {"Ignore", false, -1, false, true, "", "; the report was removed", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(report);
    if (c.sendUnderWay)
      TellLastWord(*BeginSend(*fate), Platform::RequestReach::Sent);
    std::thread transfer([fate, c] {
      if (c.answerMs < 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.answerMs));
      fate->NoteSendEnded(c.taken);
    });
    std::string firstSaid;
    if (c.afterWindow)
    {
      bool kept = false;
      firstSaid = CloseWindow(*fate, kept, std::chrono::seconds(1));
      EXPECT_EQ(c.stays, kept);
    }
    else
      LoseDisplay(*fate, std::chrono::seconds(1));
    transfer.join();
    EXPECT_EQ(c.firstSaid, firstSaid);
    EXPECT_EQ(c.tail, AskToEnd(*fate).tail);
    EXPECT_EQ(c.stays, Exists(report));
  }
}

// A run says one line. The end after the window that keeps a report without an answer says its line as
// the run's end, which it claims: a request to end after it says none. A request that claimed first says
// the only line, with the same words, whichever of the two settled the report.
TEST(ReportFateTest, TheWindowsEndAndARequestSayOneLine)
{
  const std::string tail = "; the crash server had not answered within 1 second, so the report was kept; the "
                           "server may have it already, and it may be sent again";
  for (const bool requestFirst : {false, true})
  {
    SCOPED_TRACE(requestFirst ? "the request claimed first" : "the window's end first");
    const std::string report = hc::test::MakeTempSubdir("fate-one-line") + "/crash.report";
    auto fate = ReadReportsFate(report);
    TellLastWord(*BeginSend(*fate), Platform::RequestReach::Sent);
    // The process's one claim, as Platform::ClaimTheEnd keeps it.
    std::atomic<bool> claimed{false};
    const auto settle = [&fate, &claimed](End kind, const char* why) {
      const auto claim = [&claimed](const UI::ReportFate::Settled&) { return !claimed.exchange(true); };
      return fate->Settle({kind, why, std::chrono::seconds(1), claim, [&claimed] { return claimed.load(); }}).lines;
    };
    std::vector<std::string> said;
    if (requestFirst)
    {
      std::vector<std::string> asked;
      std::thread request([&asked, &settle] { asked = settle(End::Request, "ended by SIGTERM"); });
      while (!claimed.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      said = settle(End::Window, "");
      request.join();
      said.insert(said.end(), asked.begin(), asked.end());
    }
    else
    {
      said = settle(End::Window, "");
      const std::vector<std::string> asked = settle(End::Request, "ended by SIGTERM");
      said.insert(said.end(), asked.begin(), asked.end());
    }
    const std::string first = requestFirst ? "CrashReporter: ended by SIGTERM"
                                           : "CrashReporter: the window was closed during a Send";
    EXPECT_THAT(said, ::testing::ElementsAre(first + tail));
    EXPECT_TRUE(Exists(report));
  }
}

// Without a thread to spare (another process of the user took them all), a request to end settles the
// report on its own thread, and still waits for the fate's lock, which the end of the run holds through a
// removal that hangs, at most its patience: its line says the removal did not finish, and the process can
// end by the signal. The run is an unprivileged user's, whose thread limit binds.
TEST(ReportFateTest, WithoutAThreadToSpareARequestStillWaitsOnlyItsPatience)
{
  const std::string folder = hc::test::MakeTempSubdir("fate-nproc");
  const std::string report = folder + "/crash.report";
  auto fate = ReadReportsFate(report);
  BeginSend(*fate);
  fate->NoteSendEnded(true);
  std::string tail = "not run";
  const std::string why = hc::test::RunUnprivileged([&] {
    g_callsHeld.store(0);
    g_held.store(Held::Reads);
    std::thread releaser = ReleaseLater();
    std::thread endOfRun([fate] {
      bool kept = false;
      CloseWindow(*fate, kept);
    });
    while (g_callsHeld.load() == 0)
      usleep(1000);
    // No thread more from here on: the limit counts the user's threads, this process's among them.
    size_t threads = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
      while (const dirent* entry = readdir(tasks))
        threads += entry->d_name[0] != '.';
      closedir(tasks);
    }
    const rlimit none = {threads, threads};
    EXPECT_EQ(0, setrlimit(RLIMIT_NPROC, &none));
    Util::AsideCall probe;
    EXPECT_FALSE(probe.Start([] {})) << "a thread could still be made: the case shows nothing";
    EXPECT_EQ(" after the report was sent; the report's removal did not finish within 1 second, so it may stay and "
              "be sent again",
              AskToEnd(*fate).tail);
    g_held.store(Held::Nothing);
    releaser.join();
    endOfRun.join();
  }, {folder});
  if (!why.empty())
    GTEST_SKIP() << why;
}

// The line the end after the window makes when the removal did not simply remove the report (it was
// written to after it was read, here) is said once: by the main thread as the settling returns, or by a request to
// end that comes meanwhile and finds it first, which ends the process before the main thread could say it.
TEST(ReportFateTest, TheRemovalsOwnLineIsSaidOnceByWhoeverComesFirst)
{
  for (const bool meanwhile : {false, true})
  {
    SCOPED_TRACE(meanwhile ? "a request during the removal" : "a request after the end of the run");
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = ReadReportsFate(report);
    // Of the same size, so that its bytes are read again.
    hc::test::WriteFileBytes(report, std::string("BreakpadProduct\n6\nother\0\n", 25));
    Util::AsideCallOf<Asked> request;
    if (meanwhile)
    {
      g_callsHeld.store(0);
      g_held.store(Held::Reads);
    }
    std::thread releaser = ReleaseLater();
    Util::AsideCallOf<std::string> endOfRun;
    ASSERT_TRUE(endOfRun.Start([fate] {
      bool kept = true;
      return CloseWindow(*fate, kept);
    }));
    if (meanwhile)
    {
      for (int tick = 0; tick < 30000 && g_callsHeld.load() == 0; ++tick)
        usleep(1000);
      ASSERT_NE(0, g_callsHeld.load()) << "the removal read nothing again";
      ASSERT_TRUE(request.Start([fate] { return AskToEnd(*fate, std::chrono::seconds(30)); }));
      usleep(100000);
      g_held.store(Held::Nothing);
    }
    ASSERT_TRUE(endOfRun.WaitFor(std::chrono::seconds(30)));
    if (!meanwhile)
    {
      ASSERT_TRUE(request.Start([fate] { return AskToEnd(*fate); }));
    }
    ASSERT_TRUE(request.WaitFor(std::chrono::seconds(30)));
    releaser.join();
    const std::string mainSays = endOfRun.TakeResult();
    const Asked asked = request.TakeResult();
    const std::string line = mainSays + asked.said;
    EXPECT_NE(std::string::npos, line.find("the report was written to after it was read")) << line;
    EXPECT_TRUE(mainSays.empty() || asked.said.empty()) << "said twice: " << line;
    EXPECT_EQ("; the report was not removed", asked.tail);
    EXPECT_EQ(std::string("BreakpadProduct\n6\nother\0\n", 25), hc::test::ReadFileBytes(report));
  }
}

// A request to end comes as the report is read and found unreadable: exactly one of the two decides what
// becomes of the report, and its words are true. The request that came first keeps the report, and the
// refusal then removes nothing and says nothing; a refusal that came first removes it, says its line,
// and the request's line points to it.
TEST(ReportFateTest, ARefusalAndARequestToEndDecideOnce)
{
  for (const bool requestFirst : {true, false})
  {
    SCOPED_TRACE(requestFirst ? "the request first" : "the refusal first");
    const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
    auto fate = UnreadableReportsFate(report);
    Asked asked;
    if (requestFirst)
      asked = AskToEnd(*fate);
    const std::vector<std::string> refusal =
      fate->Settle(EndOf(End::Refusal, "", std::chrono::seconds(1))).lines;
    if (!requestFirst)
      asked = AskToEnd(*fate);
    const std::string removed = "CrashReporter: " + report + ": not a readable crash report; it was removed";
    EXPECT_EQ(requestFirst ? "; the report was kept" : "; the report was refused", asked.tail);
    EXPECT_EQ(requestFirst ? std::vector<std::string>() : std::vector<std::string>{removed}, refusal);
    EXPECT_EQ("", asked.said);
    EXPECT_EQ(requestFirst, Exists(report));
  }
}

// While one end's removal is held in a file system, the fate is held by no one: the main thread's own end
// of the run finds the report being settled and returns at once, its line left to the end that settles,
// and no Send starts meanwhile.
TEST(ReportFateTest, AHeldRemovalHoldsNoOtherEnd)
{
  const std::string report = hc::test::MakeTempSubdir("fate") + "/crash.report";
  auto fate = ReadReportsFate(report);
  BeginSend(*fate);
  fate->NoteSendEnded(true);
  g_callsHeld.store(0);
  g_held.store(Held::Reads);
  std::thread releaser = ReleaseLater();
  Util::AsideCallOf<Asked> request;
  ASSERT_TRUE(request.Start([fate] { return AskToEnd(*fate, std::chrono::seconds(30)); }));
  while (g_callsHeld.load() == 0)
    usleep(1000);
  Util::AsideCallOf<std::string> endOfRun;
  ASSERT_TRUE(endOfRun.Start([fate] {
    bool kept = true;
    const std::string said = CloseWindow(*fate, kept);
    return said + (kept ? " (kept)" : "");
  }));
  // Far less than the removal is held: the end of the run waits for nothing of it.
  EXPECT_TRUE(endOfRun.WaitFor(std::chrono::seconds(10)));
  EXPECT_EQ("", endOfRun.TakeResult("still waiting"));
  EXPECT_FALSE(fate->BeginSend(std::make_shared<Crash::SendWord>()));
  EXPECT_TRUE(Exists(report));
  g_held.store(Held::Nothing);
  releaser.join();
  ASSERT_TRUE(request.WaitFor(std::chrono::seconds(30)));
  EXPECT_EQ(" after the report was sent; it was removed", request.TakeResult().tail);
  EXPECT_FALSE(Exists(report));
}

// The end of the run's removal moved the report aside, and its unlink is slow and then fails (an I/O
// error); a request to end gives up on it meanwhile and says the report may be left under the hidden
// name. That is where it stays, whatever took its name meanwhile: no name moves once the line is said,
// and the end of the run's own line (which would say it went back) is said by no one.
TEST(ReportFateTest, WhereARequestSaysTheReportIsItStays)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  for (const bool nextWritten : {false, true})
  {
    SCOPED_TRACE(nextWritten ? "the next report written meanwhile" : "nothing meanwhile");
    hc::test::FuseFixture fuse;
    ASSERT_EQ("", fuse.Problem());
    const std::string report = fuse.MountPath() + "/crash.report";
    auto fate = ReadReportsFate(report);
    ASSERT_EQ("ok", fuse.Command("unlink-waits"));
    Util::AsideCallOf<std::string> endOfRun;
    ASSERT_TRUE(endOfRun.Start([fate] {
      bool kept = false;
      return CloseWindow(*fate, kept);
    }));
    // The report is aside, where its unlink is held; the backing folder is looked at, as the mount's is
    // held by the unlink.
    for (int round = 0; round < 6000 && Exists(fuse.BackingPath() + "/crash.report"); ++round)
      usleep(10000);
    const Asked settled = AskToEnd(*fate);
    const std::string head = "; the report's removal did not finish within 1 second; the report may be left under "
                             "the hidden name " + fuse.MountPath() + "/.removing-";
    ASSERT_EQ(head, settled.tail.substr(0, head.size()));
    const std::string hidden = settled.tail.substr(head.size() - fuse.MountPath().size() - 11);
    if (nextWritten)
      hc::test::WriteFileBytes(fuse.BackingPath() + "/crash.report", "the next report");
    EXPECT_EQ("ok", fuse.Command("unlink-fails EIO"));
    ASSERT_TRUE(endOfRun.WaitFor(std::chrono::seconds(30)));
    EXPECT_EQ("ok", fuse.Command("answer"));
    // The end of the run's own line, which would say the report went back, is said by no one.
    EXPECT_EQ("", endOfRun.TakeResult("no answer"));
    EXPECT_EQ(std::string("BreakpadProduct\n6\nshort\0\n", 25), hc::test::ReadFileBytes(hidden));
    EXPECT_EQ(nextWritten, Exists(report));
  }
}

} // namespace
