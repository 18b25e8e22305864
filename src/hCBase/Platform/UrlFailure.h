#pragma once

namespace Platform {

// Why a transfer failed, so that people can be told in words of their own rather than the library's. The
// update check's error names a failure by its number ("Internal stream error 2, 11"): a new one goes last.
enum class UrlFailure
{
  Other,             // see the library's message
  BadAddress,        // malformed, or neither http nor https
  Unreachable,       // no connection to the server: its name is unknown, it refused or took too long
  Insecure,          // no trusted TLS connection could be made
  ConnectionLost,    // the connection broke off, or the server closed it without an answer
  Stalled,           // less than TransferBounds::kMinProgressBytes moved within the idle window
  TimeLimit,         // the whole exchange took longer than its time limit
  RedirectToHttp,    // an https address sent the request to an http one
  RedirectDropsBody, // a redirect would have sent the request on without its body
  RedirectRefused,   // a redirect to another kind of address than http or https, or to no address at all
  NotHttp,           // the server answered, but not in HTTP (no status line, or a status that is none)
  AnswerTooLarge,    // the answer's head, or a body that is refused past its bound, was too large
  RefusedCoding,     // the answer came in a transfer coding other than chunked, which is never decoded
  HandshakeStalled,  // the server took the connection but made no secure connection within the connect time
  ProxyUnreachable,  // no connection to the proxy the environment names: unknown, refused or took too long
  ProxyFailed,       // the proxy was reached but made no way to the server (refused it, or did not answer)
  UnusableCertificates, // the certificates SSL_CERT_FILE or SSL_CERT_DIR name cannot be read (or were not
                        // within the connect time): no TLS connection is tried
  ProxyInsecure,     // no trusted TLS connection to the https proxy the environment names could be made
  ProxyAuthentication, // the proxy answered for itself with 407: it asks for credentials, which are never sent
  CertificateRefused, // the TLS library refused the server's certificate: the message is only why ("certificate
                      // has expired"), in its words
  TlsAlert,           // the server's TLS refused the handshake with a fatal alert, for certain (before this end's
                      // handshake ended, or, in TLS 1.3, a certificate's alert after a handshake that asked for
                      // one, while nothing showed the server's had ended): the message is only the alert's name
                      // ("certificate required"); no request reached the server's HTTP
  SecureConnectionFailed, // the secure connection, once made (or once this end's handshake ended), failed in its
                          // TLS layer: any other alert of the server's that ended it (fatal, or in TLS 1.3 at
                          // warning level too), a record that could not be read (the message is only why, in the
                          // TLS library's words or naming the alert)
  ProxyStalled,           // the proxy that answers for an http server moved less than kMinProgressBytes within
                          // the idle window before its answer's head came whole
  TunnelStalled,          // the proxy answered its tunnel with success, but no secure connection came through it
                          // within the connect time: whether the server was ever reached is the proxy's word alone
  TunnelBroken,           // the proxy answered its tunnel with success, and the connection ended before anything of
                          // a server's TLS came through it: the message is why, in the libraries' words
  ProxyGateway,           // the proxy that answers for an http server answered 502 or 504, as a proxy or a gateway
                          // does that reached no server that answered: the message is the status
  AnswerBrokenOff,        // the final answer's head came whole, and the connection ended (closed or reset) before
                          // its body did: the answer is told by its status, its body is not whole
  RedirectHeld,           // the request was not sent to the address a redirect named: its owner let no request go
                          // out again by the time that round could begin (its program is ending)
  RedirectsTooMany,       // a redirect past the RedirectRule::kMaxRedirects that are followed
  // Not a failure: one past the last, so that every failure can be gone through. New ones go above it.
  Count
};

} // namespace Platform
