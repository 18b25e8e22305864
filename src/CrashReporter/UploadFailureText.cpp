#include "CrashReporter/UploadFailureText.h"

#include "CrashReporter/ReportText.h"
#include "Platform/UrlConnection.h"
#include "Util/ShownName.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace Crash {
namespace {

String Duration(int seconds)
{
  if (seconds >= 60 && seconds % 60 == 0)
    return seconds == 60 ? String("1 minute") : String("%1 minutes").Arg(seconds / 60);
  return seconds == 1 ? String("1 second") : String("%1 seconds").Arg(seconds);
}

// Words from outside (the library's, or a server's quoted in them) as the dialog shows outside text.
String Shown(const std::string& message)
{
  return Util::ShownText(String(message.c_str(), uint32_t(message.size())));
}

// What fills a sentence's %1.
enum class Fill
{
  Nothing,
  Words,    // the library's words, shown as outside text is (they may quote what the server sent)
  Idle,     // the idle time-out
  TimeLimit // the bound of the whole exchange
};

// A failure's sentences: once the report had gone out whole (null: the same as before it), before it, and
// where the upload stopped with the report handed whole to the connection but not gone out whole (null: the
// sentence of before, which then claims nothing of arrival). That last one says what was seen and no more:
// bytes unsent at the last look may still have left in the moment before this end's reset.
struct Sentences
{
  Platform::UrlFailure m_failure;
  Fill m_fill;
  const char* m_sent;
  const char* m_notSent;
  const char* m_unsent = nullptr;
};

static_assert(Platform::UrlRequest::kMinProgressBytes == 1024, "the stalls' sentences name the amount");

const Sentences kSentences[] = {
  {Platform::UrlFailure::BadAddress, Fill::Nothing, nullptr,
   "The crash report names a crash server address that cannot be used."},
  {Platform::UrlFailure::Unreachable, Fill::Nothing, nullptr, "The crash server could not be reached."},
  {Platform::UrlFailure::Insecure, Fill::Words, nullptr,
   "No secure connection to the crash server could be made (%1), so the report was not sent."},
  // The TLS library's reason, as curl gives it: an expired certificate and a server of another name call
  // for different people to act.
  {Platform::UrlFailure::CertificateRefused, Fill::Words, nullptr,
   "No secure connection to the crash server could be made: its certificate was refused (%1), so the report was "
   "not sent."},
  // The server's TLS ended the exchange before it had taken the connection, so before its HTTP read
  // anything, however much of the report had been written into the connection.
  {Platform::UrlFailure::TlsAlert, Fill::Words, nullptr,
   "The crash server refused the secure connection with the TLS alert \"%1\", so the report did not arrive."},
  // The server's TLS had taken the connection, or the TLS layer failed under a connection that was still
  // there.
  {Platform::UrlFailure::SecureConnectionFailed, Fill::Words,
   "The report was sent whole, but the secure connection to the crash server failed (%1) before its answer came, "
   "so no crash identifier came back.",
   "The secure connection to the crash server failed (%1) before the upload was complete."},
  // The file is the user's own setting, and the server was never asked: the sentence names the file and
  // why it is refused, so that nobody looks for the fault at the crash server.
  {Platform::UrlFailure::UnusableCertificates, Fill::Words, nullptr, "The report was not sent, because %1."},
  {Platform::UrlFailure::HandshakeStalled, Fill::Idle, nullptr,
   "The crash server was reached, but it made no secure connection within %1, so the report was not sent."},
  {Platform::UrlFailure::ProxyUnreachable, Fill::Nothing, nullptr,
   "The proxy that the environment names for the crash server could not be reached, so the report was not sent."},
  // An http upload goes to the proxy whole before the proxy is to answer for the crash server.
  {Platform::UrlFailure::ProxyFailed, Fill::Nothing,
   "The report was sent whole to the proxy that the environment names for the crash server, but the proxy gave no "
   "HTTP answer, so no crash identifier came back.",
   "The proxy that the environment names for the crash server was reached, but it made no way to the crash "
   "server, so the report was not sent.",
   "The proxy that the environment names for the crash server gave no HTTP answer, and the report had not gone "
   "out to it whole when the upload stopped."},
  {Platform::UrlFailure::ProxyStalled, Fill::Idle,
   "The report was sent whole to the proxy that the environment names for the crash server, but the proxy's "
   "answer stalled (less than 1 KB of it came in %1), so no crash identifier came back.",
   "The upload to the proxy that the environment names for the crash server stalled before the report was sent "
   "whole (less than 1 KB moved in %1), so the report did not arrive.",
   "The upload to the proxy that the environment names for the crash server stalled (less than 1 KB moved in "
   "%1), and the report had not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::TunnelStalled, Fill::Idle, nullptr,
   "The proxy that the environment names for the crash server said it made a way to the crash server, but no "
   "secure connection came through it within %1, so the report was not sent."},
  // The proxy, or a gateway behind it that may be the crash server's own, says so; neither reading can be
  // told from the other.
  {Platform::UrlFailure::TunnelBroken, Fill::Nothing, nullptr,
   "The proxy that the environment names for the crash server said it made a way to the crash server, but the "
   "connection ended before a secure connection came through it, so the report was not sent."},
  {Platform::UrlFailure::ProxyGateway, Fill::Words,
   "The report was sent whole to the proxy that the environment names for the crash server, but the proxy answered "
   "with %1, as a proxy or gateway does that reached no crash server that answered, so no crash identifier came "
   "back.",
   "The proxy that the environment names for the crash server answered with %1, as a proxy or gateway does that "
   "reached no crash server that answered, before the report was sent whole, so the report did not arrive.",
   "The proxy that the environment names for the crash server answered with %1, as a proxy or gateway does that "
   "reached no crash server that answered, and the report had not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::ProxyInsecure, Fill::Nothing, nullptr,
   "No secure connection to the proxy that the environment names for the crash server could be made, so the "
   "report was not sent."},
  // An http upload may go to the proxy whole before it asks: the proxy then has the report.
  {Platform::UrlFailure::ProxyAuthentication, Fill::Nothing,
   "The report was sent whole to the proxy that the environment names for the crash server, but the proxy asks "
   "for credentials (HTTP status 407), so no crash identifier came back.",
   "The proxy that the environment names for the crash server asks for credentials (HTTP status 407), so the "
   "report was not sent.",
   "The proxy that the environment names for the crash server asks for credentials (HTTP status 407), and the "
   "report had not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::ConnectionLost, Fill::Nothing,
   "The report was sent whole, but the connection to the crash server broke off before its answer came, so no "
   "crash identifier came back.",
   "The connection to the crash server broke off before the upload was complete."},
  {Platform::UrlFailure::NotHttp, Fill::Nothing,
   "The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier came back.",
   "The crash server answered with something that is not HTTP before the report was sent whole, so the report did "
   "not arrive.",
   "The crash server answered with something that is not HTTP, and the report had not gone out whole when the "
   "upload stopped."},
  {Platform::UrlFailure::AnswerTooLarge, Fill::Nothing,
   "The report was sent whole, but the crash server's answer was too large to read, so no crash identifier came "
   "back.",
   "The crash server sent an answer too large to read before the report was sent whole, so the report did not "
   "arrive.",
   "The crash server sent an answer too large to read, and the report had not gone out whole when the upload "
   "stopped."},
  {Platform::UrlFailure::RefusedCoding, Fill::Nothing,
   "The report was sent whole, but the crash server's answer came in a transfer coding that is not read, so no "
   "crash identifier came back.",
   "The crash server answered in a transfer coding that is not read before the report was sent whole, so the "
   "report did not arrive.",
   "The crash server answered in a transfer coding that is not read, and the report had not gone out whole when "
   "the upload stopped."},
  // Once the report is out, only the answer's head and body count: a server that sends anything else
  // (chunk framing without end) has not answered.
  {Platform::UrlFailure::Stalled, Fill::Idle,
   "The report was sent whole, but the crash server's answer stalled (less than 1 KB of it came in %1), so no "
   "crash identifier came back.",
   "The upload stalled before the report was sent whole (less than 1 KB moved in %1), so the report did not "
   "arrive.",
   "The upload stalled (less than 1 KB moved in %1), and the report had not gone out whole when the upload stopped."},
  {Platform::UrlFailure::TimeLimit, Fill::TimeLimit,
   "The report was sent whole, but the upload was stopped because it took longer than %1, so no crash identifier "
   "came back.",
   "The upload was stopped because it took longer than %1, before the report was sent whole, so the report did not "
   "arrive.",
   "The upload took longer than %1, and the report had not gone out whole when the upload stopped."},
  // A redirect is the server's answer to a request it read: once the report was out whole, it had the
  // report and did not take it.
  {Platform::UrlFailure::RedirectToHttp, Fill::Nothing,
   "The report was sent whole, but the crash server sent the upload on to an unencrypted address, which is not "
   "followed, so no crash identifier came back.",
   "The crash server sent the upload on to an unencrypted address, so the report was not sent.",
   "The crash server sent the upload on to an unencrypted address, which is not followed, and the report had not "
   "gone out whole when the upload stopped."},
  {Platform::UrlFailure::RedirectDropsBody, Fill::Nothing,
   "The report was sent whole, but the crash server sent the upload on to another page with a redirect that would "
   "not carry the report, so no crash identifier came back.",
   "The crash server sent the upload on to another page with a redirect that would not carry the report, so the "
   "report did not arrive.",
   "The crash server sent the upload on to another page with a redirect that would not carry the report, and the "
   "report had not gone out whole when the upload stopped."},
  {Platform::UrlFailure::RedirectRefused, Fill::Nothing,
   "The report was sent whole, but the crash server sent the upload on to an address it cannot go to, or too many "
   "times, so no crash identifier came back.",
   "The crash server sent the upload on to an address it cannot go to, or too many times."},
  // Only the library's words say what happened.
  {Platform::UrlFailure::Other, Fill::Words,
   "The report was sent whole, but then the connection to the crash server failed (%1), so no crash identifier "
   "came back.",
   "The connection to the crash server failed before the report was sent whole (%1), so the report did not "
   "arrive.",
   "The connection to the crash server failed (%1), and the report had not gone out whole when the upload stopped."},
};

// Once the crash server took the report (a success not shown to come before the whole report), what ended
// its answer before a crash identifier came, from outside its bytes.
const Sentences kEndedEarly[] = {
  {Platform::UrlFailure::AnswerBrokenOff, Fill::Nothing,
   "The crash server's answer broke off before a crash identifier came.", nullptr},
  {Platform::UrlFailure::Stalled, Fill::Idle,
   "The crash server's answer stalled (less than 1 KB of it came in %1) before a crash identifier came.", nullptr},
  {Platform::UrlFailure::SecureConnectionFailed, Fill::Words,
   "The secure connection to the crash server failed (%1) before a crash identifier came.", nullptr},
  {Platform::UrlFailure::TimeLimit, Fill::TimeLimit,
   "The upload was stopped because it took longer than %1, before a crash identifier came.", nullptr},
};

String Filled(const Sentences& found, const String& sentence, const std::string& message, int timeoutSeconds,
              int timeLimitSeconds)
{
  switch (found.m_fill)
  {
    case Fill::Nothing:
      return sentence;
    case Fill::Words:
      return sentence.Arg(Shown(message));
    case Fill::Idle:
      return sentence.Arg(Duration(timeoutSeconds));
    case Fill::TimeLimit:
      return sentence.Arg(Duration(timeLimitSeconds));
  }
  return sentence;
}

template <size_t Count>
const Sentences* Find(const Sentences (&table)[Count], Platform::UrlFailure failure)
{
  const Sentences* found = std::find_if(std::begin(table), std::end(table),
                                        [failure](const Sentences& sentences) { return sentences.m_failure == failure; });
  return found == std::end(table) ? nullptr : found;
}

// The one choice of a failure's sentence by how far the report got.
const char* SentenceFor(const Sentences& found, Platform::RequestReach reach)
{
  if (Platform::IsSentWhole(reach) && found.m_sent != nullptr)
    return found.m_sent;
  if (reach == Platform::RequestReach::Unsent && found.m_unsent != nullptr)
    return found.m_unsent;
  return found.m_notSent;
}

String DescribeAtTheServer(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                           int timeLimitSeconds, Platform::RequestReach reach)
{
  using Platform::UrlFailure;
  // Without the library's words there is nothing to put in parentheses: the dialog's own text for a
  // network error stands in for a failure only they would tell.
  if (message.empty() && failure == UrlFailure::Other)
    return String();
  if (message.empty() && failure == UrlFailure::Insecure)
    return "No secure connection to the crash server could be made.";
  const Sentences* found = Find(kSentences, failure);
  if (found == nullptr)
    return String();
  const String sentence(SentenceFor(*found, reach));
  return Filled(*found, sentence, message, timeoutSeconds, timeLimitSeconds);
}

} // namespace

String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, Platform::RequestReach reach, bool redirected)
{
  using Platform::UrlFailure;
  const String sentence = DescribeAtTheServer(failure, message, timeoutSeconds, timeLimitSeconds, reach);
  // After a redirect, the server that failed is the one the crash server named: "the crash server could not
  // be reached" would be untrue of the one that was reached and answered. A redirect refused there is
  // still the crash server's own doing, as the sentence says.
  if (!redirected || failure == UrlFailure::RedirectToHttp || failure == UrlFailure::RedirectDropsBody ||
      failure == UrlFailure::RedirectRefused)
    return sentence;
  return sentence.Replace("the crash server", "the address the crash server sent the upload on to")
    .Replace("The crash server", "The address the crash server sent the upload on to");
}

String DescribeAnswerEndedEarly(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                                int timeLimitSeconds)
{
  const Sentences* found = Find(kEndedEarly, failure);
  if (found == nullptr)
    return String();
  return Filled(*found, String(found->m_sent), message, timeoutSeconds, timeLimitSeconds);
}

} // namespace Crash
