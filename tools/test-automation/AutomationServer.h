#pragma once

#include "TestAutomation/RPCServer.h"
#include "XTestInput.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <map>
#include <string>

namespace TestAutomation {

// The library's server: UTF-8 JSON lines over a Unix socket in a folder only the user can enter, taken
// only from the user's own processes. All socket work happens inside ProcessRequests on the caller's
// thread, without blocking; the registered handlers run there too.
class AutomationServer : public RPCServer
{
public:
  static constexpr unsigned int kVersion = 4;
  static constexpr size_t kMaxClients = 16;
  static constexpr size_t kMaxLine = 1 << 20;
  static constexpr size_t kMaxQueued = 4 << 20;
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

  // The folder of the sockets: the user's runtime folder, else one in /tmp.
  static std::string SocketFolder();

private:
  struct Client
  {
    int m_fd = -1;
    std::string m_input;
    std::string m_output;
    // Sent every record as it is made (followRecords), so a recorder misses none when the program ends.
    bool m_bFollowing = false;
  };
  struct Pending
  {
    int m_clientId;
    std::string m_line;
  };

  void AcceptClients();
  void ReadClient(int id, Client& client);
  void FlushClient(int id);
  void CloseClient(int id);
  void Send(int id, const std::string& line);
  void SendError(int id, const nlohmann::json& requestId, const std::string& message);
  void HandleLine(int id, const std::string& line);
  bool HandleBuiltIn(const std::string& name, const nlohmann::json& params, class JsonReply& reply);
  void FollowRecords(int id, const nlohmann::json& params, class JsonReply& reply);
  void AddRecord(nlohmann::json record);

  std::string m_name;
  int m_port = 0;
  int m_listener = -1;
  std::string m_socketPath;
  int m_nextClientId = 1;
  std::map<int, Client> m_clients;
  std::deque<Pending> m_pending;
  std::map<std::string, RPCHandler> m_handlers;
  std::deque<nlohmann::json> m_records;
  unsigned long long m_nextSeq = 1;
  FILE* m_pRecordFile = nullptr;
  XTestInput m_input;
};

} // namespace TestAutomation
