#include "CrashReporter/UploadFailureText.h"

#include "CrashReporter/ReportText.h"
#include "Platform/RedirectRule.h"
#include "Platform/UrlConnection.h"
#include "Util/ShownName.h"

#include <algorithm>
#include <cctype>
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
// bytes unsent at the last look may still have left in the moment before this end's reset. Each names the
// server it is about through the marks NameTheServer fills in.
struct Sentences
{
  Platform::UrlFailure m_failure;
  Fill m_fill;
  const char* m_sent;
  const char* m_notSent;
  const char* m_unsent = nullptr;
};

static_assert(Platform::UrlRequest::kMinProgressBytes == 1024, "the stalls' sentences name the amount");
static_assert(Platform::RedirectRule::kMaxRedirects == 5, "the sentences of too many redirects name the number");

const Sentences kSentences[] = {
  {Platform::UrlFailure::BadAddress, Fill::Nothing, nullptr,
   "The crash report names a crash server address that cannot be used."},
  {Platform::UrlFailure::Unreachable, Fill::Nothing, nullptr, "{Server} could not be reached."},
  {Platform::UrlFailure::Insecure, Fill::Words, nullptr,
   "No secure connection to {server} could be made (%1), so the report was not sent{there}."},
  // The TLS library's reason, as curl gives it: an expired certificate and a server of another name call
  // for different people to act.
  {Platform::UrlFailure::CertificateRefused, Fill::Words, nullptr,
   "No secure connection to {server} could be made: its certificate was refused (%1), so the report was not "
   "sent{there}."},
  // The server's TLS refused the handshake, so its HTTP read nothing, however much of the report had been
  // written into the connection.
  {Platform::UrlFailure::TlsAlert, Fill::Words, nullptr,
   "{Server} refused the secure connection with the TLS alert \"%1\", so the report did not arrive{there}."},
  // The server's TLS had taken the connection, or may have, or the TLS layer failed under a connection that
  // was still there.
  {Platform::UrlFailure::SecureConnectionFailed, Fill::Words,
   "The report was sent whole{to server}, but the secure connection to {that} failed (%1) before its answer "
   "{came}, so no crash identifier came back.",
   "The secure connection to {server} failed (%1) before the upload was complete."},
  // The file is the user's own setting, and the server was never asked: the sentence names the file and
  // why it is refused, so that nobody looks for the fault at the crash server.
  {Platform::UrlFailure::UnusableCertificates, Fill::Words, nullptr, "The report was not sent{to server}, because %1."},
  {Platform::UrlFailure::HandshakeStalled, Fill::Idle, nullptr,
   "{Server} was reached, but it made no secure connection within %1, so the report was not sent{there}."},
  {Platform::UrlFailure::ProxyUnreachable, Fill::Nothing, nullptr,
   "The proxy that the environment names for {server} could not be reached, so the report was not sent{there}."},
  // An http upload goes to the proxy whole before the proxy is to answer for the crash server.
  {Platform::UrlFailure::ProxyFailed, Fill::Nothing,
   "The report was sent whole to the proxy that the environment names for {server}, but the proxy gave no HTTP "
   "answer, so no crash identifier came back.",
   "The proxy that the environment names for {server} was reached, but it made no way to {that}, so the report "
   "was not sent{there}.",
   "The proxy that the environment names for {server} gave no HTTP answer, and the report had not gone out to it "
   "whole when the upload stopped."},
  {Platform::UrlFailure::ProxyStalled, Fill::Idle,
   "The report was sent whole to the proxy that the environment names for {server}, but the proxy's answer stalled "
   "(less than 1 KB of it came in %1), so no crash identifier came back.",
   "The upload to the proxy that the environment names for {server} stalled before the report was sent whole (less "
   "than 1 KB moved in %1), so the report did not arrive{there}.",
   "The upload to the proxy that the environment names for {server} stalled (less than 1 KB moved in %1), and the "
   "report had not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::TunnelStalled, Fill::Idle, nullptr,
   "The proxy that the environment names for {server} said it made a way to {that}, but no secure connection "
   "came through it within %1, so the report was not sent{there}."},
  // The proxy, or a gateway behind it that may be the crash server's own, says so; neither reading can be
  // told from the other.
  {Platform::UrlFailure::TunnelBroken, Fill::Nothing, nullptr,
   "The proxy that the environment names for {server} said it made a way to {that}, but the connection ended "
   "before a secure connection came through it, so the report was not sent{there}."},
  {Platform::UrlFailure::ProxyGateway, Fill::Words,
   "The report was sent whole to the proxy that the environment names for {server}, but the proxy answered with "
   "%1, as a proxy or gateway does that reached no {crash server} that answered, so no crash identifier came back.",
   "The proxy that the environment names for {server} answered with %1, as a proxy or gateway does that reached "
   "no {crash server} that answered, before the report was sent whole, so the report did not arrive{there}.",
   "The proxy that the environment names for {server} answered with %1, as a proxy or gateway does that reached "
   "no {crash server} that answered, and the report had not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::ProxyInsecure, Fill::Nothing, nullptr,
   "No secure connection to the proxy that the environment names for {server} could be made, so the report was "
   "not sent{there}."},
  // An http upload may go to the proxy whole before it asks: the proxy then has the report.
  {Platform::UrlFailure::ProxyAuthentication, Fill::Nothing,
   "The report was sent whole to the proxy that the environment names for {server}, but the proxy asks for "
   "credentials (HTTP status 407), so no crash identifier came back.",
   "The proxy that the environment names for {server} asks for credentials (HTTP status 407), so the report was "
   "not sent{there}.",
   "The proxy that the environment names for {server} asks for credentials (HTTP status 407), and the report had "
   "not gone out to it whole when the upload stopped."},
  {Platform::UrlFailure::ConnectionLost, Fill::Nothing,
   "The report was sent whole{to server}, but the connection to {that} broke off before its answer {came}, so no "
   "crash identifier came back.",
   "The connection to {server} broke off before the upload was complete."},
  {Platform::UrlFailure::NotHttp, Fill::Nothing,
   "The report was sent whole{to server}, but {that's} answer was not HTTP, so no crash identifier came back.",
   "{Server} answered with something that is not HTTP before the report was sent whole, so the report did not "
   "arrive{there}.",
   "{Server} answered with something that is not HTTP, and the report had not gone out{to it} whole when the "
   "upload stopped."},
  {Platform::UrlFailure::AnswerTooLarge, Fill::Nothing,
   "The report was sent whole{to server}, but {that's} answer was too large to read, so no crash identifier came "
   "back.",
   "{Server} sent an answer too large to read before the report was sent whole, so the report did not "
   "arrive{there}.",
   "{Server} sent an answer too large to read, and the report had not gone out{to it} whole when the upload "
   "stopped."},
  {Platform::UrlFailure::RefusedCoding, Fill::Nothing,
   "The report was sent whole{to server}, but {that's} answer came in a transfer coding that is not read, so no "
   "crash identifier came back.",
   "{Server} answered in a transfer coding that is not read before the report was sent whole, so the report did "
   "not arrive{there}.",
   "{Server} answered in a transfer coding that is not read, and the report had not gone out{to it} whole when the "
   "upload stopped."},
  // Once the report is out, only the answer's head and body count: a server that sends anything else
  // (chunk framing without end) has not answered.
  {Platform::UrlFailure::Stalled, Fill::Idle,
   "The report was sent whole{to server}, but {that's} answer stalled (less than 1 KB of it came in %1), so no "
   "crash identifier came back.",
   "{The upload} stalled before the report was sent whole (less than 1 KB moved in %1), so the report did not "
   "arrive{there}.",
   "{The upload} stalled (less than 1 KB moved in %1), and the report had not gone out{to it} whole when the "
   "upload stopped."},
  {Platform::UrlFailure::TimeLimit, Fill::TimeLimit,
   "The report was sent whole{to server}, but the upload was stopped because it took longer than %1, so no crash "
   "identifier came back.",
   "{The upload} was stopped because it took longer than %1, before the report was sent whole, so the report did "
   "not arrive{there}.",
   "{The upload} took longer than %1, and the report had not gone out{to it} whole when the upload stopped."},
  // A redirect is the answer of the server that gave it, to a request it read: once the report was out
  // whole, that server had the report and did not take it.
  {Platform::UrlFailure::RedirectToHttp, Fill::Nothing,
   "The report was sent whole{to server}, but {that} sent {the upload} on to an unencrypted address, which is not "
   "followed, so no crash identifier came back.",
   "{Server} sent {the upload} on to an unencrypted address, so the report was not sent{there}.",
   "{Server} sent {the upload} on to an unencrypted address, which is not followed, and the report had not gone "
   "out{to it} whole when the upload stopped."},
  {Platform::UrlFailure::RedirectDropsBody, Fill::Nothing,
   "The report was sent whole{to server}, but {that} sent {the upload} on to another page with a redirect that "
   "would not carry the report, so no crash identifier came back.",
   "{Server} sent {the upload} on to another page with a redirect that would not carry the report, so the report "
   "did not arrive{there}.",
   "{Server} sent {the upload} on to another page with a redirect that would not carry the report, and the report "
   "had not gone out{to it} whole when the upload stopped."},
  {Platform::UrlFailure::RedirectRefused, Fill::Nothing,
   "The report was sent whole{to server}, but {that} sent {the upload} on to something other than a well-formed "
   "http or https address, which is not followed, so no crash identifier came back.",
   "{Server} sent {the upload} on to something other than a well-formed http or https address, which is not "
   "followed, so the report did not arrive{there}.",
   "{Server} sent {the upload} on to something other than a well-formed http or https address, which is not "
   "followed, and the report had not gone out{to it} whole when the upload stopped."},
  {Platform::UrlFailure::RedirectsTooMany, Fill::Nothing,
   "The report was sent whole{to server}, but {that} sent {the upload} on again, past the 5 redirects that are "
   "followed, so no crash identifier came back.",
   "{Server} sent {the upload} on again, past the 5 redirects that are followed, so the report did not "
   "arrive{there}.",
   "{Server} sent {the upload} on again, past the 5 redirects that are followed, and the report had not gone "
   "out{to it} whole when the upload stopped."},
  // A redirect's round that could begin only once an end of the run had begun is not started: nothing went
  // to the address the redirect named.
  {Platform::UrlFailure::RedirectHeld, Fill::Nothing, nullptr,
   "The report was not sent{to server}, because the run had begun to end before the upload went there."},
  // Only the library's words say what happened.
  {Platform::UrlFailure::Other, Fill::Words,
   "The report was sent whole{to server}, but then the connection to {that} failed (%1), so no crash identifier "
   "came back.",
   "The connection to {server} failed before the report was sent whole (%1), so the report did not arrive{there}.",
   "The connection to {server} failed (%1), and the report had not gone out{to it} whole when the upload stopped."},
};

// Once the server took the report (a success not shown to come before the whole report), what ended its
// answer before a crash identifier came, from outside its bytes.
const Sentences kEndedEarly[] = {
  {Platform::UrlFailure::AnswerBrokenOff, Fill::Nothing, "{Server's answer} broke off before a crash identifier came.",
   nullptr},
  {Platform::UrlFailure::Stalled, Fill::Idle,
   "{Server's answer} stalled (less than 1 KB of it came in %1) before a crash identifier came.", nullptr},
  {Platform::UrlFailure::SecureConnectionFailed, Fill::Words,
   "The secure connection to {server} failed (%1) before a crash identifier came.", nullptr},
  {Platform::UrlFailure::TimeLimit, Fill::TimeLimit,
   "{The upload} was stopped because it took longer than %1, before a crash identifier came.", nullptr},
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

// A sentence with its server named, then its %1 filled: what fills it is outside text, and is never read
// for marks.
String Worded(const Sentences& found, const char* text, const Platform::LastWord& word, int hop,
              const std::string& message, int timeoutSeconds, int timeLimitSeconds)
{
  std::string named = NameTheServer(text, hop);
  // Whether the answer had begun is the exchange's, not the server's name: filled here.
  const std::string came = "{came}";
  const size_t at = named.find(came);
  if (at != std::string::npos)
    named.replace(at, came.size(), word.m_bAnswerBegun ? "came whole" : "came");
  return Filled(found, String(named.c_str()), message, timeoutSeconds, timeLimitSeconds);
}

String DescribeAtTheServer(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                           int timeLimitSeconds, const Platform::LastWord& word, int hop)
{
  using Platform::UrlFailure;
  // Without the library's words there is nothing to put in parentheses: the dialog's own text for a
  // network error stands in for a failure only they would tell.
  if (message.empty() && failure == UrlFailure::Other)
    return String();
  if (message.empty() && failure == UrlFailure::Insecure)
    return String(NameTheServer("No secure connection to {server} could be made.", hop).c_str());
  const Sentences* found = Find(kSentences, failure);
  if (found == nullptr)
    return String();
  return Worded(*found, SentenceFor(*found, word.m_reach), word, hop, message, timeoutSeconds, timeLimitSeconds);
}

// The address a redirect named, as the words name it, what: how the upload is called in them. No more than
// kMaxRedirects are followed, so the fifth redirect names the last address an upload can go to.
std::string AddressNamedAt(int hop, const char* what)
{
  static const char* const kAfterTheFirst[] = {"second", "third", "fourth", "fifth"};
  static_assert(std::size(kAfterTheFirst) + 1 == Platform::RedirectRule::kMaxRedirects, "an ordinal for each redirect");
  const int redirect = std::min(hop, Platform::RedirectRule::kMaxRedirects);
  const std::string who = redirect == 1 ? "the crash server" : std::string("the ") + kAfterTheFirst[redirect - 2] +
                                                                 " redirect";
  return "the address " + who + " sent " + what + " on to";
}

std::string Capitalized(std::string text)
{
  if (!text.empty())
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

} // namespace

std::string NameTheServer(const std::string& text, int hop)
{
  // After a redirect, the server a sentence is about is the one the redirect named: the server that gave it
  // was reached, and answered with the redirect, and did not take the report. The first redirect is the crash
  // server's; each one after it is the answer of the address the one before named, and is counted.
  // Its own name is kept for a later mention ("that address"), a possessive is never glued to the long name,
  // and neither is a word that tells of the report ("whole"), which goes before it.
  const bool crash = hop <= 0;
  const std::string server = crash ? "the crash server" : AddressNamedAt(hop, "the upload");
  const std::string capital = Capitalized(server);
  const struct
  {
    const char* mark;
    std::string name;
  } marks[] = {
    {"{server}", server},
    {"{Server}", capital},
    {"{Server's answer}", crash ? "The crash server's answer" : "The answer from " + server},
    {"{to server}", crash ? "" : " to " + server},
    {"{The upload}", crash ? "The upload" : "The upload to " + AddressNamedAt(hop, "it")},
    {"{that}", crash ? "the crash server" : "that address"},
    {"{that's}", crash ? "the crash server's" : "that address's"},
    {"{the server}", crash ? "the server" : "that address"},
    {"{the upload}", crash ? "the upload" : "it"},
    {"{it}", crash ? "it" : "the upload"},
    {"{crash server}", crash ? "crash server" : "server"},
    {"{there}", crash ? "" : " there"},
    {"{to it}", crash ? "" : " to it"},
    {"{report}", crash ? "the report" : "the whole report"},
    {"{whole}", crash ? " whole" : ""},
  };
  std::string named;
  size_t from = 0;
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', from))
  {
    named.append(text, from, open - from);
    const size_t close = text.find('}', open);
    const std::string mark = close == std::string::npos ? std::string() : text.substr(open, close - open + 1);
    const auto known =
      std::find_if(std::begin(marks), std::end(marks), [&mark](const auto& candidate) { return mark == candidate.mark; });
    if (known == std::end(marks))
    {
      // Not a mark of these: kept as it stands.
      named += '{';
      from = open + 1;
      continue;
    }
    named += known->name;
    from = close + 1;
  }
  named.append(text, from, std::string::npos);
  return named;
}

String DescribeNoServerAddress()
{
  return "The crash report names no crash server address.";
}

String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, const Platform::LastWord& word, int hop)
{
  return DescribeAtTheServer(failure, message, timeoutSeconds, timeLimitSeconds, word, hop);
}

String DescribeAnswerEndedEarly(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                                int timeLimitSeconds, int hop)
{
  const Sentences* found = Find(kEndedEarly, failure);
  if (found == nullptr)
    return String();
  return Worded(*found, found->m_sent, Platform::LastWord(), hop, message, timeoutSeconds, timeLimitSeconds);
}

String DescribeAnswerStatus(int status, bool byProxy, int hop)
{
  // A proxy that answers for the server may refuse the upload itself (its own rules, say): the server may
  // never have seen it.
  const std::string who = byProxy ? "The proxy that the environment names for {server}" : "{Server}";
  std::string sentence;
  if (status >= 200 && status <= 299)
    sentence = who + " answered with HTTP status %1 before the report had reached it whole, so that answer does not "
                     "show that the report arrived.";
  else if (byProxy)
    sentence = who + " answered with HTTP status %1, which may be its own or {that's}.";
  else
    sentence = who + " answered with HTTP status %1.";
  return String(NameTheServer(sentence, hop).c_str()).Arg(status);
}

} // namespace Crash
