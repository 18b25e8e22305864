#pragma once

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"

#include "MainLoopRunner.h"
#include "SendEvents.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace hc::test {

// A record of a crash report, as the host writes it.
inline std::string RecordLine(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
}

// How an upload ended: the uploader's signal, and the crash ID it kept.
struct UploadOutcome
{
  int m_iCode = -1;
  std::string m_message;
  String m_crashID;
  // The Send's observer heard that the crash server took the report.
  bool m_bTaken = false;
  // How far the request got, as the Send's word said at the exchange's end (Short when it said nothing),
  // the rest of that word, and the server the request went to last (redirects followed).
  Platform::RequestReach m_reach = Platform::RequestReach::Short;
  Platform::LastWord m_word;
  int m_iHop = 0;
};

// The uploader against crash servers of the test's own.
class CrashServerAnswerTest : public ::testing::Test
{
protected:
  // Sends a report with a minidump of dumpBytes to the address and runs the main loop until the upload ends.
  UploadOutcome Upload(const std::string& url, int timeoutSeconds = 10, int timeLimitSeconds = 300,
                       size_t dumpBytes = 4)
  {
    const std::string folder = MakeTempSubdir("answer-dumps");
    WriteFileBytes(folder + "/dump.dmp", "MDMP" + std::string(dumpBytes - 4, 'd'));
    const std::string path = TempDir() + "/answer.report";
    WriteFileBytes(path, RecordLine("BreakpadURL", url) + RecordLine("MinidumpDir", folder) +
                           RecordLine("MinidumpID", "dump") + RecordLine("BreakpadProduct", "Alpha"));
    CrashReport report;
    EXPECT_TRUE(report.Read(Util::FilePath(path.c_str())));
    Crash::CrashReportUploader uploader;
    uploader.SetReport(&report);
    uploader.SetTimeoutSeconds(timeoutSeconds);
    uploader.SetTimeLimitSeconds(timeLimitSeconds);
    const auto events = std::make_shared<SendEvents>();
    // Told on the exchange's thread.
    const auto taken = std::make_shared<std::atomic<bool>>(false);
    events->m_ended = [taken](bool said) { taken->store(taken->load() || said); };
    uploader.SetObserver(events);
    UploadOutcome outcome;
    MainLoopRunner loop;
    uploader.m_finished.Connect([&outcome, &loop](int code, const String& message) {
      outcome.m_iCode = code;
      outcome.m_message = Std(message);
      loop.Quit();
    });
    if (!uploader.Start())
    {
      ADD_FAILURE() << "the upload did not start";
      return outcome;
    }
    EXPECT_TRUE(loop.Run(60000)) << "no finished signal";
    outcome.m_crashID = uploader.m_crashID;
    outcome.m_bTaken = taken->load();
    const Crash::SendWord::Seen seen = events->GetWord();
    outcome.m_word = seen.m_word;
    outcome.m_iHop = seen.m_iHop;
    outcome.m_reach = outcome.m_word.m_reach;
    return outcome;
  }
};

} // namespace hc::test
