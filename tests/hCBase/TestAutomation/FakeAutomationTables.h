#pragma once

// Objects with hand-made tables of operations laid out by position, as the automation library and the
// bridge exchange them. They are built without the bridge's headers, so a declaration moved there
// lands on the wrong entry here and the tests see it.

#include <map>
#include <typeinfo>
#include <string>
#include <utility>
#include <vector>

namespace fake_automation {

typedef void (*Handler)(void* request, void* context, void* reply);

// What the fake server saw: every call by name and arguments, in order, and the handlers by name.
struct ServerLog
{
  std::vector<std::string> m_calls;
  std::vector<std::pair<std::string, Handler>> m_handlers;
  int m_busyPorts = 0;
};

struct ServerObject
{
  void* const* m_pTable;
  ServerLog* m_pLog;
};

struct RequestObject
{
  void* const* m_pTable;
  std::map<std::string, std::string> m_strings;
  std::map<std::string, bool> m_bools;
};

struct ReplyObject
{
  void* const* m_pTable;
  std::vector<std::pair<std::string, std::string>> m_values;
  std::vector<std::string> m_errors;
};

inline std::string Text(const char* text)
{
  return text ? std::string(text) : std::string("<null>");
}

// --- server: 0 and 1 destructor, 2 Start, 3 Stop, 4 ProcessRequests, 6 RegisterHandler, 8 RecordDialog,
// 9 RecordEvent, 10 ReportTextValue, 11 NotifyWindowEvent, 12 GetStartError (version 5 on) ------------

inline void ServerDestroy(ServerObject* self)
{
  self->m_pLog->m_calls.push_back("destroy");
}
inline void ServerDelete(ServerObject* self)
{
  ServerDestroy(self);
  delete self->m_pLog;
  delete self;
}
inline int ServerStart(ServerObject* self, const char* name, int port)
{
  self->m_pLog->m_calls.push_back("Start " + Text(name) + " " + std::to_string(port));
  return port < 54321 + self->m_pLog->m_busyPorts ? 1 : 0;
}
inline void ServerStop(ServerObject* self)
{
  self->m_pLog->m_calls.push_back("Stop");
}
inline void ServerProcess(ServerObject* self)
{
  self->m_pLog->m_calls.push_back("ProcessRequests");
}
inline void ServerUnused(ServerObject* self)
{
  self->m_pLog->m_calls.push_back("unused position");
}
inline void ServerRegister(ServerObject* self, const char* name, Handler handler)
{
  self->m_pLog->m_calls.push_back("RegisterHandler " + Text(name));
  self->m_pLog->m_handlers.emplace_back(Text(name), handler);
}
inline void ServerRecordDialog(ServerObject* self, const char* title, const char* message, const char* buttons)
{
  self->m_pLog->m_calls.push_back("RecordDialog " + Text(title) + "|" + Text(message) + "|" + Text(buttons));
}
inline void ServerRecordEvent(ServerObject* self, const char* name, const char* detail, int value)
{
  self->m_pLog->m_calls.push_back("RecordEvent " + Text(name) + "|" + Text(detail) + "|" + std::to_string(value));
}
inline void ServerReportText(ServerObject* self, const char* text, unsigned int value)
{
  self->m_pLog->m_calls.push_back("ReportTextValue " + Text(text) + "|" + std::to_string(value));
}
inline void ServerNotify(ServerObject* self, const char* title, const char* object, const char* event)
{
  self->m_pLog->m_calls.push_back("NotifyWindowEvent " + Text(title) + "|" + Text(object) + "|" + Text(event));
}
inline const char* ServerStartError(ServerObject* self)
{
  self->m_pLog->m_calls.push_back("GetStartError");
  return "/run/automation: owned by another user (uid 65534)";
}

// A table is laid out as the compiler lays one out: the offset to the object's top and the type
// information stand before the entries, so the sanitizer's type checks find what they look for.
inline void* const* ServerTable(const std::type_info* type)
{
  static void* const table[] = {
    nullptr, const_cast<std::type_info*>(type),
    reinterpret_cast<void*>(&ServerDestroy),      reinterpret_cast<void*>(&ServerDelete),
    reinterpret_cast<void*>(&ServerStart),        reinterpret_cast<void*>(&ServerStop),
    reinterpret_cast<void*>(&ServerProcess),      reinterpret_cast<void*>(&ServerUnused),
    reinterpret_cast<void*>(&ServerRegister),     reinterpret_cast<void*>(&ServerUnused),
    reinterpret_cast<void*>(&ServerRecordDialog), reinterpret_cast<void*>(&ServerRecordEvent),
    reinterpret_cast<void*>(&ServerReportText),   reinterpret_cast<void*>(&ServerNotify),
    reinterpret_cast<void*>(&ServerStartError),
  };
  return table + 2;
}

// --- request: 5 GetBool, 23 GetString; every other position is a trap ---------------------------------

inline void RequestTrap(RequestObject* self)
{
  self->m_strings["<trap>"] = "called";
}
inline bool RequestGetBool(RequestObject* self, const char* name)
{
  auto found = self->m_bools.find(Text(name));
  return found != self->m_bools.end() && found->second;
}
inline const char* RequestGetString(RequestObject* self, const char* name)
{
  auto found = self->m_strings.find(Text(name));
  return found == self->m_strings.end() ? nullptr : found->second.c_str();
}

inline void* const* RequestTable(const std::type_info* type)
{
  static void* table[24 + 2];
  for (void*& entry : table)
    entry = reinterpret_cast<void*>(&RequestTrap);
  table[0] = nullptr;
  table[1] = const_cast<std::type_info*>(type);
  table[2 + 5] = reinterpret_cast<void*>(&RequestGetBool);
  table[2 + 23] = reinterpret_cast<void*>(&RequestGetString);
  return table + 2;
}

// --- reply: 0 SetBool, 3 SetInt, 7 SetFloat, 9 SetString, 11 SetError, 12 HasError; others are traps ------

inline void ReplyTrap(ReplyObject* self)
{
  self->m_errors.push_back("<trap>");
}
inline void ReplySetBool(ReplyObject* self, bool value, const char* name)
{
  self->m_values.emplace_back(Text(name), value ? "true" : "false");
}
inline void ReplySetInt(ReplyObject* self, int value, const char* name)
{
  self->m_values.emplace_back(Text(name), std::to_string(value));
}
inline void ReplySetFloat(ReplyObject* self, float value, const char* name)
{
  self->m_values.emplace_back(Text(name), std::to_string(value));
}
inline void ReplySetString(ReplyObject* self, const char* value, const char* name)
{
  self->m_values.emplace_back(Text(name), "\"" + Text(value) + "\"");
}
inline void ReplySetError(ReplyObject* self, const char* message)
{
  self->m_errors.push_back(Text(message));
}
inline bool ReplyHasError(ReplyObject* self)
{
  return !self->m_errors.empty();
}

inline void* const* ReplyTable(const std::type_info* type)
{
  static void* table[13 + 2];
  for (void*& entry : table)
    entry = reinterpret_cast<void*>(&ReplyTrap);
  table[0] = nullptr;
  table[1] = const_cast<std::type_info*>(type);
  table[2 + 0] = reinterpret_cast<void*>(&ReplySetBool);
  table[2 + 3] = reinterpret_cast<void*>(&ReplySetInt);
  table[2 + 7] = reinterpret_cast<void*>(&ReplySetFloat);
  table[2 + 9] = reinterpret_cast<void*>(&ReplySetString);
  table[2 + 11] = reinterpret_cast<void*>(&ReplySetError);
  table[2 + 12] = reinterpret_cast<void*>(&ReplyHasError);
  return table + 2;
}

} // namespace fake_automation
