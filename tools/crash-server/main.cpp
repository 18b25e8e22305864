// Loopback crash and update server for the tests and the demo. It prints "listening on PORT" once
// it accepts connections and runs until SIGTERM or SIGINT.

#include "Handlers.h"
#include "RecordingServer.h"
#include "SelfSignedCertificate.h"
#include "ServerConfig.h"
#include "UploadStore.h"

#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Makes the folder and those above it that are missing, as mkdir -p does. False, with the system's reason,
// when it is not then a folder this server may write into: every upload would be answered 500 without a word.
bool MakeWritableFolder(const std::string& folder, std::string& why)
{
  for (size_t end = folder.find('/', 1); ; end = folder.find('/', end + 1))
  {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
    {
      why = std::strerror(errno);
      return false;
    }
    if (end == std::string::npos)
      break;
  }
  struct stat info = {};
  const int error = ::stat(folder.c_str(), &info) != 0   ? errno
                    : !S_ISDIR(info.st_mode)                ? ENOTDIR
                    : ::access(folder.c_str(), W_OK | X_OK) ? errno
                                                            : 0;
  why = std::strerror(error);
  return error == 0;
}

} // namespace

int main(int argc, char** argv)
{
  CrashServer::ServerConfig config;
  if (!CrashServer::ParseCommandLine(argc, argv, config))
    return 2;

  // Block the stop signals before any thread exists, so that only the sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<CrashServer::SelfSignedCertificate> certificate;
  std::unique_ptr<httplib::Server> server;
  if (config.m_bTls)
  {
    certificate = std::make_unique<CrashServer::SelfSignedCertificate>();
    if (!certificate->IsValid())
    {
      std::cerr << "cannot make a certificate\n";
      return 1;
    }
    if (!config.m_certificateOut.empty() && !certificate->WriteCertificate(config.m_certificateOut.c_str()))
    {
      std::cerr << "cannot write the certificate to " << config.m_certificateOut << "\n";
      return 1;
    }
    auto secure = std::make_unique<httplib::SSLServer>(certificate->GetCertificate(), certificate->GetKey());
    SSL_CTX* context = secure->ssl_context();
    bool offered = true;
    if (!config.m_tlsCiphers.empty())
      offered = SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) == 1 &&
                SSL_CTX_set_cipher_list(context, config.m_tlsCiphers.c_str()) == 1 && SSL_CTX_set_dh_auto(context, 1) == 1;
    if (!config.m_tlsGroups.empty())
      offered = offered && SSL_CTX_set1_groups_list(context, config.m_tlsGroups.c_str()) == 1;
    if (!offered)
    {
      std::cerr << "cannot offer the ciphers or groups asked for\n";
      return 1;
    }
    server = std::move(secure);
  }
  else
  {
    server = std::make_unique<CrashServer::RecordingServer>(config);
  }

  const struct
  {
    const char* m_option;
    const std::string& m_folder;
  } folders[] = {{"--store", config.m_storeDir}, {"--raw-log", config.m_rawLogDir}};
  for (const auto& folder : folders)
  {
    std::string why;
    if (!folder.m_folder.empty() && !MakeWritableFolder(folder.m_folder, why))
    {
      std::cerr << "cannot use the folder " << folder.m_folder << " of " << folder.m_option << ": " << why << "\n";
      return 1;
    }
  }
  CrashServer::UploadStore store(config.m_storeDir);
  CrashServer::StopFlag stop;
  CrashServer::InstallHandlers(*server, config, store, stop);

  int port = config.m_iPort;
  if (port == 0)
    port = server->bind_to_any_port(config.m_host);
  else if (!server->bind_to_port(config.m_host, port))
    port = -1;
  if (port <= 0)
  {
    std::cerr << "cannot listen on " << config.m_host << ":" << config.m_iPort << "\n";
    return 1;
  }

  std::thread listener([&server] { server->listen_after_bind(); });
  std::printf("listening on %d\n", port);
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  stop.Set();
  server->stop();
  listener.join();
  return 0;
}
