#include "Handlers.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace CrashServer {
namespace {

const char* const kRedirectedPrefix = "/redirected";

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

void Answer(const ServerConfig& config, httplib::Response& res, int status, std::string body)
{
  res.status = status;
  if (config.m_mode != Mode::Trickle)
  {
    res.set_content(body, "text/plain");
    return;
  }
  auto shared = std::make_shared<std::string>(std::move(body));
  const size_t piece = config.m_uTrickleBytes;
  const int delayMs = config.m_iTrickleDelayMs;
  res.set_chunked_content_provider("text/plain", [shared, piece, delayMs](size_t offset, httplib::DataSink& sink) {
    if (offset >= shared->size())
    {
      sink.done();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const size_t count = std::min(piece, shared->size() - offset);
    return sink.write(shared->data() + offset, count);
  });
}

} // namespace

void StopFlag::Set()
{
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSet = true;
  }
  m_changed.notify_all();
}

void StopFlag::Wait()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_bSet; });
}

namespace {

// The misbehaviours act once the whole request has been read, so that a client sees them as an
// answer (or the lack of one) to a complete request and not as a write that failed half-way.
bool HandleMode(const ServerConfig& config, StopFlag& stop, const httplib::Request& req,
                httplib::Response& res)
{
  switch (config.m_mode)
  {
  case Mode::Stall:
    stop.Wait();
    res.status = 503;
    return true;
  case Mode::Error500:
    // A body that would pass for a good answer, so that only the status tells the failure.
    Answer(config, res, 500, req.method == "GET" ? std::string("Alpha|99|L\n") : "CrashID=error-page\n");
    return true;
  case Mode::Redirect:
    if (req.path.rfind(kRedirectedPrefix, 0) == 0)
      return false;
    res.status = config.m_iRedirectStatus;
    res.set_header("Location", config.m_redirectTo.empty() ? kRedirectedPrefix + req.target
                                                           : config.m_redirectTo);
    return true;
  default:
    return false;
  }
}

std::string RoutedPath(const ServerConfig& config, const std::string& path)
{
  if (config.m_mode == Mode::Redirect && path.rfind(kRedirectedPrefix, 0) == 0)
    return path.substr(std::string(kRedirectedPrefix).size());
  return path;
}

} // namespace

void InstallHandlers(httplib::Server& server, const ServerConfig& config, UploadStore& store,
                     StopFlag& stop)
{
  server.Post(".*", [&config, &store, &stop](const httplib::Request& req, httplib::Response& res) {
    if (HandleMode(config, stop, req, res))
      return;
    if (!req.is_multipart_form_data())
    {
      Answer(config, res, 400, "expected multipart/form-data\n");
      return;
    }
    const std::string id = store.Store(req.files);
    // Stored first, so that a test that sees the upload knows the server has it, then answered after
    // the delay: what a client does meanwhile is the answer's to meet.
    std::this_thread::sleep_for(std::chrono::milliseconds(config.m_iAnswerDelayMs));
    if ((config.m_mode == Mode::IdThenStall || config.m_mode == Mode::HeadThenStall) && !id.empty())
    {
      // The identifier's whole line, or no byte of the body, and then nothing of the rest the length
      // promises.
      const std::string line = config.m_mode == Mode::IdThenStall ? "CrashID=" + id + "\n" : std::string();
      res.status = 200;
      res.set_content_provider(line.size() + 1000, "text/plain",
                               [line, &stop](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && !line.empty())
                                   return sink.write(line.data(), line.size());
                                 stop.Wait();
                                 return false;
                               });
      return;
    }
    if (id.empty())
      Answer(config, res, 500, "could not store the upload\n");
    else
      Answer(config, res, 200, config.m_mode == Mode::NoId ? std::string("OK\n") : "CrashID=" + id + "\n");
  });

  server.Get(".*", [&config, &stop](const httplib::Request& req, httplib::Response& res) {
    if (HandleMode(config, stop, req, res))
      return;
    std::string versions;
    if (RoutedPath(config, req.path) != "/products/versions/")
      Answer(config, res, 404, "not found\n");
    else if (config.m_versionsFile.empty() || !ReadWholeFile(config.m_versionsFile, versions))
      Answer(config, res, 404, "no version list\n");
    else
      Answer(config, res, 200, versions);
  });
}

} // namespace CrashServer
