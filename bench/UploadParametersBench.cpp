// What Send costs for a report of many server parameters, or of a few with very long names: the
// uploader builds the form from the report (every field checked as UTF-8, duplicates merged, names
// escaped, the boundary looked for) and posts it to a loopback server, which reads the whole request
// and answers with an identifier. The report is read before the timing; one iteration is one Send,
// until the uploader's finished signal. The peer is the same loopback exchange of a body of equal
// size, built by plain appends: what is left above it is the cost of the form itself. For the long
// names the form is also built alone, beside a plain body of its size, to show that cost without the
// transfer's. Each Send also reports what it added to the process's peak resident memory (VmHWM, its
// peak reset before the Send) above what was resident with the report held: the reporter holds the
// same report under its window, and with the largest reports its bounds admit (CrashReport.h) the two
// together stay within 300 MB. (The process's own peak says little here: the writing of the report
// leaves freed memory resident in the allocator.)
#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/HTTPMultipartUpload.h"
#include "Platform/UrlConnection.h"
#include "Util/NamedFile.h"

#include "ScriptedHttpServer.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

const char* const kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\nCrashID=bench-1\n";

std::string Record(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size() + 1) + "\n" + value + std::string(1, '\0') + "\n";
}

// A folder of its own holding a report and its small minidump, removed with everything in it.
class ReportFolder
{
public:
  ReportFolder()
  {
    char folder[] = "/tmp/hc-upload-bench-XXXXXX";
    if (::mkdtemp(folder) != nullptr)
      m_dir = folder;
  }
  ~ReportFolder()
  {
    for (const std::string& name : m_written)
      ::unlink(name.c_str());
    if (!m_dir.empty())
      ::rmdir(m_dir.c_str());
  }
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

  // A report naming the server, with the given server parameters, and its minidump; the report's path,
  // empty when it cannot be written.
  std::string Write(const std::string& url, const std::vector<std::pair<std::string, std::string>>& parameters)
  {
    if (m_dir.empty())
      return std::string();
    std::string report = Record("BreakpadURL", url + "/submit") + Record("MinidumpDir", m_dir) +
                         Record("MinidumpID", "dump") + Record("BreakpadProduct", "Bench");
    for (const auto& parameter : parameters)
      report += Record("BreakpadServerParameterPrefix_" + parameter.first, parameter.second);
    if (!WriteFile("dump.dmp", std::string(1000, 'm')) || !WriteFile("bench.report", report))
      return std::string();
    return m_dir + "/bench.report";
  }

private:
  bool WriteFile(const std::string& name, const std::string& bytes)
  {
    const std::string path = m_dir + "/" + name;
    Util::NamedFile file =
      Util::NamedFile::OpenToWrite(String(path.c_str()), Util::NamedFile::Writing::CreateNew, 0600);
    if (!file.IsOpen())
      return false;
    m_written.push_back(path);
    return file.Write(bytes.data(), bytes.size());
  }

  std::string m_dir;
  std::vector<std::string> m_written;
};

// One Send of the report to the server, until the finished signal; false when it did not succeed.
bool SendOnce(CrashReport& report, GMainLoop* loop)
{
  Crash::CrashReportUploader uploader;
  uploader.SetReport(&report);
  int code = -1;
  uploader.m_finished.Connect([&code, loop](int result, const String&) {
    code = result;
    g_main_loop_quit(loop);
  });
  if (!uploader.Start())
    return false;
  g_main_loop_run(loop);
  return code == 0 && uploader.m_crashID == "bench-1";
}

// The process's peak resident memory in KiB, and its start again from what is resident now.
long PeakResidentKiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

void ResetPeakResident()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The parameters are let go once the report is written: what the Send holds is the report's.
void BenchSend(benchmark::State& state, std::vector<std::pair<std::string, std::string>> parameters)
{
  hc::test::AnswerScript script;
  script.m_start = kAnswer;
  hc::test::ScriptedHttpServer server(script);
  ReportFolder folder;
  const std::string path = folder.Write(server.GetBaseURL(), parameters);
  std::vector<std::pair<std::string, std::string>>().swap(parameters);
  CrashReport report;
  if (path.empty() || !report.Read(Util::FilePath(path.c_str())))
  {
    state.SkipWithError("cannot write or read the report");
    return;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  long addedKiB = 0;
  for (auto _ : state)
  {
    ResetPeakResident();
    const long startKiB = PeakResidentKiB();
    if (!SendOnce(report, loop))
    {
      state.SkipWithError("the upload failed");
      break;
    }
    addedKiB = std::max(addedKiB, PeakResidentKiB() - startKiB);
  }
  g_main_loop_unref(loop);
  state.counters["Send_KiB"] = double(addedKiB);
}

class PlainDelegate : public Platform::UrlConnectionDelegate
{
public:
  explicit PlainDelegate(GMainLoop* loop) : m_pLoop(loop) {}
  void OnResponse(int, bool, bool) override {}
  void OnData(const unsigned char*, size_t) override {}
  void OnFinished() override { g_main_loop_quit(m_pLoop); }
  void OnFailed(Platform::UrlFailure, const std::string&) override { g_main_loop_quit(m_pLoop); }

private:
  GMainLoop* m_pLoop;
};

// The peer: a body of lines of the given length, reserved whole, appended one by one and posted.
void BenchSendPlain(benchmark::State& state, size_t lines, size_t lineBytes)
{
  hc::test::AnswerScript script;
  script.m_start = kAnswer;
  hc::test::ScriptedHttpServer server(script);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  PlainDelegate delegate(loop);
  const std::string line(lineBytes, 'p');
  for (auto _ : state)
  {
    Platform::UrlRequest request;
    request.m_url = server.GetBaseURL() + "/submit";
    request.m_method = "POST";
    request.m_iTimeoutSeconds = 10;
    request.m_body.reserve(lines * lineBytes);
    for (size_t i = 0; i < lines; ++i)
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
  state.counters["body_bytes"] = double(lines * lineBytes);
}

// The most server parameters a report may hold (the report's four other records count too), with
// short names and values: the costliest form of many parts.
const long kMostServerParameters = long(CrashReport::kMaxRecords) - 4;

void BM_SendManyServerParameters(benchmark::State& state)
{
  std::vector<std::pair<std::string, std::string>> parameters;
  for (long i = 0; i < state.range(0); ++i)
    parameters.emplace_back("Parameter" + std::to_string(i), std::to_string(i % 10));
  BenchSend(state, std::move(parameters));
  state.counters["parameters"] = double(state.range(0));
}

// The peer: a body of the form's size (about 130 bytes a parameter).
void BM_SendPlainBodyOfTheSameSize(benchmark::State& state)
{
  BenchSendPlain(state, size_t(state.range(0)), 128);
}

// One server parameter as large as a report may hold: the costliest form of one part.
void BM_SendTheLargestServerParameter(benchmark::State& state)
{
  // The report's other records, the name and the length take less than a kibibyte.
  BenchSend(state, {{"Large", std::string(size_t(CrashReport::kMaxFileBytes) - 1024, 'v')}});
}

const size_t kLongNameBytes = 1 << 20;
// As many of them as a report the reporter reads holds, with room for the report's other records.
const size_t kLongNames = size_t(CrashReport::kMaxFileBytes / kLongNameBytes) - 4;

enum class NameKind
{
  Mixed,
  Hyphens
};

// Names as a careless or hostile report may hold them. Mixed: letters and digits, which go out as they
// are, among spaces, quotes, carriage returns, backslashes, '%' and two-byte characters, which go out as
// "%XX" each; about every other byte is escaped, so the form's names are about twice as long as the
// report's. A seeded block of them repeats, so every run sends the same bytes. Hyphens: runs of the
// boundary's first byte, the hardest text to look for the boundary in.
std::vector<std::string> LongNames(NameKind kind)
{
  static const char* const kPieces[] = {"a", "Z", "7", "_", "-", ".", " ", "\"", "\r", "\\", "%", "\xC3\xA9"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, sizeof(kPieces) / sizeof(kPieces[0]) - 1);
  std::string block;
  for (int i = 0; i < 65536; ++i)
    block += kind == NameKind::Mixed ? kPieces[pick(random)] : "-";
  std::vector<std::string> names;
  for (size_t i = 0; i < kLongNames; ++i)
  {
    std::string name = "Name" + std::to_string(i) + "_";
    while (name.size() < kLongNameBytes)
      name += block;
    name.resize(kLongNameBytes);
    if ((static_cast<unsigned char>(name.back()) & 0xE0) == 0xC0)
      name.back() = 'x'; // never the first byte of a two-byte character cut off
    names.push_back(std::move(name));
  }
  return names;
}

// The bytes of a name in the form: three for every byte outside the letters, digits and URL marks.
size_t EscapedSize(const std::string& name)
{
  size_t size = 0;
  for (const char c : name)
  {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("-_.!~*'();/?:@&=+$,").find(c) != std::string::npos;
    size += kept ? 1 : 3;
  }
  return size;
}

void BM_SendLongParameterNames(benchmark::State& state)
{
  std::vector<std::pair<std::string, std::string>> parameters;
  for (std::string& name : LongNames(NameKind::Mixed))
    parameters.emplace_back(std::move(name), "1");
  BenchSend(state, std::move(parameters));
  state.counters["parameters"] = double(kLongNames);
  state.counters["name_bytes"] = double(kLongNameBytes);
}

// The peer: one line per parameter as long as its part of the form (the part's frame of 92 bytes, the
// escaped name and the value).
void BM_SendPlainBodyOfLongNamesSize(benchmark::State& state)
{
  size_t bytes = 0;
  for (const std::string& name : LongNames(NameKind::Mixed))
    bytes += 92 + EscapedSize(name) + 1;
  BenchSendPlain(state, kLongNames, bytes / kLongNames);
}

// The form alone, without the transfer: the fields and a small minidump given, the request built. The
// argument is the NameKind.
void BM_BuildFormOfLongNames(benchmark::State& state)
{
  HTTPMultipartUpload::Fields fields;
  for (const std::string& name : LongNames(NameKind(state.range(0))))
    fields.emplace_back(String(name.data(), uint32_t(name.size())), String("1"));
  const HTTPMultipartUpload::Bytes minidump(1000, 'm');
  size_t bodyBytes = 0;
  for (auto _ : state)
  {
    HTTPMultipartUpload upload("http://127.0.0.1:1/submit");
    upload.SetParameters(fields);
    upload.AddFileContents(minidump, "upload_file_minidump");
    const Platform::UrlRequest request = upload.Request();
    bodyBytes = request.m_body.size();
    benchmark::DoNotOptimize(request.m_body.data());
  }
  state.counters["body_bytes"] = double(bodyBytes);
}

// The peer: a body of the same size, one line per parameter, appended to a vector reserved for it.
void BM_BuildPlainBodyOfLongNamesSize(benchmark::State& state)
{
  size_t bytes = 0;
  for (const std::string& name : LongNames(NameKind(state.range(0))))
    bytes += 92 + EscapedSize(name) + 1;
  const std::string line(bytes / kLongNames, 'p');
  for (auto _ : state)
  {
    std::vector<unsigned char> body;
    body.reserve(bytes);
    for (size_t i = 0; i < kLongNames; ++i)
      body.insert(body.end(), line.begin(), line.end());
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["body_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_SendManyServerParameters)->Arg(30000)->Arg(100000)->Arg(kMostServerParameters)
  ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SendPlainBodyOfTheSameSize)->Arg(30000)->Arg(100000)->Arg(kMostServerParameters)
  ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SendTheLargestServerParameter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SendLongParameterNames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SendPlainBodyOfLongNamesSize)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildFormOfLongNames)->Arg(int(NameKind::Mixed))->Arg(int(NameKind::Hyphens))
  ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildPlainBodyOfLongNamesSize)->Arg(int(NameKind::Mixed))->Arg(int(NameKind::Hyphens))
  ->Unit(benchmark::kMillisecond)->Iterations(3);
