// The two functions the application looks up by name.

#include "AutomationServer.h"

extern "C" __attribute__((visibility("default"))) unsigned int RPCServer_Version()
{
  return TestAutomation::AutomationServer::kVersion;
}

extern "C" __attribute__((visibility("default"))) TestAutomation::RPCServer* RPCServer_Create()
{
  return new TestAutomation::AutomationServer();
}
