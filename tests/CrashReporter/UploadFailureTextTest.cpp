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
TEST(UploadFailureTextTest, SaysHowFarTheReportGot)
{
  using Platform::RequestReach;
  using Platform::UrlFailure;
  const auto claimsItDidNotArrive = [](const std::string& text) {
    return text.find("did not arrive") != std::string::npos || text.find("not sent") != std::string::npos;
  };
  for (UrlFailure failure :
       {UrlFailure::NotHttp, UrlFailure::AnswerTooLarge, UrlFailure::RefusedCoding, UrlFailure::ConnectionLost,
        UrlFailure::Stalled, UrlFailure::TimeLimit, UrlFailure::Other, UrlFailure::SecureConnectionFailed,
        UrlFailure::ProxyFailed, UrlFailure::ProxyStalled, UrlFailure::ProxyAuthentication, UrlFailure::ProxyGateway,
        UrlFailure::RedirectToHttp, UrlFailure::RedirectDropsBody, UrlFailure::RedirectRefused})
  {
    SCOPED_TRACE(int(failure));
    for (const RequestReach sentWhole : {RequestReach::Sent, RequestReach::Arrived, RequestReach::Uncounted})
    {
      const std::string sent = Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, sentWhole));
      EXPECT_EQ(0u, sent.find("The report was sent whole")) << sent;
      EXPECT_NE(std::string::npos, sent.find("no crash identifier came back.")) << sent;
    }
    for (const RequestReach certainlyShort : {RequestReach::Short, RequestReach::Refused})
    {
      const std::string notSent = Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, certainlyShort));
      EXPECT_EQ(std::string::npos, notSent.find("The report was sent whole")) << notSent;
      const bool told = claimsItDidNotArrive(notSent) ||
                        notSent.find("before the upload was complete.") != std::string::npos ||
                        notSent.find("too many times.") != std::string::npos;
      EXPECT_TRUE(told) << notSent;
    }
    const std::string unsent = Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, RequestReach::Unsent));
    EXPECT_EQ(std::string::npos, unsent.find("sent whole")) << unsent;
    EXPECT_FALSE(claimsItDidNotArrive(unsent)) << unsent;
  }
  EXPECT_EQ("The upload stalled (less than 1 KB moved in 10 seconds), and the report had not gone out whole when the "
            "upload stopped.",
            Std(Crash::DescribeUploadFailure(UrlFailure::Stalled, "", 10, 300, RequestReach::Unsent)));
}

// After a redirect, a failure is the address's the crash server named, not the crash server's, which was
// reached and answered; a redirect refused there is still told as the crash server's.
TEST(UploadFailureTextTest, AFailureAfterARedirectIsTheAddresssItLedTo)
{
  using Platform::UrlFailure;
  const struct
  {
    UrlFailure m_failure;
    Platform::RequestReach m_reach;
    const char* m_text;
  } cases[] = {
    {UrlFailure::Unreachable, Platform::RequestReach::Short,
     "The address the crash server sent the upload on to could not be reached."},
    {UrlFailure::CertificateRefused, Platform::RequestReach::Short,
     "No secure connection to the address the crash server sent the upload on to could be made: its certificate "
     "was refused (detail), so the report was not sent."},
    {UrlFailure::ConnectionLost, Platform::RequestReach::Sent,
     "The report was sent whole, but the connection to the address the crash server sent the upload on to broke "
     "off before its answer came, so no crash identifier came back."},
    {UrlFailure::RedirectToHttp, Platform::RequestReach::Short,
     "The crash server sent the upload on to an unencrypted address, so the report was not sent."},
    {UrlFailure::NotHttp, Platform::RequestReach::Unsent,
     "The address the crash server sent the upload on to answered with something that is not HTTP, and the report "
     "had not gone out whole when the upload stopped."},
  };
  for (const auto& test : cases)
    EXPECT_EQ(test.m_text, Std(Crash::DescribeUploadFailure(test.m_failure, "detail", 10, 300, test.m_reach, true)));
}

} // namespace UploadTexts
