// A stand-in automation library: which exports it has and what version it gives are chosen when it is
// built; the busy ports come from the environment.

#include "../FakeAutomationTables.h"

#include <cstdlib>

using namespace fake_automation;

// Only the type information of the server's interface, under its name, for the table.
namespace TestAutomation {
class RPCServer
{
public:
  virtual ~RPCServer();
};
RPCServer::~RPCServer() = default;
} // namespace TestAutomation

#ifdef FAKE_VERSION
extern "C" __attribute__((visibility("default"))) unsigned int RPCServer_Version()
{
  return FAKE_VERSION;
}
#endif

#ifndef FAKE_NO_CREATE
extern "C" __attribute__((visibility("default"))) ServerObject* RPCServer_Create()
{
  ServerObject* server = new ServerObject{ ServerTable(&typeid(TestAutomation::RPCServer)), new ServerLog() };
  const char* busy = std::getenv("FAKE_AUTOMATION_BUSY_PORTS");
  server->m_pLog->m_busyPorts = busy ? std::atoi(busy) : 0;
  return server;
}
#endif
