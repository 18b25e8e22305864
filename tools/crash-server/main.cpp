// Loopback crash and update server for the tests and the demo. It prints "listening on PORT" once
// it accepts connections and runs until SIGTERM or SIGINT.

#include "Handlers.h"
#include "RecordingServer.h"
#include "SelfSignedCertificate.h"
#include "ServerConfig.h"
#include "UploadStore.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>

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

  for (const std::string& folder : {config.m_storeDir, config.m_rawLogDir})
  {
    if (!folder.empty())
      ::mkdir(folder.c_str(), 0700);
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
