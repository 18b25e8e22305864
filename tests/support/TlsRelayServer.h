#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <mutex>
#include <string>

namespace hc::test {

// A loopback TLS server of a test's own: it shows the chain it is given (the server's certificate first,
// then whatever else the server sends) and relays each connection's bytes, once its handshake is made,
// to a plain server on the backend port (a ScriptedHttpServer, say), one connection at a time. With
// offerHttp2 it picks "h2" when the client offers it, whatever the backend then speaks. With
// askClientCertificate it speaks TLS 1.3 only and refuses a client without a certificate, as TLS 1.3 does:
// after the client's handshake has ended, with the alert "certificate required"; it then reads what the
// client sends until the client goes, so that the alert is not lost to a reset.
class TlsRelayServer
{
public:
  TlsRelayServer(const std::string& chainPem, const std::string& keyPem, int backendPort, bool offerHttp2 = false,
                 bool askClientCertificate = false);
  // Stops at once, also in the middle of a relay.
  ~TlsRelayServer();
  TlsRelayServer(const TlsRelayServer&) = delete;
  TlsRelayServer& operator=(const TlsRelayServer&) = delete;

  bool IsRunning() const { return m_listener.GetPort() > 0; }
  int GetPort() const { return m_listener.GetPort(); }
  // "https://127.0.0.1:PORT", without a trailing slash.
  std::string GetBaseURL() const;
  // Handshakes made so far (connections whose client trusted the chain).
  int GetHandshakes() const { return m_iHandshakes.load(); }

  // What the server does once the backend's answer has begun, after relaying its first bytes: relay the
  // rest; write a record the client cannot read (bytes no key made) and close; or, over TLS 1.2 at most,
  // ask for a renegotiation with a client certificate, which its own TLS library then ends with the
  // fatal alert "internal error". Or, relaying none of the answer (the backend has read the request
  // whole), end the connection with its TLS library's fatal alert "bad record mac", as a server does
  // whose own read failed; write, at once, a record the client cannot read, and read what the client
  // still sends until it goes; fail a renegotiation as above; or, over TLS 1.3, ask the client for a
  // certificate after the handshake, which its own TLS library then ends, getting none, with the fatal alert
  // "certificate required". Set before the client connects.
  enum class OnceTheAnswerBegan
  {
    Relay,
    SendARecordNoKeyMade,
    FailARenegotiation,
    AlertInsteadOfTheAnswer,
    RecordNoKeyMadeInsteadOfTheAnswer,
    FailARenegotiationInsteadOfTheAnswer,
    AskACertificateInsteadOfTheAnswer
  };
  void SetOnceTheAnswerBegan(OnceTheAnswerBegan then) { m_then.store(then); }
  // Over TLS 1.3 only, write the alert of that number at warning level or fatal, as a server's TLS would:
  // one record under the server's key, after its session tickets. It comes in place of the answer (the
  // backend has read the request whole), which takes the place of what SetOnceTheAnswerBegan chose; with
  // SetAlertsAfterTheHead, in place of "bad record mac" after the head; with askClientCertificate, in place of
  // "certificate required", once the handshake that asked for a certificate ended without one (with session
  // tickets, they show the client that the server's handshake ended); with SetAlertInTheHandshake, in the
  // server's handshake. Then read what the client still sends until it goes, and close. Set before the client
  // connects.
  void SetAlertOfOurOwn(int alert, bool warning = false);
  // The alert of our own comes in the server's first flight, after its encrypted extensions, in place of the
  // rest (its certificate and its Finished), under its handshake key: before the client's handshake ended.
  void SetAlertInTheHandshake() { m_bAlertInTheHandshake.store(true); }
  // Speak TLS 1.2 at most.
  void SetTls12AtMost() { m_bTls12AtMost.store(true); }
  // Speak TLS 1.2 at most, and go on with a warning-level "unrecognized name" as the client's hello is read,
  // which the server's TLS library writes before its own hello: a server does this whose names do not include
  // the one it was given (or that was given none).
  void SetWarnsBeforeItsHello() { m_bWarnsBeforeItsHello.store(true); }
  // Send no session tickets, as a TLS 1.3 server that resumes no sessions may be set: nothing then shows the
  // client that the server's TLS took its handshake until an answer comes.
  void SetNoSessionTickets() { m_bNoSessionTickets.store(true); }
  // Speak TLS 1.0 at most, with the old signatures it needs, as a server long out of date does.
  void SetOnlyTls10() { m_bOnlyTls10.store(true); }
  // Close a refused handshake's connection at once, what the client still sends unread: its system then
  // resets the connection, and the client's next write fails, after the alert came.
  void SetClosesAtOnce() { m_bClosesAtOnce.store(true); }
  // Read only the first record of the request (its head), then end the connection with the fatal alert
  // "bad record mac" and close it at once, what the client still sends unread: its system resets the
  // connection, and the client's next write may fail before it read the alert. holds: through a small
  // receive buffer, write the alert only a moment later (the client meanwhile writes what its socket takes
  // of the rest), and instead of the close, wait until the client goes, the rest of the request unread.
  void SetAlertsAfterTheHead(bool holds = false);
  // The same without the alert: what a client sees of a server whose system dropped its alert, sent only
  // into its socket as the reset came.
  void SetResetsAfterTheHead() { m_bResetsAfterTheHead.store(true); }
  // Once the backend ends its connection (having read the request whole, say), reset the client's at once,
  // without TLS's close, right after what was relayed.
  void SetResetsWhenTheBackendEnds() { m_bResetsWhenTheBackendEnds.store(true); }
  // Through a small receive buffer, read only the first record of the request (its head), and a moment later
  // write answer, relaying nothing, and reset the connection at once (reset), end it with TLS's close and a
  // FIN (close), or neither; then wait, the rest of the request unread, until the client goes.
  void SetAnswersAfterTheHead(const std::string& answer, bool reset, bool close);

private:
  void Relay(int connection);

  void* m_pContext = nullptr;
  int m_iBackendPort = 0;
  std::atomic<int> m_iHandshakes{0};
  std::atomic<OnceTheAnswerBegan> m_then{OnceTheAnswerBegan::Relay};
  std::atomic<int> m_iAlertInsteadOfTheAnswer{-1};
  std::atomic<bool> m_bThatAlertWarns{false};
  std::atomic<bool> m_bOnlyTls10{false};
  std::atomic<bool> m_bTls12AtMost{false};
  std::atomic<bool> m_bWarnsBeforeItsHello{false};
  std::atomic<bool> m_bAlertInTheHandshake{false};
  bool m_bAsksForACertificate = false;
  std::atomic<bool> m_bNoSessionTickets{false};
  std::atomic<bool> m_bClosesAtOnce{false};
  std::atomic<bool> m_bAlertsAfterTheHead{false};
  std::atomic<bool> m_bHoldsAfterTheAlert{false};
  std::atomic<bool> m_bResetsAfterTheHead{false};
  std::atomic<bool> m_bResetsWhenTheBackendEnds{false};
  std::mutex m_answerLock;
  std::string m_answerAfterTheHead;
  bool m_bResetsAfterTheAnswer = false;
  bool m_bClosesAfterTheAnswer = false;
  LoopbackListener m_listener;
};

} // namespace hc::test
