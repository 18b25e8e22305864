#pragma once

// The real automation library loaded as the application loads it, with a runtime folder of its own, and
// raw clients on its socket. The server runs on the test's thread: reading a reply turns its crank.

#include "ScopedEnv.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "TestAutomation/RPCServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using hc::test::ScopedEnv;
using nlohmann::json;
using TestAutomation::RPCReply;
using TestAutomation::RPCRequest;
using TestAutomation::RPCServer;

class ServerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char folder[] = "/tmp/hc-automation-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_runtime = folder;
    m_pEnv.reset(new ScopedEnv("XDG_RUNTIME_DIR", m_runtime.c_str()));
    m_pLibrary = dlopen(HC_TEST_AUTOMATION_REAL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_pLibrary, nullptr) << dlerror();
    m_create = reinterpret_cast<RPCServer* (*)()>(dlsym(m_pLibrary, "RPCServer_Create"));
    ASSERT_NE(m_create, nullptr);
    m_pServer.reset(m_create());
  }
  void TearDown() override
  {
    for (int fd : m_clients)
      close(fd);
    m_pServer.reset();
    if (m_pLibrary)
      dlclose(m_pLibrary);
    system(("rm -rf " + m_runtime).c_str());
  }

  std::string SocketPath(int port) const { return m_runtime + "/hCTestAutomation/" + std::to_string(port) + ".sock"; }

  int Connect(int port = 54321)
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath(port).c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    m_clients.push_back(fd);
    return fd;
  }

  // Sends all of it; the server reads on the same thread, so its crank turns while the socket is full.
  void Write(int fd, const std::string& text)
  {
    size_t done = 0;
    for (int round = 0; done < text.size() && round < 100000; ++round)
    {
      const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        done += static_cast<size_t>(n);
      else if (errno == EAGAIN || errno == EWOULDBLOCK)
        m_pServer->ProcessRequests();
      else
        return;
    }
  }

  // The next line from the server, turning the server's crank meanwhile; "<closed>" when it hung up.
  std::string ReadLine(int fd, RPCServer* server = nullptr)
  {
    server = server ? server : m_pServer.get();
    std::string& buffer = m_buffers[fd];
    for (int round = 0; round < 2000; ++round)
    {
      const size_t end = buffer.find('\n');
      if (end != std::string::npos)
      {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      server->ProcessRequests();
      pollfd ready{ fd, POLLIN, 0 };
      if (poll(&ready, 1, 5) > 0)
      {
        char chunk[65536];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
          return "<closed>";
        buffer.append(chunk, static_cast<size_t>(n));
      }
    }
    return "<timeout>";
  }

  json Call(int fd, const std::string& line)
  {
    Write(fd, line + "\n");
    const std::string reply = ReadLine(fd);
    return json::parse(reply, nullptr, false);
  }

  std::string m_runtime;
  std::unique_ptr<ScopedEnv> m_pEnv;
  void* m_pLibrary = nullptr;
  RPCServer* (*m_create)() = nullptr;
  std::unique_ptr<RPCServer> m_pServer;
  std::vector<int> m_clients;
  std::map<int, std::string> m_buffers;
};
