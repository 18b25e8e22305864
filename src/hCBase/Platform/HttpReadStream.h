#pragma once

#include <memory>
#include <string>

namespace Platform {

// An HTTP GET whose reply body one thread reads piece by piece: open it, let it work with Wait,
// take what has arrived with Read, until the status says the end or an error. Redirects are
// followed as RedirectRule allows. Only Wakeup may be called from another thread.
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

  // Domain of the errors: the code is then libcurl's result code.
  static constexpr int kErrorDomainTransport = 1;

  explicit HttpReadStream(const std::string& url);
  ~HttpReadStream();
  HttpReadStream(const HttpReadStream&) = delete;
  HttpReadStream& operator=(const HttpReadStream&) = delete;

  // Whether the text can be used as an address at all.
  static bool IsWellFormedURL(const std::string& url);

  // False when the stream could not be made or started.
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
  // The final HTTP status (after redirects); 0 before one arrived.
  int GetResponseCode() const;
  // Ends a Wait on another thread at once (and the next one, when none is under way).
  void Wakeup();
  // Stops the transfer and frees it. Reading afterwards gives nothing.
  void Close();

private:
  class Impl;
  std::unique_ptr<Impl> m_pImpl;
};

} // namespace Platform
