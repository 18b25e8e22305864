/*
 * Drives the crash report uploader and its delegate and checks the outcome they report. The
 * fixture tests write a report and a minidump to a temporary folder, start an upload against a
 * CrashServerProcess or an address that cannot work, spin a main loop until the finished signal
 * comes, and compare what the server stored with what was put in. Refused starts are told apart by
 * their return value and StartFailure, since they give no signal. The delegate and reply tests
 * need no network: they call the callbacks by hand in the order a connection would. Signals have
 * to be connected, and the report set, before Start.
 */
#include "CrashReporter/CrashReportUploader.h"

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/UploadAnswerSink.h"
#include "CrashReporter/UploadDelegate.h"

#include "CrashServerProcess.h"
#include "MainLoopRunner.h"
#include "SendEvents.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hc::test::Std;
using hc::test::CountOf;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using hc::test::MainLoopRunner;
using hc::test::StoredUpload;
using StringMap = std::map<std::string, std::string>;

// A record whose key starts with this is sent as a form field named by the rest of the key:
// "BreakpadServerParameterPrefix_REFCON_ID" arrives as "REFCON_ID".
const std::string kParameterPrefix = "BreakpadServerParameterPrefix_";
// Upper bound for one main loop run, in milliseconds. It has to stay well above the uploader
// time-outs used below (1 and 4 seconds), or a run would end before the uploader's own signal.
const int kGuardMs = 60000;

// Builds one record of a report file: key, byte length of the value, value, each ended by a
// newline. RecordLine("BreakpadProduct", "Alpha") gives "BreakpadProduct\n5\nAlpha\n". As the
// length is counted in bytes, a value may itself hold newlines or zero bytes.
std::string RecordLine(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
}

// Keeps the low eight bits of each draw, so zero bytes, line ends and invalid UTF-8 can occur. The
// standard fixes the sequence of std::mt19937, so the same seed gives the same bytes in every run
// and a failure can be repeated.
std::string RandomBytes(size_t count, unsigned int seed)
{
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = char(generator() & 0xFF);
  return bytes;
}

// What the finished signal delivered. The call count starts at 0 and the code at -1, which is
// neither success (0) nor failure (1), so a signal that never came cannot pass for either.
struct Outcome
{
  int m_iCalls = 0;
  int m_iCode = -1;
  String m_message;
};

class CrashReportUploaderTest : public ::testing::Test
{
protected:
  // Writes a report file naming the server address and a minidump of these bytes (none when
  // minidump is null), and reads it.
  void MakeReport(const std::string& url, const std::string* minidump, const std::string& moreRecords = std::string())
  {
    // The folder has the same name for every report of a test. A null minidump only means that
    // none is written: one left there by an earlier call stays and would be found again.
    const std::string folder = hc::test::MakeTempSubdir("dumps");
    if (minidump != nullptr)
      hc::test::WriteFileBytes(folder + "/0123-abcd.dmp", *minidump);
    // The three records an upload needs come first. The minidump is named by folder and
    // identifier, and its path is the two joined with ".dmp" added, which is why the file above is
    // called 0123-abcd.dmp.
    std::string file = RecordLine("BreakpadURL", url) + RecordLine("MinidumpDir", folder) + RecordLine("MinidumpID", "0123-abcd") +
                       moreRecords;
    const std::string path = hc::test::TempDir() + "/report.txt";
    hc::test::WriteFileBytes(path, file);
    // Tests call this in loops, so the member is reset before reading; otherwise parameters of the
    // previous round could remain and be sent with the next report.
    m_report = CrashReport();
    ASSERT_TRUE(m_report.Read(Util::FilePath(path.c_str())));
  }

  // Starts the upload and runs the main loop until the finished signal (or the guard time-out).
  Outcome Upload(Crash::CrashReportUploader& uploader)
  {
    Outcome outcome;
    MainLoopRunner loop;
    // Connected before Start so that no signal can be missed. The slot refers to locals of this
    // method, so an uploader passed in must not be started again after Upload has returned.
    uploader.m_finished.Connect([&outcome, &loop](int code, const String& message) {
      ++outcome.m_iCalls;
      outcome.m_iCode = code;
      outcome.m_message = message;
      loop.Quit();
    });
    uploader.SetReport(&m_report);
    // ASSERT macros return nothing and so cannot be used in a function that returns a value. A
    // refused start is recorded by hand, and the untouched Outcome (0 calls, code -1) makes the
    // caller's checks fail too.
    if (!uploader.Start())
    {
      ADD_FAILURE() << "the upload did not start";
      return outcome;
    }
    EXPECT_TRUE(loop.Run(kGuardMs)) << "no finished signal";
    loop.RunFor(50); // a second signal would come now
    return outcome;
  }

  // The uploader is given this object's address. As a member of the fixture it outlives the
  // uploaders that the test bodies create as locals.
  CrashReport m_report;
};

// Records for a complete report, added after the three that MakeReport writes. It uses
// kParameterPrefix while it is being initialised, so it has to stay below that constant. Crash
// time and start time lie 100 seconds apart and cannot be confused in a comparison.
const std::string kFullReport =
  RecordLine("BreakpadProduct", "Alpha") + RecordLine("BreakpadProductDisplay", "Alpha Deluxe") +
  RecordLine("BreakpadVersion", "2.01") + RecordLine("BreakpadProcessCrashTime", "1700000100") +
  RecordLine("BreakpadProcStartTime", "1700000000") + RecordLine(kParameterPrefix + "REFCON_ID", "7") +
  RecordLine(kParameterPrefix + "LICENSE_TYPE", "Standard") + RecordLine(kParameterPrefix + "Host Version", "11.0 (x86)");

TEST_F(CrashReportUploaderTest, EveryFieldAndTheMinidumpArriveExactly)
{
  CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  // Bytes that look like the document's own syntax must pass untouched.
  const std::string minidump = "MDMP\r\n--\r\n\0\r\n" + RandomBytes(5000, 1) + "\r\n--";
  MakeReport(server.GetBaseURL() + "/submit", &minidump, kFullReport);
  Crash::CrashReportUploader uploader;
  // Line break and quotes are part of the check: they must reach the server unescaped, as field
  // values in multipart form data are sent raw.
  uploader.SetComments("It crashed.\nTwice, \"really\".");
  uploader.SetEmail("user@example.com");

  const Outcome outcome = Upload(uploader);
  EXPECT_EQ(1, outcome.m_iCalls);
  EXPECT_EQ(0, outcome.m_iCode);
  EXPECT_TRUE(outcome.m_message.IsNull());

  const std::vector<StoredUpload> uploads = server.GetUploads();
  ASSERT_EQ(1u, uploads.size());
  // The server keeps each upload under the identifier it hands out, so equality shows that the
  // uploader picked the right one out of the reply.
  EXPECT_EQ(uploads[0].m_id, Std(uploader.m_crashID));
  // Nine fields. "BreakpadProductDisplay" is in the report but has no entry here, so sending
  // "Alpha Deluxe" under any name would make the map comparison fail.
  const StringMap expected = {
    {"CrashTime", "1700000100"}, {"StartupTime", "1700000000"}, {"Version", "2.01"},
    {"ProductName", "Alpha"}, {"REFCON_ID", "7"}, {"LICENSE_TYPE", "Standard"},
    {"Host Version", "11.0 (x86)"}, {"Comments", "It crashed.\nTwice, \"really\"."},
    {"Email", "user@example.com"}};
  // The field name with a blank travels escaped; the server reads it as it came.
  StringMap received = uploads[0].m_fields;
  ASSERT_EQ(1u, received.count("Host%20Version"));
  received["Host Version"] = received["Host%20Version"];
  received.erase("Host%20Version");
  EXPECT_EQ(expected, received);
  ASSERT_EQ(1u, uploads[0].m_files.size());
  const StoredUpload::File& file = uploads[0].m_files.at("upload_file_minidump");
  EXPECT_EQ(minidump, file.m_bytes);
  // The name sent is a fixed one, not the name on disk, 0123-abcd.dmp.
  EXPECT_EQ("minidump.dmp", file.m_filename);
  EXPECT_EQ("application/octet-stream", file.m_contentType);

  // The exact bytes on the wire.
  const std::vector<std::string> connections = server.GetRawConnections();
  ASSERT_EQ(1u, connections.size());
  const std::string& raw = connections[0];
  const size_t headEnd = raw.find("\r\n\r\n");
  ASSERT_NE(std::string::npos, headEnd);
  // The head keeps the line end of its last header, so that a search for a header together with
  // its closing "\r\n" also works for the last one. The body starts after all four bytes of the
  // blank line.
  const std::string head = raw.substr(0, headEnd + 2);
  const std::string body = raw.substr(headEnd + 4);
  EXPECT_EQ(0u, head.find("POST /submit HTTP/1.1\r\n"));
  // With an Expect header a client may hold the body back until the server sends an interim
  // answer. The request must go out without that pause.
  EXPECT_EQ(std::string::npos, head.find("Expect:"));
  const std::string typeLine = "\r\nContent-type: multipart/form-data; boundary=";
  const size_t typeAt = head.find(typeLine);
  ASSERT_NE(std::string::npos, typeAt);
  const size_t boundaryAt = typeAt + typeLine.size();
  // Takes the text from behind "boundary=" to the end of that header line; the checks on the body
  // below are built from it.
  const std::string boundary = head.substr(boundaryAt, head.find("\r\n", boundaryAt) - boundaryAt);
  EXPECT_EQ(43u, boundary.size());
  EXPECT_NE(std::string::npos, head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
  EXPECT_EQ(0u, body.find("--" + boundary + "\r\n"));
  // Nine fields and the minidump make ten opening delimiters. The closing delimiter is not counted
  // here, because "--" and not a line end follows its boundary.
  EXPECT_EQ(expected.size() + 1, CountOf(body, "--" + boundary + "\r\n"));
  EXPECT_EQ(1u, CountOf(body, "--" + boundary + "--"));
  const std::string closing = "\r\n--" + boundary + "--\r\n";
  // The last occurrence has to sit exactly at the end. The closing text is 2 + 2 + 43 + 2 + 2 = 51
  // bytes, so in a body of 1000 bytes it must be found at 949; anything sent after it would shift
  // that.
  EXPECT_EQ(body.size() - closing.size(), body.rfind(closing));
  EXPECT_NE(std::string::npos,
            body.find("Content-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" + minidump + closing));
}

// The whole body, byte for byte: the report's four fields in their fixed order, the server
// parameters in key order (one of them taking over "Version" in its place), the user's texts, and
// the minidump with the one closing delimiter.
TEST_F(CrashReportUploaderTest, BodyHoldsTheFieldsInFormOrder)
{
  CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  // The explicit length of 7 keeps the zero byte and the line end after it; built from the bare
  // literal, the string would stop at "MDMP".
  const std::string minidump = std::string("MDMP\0\r\n", 7) + RandomBytes(300, 4);
  // The records are shuffled on purpose: Zeta before Alpha, and the start time before the crash
  // time. The expected order can therefore come only from the uploader and not from the report
  // file.
  MakeReport(server.GetBaseURL() + "/submit", &minidump,
             RecordLine(kParameterPrefix + "Zeta", "z") + RecordLine("BreakpadProduct", "Alpha") + RecordLine(kParameterPrefix + "Version", "9.9") +
               RecordLine("BreakpadVersion", "2.01") + RecordLine("BreakpadProcStartTime", "1700000000") +
               RecordLine(kParameterPrefix + "Alpha", "a") + RecordLine("BreakpadProcessCrashTime", "1700000100"));
  Crash::CrashReportUploader uploader;
  uploader.SetComments("c");
  uploader.SetEmail("e@example.com");
  ASSERT_EQ(0, Upload(uploader).m_iCode);

  const std::vector<std::string> connections = server.GetRawConnections();
  ASSERT_EQ(1u, connections.size());
  const std::string& raw = connections[0];
  const size_t headEnd = raw.find("\r\n\r\n");
  ASSERT_NE(std::string::npos, headEnd);
  const std::string head = raw.substr(0, headEnd + 2);
  const std::string typeLine = "\r\nContent-type: multipart/form-data; boundary=";
  const size_t typeAt = head.find(typeLine);
  ASSERT_NE(std::string::npos, typeAt);
  // The search is case-sensitive while HTTP header names are not. Together with the search above
  // it shows that the header is present once in the "Content-type" spelling and not a second time
  // in the usual one.
  EXPECT_EQ(std::string::npos, head.find("Content-Type:")) << head;
  const size_t boundaryAt = typeAt + typeLine.size();
  const std::string b = head.substr(boundaryAt, head.find("\r\n", boundaryAt) - boundaryAt);
  // One complete text field, from its delimiter to the line end after its value. The next
  // delimiter follows directly, so parts can simply be joined.
  const auto part = [&b](const std::string& name, const std::string& value) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  // "Version" holds 9.9 from the server parameter but keeps the third place, where the report's
  // 2.01 would have stood. Alpha comes before Zeta although the file names them the other way
  // round.
  const std::string expected =
    part("CrashTime", "1700000100") + part("StartupTime", "1700000000") + part("Version", "9.9") +
    part("ProductName", "Alpha") + part("Alpha", "a") + part("Zeta", "z") + part("Comments", "c") +
    part("Email", "e@example.com") + "--" + b +
    "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"\r\n"
    "Content-Type: application/octet-stream\r\n\r\n" + minidump + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(expected, raw.substr(headEnd + 4));
}

// One report with the user's input and the complete set of fields that must arrive. The whole map
// is compared, so a field too many fails a case just as a missing one does.
struct FieldCase
{
  const char* m_name;
  // A std::string and not a plain pointer, because one case has a record value that is a single
  // zero byte.
  std::string m_records;
  const char* m_comments;
  // Makes the test look up the REFCON_ID before the upload. The lookup matters because it changes
  // what is sent.
  bool m_bAskForRefconID;
  StringMap m_expected;
};

// Empty user comments add no field and leave a server parameter of that name in force; non-empty
// ones replace it. A value of one zero byte arrives as an empty field. In the last case each byte
// that starts no valid UTF-8 sequence becomes U+FFFD, sent as EF BF BD: E9 before a blank gives
// one, FF FE give two, and C3 28 gives one followed by "(", because 28 is a valid character by
// itself.
const FieldCase kFieldCases[] = {
  {"MissingParameterSendsNoFieldEmptyOneAnEmptyField",
   RecordLine("BreakpadVersion", std::string("\0", 1)) + RecordLine("BreakpadProduct", "P"), "", false,
   {{"Version", ""}, {"ProductName", "P"}}},
  {"ServerParameterReplacesReportValue",
   RecordLine("BreakpadVersion", "1.0") + RecordLine(kParameterPrefix + "Version", "9.9"), "", false, {{"Version", "9.9"}}},
  {"UserCommentsReplaceServerParameter", RecordLine(kParameterPrefix + "Comments", "from report"), "from user", false,
   {{"Comments", "from user"}}},
  {"ServerParameterCommentsSentWithoutUserComments", RecordLine(kParameterPrefix + "Comments", "from report"), "", false,
   {{"Comments", "from report"}}},
  {"LookedUpMissingRefconIDIsSentEmpty", "", "", true, {{"REFCON_ID", ""}}},
  {"TextThatIsNotUTF8IsSentRepaired",
   RecordLine("BreakpadProduct", "Caf\xE9 Studio \xFF\xFE") + RecordLine(kParameterPrefix + "Host", "H\xF6st \xC3\x28"),
   "", false, {{"ProductName", "Caf\xEF\xBF\xBD Studio \xEF\xBF\xBD\xEF\xBF\xBD"}, {"Host", "H\xEF\xBF\xBDst \xEF\xBF\xBD("}}},
};

TEST_F(CrashReportUploaderTest, FieldsFollowTheReportAndTheUser)
{
  CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  const std::string minidump = "MDMP";
  for (const FieldCase& test : kFieldCases)
  {
    SCOPED_TRACE(test.m_name);
    MakeReport(server.GetBaseURL() + "/submit", &minidump, test.m_records);
    // The report has no such record. Asking for it is enough to have an empty REFCON_ID sent,
    // which the other cases, without the lookup, do not expect.
    if (test.m_bAskForRefconID)
      m_report.GetRefconID();
    Crash::CrashReportUploader uploader;
    uploader.SetComments(test.m_comments);
    const Outcome outcome = Upload(uploader);
    ASSERT_EQ(0, outcome.m_iCode);
    bool found = false;
    // One server serves all the cases, so its list also holds the uploads of earlier rounds. The
    // identifier picks out the one made in this round.
    for (const StoredUpload& upload : server.GetUploads())
    {
      if (upload.m_id != Std(uploader.m_crashID))
        continue;
      found = true;
      EXPECT_EQ(test.m_expected, upload.m_fields);
    }
    // Without this check a round whose upload the server never stored would compare nothing and
    // pass.
    EXPECT_TRUE(found);
  }
}

// One way for an upload to fail after it has started. The address is worked out by a function,
// since server and refusing port are known only once the test runs.
struct FailureCase
{
  const char* m_name;
  const char* m_mode; // null: no server at all
  bool m_bTls;
  // Null leaves the server's default target in place.
  const char* m_redirectTo;
  // Plain function pointer, so the lambdas in the table may capture nothing. The base is empty in
  // cases without a server, and those use the port or a fixed address.
  std::string (*m_url)(const std::string& base, int refusingPort);
  // An empty string is found in any text, so such cases only ask for a message that is not empty.
  const char* m_messagePart; // the message must contain this
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& test, std::ostream* out)
{
  *out << test.m_name;
}

// The schemes file and ftp are refused both as the report's own address and as the target of a
// redirect. The file named there exists on usual Unix systems, so those cases do not fail for want
// of a file. The certificate case runs the server in its normal mode, which leaves TLS as the only
// difference from an upload that works.
const FailureCase kFailureCases[] = {
  {"RefusedConnection", nullptr, false, nullptr,
   [](const std::string&, int port) { return "http://127.0.0.1:" + std::to_string(port) + "/submit"; }, ""},
  {"Stall", "stall", false, nullptr, [](const std::string& base, int) { return base + "/submit"; }, ""},
  {"Reset", "reset", false, nullptr, [](const std::string& base, int) { return base + "/submit"; }, ""},
  {"ServerError", "500", false, nullptr, [](const std::string& base, int) { return base + "/submit"; }, "500"},
  {"EndlessRedirects", "redirect", false, "/loop", [](const std::string& base, int) { return base + "/loop"; }, ""},
  {"RedirectToFile", "redirect", false, "file:///etc/passwd", [](const std::string& base, int) { return base + "/submit"; }, ""},
  {"RedirectToFtp", "redirect", false, "ftp://127.0.0.1/x", [](const std::string& base, int) { return base + "/submit"; }, ""},
  {"FtpAddress", nullptr, false, nullptr,
   [](const std::string&, int port) { return "ftp://127.0.0.1:" + std::to_string(port) + "/submit"; }, ""},
  {"FileAddress", nullptr, false, nullptr, [](const std::string&, int) { return std::string("file:///etc/passwd"); }, ""},
  {"MalformedAddress", nullptr, false, nullptr, [](const std::string&, int) { return std::string("http://[::1"); },
   "The crash report names a crash server address that cannot be used."},
  // A report that names no address is told so, not that its address cannot be used.
  {"NoAddress", nullptr, false, nullptr, [](const std::string&, int) { return std::string(); },
   "The crash report names no crash server address."},
  {"UntrustedCertificate", "normal", true, nullptr, [](const std::string& base, int) { return base + "/submit"; }, ""},
};

// Joins the report and upload helpers of the base fixture with gtest's parameter interface, which
// TEST_P needs for GetParam.
class CrashReportUploaderFailureTest : public CrashReportUploaderTest,
                                       public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CrashReportUploaderFailureTest, EndsWithCodeOne)
{
  const FailureCase& test = GetParam();
  // Kept in scope until the test ends, so the port stays reserved while the upload tries it.
  hc::test::RefusingPort refusing;
  std::unique_ptr<CrashServerProcess> server;
  std::string base;
  if (test.m_mode != nullptr)
  {
    CrashServerOptions options;
    options.m_mode = test.m_mode;
    options.m_bTls = test.m_bTls;
    if (test.m_redirectTo != nullptr)
      options.m_redirectTo = test.m_redirectTo;
    server = std::make_unique<CrashServerProcess>(options);
    ASSERT_TRUE(server->IsRunning());
    base = server->GetBaseURL();
  }
  const std::string minidump = "MDMP";
  MakeReport(test.m_url(base, refusing.GetPort()), &minidump, kFullReport);
  Crash::CrashReportUploader uploader;
  // Ends the stalled case after about a second; with a long time-out the 60-second guard of Upload
  // could strike first.
  uploader.SetTimeoutSeconds(1);
  const Outcome outcome = Upload(uploader);
  EXPECT_EQ(1, outcome.m_iCalls);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_FALSE(outcome.m_message.IsEmpty());
  EXPECT_NE(std::string::npos, Std(outcome.m_message).find(test.m_messagePart)) << Std(outcome.m_message);
  // An identifier is set only by a success, so a failed upload must leave it null and not merely
  // empty.
  EXPECT_TRUE(uploader.m_crashID.IsNull());
  if (server)
  {
    EXPECT_TRUE(server->GetUploads().empty());
  }
}

// gtest accepts only letters, digits and underscores in these names and wants each one to be
// unique, so a new case needs an m_name that keeps to that.
INSTANTIATE_TEST_SUITE_P(Faults, CrashReportUploaderFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.m_name); });

// HTTP requires a client to repeat method and body on 307 and 308, while on 301 and 302 it may
// turn a POST into a GET. The minidump has to arrive whole on the second request.
TEST_F(CrashReportUploaderTest, FollowsRedirectThatKeepsThePost)
{
  for (int status : {307, 308})
  {
    CrashServerOptions options;
    options.m_mode = "redirect";
    options.m_iRedirectStatus = status;
    // A new server for each status, so that exactly one stored upload is right in both rounds.
    CrashServerProcess server(options);
    ASSERT_TRUE(server.IsRunning());
    const std::string minidump = RandomBytes(3000, 2);
    MakeReport(server.GetBaseURL() + "/submit", &minidump, kFullReport);
    Crash::CrashReportUploader uploader;
    const Outcome outcome = Upload(uploader);
    EXPECT_EQ(0, outcome.m_iCode) << status;
    const std::vector<StoredUpload> uploads = server.GetUploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(uploads[0].m_id, Std(uploader.m_crashID));
    EXPECT_EQ(minidump, uploads[0].m_files.at("upload_file_minidump").m_bytes);
  }
}

TEST_F(CrashReportUploaderTest, RefusedMinidumpsSendNothingAndSayWhy)
{
  using Failure = Crash::CrashReportUploader::StartFailure;
  // What is placed at the minidump's path before the start.
  enum class Kind
  {
    Bytes,
    None,
    Folder,
    Fifo,
    Report // another name of the report file
  };
  struct Case
  {
    const char* m_name;
    Kind m_kind;
    // Bytes written for Kind::Bytes, and in every case the size the uploader must report
    // afterwards. 2000000 bytes are refused while the slow-link test sends 1999999, so the two
    // tests hold the limit from both sides.
    size_t m_size;
    Failure m_failure;
  } const cases[] = {
    {"Missing", Kind::None, 0, Failure::MinidumpMissing},
    {"Empty", Kind::Bytes, 0, Failure::MinidumpEmpty},
    {"TooLarge", Kind::Bytes, 2000000, Failure::MinidumpTooLarge},
    {"Folder", Kind::Folder, 0, Failure::MinidumpNotAFile},
    // Opening a FIFO for reading would wait for a writer for ever.
    {"Fifo", Kind::Fifo, 0, Failure::MinidumpNotAFile},
    // Sent, it would be the report's records; and it goes when the report does.
    {"TheReportItself", Kind::Report, 0, Failure::MinidumpIsTheReport},
  };
  CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    // Clears what the previous round left at this path. unlink removes a file, a FIFO or a hard
    // link, and rmdir an empty folder; the call that does not fit fails without effect, so the
    // results are ignored.
    const std::string earlier = hc::test::TempDir() + "/dumps/0123-abcd.dmp";
    ::unlink(earlier.c_str());
    ::rmdir(earlier.c_str());
    const std::string bytes(test.m_size, 'x');
    // For the other kinds nothing is written, since mkdir, mkfifo and link fail when the path
    // already exists.
    MakeReport(server.GetBaseURL() + "/submit", test.m_kind == Kind::Bytes ? &bytes : nullptr, kFullReport);
    const std::string dump = Std(m_report.GetParameter("MinidumpDir")) + "/0123-abcd.dmp";
    if (test.m_kind == Kind::Folder)
    {
      ASSERT_EQ(0, mkdir(dump.c_str(), 0700));
    }
    if (test.m_kind == Kind::Fifo)
    {
      ASSERT_EQ(0, mkfifo(dump.c_str(), 0600));
    }
    if (test.m_kind == Kind::Report)
    {
      // A hard link gives the same file a second name, so comparing paths would not reveal it. The
      // link can be made only now, after MakeReport has written report.txt.
      ASSERT_EQ(0, link((hc::test::TempDir() + "/report.txt").c_str(), dump.c_str()));
    }
    Crash::CrashReportUploader uploader;
    int calls = 0;
    // Connected only to show that it stays silent: a refused start is told by the return value and
    // GetStartFailure alone.
    uploader.m_finished.Connect([&calls](int, const String&) { ++calls; });
    uploader.SetReport(&m_report);
    EXPECT_FALSE(uploader.Start());
    EXPECT_EQ(test.m_failure, uploader.GetStartFailure());
    EXPECT_EQ(dump, Std(uploader.GetMinidumpPath().GetString()));
    EXPECT_EQ(test.m_size, uploader.GetMinidumpSize());
    // Gives a signal that was queued instead of sent at once the time to show itself.
    MainLoopRunner().RunFor(100);
    EXPECT_EQ(0, calls);
  }
  // Looks at connections and not at stored uploads, so even a request that was opened and then
  // dropped would be noticed.
  EXPECT_TRUE(server.GetRawConnections().empty());
}

TEST_F(CrashReportUploaderTest, NoReportSendsNothing)
{
  Crash::CrashReportUploader uploader;
  EXPECT_FALSE(uploader.Start());
  EXPECT_EQ(Crash::CrashReportUploader::StartFailure::NoReport, uploader.GetStartFailure());
}

// The time-out is one of idleness: a large minidump on a slow but live link goes through even
// though the whole transfer takes longer than the time-out.
TEST_F(CrashReportUploaderTest, LargestMinidumpPassesSlowLinkLongerThanTheTimeout)
{
  CrashServerOptions options;
  options.m_mode = "trickle";
  options.m_iTrickleDelayMs = 10;
  CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  // The largest size that is accepted; one byte more is refused by the start. At 4096 bytes a read
  // this takes 489 reads, about 4.9 seconds against the time-out of 4.
  const std::string minidump = RandomBytes(1999999, 3);
  MakeReport(server.GetBaseURL() + "/submit", &minidump, kFullReport);
  Crash::CrashReportUploader uploader;
  // Long enough that a loaded machine stalling the server for a moment is not taken for a dead link.
  const int timeoutSeconds = 4;
  uploader.SetTimeoutSeconds(timeoutSeconds);
  // A steady clock is not moved by changes to the system time, which could distort the comparison
  // below.
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = Upload(uploader);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(0, outcome.m_iCode) << Std(outcome.m_message);
  // The server reads 4096 bytes per 10 ms, so this lasts at least 4.9 s.
  EXPECT_GT(elapsed, std::chrono::seconds(timeoutSeconds));
  const std::vector<StoredUpload> uploads = server.GetUploads();
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ(minidump, uploads[0].m_files.at("upload_file_minidump").m_bytes);
}

TEST_F(CrashReportUploaderTest, DestroyingARunningUploadCancelsItSilently)
{
  CrashServerOptions options;
  options.m_mode = "stall";
  CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  const std::string minidump = "MDMP";
  MakeReport(server.GetBaseURL() + "/submit", &minidump, kFullReport);
  // Declared outside the block, because the slot holds a reference to it and the count is read
  // after the uploader has gone.
  int calls = 0;
  {
    auto uploader = std::make_unique<Crash::CrashReportUploader>();
    uploader->SetTimeoutSeconds(1);
    uploader->m_finished.Connect([&calls](int, const String&) { ++calls; });
    uploader->SetReport(&m_report);
    ASSERT_TRUE(uploader->Start());
    // Shorter than the one-second time-out, so the transfer is still running when the block ends
    // and destroys the uploader.
    MainLoopRunner().RunFor(300);
  }
  // Had the transfer lived on, its one-second time-out would have ended it by now.
  MainLoopRunner().RunFor(2500);
  EXPECT_EQ(0, calls);
}

TEST_F(CrashReportUploaderTest, SlotMayDestroyTheUploader)
{
  CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  hc::test::RefusingPort refusing;
  const std::string minidump = "MDMP";
  // The first address ends in success and the second in a refused connection, so both ways to the
  // signal are tried with a slot that deletes the sender.
  for (const std::string& url : {server.GetBaseURL() + "/submit", "http://127.0.0.1:" + std::to_string(refusing.GetPort())})
  {
    MakeReport(url, &minidump, kFullReport);
    MainLoopRunner loop;
    int calls = 0;
    // A raw pointer because the slot deletes the object itself; a smart pointer here would delete
    // it a second time.
    auto* uploader = new Crash::CrashReportUploader;
    // The slot goes on using its captures after the delete, so the signal must keep a running slot
    // alive until it returns, and the uploader may not touch its members once it has signalled.
    uploader->m_finished.Connect([&](int, const String&) {
      ++calls;
      delete uploader;
      loop.Quit();
    });
    uploader->SetReport(&m_report);
    ASSERT_TRUE(uploader->Start());
    EXPECT_TRUE(loop.Run(kGuardMs));
    loop.RunFor(50);
    EXPECT_EQ(1, calls);
  }
}

// Hands reply texts straight to OnUploadFinished. The two long replies are both exactly
// kMaxAnswerBytes long: "\nCrashID=bp-1234" has 16 bytes, and with a final line end 17. Without
// that line end the identifier might have been cut and is dropped; with it the line is known to be
// whole. A shorter reply needs no line end. The key is matched by case, so "crashid=7" gives
// nothing.
TEST(CrashReportUploaderReplyTest, TakesTheIdentifierFromTheReply)
{
  struct Case
  {
    std::string m_body;
    // Tells a null identifier from an empty one, which the comparison of the C strings cannot do.
    bool m_bNull;
    const char* m_id;
  } const cases[] = {
    {"CrashID=bp-123\n", false, "bp-123"},
    {"CrashID=bp-123\r\n", false, "bp-123"},
    {"CrashID=bp-123", false, "bp-123"},
    {"OK\nCrashID=bp-1234", false, "bp-1234"},
    // Cut at the bound: where the line ended is not known.
    {std::string(Crash::CrashReportUploader::kMaxAnswerBytes - 16, 'x') + "\nCrashID=bp-1234", true, ""},
    {std::string(Crash::CrashReportUploader::kMaxAnswerBytes - 17, 'x') + "\nCrashID=bp-1234\n", false, "bp-1234"},
    {"OK\nCrashID=7\n", false, "7"},
    {"crashid=7\n", true, ""},
    {"", true, ""},
  };
  for (const Case& test : cases)
  {
    Crash::CrashReportUploader uploader;
    int code = -1;
    uploader.m_finished.Connect([&code](int value, const String&) { code = value; });
    uploader.OnUploadFinished(test.m_body);
    // The code is 0 even where no identifier was found: the report arrived, only its name is
    // unknown.
    EXPECT_EQ(0, code);
    EXPECT_EQ(test.m_bNull, uploader.m_crashID.IsNull()) << test.m_body;
    EXPECT_STREQ(test.m_id, uploader.m_crashID.c_str()) << test.m_body;
  }
}

TEST(CrashReportUploaderReplyTest, FailurePassesTheMessage)
{
  Crash::CrashReportUploader uploader;
  int code = -1;
  String message;
  uploader.m_finished.Connect([&](int value, const String& text) {
    code = value;
    message = text;
  });
  uploader.OnUploadFailed("no route");
  EXPECT_EQ(1, code);
  EXPECT_STREQ("no route", message.c_str());
}

// The start gate is asked once the request is built, right before anything goes out, and only then: a
// Send held in reading its minidump has sent nothing, and one the gate refuses sends nothing, starts no
// transfer and tells no one.
TEST_F(CrashReportUploaderTest, TheStartGateIsAskedRightBeforeTheRequestGoesOut)
{
  struct Case
  {
    const char* what;
    bool minidump;
    // The answer the gate gives when asked.
    bool open;
    Crash::CrashReportUploader::StartFailure failure;
    // How often the gate must have been asked. It is 0 for the missing minidump, since that is
    // found out before the gate is reached.
    int asked;
  };
  using Failure = Crash::CrashReportUploader::StartFailure;
  // The order matters because MakeReport leaves an earlier minidump in place: put later, the case
  // without one would find the file of the round before it.
  const Case cases[] = {
    // First: the folder of the minidump is the same for every case.
    {"no minidump to send", false, true, Failure::MinidumpMissing, 0},
    {"the gate open", true, true, Failure::None, 1},
    {"the gate shut", true, false, Failure::RunEnding, 1},
  };
  hc::test::CrashServerProcess server;
  ASSERT_TRUE(server.IsRunning());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string minidump = "MDMP";
    MakeReport(server.GetBaseURL() + "/submit", c.minidump ? &minidump : nullptr);
    Crash::CrashReportUploader uploader;
    int asked = 0;
    int told = 0;
    const auto events = std::make_shared<hc::test::SendEvents>();
    // Stands for the gate: counts the question and returns the case's answer. Its references are
    // to variables of this round, which is as long as the uploader lives.
    events->m_begin = [&asked, &c] {
      ++asked;
      return c.open;
    };
    events->m_ended = [&told](bool) { ++told; };
    uploader.SetObserver(events);
    uploader.SetReport(&m_report);
    MainLoopRunner loop;
    uploader.m_finished.Connect([&loop](int, const String&) { loop.Quit(); });
    const bool started = uploader.Start();
    EXPECT_EQ(c.failure == Failure::None, started);
    EXPECT_EQ(c.failure, uploader.GetStartFailure());
    EXPECT_EQ(c.asked, asked);
    // A refused start sends no signal, so running the loop would only wait for the guard time.
    if (started)
    {
      EXPECT_TRUE(loop.Run(kGuardMs)) << "no finished signal";
    }
    // Told as the report is known taken and as the exchange ends; never when nothing went out.
    EXPECT_EQ(started, told > 0);
  }
  // Only the Send the gate let through reached the server.
  EXPECT_EQ(1u, server.GetUploads().size());
}

} // namespace

// What the connection tells the delegate, and what the uploader makes of it.
TEST(UploadDelegateTest, ForwardsTheOutcomeToTheUploader)
{
  const char* const early = "The crash server answered with HTTP status 200 before the report had reached it whole, so "
                            "that answer does not show that the report arrived.";
  // One connection as the delegate sees it, either a plain failure or a head with optional data
  // and a regular end. Statuses 200 and 201 count as success if the report had arrived; 404 and
  // 500 fail with the number in the message.
  struct Case
  {
    const char* m_name;
    int m_status;
    bool m_bArrived; // the head came once the report had arrived whole
    bool m_bData;
    // Built with an explicit length where it holds a zero byte: "\0CrashID=7\n" is 11 bytes. In
    // the other such case the zero is dropped from inside the identifier, so 7, zero, 8 is read as
    // "78".
    std::string m_data;
    bool m_bFails;
    const char* m_failure;
    int m_code;
    bool m_bIdNull;
    const char* m_id;
    bool m_bMessageNull;
    const char* m_messagePart;
  } const cases[] = {
    {"Answered", 200, true, true, "CrashID=bp-9\n", false, "", 0, false, "bp-9", true, ""},
    {"AnsweredCreated", 201, true, true, "CrashID=bp-9\n", false, "", 0, false, "bp-9", true, ""},
    // A zero byte is one more control character: it neither hides the identifier nor ends it.
    {"FirstByteZero", 200, true, true, std::string("\0CrashID=7\n", 11), false, "", 0, false, "7", true, ""},
    {"ZeroWithinTheLine", 200, true, true, std::string("CrashID=7\0" "8\n", 12), false, "", 0, false, "78", true, ""},
    {"NoData", 200, true, false, "", false, "", 0, true, "", true, ""},
    // A front end that answers before it read the report: its identifier is no crash's.
    {"AnsweredBeforeTheReportArrived", 200, false, true, "CrashID=bp-early\n", false, "", 1, true, "", false, early},
    {"ErrorPage", 500, true, true, "CrashID=7\n", false, "", 1, true, "", false, "500"},
    {"NotFound", 404, true, false, "", false, "", 1, true, "", false, "404"},
    {"Failed", 0, false, false, "", true, "Connection refused", 1, true, "", false, "Connection refused"},
    {"FailedWithoutDescription", 0, false, false, "", true, "", 1, true, "", true, ""},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    Crash::CrashReportUploader uploader;
    int calls = 0;
    int code = -1;
    // Starts out non-null, so a null message at the end must have come from the signal.
    String message("unset");
    uploader.m_finished.Connect([&](int value, const String& text) {
      ++calls;
      code = value;
      message = text;
    });
    UploadDelegate delegate(&uploader);
    if (test.m_bFails)
      delegate.OnFailed(Platform::UrlFailure::Other, test.m_failure);
    else
    {
      // The order of a real answer: head, then data, then the end. The status decides the outcome,
      // so it has to be known before OnFinished.
      delegate.OnResponse(test.m_status, false, test.m_bArrived);
      if (test.m_bData)
        delegate.OnData(reinterpret_cast<const unsigned char*>(test.m_data.data()), test.m_data.size());
      delegate.OnFinished();
    }
    EXPECT_EQ(1, calls);
    EXPECT_EQ(test.m_code, code);
    EXPECT_EQ(test.m_bIdNull, uploader.m_crashID.IsNull());
    EXPECT_STREQ(test.m_id, uploader.m_crashID.c_str());
    EXPECT_EQ(test.m_bMessageNull, message.IsNull());
    EXPECT_NE(std::string::npos, std::string(message.c_str(), message.Length()).find(test.m_messagePart));
  }
}

namespace {

// What a delegate hands its sink, counted.
struct CountingSink : Crash::UploadAnswerSink
{
  int m_iTaken = 0;
  int m_iFinished = 0;
  int m_iFailed = 0;
  CountingSink()
  {
    const auto events = std::make_shared<hc::test::SendEvents>();
    // Counts only the calls that say the report was taken. The lambda holds this object's address,
    // so a sink must not be copied or moved.
    events->m_ended = [this](bool taken) { m_iTaken += taken ? 1 : 0; };
    SetObserver(events);
  }
  void OnUploadFinished(const std::string&) override { ++m_iFinished; }
  void OnUploadFailed(const String&) override { ++m_iFailed; }
  // Counted together with OnUploadFinished, because a report taken without an identifier is still
  // a finished upload.
  void OnUploadTakenWithoutIdentifier(const String&) override { ++m_iFinished; }
  int GetTimeoutSeconds() const override { return 10; }
  int GetTimeLimitSeconds() const override { return 300; }
};

// Every kind of event a connection tells its delegate, each of which an uploader hears of.
void TellEveryEvent(UploadDelegate& delegate)
{
  // A whole identifier line, ended by a newline. It makes the later OnFailed count as a finished
  // upload instead of a failed one.
  const std::string answer = "CrashID=bp-1\n";
  delegate.OnResponse(200, false, true);
  delegate.MayFollowRedirect();
  delegate.OnRedirectTaken();
  delegate.OnData(reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
  delegate.OnFinished();
  delegate.OnRequestEnded(Platform::LastWord());
  delegate.OnFailed(Platform::UrlFailure::AnswerBrokenOff, "gone");
}

} // namespace

// Nothing reaches an uploader that is gone: the delegate of a refused start, which has none, takes every
// event an uploader would hear of, and hands on none.
TEST(UploadDelegateTest, WithoutUploaderNothingIsForwarded)
{
  // The same events go first to a delegate that has a sink. That proves they would be heard,
  // without which the silent run below would show nothing.
  CountingSink sink;
  UploadDelegate heard(&sink);
  TellEveryEvent(heard);
  EXPECT_EQ(1, sink.m_iTaken);
  // One comes from OnFinished and one from OnFailed: after a taken report with its identifier, an
  // answer that breaks off is still a finished upload.
  EXPECT_EQ(2, sink.m_iFinished);
  UploadDelegate alone(nullptr);
  EXPECT_NO_FATAL_FAILURE(TellEveryEvent(alone));
}

// The one decision: the crash server took the report when a success's head ended once the report had
// arrived whole. The sink hears so as the head ends, before any of the body, which may never come. What
// then ends the answer from outside leaves the report taken; an answer whose own bytes are no HTTP stays a
// failure, unless its whole identifier line came; a success given before the report arrived takes nothing.
TEST(UploadDelegateTest, TheReportIsTakenOnceASuccessCameAfterTheWholeReport)
{
  using Platform::UrlFailure;
  const char* const early = "The crash server answered with HTTP status 200 before the report had reached it whole, so "
                            "that answer does not show that the report arrived.";
  struct Case
  {
    const char* what;
    int status;
    bool arrived;
    std::string body;
    bool fails;
    // Read only when the case fails; the others carry Other as a filler.
    UrlFailure failure;
    const char* words; // library's words
    bool taken;        // told as the head ended
    int code;
    const char* id;
    const char* said;
  };
  // Where the report was taken and the answer then ended from outside, the code is 0 and the text
  // says what cut it short; with the identifier already in, there is no text at all. "Crash" alone
  // is no identifier. The malformed chunk is the one kind of case that is told as taken and still
  // ends with code 1. For the error page the status is reported and not the break.
  const Case cases[] = {
    {"the whole answer", 200, true, "CrashID=bp-1\n", false, UrlFailure::Other, "", true, 0, "bp-1", ""},
    {"a stall after the identifier", 201, true, "CrashID=bp-1\n", true, UrlFailure::Stalled, "", true, 0, "bp-1", ""},
    {"a stall before it", 200, true, "Crash", true, UrlFailure::Stalled, "", true, 0, "",
     "The crash server's answer stalled (less than 1 KB of it came in 10 seconds) before a crash identifier came."},
    {"a reset", 200, true, "", true, UrlFailure::AnswerBrokenOff, "", true, 0, "",
     "The crash server's answer broke off before a crash identifier came."},
    {"a record that cannot be read", 200, true, "", true, UrlFailure::SecureConnectionFailed, "bad record mac", true, 0,
     "", "The secure connection to the crash server failed (bad record mac) before a crash identifier came."},
    {"the time limit", 200, true, "", true, UrlFailure::TimeLimit, "", true, 0, "",
     "The upload was stopped because it took longer than 5 minutes, before a crash identifier came."},
    {"a malformed chunk", 200, true, "Crash", true, UrlFailure::NotHttp, "", true, 1, "",
     "The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier came back."},
    {"a malformed chunk after the identifier", 200, true, "CrashID=bp-2\n", true, UrlFailure::NotHttp, "", true, 0,
     "bp-2", ""},
    {"a success before the report arrived, whole", 200, false, "CrashID=bp-early\n", false, UrlFailure::Other, "",
     false, 1, "", early},
    {"a success before the report arrived, broken off", 200, false, "CrashID=bp-early\n", true,
     UrlFailure::AnswerBrokenOff, "", false, 1, "", early},
    {"an error page, broken off", 500, true, "CrashID=bp-1\n", true, UrlFailure::AnswerBrokenOff, "", false, 1, "",
     "The crash server answered with HTTP status 500."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Crash::CrashReportUploader uploader;
    int told = 0;
    const auto events = std::make_shared<hc::test::SendEvents>();
    // Adds only calls that say taken, so an ending told as not taken leaves the count at 0.
    events->m_ended = [&told](bool taken) { told += taken ? 1 : 0; };
    uploader.SetObserver(events);
    int code = -1;
    std::string said;
    uploader.m_finished.Connect([&](int value, const String& text) {
      code = value;
      said = std::string(text.c_str(), text.Length());
    });
    UploadDelegate delegate(&uploader);
    delegate.OnResponse(c.status, false, c.arrived);
    // Checked before any data or ending is given, which pins the moment of the call; at the end of
    // the round a late one would look the same.
    EXPECT_EQ(c.taken ? 1 : 0, told);
    delegate.OnData(reinterpret_cast<const unsigned char*>(c.body.data()), c.body.size());
    if (c.fails)
    {
      // The last word on how far the request got comes before the failure itself, and OnFailed
      // then ends the upload.
      delegate.OnRequestEnded(Platform::LastWord{Platform::RequestReach::Sent, false});
      delegate.OnFailed(c.failure, c.words);
    }
    else
    {
      delegate.OnFinished();
    }
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.id, std::string(uploader.m_crashID.c_str()));
    // Compares the whole text, unlike the delegate test above, which looks for a part of it; a
    // change of wording in the uploader has to be made in the table too.
    EXPECT_EQ(c.said, said);
  }
}
