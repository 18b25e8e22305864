#pragma once

#include "RequestFields.h"
#include "TestAutomation/RPCServer.h"
#include "Util/NamedFile.h"
#include "XTestInput.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace TestAutomation {

// The library's server: UTF-8 JSON lines over a Unix socket in a folder only the user can enter, taken
// only from the user's own processes. All socket work happens inside ProcessRequests on the caller's
// thread, without blocking; the registered handlers run there too. Any process of the user may connect,
// so every line is outside input: what one client may make the application hold or do is bounded, and
// the clients take turns.
class AutomationServer : public RPCServer
{
public:
  static constexpr unsigned int kVersion = 5;
  // A new client past this many takes the place of the one idle longest.
  static constexpr size_t kMaxClients = 16;
  static constexpr size_t kMaxLine = 1 << 20;
  // Arrays and objects nested deeper are refused before parsing.
  static constexpr size_t kMaxDepth = 32;
  // A client with this many requests waiting (or kMaxLine bytes of them) is not read until they are
  // answered; the socket's own buffer then holds the client back.
  static constexpr size_t kMaxPendingPerClient = 8;
  // A client with this many reply bytes it has not read gets no more answers until it reads.
  static constexpr size_t kMaxUnsent = 1 << 20;
  // So all clients together hold at most kMaxClients × (kMaxPendingPerClient requests of kMaxLine bytes,
  // kMaxLine unread input, kMaxUnsent plus one reply of output), and run kRequestsPerTick per tick.
  static constexpr size_t kRequestsPerTick = 64;
  static constexpr size_t kRecordsKept = 10000;

  AutomationServer();
  ~AutomationServer() override;

  int Start(const char* serverName, int port) override;
  void Stop() override;
  void ProcessRequests() override;
  bool HasClient() override { return !m_clients.empty(); }
  void RegisterHandler(const char* requestName, RPCHandler handler) override;
  void UnregisterHandler(const char* requestName) override;
  void RecordDialog(const char* title, const char* message, const char* buttons) override;
  void RecordEvent(const char* name, const char* detail, int value) override;
  void ReportTextValue(const char* text, unsigned int value) override;
  void NotifyWindowEvent(const char* title, const char* objectName, const char* event) override;
  const char* GetStartError() override { return m_startError.empty() ? nullptr : m_startError.c_str(); }

  // The folder of the sockets: the user's runtime folder, else one in /tmp.
  static std::string SocketFolder();

private:
  struct Client
  {
    int m_fd = -1;
    std::string m_input;
    std::string m_output;
    // Lines read and not yet handled, oldest first; they go with the client.
    std::deque<std::string> m_pending;
    size_t m_pendingBytes = 0;
    // One of its requests is being handled: a nested loop must not answer its next one first.
    bool m_bBusy = false;
    std::chrono::steady_clock::time_point m_lastActive;
    XTestInput::Held m_held;
    // Sent every record as it is made (followRecords), so a recorder misses none when the program ends.
    bool m_bFollowing = false;
    // It shut its writing side: it is read no more, and closed once what it sent is answered.
    bool m_bInputEnded = false;
  };

  void AcceptClients();
  // Makes room for a new client by closing the one idle longest; false when every client is busy.
  bool DropIdlestClient();
  void ReadClient(int id);
  bool HasRoom(const Client& client) const;
  void TakeLines(Client& client);
  bool HandleNextRequest(int id);
  void FlushClient(int id);
  void CloseIfAnswered(int id);
  void CloseClient(int id);
  void Send(int id, const std::string& line);
  void SendError(int id, const nlohmann::json& requestId, const std::string& message);
  void HandleLine(int id, const std::string& line);
  void HandleOwnRequest(int id, const std::string& name, const RequestFields::OwnFields& fields,
                        class JsonReply& reply);
  void AddRecord(nlohmann::json record);

  std::string m_name;
  int m_port = 0;
  int m_listener = -1;
  std::string m_socketPath;
  std::string m_startError;
  int m_nextClientId = 1;
  std::map<int, Client> m_clients;
  std::map<std::string, RPCHandler> m_handlers;
  std::deque<nlohmann::json> m_records;
  unsigned long long m_nextSeq = 1;
  // HC_TEST_AUTOMATION_RECORD: every record is appended to it as a line. What the name holds when it
  // cannot be written (a FIFO, a device, a missing folder) is the server's start error.
  Util::NamedFile m_recordFile;
  std::string m_recordPath;
  std::string m_recordError;
  XTestInput m_input;
};

} // namespace TestAutomation
