#pragma once

#include "Platform/TransferBounds.h"
#include "Platform/UrlFailure.h"

#include <memory>
#include <string>

namespace Platform {

// An HTTP GET whose reply body one thread reads piece by piece: open it, let it work with Wait,
// take what has arrived with Read, until the status says the end or an error. Redirects are
// followed as RedirectRule allows; every bound is enforced while the bytes arrive (CurlTransfer), so
// no more than the bounds allow is ever held. Only Wakeup may be called from another thread.
class HttpReadStream
{
public:
  enum class Status
  {
    NotOpen,
    Open,  // the transfer runs, or bytes are still waiting to be read
    AtEnd, // the whole body has arrived and has been read
    Error, // the transfer failed
    Closed
  };

  // Domains of the errors: libcurl's result code, or a UrlFailure that says more (a bound, a redirect,
  // a coding, an answer that is not HTTP).
  static constexpr int kErrorDomainTransport = 1;
  static constexpr int kErrorDomainRefused = 2;

  HttpReadStream(const std::string& url, const TransferBounds& bounds);
  ~HttpReadStream();
  HttpReadStream(const HttpReadStream&) = delete;
  HttpReadStream& operator=(const HttpReadStream&) = delete;

  // Whether the text can be used as an address at all.
  static bool IsWellFormedURL(const std::string& url);

  // False when the stream could not be made or started. A transfer refused before it starts opens and
  // is in error at once; the trusted certificates an https address needs are read on a thread of their
  // own, and a Wait sees the transfer in error when they cannot be read.
  bool Open();
  // Lets the transfer work and waits at most timeoutMs for something to happen: bytes, the end,
  // an error or a Wakeup.
  void Wait(int timeoutMs);
  Status GetStatus() const;
  // True when Read would not return 0: bytes are waiting, or an error is.
  bool HasBytesAvailable() const;
  // Up to maxCount bytes; 0 when none are waiting; -1 once the transfer failed and every byte that
  // had arrived was read.
  long Read(unsigned char* buffer, size_t maxCount);
  int GetErrorDomain() const;
  int GetErrorCode() const;
  // Once in error: why, in words.
  UrlFailure GetFailure() const;
  std::string GetErrorMessage() const;
  // The final HTTP status (after redirects); 0 before one arrived.
  int GetResponseCode() const;
  // Ends a Wait on another thread at once (and the next one, when none is under way).
  void Wakeup();
  // Stops the transfer and frees it, without waiting for a name lookup under way. Reading afterwards
  // gives nothing.
  void Close();

private:
  class Impl;
  std::unique_ptr<Impl> m_pImpl;
};

} // namespace Platform
