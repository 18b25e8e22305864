#pragma once

namespace Platform {

// Why a transfer failed, so that people can be told in words of their own rather than the library's.
enum class UrlFailure
{
  Other,             // see the library's message
  BadAddress,        // malformed, or neither http nor https
  Unreachable,       // no connection: the name is unknown, the connection was refused or took too long
  Insecure,          // no trusted TLS connection could be made
  ConnectionLost,    // the connection broke off, or the server closed it without an answer
  Stalled,           // less than UrlRequest::kMinProgressBytes moved within the idle time-out
  TimeLimit,         // the whole exchange took longer than its time limit
  RedirectToHttp,    // an https address sent the request to an http one
  RedirectDropsBody, // a redirect would have sent the request on without its body
  RedirectRefused    // a redirect to another kind of address, or too many of them
};

} // namespace Platform
