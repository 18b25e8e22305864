// The words the uploader gives: the results dialog's sentence for a failure, and the crash identifier as
// it is shown.
#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadFailureText.h"

#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

// Named: the test files of a folder are compiled as one unit.
namespace UploadTexts {

using hc::test::Std;

const char* const kDropsForm = "The crash server sent the upload on to another page with a redirect that would not "
                               "carry the report, so the report did not arrive.";
const char* const kToHttp =
  "The crash server sent the upload on to an unencrypted address, so the report was not sent.";

TEST(CrashIdentifierTest, IsShownAsTextWithoutControlCharacters)
{
  struct Case
  {
    std::string m_line;
    const char* m_id;
  } const cases[] = {
    {"ab-12", "ab-12"},
    {"Caf\xE9-\xFF\xFE", "Caf\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\x1B[31mred\x1B[0m\x07", "[31mred[0m"},
    {"tab\there\x7F\r", "tabhere"},
    // U+009B, the terminals' one-byte escape, and U+00A0 after it, which stays.
    {"x\xC2\x9B" "1m\xC2\xA0y", "x1m\xC2\xA0y"},
    // The bidirectional controls would show the ID in another order than it is copied: "bp-" U+202E
    // "321" reads "bp-123". Each of them goes, the letters between stay in their order.
    {"bp-\xE2\x80\xAE" "321", "bp-321"},
    {"a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e", "abcde"},
    {"a\xE2\x81\xA6" "b\xE2\x81\xA7" "c\xE2\x81\xA8" "d\xE2\x81\xA9" "e", "abcde"},
    {"a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C" "d", "abcd"},
    // Invisible format characters would be copied with the ID, which then matches nothing where it is
    // pasted: seven of them between its letters (zero-width space, non-joiner, joiner, word joiner,
    // invisible plus, byte order mark, soft hyphen) and a tag.
    {"bp-\xE2\x80\x8B" "1\xE2\x80\x8C" "2\xE2\x80\x8D" "3\xE2\x81\xA0" "4-\xE2\x81\xA4" "5\xEF\xBB\xBF" "6\xC2\xAD"
     "7\xF3\xA0\x80\x81" "8", "bp-1234-5678"},
  };
  for (const Case& test : cases)
  {
    Crash::CrashReportUploader uploader;
    uploader.OnUploadFinished("OK\nCrashID=" + test.m_line + "\n");
    EXPECT_STREQ(test.m_id, uploader.m_crashID.c_str()) << test.m_line;
  }
}

TEST(UploadFailureTextTest, SaysWhatHappenedInWords)
{
  using Platform::UrlFailure;
  struct Case
  {
    UrlFailure m_failure;
    const char* m_message;
    int m_timeout;
    int m_limit;
    const char* m_text;
  } const cases[] = {
    {UrlFailure::Unreachable, "Failed to connect to 127.0.0.1 port 9 after 0 ms", 10, 300,
     "The crash server could not be reached."},
    {UrlFailure::Stalled, "Operation too slow. Less than 103 bytes/sec transferred the last 10 seconds", 10, 300,
     "The upload stalled before the report was sent whole (less than 1 KB moved in 10 seconds), so the report did "
     "not arrive."},
    {UrlFailure::TimeLimit, "Operation timed out after 300000 milliseconds", 10, 300,
     "The upload was stopped because it took longer than 5 minutes, before the report was sent whole, so the report "
     "did not arrive."},
    {UrlFailure::TimeLimit, "", 10, 60,
     "The upload was stopped because it took longer than 1 minute, before the report was sent whole, so the report "
     "did not arrive."},
    {UrlFailure::RedirectToHttp, "redirect refused", 10, 300, kToHttp},
    {UrlFailure::RedirectDropsBody, "redirect refused", 10, 300, kDropsForm},
    {UrlFailure::Insecure, "unsupported protocol", 10, 300,
     "No secure connection to the crash server could be made (unsupported protocol), so the report was not sent."},
    {UrlFailure::Insecure, "", 10, 300, "No secure connection to the crash server could be made."},
    {UrlFailure::CertificateRefused, "certificate has expired", 10, 300,
     "No secure connection to the crash server could be made: its certificate was refused (certificate has "
     "expired), so the report was not sent."},
    {UrlFailure::TlsAlert, "certificate required", 10, 300,
     "The crash server refused the secure connection with the TLS alert \"certificate required\", so the report "
     "did not arrive."},
    {UrlFailure::UnusableCertificates,
     "the certificates of SSL_CERT_FILE cannot be read: /a\x1b[2J\nb holds no certificate", 10, 300,
     "The report was not sent, because the certificates of SSL_CERT_FILE cannot be read: /a[2Jb holds no "
     "certificate."},
    {UrlFailure::HandshakeStalled, "SSL connection timeout", 10, 300,
     "The crash server was reached, but it made no secure connection within 10 seconds, so the report was not "
     "sent."},
    {UrlFailure::Other, "Weird server reply", 10, 300,
     "The connection to the crash server failed before the report was sent whole (Weird server reply), so the "
     "report did not arrive."},
    // The library's words may quote the server: its line breaks, escapes and direction marks go.
    {UrlFailure::Other, "Weird reply: \r\nX-Fake:\t\x1b[31mred\xe2\x80\xae\xff", 10, 300,
     "The connection to the crash server failed before the report was sent whole (Weird reply: "
     "X-Fake:[31mred\xef\xbf\xbd), so the report did not arrive."},
  };
  for (const Case& test : cases)
  {
    const String text = Crash::DescribeUploadFailure(test.m_failure, test.m_message, test.m_timeout, test.m_limit);
    EXPECT_EQ(test.m_text, Std(text));
  }
  EXPECT_TRUE(Crash::DescribeUploadFailure(UrlFailure::Other, "", 10, 300).IsNull());
}

// Every failure that can come before or after the report went out whole (the server may answer early,
// stall while it reads, or never answer) says which, as far as it is known: whether the report can have
// arrived is what the user needs to know. Sent whole only where its last byte was sent; did not arrive only
// where that is certain; and where the upload stopped with bytes of it unsent at the last look, neither.
// The same holds of the addresses redirects led to.
TEST(UploadFailureTextTest, SaysHowFarTheReportGot)
{
  using Platform::RequestReach;
  using Platform::UrlFailure;
  const auto claimsItDidNotArrive = [](const std::string& text) {
    return text.find("did not arrive") != std::string::npos || text.find("not sent") != std::string::npos;
  };
  const auto describe = [](UrlFailure failure, RequestReach reach, int hop) {
    return Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, Platform::LastWord{reach, false}, hop));
  };
  for (const int hop : {0, 1, 2})
    for (UrlFailure failure :
         {UrlFailure::NotHttp, UrlFailure::AnswerTooLarge, UrlFailure::RefusedCoding, UrlFailure::ConnectionLost,
          UrlFailure::Stalled, UrlFailure::TimeLimit, UrlFailure::Other, UrlFailure::SecureConnectionFailed,
          UrlFailure::ProxyFailed, UrlFailure::ProxyStalled, UrlFailure::ProxyAuthentication, UrlFailure::ProxyGateway,
          UrlFailure::RedirectToHttp, UrlFailure::RedirectDropsBody, UrlFailure::RedirectRefused,
          UrlFailure::RedirectsTooMany})
    {
      SCOPED_TRACE(std::to_string(int(failure)) + ", after " + std::to_string(hop) + " redirects");
      for (const RequestReach sentWhole : {RequestReach::Sent, RequestReach::Arrived, RequestReach::Uncounted})
      {
        const std::string sent = describe(failure, sentWhole, hop);
        EXPECT_EQ(0u, sent.find("The report was sent whole")) << sent;
        EXPECT_NE(std::string::npos, sent.find("no crash identifier came back.")) << sent;
      }
      for (const RequestReach certainlyShort : {RequestReach::Short, RequestReach::Refused})
      {
        const std::string notSent = describe(failure, certainlyShort, hop);
        EXPECT_EQ(std::string::npos, notSent.find("The report was sent whole")) << notSent;
        const bool told = claimsItDidNotArrive(notSent) ||
                          notSent.find("before the upload was complete.") != std::string::npos;
        EXPECT_TRUE(told) << notSent;
      }
      const std::string unsent = describe(failure, RequestReach::Unsent, hop);
      EXPECT_EQ(std::string::npos, unsent.find("sent whole")) << unsent;
      EXPECT_FALSE(claimsItDidNotArrive(unsent)) << unsent;
    }
  EXPECT_EQ("The upload stalled (less than 1 KB moved in 10 seconds), and the report had not gone out whole when the "
            "upload stopped.",
            Std(Crash::DescribeUploadFailure(UrlFailure::Stalled, "", 10, 300, Platform::LastWord{RequestReach::Unsent})));
}

// After a redirect, every sentence is of the address the redirect named, and names it: the server that gave
// the redirect was reached, answered with it, and did not take the report; an answer, a silence or a
// redirect at the address it named is that address's. The first redirect is the crash server's; a second
// is the answer of the address the first named, and so on. A sentence that names the address reads as
// English: no possessive, and no "whole", glued to its long name, no "it" that could be read as either
// server, and an end that says the report was not sent, or did not arrive, says it of that address.
TEST(UploadFailureTextTest, AfterARedirectEverySentenceIsOfTheAddressItLedTo)
{
  using Platform::RequestReach;
  using Platform::UrlFailure;
  const struct
  {
    int hop;
    const char* who;
  } hops[] = {{1, "the crash server"}, {2, "the second redirect"}, {5, "the fifth redirect"}};
  for (const auto& hop : hops)
    for (int each = 0; each < int(UrlFailure::Count); ++each)
    {
      const auto failure = UrlFailure(each);
      if (failure == UrlFailure::BadAddress)
        continue;
      // The sentence without every naming of that address: what is left must not speak of the crash server.
      const std::string name = std::string("he address ") + hop.who + " sent ";
      const auto withoutTheAddress = [&name](std::string text) {
        for (const char* what : {"the upload on to", "it on to"})
          for (size_t at = text.find(name + what); at != std::string::npos; at = text.find(name + what))
            text.erase(at, name.size() + std::string(what).size());
        return text;
      };
      for (const RequestReach reach : {RequestReach::Short, RequestReach::Refused, RequestReach::Unsent,
                                       RequestReach::Uncounted, RequestReach::Sent, RequestReach::Arrived})
        for (const bool answerBegun : {false, true})
        {
          const String said = Crash::DescribeUploadFailure(failure, "detail", 10, 300,
                                                           Platform::LastWord{reach, answerBegun}, hop.hop);
          if (said.IsNull())
            continue;
          const std::string text = Std(said);
          SCOPED_TRACE(text);
          EXPECT_NE(std::string::npos, text.find(name)) << "names no address";
          EXPECT_EQ(std::string::npos, withoutTheAddress(text).find("crash server"));
          for (const char* glued : {"on to's", "on to whole"})
            EXPECT_EQ(std::string::npos, text.find(glued)) << "glued to the name";
          EXPECT_EQ(std::string::npos, text.find("sent it on to an address it")) << "two its of two things";
          EXPECT_EQ(std::string::npos, text.find_first_of("{}"));
          for (const char* end : {"was not sent.", "did not arrive."})
            EXPECT_EQ(std::string::npos, text.find(end)) << "an end not tied to the address";
        }
    }
  const struct
  {
    UrlFailure m_failure;
    RequestReach m_reach;
    bool m_bAnswerBegun;
    const char* m_text;
    int m_iHop = 1;
  } cases[] = {
    {UrlFailure::Unreachable, RequestReach::Short, false,
     "The address the crash server sent the upload on to could not be reached."},
    {UrlFailure::CertificateRefused, RequestReach::Short, false,
     "No secure connection to the address the crash server sent the upload on to could be made: its certificate "
     "was refused (detail), so the report was not sent there."},
    {UrlFailure::TlsAlert, RequestReach::Refused, false,
     "The address the crash server sent the upload on to refused the secure connection with the TLS alert "
     "\"detail\", so the report did not arrive there."},
    {UrlFailure::UnusableCertificates, RequestReach::Short, false,
     "The report was not sent to the address the crash server sent the upload on to, because detail."},
    {UrlFailure::ConnectionLost, RequestReach::Sent, false,
     "The report was sent whole to the address the crash server sent the upload on to, but the connection to that "
     "address broke off before its answer came, so no crash identifier came back."},
    {UrlFailure::SecureConnectionFailed, RequestReach::Arrived, true,
     "The report was sent whole to the address the crash server sent the upload on to, but the secure connection "
     "to that address failed (detail) before its answer came whole, so no crash identifier came back."},
    {UrlFailure::Stalled, RequestReach::Sent, false,
     "The report was sent whole to the address the crash server sent the upload on to, but that address's answer "
     "stalled (less than 1 KB of it came in 10 seconds), so no crash identifier came back."},
    {UrlFailure::Stalled, RequestReach::Unsent, false,
     "The upload to the address the crash server sent it on to stalled (less than 1 KB moved in 10 seconds), and "
     "the report had not gone out to it whole when the upload stopped."},
    // A redirect the address gave is that address's, not the crash server's.
    {UrlFailure::RedirectToHttp, RequestReach::Sent, false,
     "The report was sent whole to the address the crash server sent the upload on to, but that address sent it on "
     "to an unencrypted address, which is not followed, so no crash identifier came back."},
    {UrlFailure::NotHttp, RequestReach::Unsent, false,
     "The address the crash server sent the upload on to answered with something that is not HTTP, and the report "
     "had not gone out to it whole when the upload stopped."},
    // Which of the two causes a redirect not followed met: what it named, or how many came before it.
    {UrlFailure::RedirectRefused, RequestReach::Sent, false,
     "The report was sent whole to the address the crash server sent the upload on to, but that address sent it on "
     "to something other than a well-formed http or https address, which is not followed, so no crash identifier "
     "came back."},
    {UrlFailure::RedirectRefused, RequestReach::Short, false,
     "The crash server sent the upload on to something other than a well-formed http or https address, which is "
     "not followed, so the report did not arrive.",
     0},
    {UrlFailure::RedirectsTooMany, RequestReach::Arrived, false,
     "The report was sent whole to the address the fifth redirect sent the upload on to, but that address sent it on "
     "again, past the 5 redirects that are followed, so no crash identifier came back.",
     5},
    {UrlFailure::RedirectsTooMany, RequestReach::Unsent, false,
     "The address the fifth redirect sent the upload on to sent it on again, past the 5 redirects that are followed, "
     "and the report had not gone out to it whole when the upload stopped.",
     5},
    // What happens at the address a second redirect named is that address's, not the one that gave it.
    {UrlFailure::Unreachable, RequestReach::Short, false,
     "The address the second redirect sent the upload on to could not be reached.", 2},
    {UrlFailure::Stalled, RequestReach::Arrived, false,
     "The report was sent whole to the address the second redirect sent the upload on to, but that address's answer "
     "stalled (less than 1 KB of it came in 10 seconds), so no crash identifier came back.",
     2},
    // A redirect's round that could begin only once the run had begun to end: nothing went there.
    {UrlFailure::RedirectHeld, RequestReach::Short, false,
     "The report was not sent to the address the crash server sent the upload on to, because the run had begun to "
     "end before the upload went there."},
  };
  for (const auto& test : cases)
    EXPECT_EQ(test.m_text,
              Std(Crash::DescribeUploadFailure(test.m_failure, "detail", 10, 300,
                                               Platform::LastWord{test.m_reach, test.m_bAnswerBegun}, test.m_iHop)));
  // The crash server's own answer came in part: not "before its answer came".
  EXPECT_EQ("The report was sent whole, but the secure connection to the crash server failed (the TLS alert \"bad "
            "record mac\") before its answer came whole, so no crash identifier came back.",
            Std(Crash::DescribeUploadFailure(UrlFailure::SecureConnectionFailed, "the TLS alert \"bad record mac\"", 10,
                                             300, Platform::LastWord{RequestReach::Arrived, true})));
}

// An answer that does not take the report, and one that ended from outside once it had, are told of the
// server that gave it: after a redirect, the address it led to.
TEST(UploadFailureTextTest, AnAnswerIsToldOfTheServerThatGaveIt)
{
  const struct
  {
    int m_status;
    bool m_bByProxy;
    int m_iHop;
    const char* m_text;
  } cases[] = {
    {500, false, 0, "The crash server answered with HTTP status 500."},
    {500, false, 1, "The address the crash server sent the upload on to answered with HTTP status 500."},
    {500, false, 2, "The address the second redirect sent the upload on to answered with HTTP status 500."},
    {200, false, 1,
     "The address the crash server sent the upload on to answered with HTTP status 200 before the report had reached "
     "it whole, so that answer does not show that the report arrived."},
    {403, true, 0,
     "The proxy that the environment names for the crash server answered with HTTP status 403, which may be its own "
     "or the crash server's."},
    {403, true, 1,
     "The proxy that the environment names for the address the crash server sent the upload on to answered with "
     "HTTP status 403, which may be its own or that address's."},
  };
  for (const auto& test : cases)
    EXPECT_EQ(test.m_text, Std(Crash::DescribeAnswerStatus(test.m_status, test.m_bByProxy, test.m_iHop)));
  EXPECT_EQ("The answer from the address the crash server sent the upload on to broke off before a crash identifier "
            "came.",
            Std(Crash::DescribeAnswerEndedEarly(Platform::UrlFailure::AnswerBrokenOff, "", 10, 300, 1)));
  EXPECT_EQ("The upload to the address the crash server sent it on to was stopped because it took longer than 5 "
            "minutes, before a crash identifier came.",
            Std(Crash::DescribeAnswerEndedEarly(Platform::UrlFailure::TimeLimit, "", 10, 300, 1)));
}

} // namespace UploadTexts
