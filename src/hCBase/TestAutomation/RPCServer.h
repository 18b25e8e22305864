#pragma once

namespace TestAutomation {

class RPCRequest;
class RPCReply;

// A request handler: the request's parameters, a pointer the bridge ignores, the reply to fill.
typedef void (*RPCHandler)(RPCRequest* request, void* context, RPCReply* reply);

// The automation server that the loadable library makes. The library and the bridge call each other
// through this table of virtual operations by position, so the order of the declarations below is a
// binary interface: never reorder, insert or remove one. The destructor takes positions 0 and 1.
class RPCServer
{
public:
  virtual ~RPCServer() = default;

  // 2: 0 when the server now listens on the port.
  virtual int Start(const char* serverName, int port) = 0;
  // 3
  virtual void Stop() = 0;
  // 4: runs the handlers of the pending requests on the calling thread.
  virtual void ProcessRequests() = 0;
  // 5: whether a client is connected; the bridge does not call it.
  virtual bool HasClient() { return false; }
  // 6
  virtual void RegisterHandler(const char* requestName, RPCHandler handler) = 0;
  // 7: forgets a handler; the bridge does not call it.
  virtual void UnregisterHandler(const char*) {}
  // 8
  virtual void RecordDialog(const char* title, const char* message, const char* buttons) = 0;
  // 9
  virtual void RecordEvent(const char* name, const char* detail, int value) = 0;
  // 10
  virtual void ReportTextValue(const char* text, unsigned int value) = 0;
  // 11
  virtual void NotifyWindowEvent(const char* title, const char* objectName, const char* event) = 0;
  // 12, from interface version 5 on (older libraries end their table before it): why the last Start
  // did not listen, naming what it could not use; null when it did.
  virtual const char* GetStartError() { return nullptr; }
};

// The two functions the library exports, looked up by these names.
typedef unsigned int (*RPCServerVersionFunction)();
typedef RPCServer* (*RPCServerCreateFunction)();

} // namespace TestAutomation
