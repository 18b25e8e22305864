#include "CrashReporter/UploadFailureText.h"

#include "CrashReporter/ReportText.h"
#include "Platform/UrlConnection.h"
#include "Util/ShownName.h"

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

String DescribeAtTheServer(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                           int timeLimitSeconds, bool reportSent)
{
  using Platform::UrlFailure;
  switch (failure)
  {
    case UrlFailure::BadAddress:
      return "The crash report names a crash server address that cannot be used.";
    case UrlFailure::Unreachable:
      return "The crash server could not be reached.";
    case UrlFailure::Insecure:
      if (message.empty())
        return "No secure connection to the crash server could be made.";
      return String("No secure connection to the crash server could be made (%1), so the report was not sent.")
        .Arg(Shown(message));
    case UrlFailure::CertificateRefused:
      // The TLS library's reason, as curl gives it: an expired certificate and a server of another name
      // call for different people to act.
      return String("No secure connection to the crash server could be made: its certificate was refused (%1), so "
                    "the report was not sent.")
        .Arg(Shown(message));
    case UrlFailure::TlsAlert:
      // The server's TLS ended the exchange before its HTTP read anything, however much of the report had
      // been written into the connection.
      return String("The crash server refused the secure connection with the TLS alert \"%1\", so the report did "
                    "not arrive.")
        .Arg(Shown(message));
    case UrlFailure::SecureConnectionFailed:
      // The server's HTTP read the request (its answer had begun), or the TLS layer failed under a
      // connection that was still there.
      if (reportSent)
        return String("The report was sent whole, but the secure connection to the crash server failed (%1) before "
                      "its answer came, so no crash identifier came back.")
          .Arg(Shown(message));
      return String("The secure connection to the crash server failed (%1) before the upload was complete.")
        .Arg(Shown(message));
    case UrlFailure::UnusableCertificates:
      // The file is the user's own setting, and the server was never asked: the sentence names the
      // file and why it is refused, so that nobody looks for the fault at the crash server.
      return String("The report was not sent, because %1.").Arg(Shown(message));
    case UrlFailure::HandshakeStalled:
      return String("The crash server was reached, but it made no secure connection within %1, so the report was "
                    "not sent.")
        .Arg(Duration(timeoutSeconds));
    case UrlFailure::ProxyUnreachable:
      return "The proxy that the environment names for the crash server could not be reached, so the report was "
             "not sent.";
    case UrlFailure::ProxyFailed:
      // An http upload goes to the proxy whole before the proxy is to answer for the crash server.
      if (reportSent)
        return "The report was sent whole to the proxy that the environment names for the crash server, but the "
               "proxy gave no HTTP answer, so no crash identifier came back.";
      return "The proxy that the environment names for the crash server was reached, but it made no way to the "
             "crash server, so the report was not sent.";
    case UrlFailure::ProxyInsecure:
      return "No secure connection to the proxy that the environment names for the crash server could be made, "
             "so the report was not sent.";
    case UrlFailure::ProxyAuthentication:
      return "The proxy that the environment names for the crash server asks for credentials (HTTP status 407), "
             "so the report was not sent.";
    case UrlFailure::ConnectionLost:
      if (reportSent)
        return "The report was sent whole, but the connection to the crash server broke off before its answer "
               "came, so no crash identifier came back.";
      return "The connection to the crash server broke off before the upload was complete.";
    case UrlFailure::NotHttp:
      if (reportSent)
        return "The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier "
               "came back.";
      return "The crash server answered with something that is not HTTP before the report was sent whole, so the "
             "report did not arrive.";
    case UrlFailure::AnswerTooLarge:
      if (reportSent)
        return "The report was sent whole, but the crash server's answer was too large to read, so no crash "
               "identifier came back.";
      return "The crash server sent an answer too large to read before the report was sent whole, so the report "
             "did not arrive.";
    case UrlFailure::RefusedCoding:
      if (reportSent)
        return "The report was sent whole, but the crash server's answer came in a transfer coding that is not "
               "read, so no crash identifier came back.";
      return "The crash server answered in a transfer coding that is not read before the report was sent whole, "
             "so the report did not arrive.";
    case UrlFailure::Stalled:
      static_assert(Platform::UrlRequest::kMinProgressBytes == 1024, "the sentence names the amount");
      // Once the report is out, only the answer's head and body count: a server that sends anything else
      // (chunk framing without end) has not answered.
      if (reportSent)
        return String("The report was sent whole, but the crash server's answer stalled (less than 1 KB of it came "
                      "in %1), so no crash identifier came back.")
          .Arg(Duration(timeoutSeconds));
      return String("The upload stalled before the report was sent whole (less than 1 KB moved in %1), so the report "
                    "did not arrive.")
        .Arg(Duration(timeoutSeconds));
    case UrlFailure::TimeLimit:
      if (reportSent)
        return String("The report was sent whole, but the upload was stopped because it took longer than %1, so no "
                      "crash identifier came back.")
          .Arg(Duration(timeLimitSeconds));
      return String("The upload was stopped because it took longer than %1, before the report was sent whole, so the "
                    "report did not arrive.")
        .Arg(Duration(timeLimitSeconds));
    // A redirect is the server's answer to a request it read: once the report was out whole, it had the
    // report and did not take it.
    case UrlFailure::RedirectToHttp:
      if (reportSent)
        return "The report was sent whole, but the crash server sent the upload on to an unencrypted address, "
               "which is not followed, so no crash identifier came back.";
      return "The crash server sent the upload on to an unencrypted address, so the report was not sent.";
    case UrlFailure::RedirectDropsBody:
      if (reportSent)
        return "The report was sent whole, but the crash server sent the upload on to another page with a "
               "redirect that would not carry the report, so no crash identifier came back.";
      return "The crash server sent the upload on to another page with a redirect that would not carry the "
             "report, so the report did not arrive.";
    case UrlFailure::RedirectRefused:
      if (reportSent)
        return "The report was sent whole, but the crash server sent the upload on to an address it cannot go "
               "to, or too many times, so no crash identifier came back.";
      return "The crash server sent the upload on to an address it cannot go to, or too many times.";
    case UrlFailure::Other:
      break;
  }
  if (message.empty())
    return String();
  // The library's words may quote what the server sent, so they are shown as outside text is.
  const String words = Shown(message);
  if (reportSent)
    return String("The report was sent whole, but then the connection to the crash server failed (%1), so no crash "
                  "identifier came back.")
      .Arg(words);
  return String("The connection to the crash server failed before the report was sent whole (%1), so the report did "
                "not arrive.")
    .Arg(words);
}

} // namespace

String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, bool reportSent, bool redirected)
{
  using Platform::UrlFailure;
  const String sentence = DescribeAtTheServer(failure, message, timeoutSeconds, timeLimitSeconds, reportSent);
  // After a redirect, the server that failed is the one the crash server named: "the crash server could not
  // be reached" would be untrue of the one that was reached and answered. A redirect refused there is
  // still the crash server's own doing, as the sentence says.
  if (!redirected || failure == UrlFailure::RedirectToHttp || failure == UrlFailure::RedirectDropsBody ||
      failure == UrlFailure::RedirectRefused)
    return sentence;
  return sentence.Replace("the crash server", "the address the crash server sent the upload on to")
    .Replace("The crash server", "The address the crash server sent the upload on to");
}

} // namespace Crash
