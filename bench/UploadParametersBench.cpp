// What Send costs for a report of many server parameters: the uploader builds the form from the report
// (every field checked as UTF-8, duplicates merged, names escaped, the boundary looked for) and posts it
// to a loopback server, which reads the whole request and answers with an identifier. The report is read
// before the timing; one iteration is one Send, until the uploader's finished signal. The peer is the
// same loopback exchange of a body of equal size, built by plain appends: what is left above it is the
// cost of the form itself.
#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
#include "Platform/UrlConnection.h"

#include "ScriptedHttpServer.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char* const kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\nCrashID=bench-1\n";

std::string Record(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size() + 1) + "\n" + value + std::string(1, '\0') + "\n";
}

// A report naming the server, a small minidump and count server parameters.
std::string WriteReport(const std::string& url, long count)
{
  char folder[] = "/tmp/hc-upload-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr)
    return std::string();
  const std::string dir = folder;
  std::string dump(1000, 'm');
  std::string report = Record("BreakpadURL", url + "/submit") + Record("MinidumpDir", dir) +
                       Record("MinidumpID", "dump") + Record("BreakpadProduct", "Bench");
  for (long i = 0; i < count; ++i)
    report += Record("BreakpadServerParameterPrefix_Parameter" + std::to_string(i), std::to_string(i % 10));
  for (const auto& file : {std::make_pair(dir + "/dump.dmp", dump), std::make_pair(dir + "/bench.report", report)})
  {
    FILE* out = std::fopen(file.first.c_str(), "wb");
    if (out == nullptr)
      return std::string();
    std::fwrite(file.second.data(), 1, file.second.size(), out);
    std::fclose(out);
  }
  return dir + "/bench.report";
}

void BM_SendManyServerParameters(benchmark::State& state)
{
  hc::test::AnswerScript script;
  script.m_start = kAnswer;
  hc::test::ScriptedHttpServer server(script);
  const std::string path = WriteReport(server.GetBaseURL(), state.range(0));
  CrashReport report;
  if (path.empty() || !report.Read(Util::FilePath(path.c_str())))
  {
    state.SkipWithError("cannot write or read the report");
    return;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  for (auto _ : state)
  {
    Crash::CrashReportUploader uploader;
    uploader.SetReport(&report);
    int code = -1;
    uploader.m_finished.Connect([&code, loop](int result, const String&) {
      code = result;
      g_main_loop_quit(loop);
    });
    if (!uploader.Start())
    {
      state.SkipWithError("the upload did not start");
      break;
    }
    g_main_loop_run(loop);
    if (code != 0 || uploader.m_crashID != "bench-1")
    {
      state.SkipWithError("the upload failed");
      break;
    }
  }
  g_main_loop_unref(loop);
  state.counters["parameters"] = double(state.range(0));
}

class PlainDelegate : public Platform::UrlConnectionDelegate
{
public:
  explicit PlainDelegate(GMainLoop* loop) : m_pLoop(loop) {}
  void OnResponse(int) override {}
  void OnData(const unsigned char*, size_t) override {}
  void OnFinished() override { g_main_loop_quit(m_pLoop); }
  void OnFailed(Platform::UrlFailure, const std::string&) override { g_main_loop_quit(m_pLoop); }

private:
  GMainLoop* m_pLoop;
};

// The peer: a body of the form's size (about 130 bytes a parameter), appended line by line and posted.
void BM_SendPlainBodyOfTheSameSize(benchmark::State& state)
{
  hc::test::AnswerScript script;
  script.m_start = kAnswer;
  hc::test::ScriptedHttpServer server(script);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  PlainDelegate delegate(loop);
  for (auto _ : state)
  {
    Platform::UrlRequest request;
    request.m_url = server.GetBaseURL() + "/submit";
    request.m_method = "POST";
    request.m_iTimeoutSeconds = 10;
    const std::string line(128, 'p');
    for (long i = 0; i < state.range(0); ++i)
      request.m_body.insert(request.m_body.end(), line.begin(), line.end());
    Platform::UrlConnection connection(std::move(request), &delegate);
    if (!connection.Start())
    {
      state.SkipWithError("the transfer did not start");
      break;
    }
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
}

} // namespace

BENCHMARK(BM_SendManyServerParameters)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
  ->Iterations(1);
BENCHMARK(BM_SendPlainBodyOfTheSameSize)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
  ->Iterations(1);
