#pragma once

// What the tables of certificate folders share: the certificates beyond the standard chain, the folders'
// layouts, and the verdicts asked of the platform's transfer and of curl.
#include "Platform/HttpReadStream.h"

#include "TestCertificates.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folder_cases {

using hc::test::CertificateFields;
using hc::test::TestCertificates;

inline const char* const kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok\n";
inline const char* const kUnknownIssuer = "unable to get local issuer certificate";

// The certificates of the tables beyond the standard chain, made once.
struct Others
{
  std::string m_otherRoot;    // a root that vouches for nothing here
  std::string m_impostorRoot; // the root's name on another key
  std::string m_expiredRoot;  // the root, on its key, expired
  std::string m_revocations;  // the root's revocation list, revoking nothing
  std::string m_serverRevoked; // the intermediate's revocation list, revoking the server's certificate
  std::string m_recasedRoot;  // the root's name in other capitals and spacing, on its key
  std::string m_proxyRoot;    // the root of the proxy's chain
  std::string m_proxyChain;
  std::string m_proxyKey;
};

inline const Others& GetOthers()
{
  static const Others others = [] {
    Others made;
    made.m_otherRoot = TestCertificates::Make({"Other Root", 3});
    made.m_impostorRoot = TestCertificates::Make({"Test Root", 4});
    CertificateFields expired{"Test Root", 0};
    expired.m_iFromDays = -30;
    expired.m_iUntilDays = -1;
    made.m_expiredRoot = TestCertificates::Make(expired);
    made.m_revocations = TestCertificates::MakeRevocations("Test Root", 0);
    made.m_serverRevoked =
      TestCertificates::MakeRevocations("Test Intermediate", 1, TestCertificates::Standard().m_server);
    made.m_recasedRoot = TestCertificates::Make({"TEST   root", 0});
    made.m_proxyRoot = TestCertificates::Make({"Proxy Root", 4});
    CertificateFields proxy{"127.0.0.1", 5, "Proxy Root", 4};
    proxy.m_bCa = false;
    made.m_proxyChain = TestCertificates::Make(proxy);
    made.m_proxyKey = TestCertificates::KeyPem(5);
    return made;
  }();
  return others;
}

inline const std::string& Root()
{
  return TestCertificates::Standard().m_root;
}

inline const std::string& Intermediate()
{
  return TestCertificates::Standard().m_intermediate;
}

// The name the lookup reads a certificate's subject under, with another ending (".0", ".r0", ".00").
inline std::string Named(const std::string& certificate, const std::string& ending)
{
  return TestCertificates::HashedName(certificate).substr(0, 8) + ending;
}

inline std::string DamagedBlock()
{
  return "-----BEGIN CERTIFICATE-----\n*\n-----END CERTIFICATE-----\n";
}

// The exit status of curl asked for the address with the options and the environment's variables, or
// -1 when curl cannot be run here.
inline int CurlExit(const std::string& options, const std::string& url)
{
  const int status = std::system(("curl -sS --max-time 30 " + options + " -o /dev/null '" + url +
                                  "' </dev/null >/dev/null 2>&1")
                                   .c_str());
  return status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// What the platform's transfer (the update check's) makes of the address: empty when the answer arrived
// whole, otherwise why it failed.
inline std::string Fetch(const std::string& url)
{
  Platform::HttpReadStream stream(url, Platform::TransferBounds());
  if (!stream.Open())
    return "not opened";
  std::string body;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stream.GetStatus() == Platform::HttpReadStream::Status::Open && std::chrono::steady_clock::now() < deadline)
  {
    stream.Wait(100);
    unsigned char buffer[256];
    for (long count = 0; (count = stream.Read(buffer, sizeof(buffer))) > 0;)
      body.append(reinterpret_cast<const char*>(buffer), size_t(count));
  }
  if (stream.GetStatus() == Platform::HttpReadStream::Status::AtEnd)
    return body == "ok\n" ? std::string() : "answered " + body;
  return stream.GetStatus() == Platform::HttpReadStream::Status::Error ? stream.GetErrorMessage() : "not ended";
}

// Two folders, one list: SSL_CERT_DIR and curl's --capath name both.
struct Folders
{
  std::string m_first;
  std::string m_second;

  std::string List() const { return m_first + ":" + m_second; }
};

inline void Put(const std::string& folder, const std::string& name, const std::string& bytes)
{
  hc::test::WriteFileBytes(folder + "/" + name, bytes);
}

inline void Link(const std::string& folder, const std::string& name, const std::string& target)
{
  ASSERT_EQ(0, ::symlink(target.c_str(), (folder + "/" + name).c_str()));
}

// A folder beside the list's first, for files a link leads out to.
inline std::string Elsewhere(const Folders& folders)
{
  const std::string elsewhere = folders.m_first + "-elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  return elsewhere;
}

inline std::string Basename(const std::string& path)
{
  return path.substr(path.rfind('/') + 1);
}

// A listening socket's name in the file system, left there once the socket is closed.
inline void MakeSocket(const std::string& path)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  EXPECT_EQ(0, ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
  ::close(socket);
}

} // namespace folder_cases
