#include "FaultPlan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace hc::test {
namespace {

// The errors a file system answers a read with, by name.
const struct
{
  const char* m_pName;
  int m_iError;
} kErrors[] = {
  {"EIO", EIO},           {"EAGAIN", EAGAIN},       {"EWOULDBLOCK", EWOULDBLOCK}, {"ENOSPC", ENOSPC},
  {"ESTALE", ESTALE},     {"ETIMEDOUT", ETIMEDOUT}, {"ENOTCONN", ENOTCONN},       {"EACCES", EACCES},
  {"EPERM", EPERM},       {"ENOENT", ENOENT},       {"EINTR", EINTR},             {"ENOMEM", ENOMEM},
  {"EFBIG", EFBIG},       {"EOVERFLOW", EOVERFLOW}, {"EINVAL", EINVAL},           {"ENXIO", ENXIO},
  {"EROFS", EROFS},       {"EDQUOT", EDQUOT},       {"ECONNRESET", ECONNRESET},   {"EHOSTDOWN", EHOSTDOWN},
  {"ENOLINK", ENOLINK},   {"EREMOTEIO", EREMOTEIO}, {"EBADF", EBADF},             {"EISDIR", EISDIR},
};

int ErrorNamed(const std::string& name)
{
  for (const auto& known : kErrors)
    if (name == known.m_pName)
      return known.m_iError;
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (end != name.c_str() && *end == '\0' && number > 0 && number < 4096)
    return static_cast<int>(number);
  return 0;
}

const char* LastName(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

} // namespace

std::string FaultPlan::Apply(const std::string& line)
{
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::string rest;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bStopped)
    return "error: stopped for good";
  if (command == "answer")
  {
    m_bStalled = m_bNonblockingEagain = m_bNoRename2 = m_bRenameEnospc = false;
    m_iReadError = 0;
    lock.unlock();
    m_admitted.notify_all();
    return "ok";
  }
  if (command == "read-fails")
  {
    std::string error;
    long long offset = -1;
    words >> error >> offset;
    const int number = ErrorNamed(error);
    if (number == 0 || offset < 0 || !words || (words >> rest))
      return "error: read-fails takes an error (EIO, EAGAIN ... or a number) and an offset";
    m_iReadError = number;
    m_readFailsAt = static_cast<off_t>(offset);
    return "ok";
  }
  if (words >> rest)
    return "error: " + command + " takes nothing more";
  if (command == "nonblocking-eagain")
    m_bNonblockingEagain = true;
  else if (command == "no-rename2")
    m_bNoRename2 = true;
  else if (command == "rename-enospc")
    m_bRenameEnospc = true;
  else if (command == "stall")
    m_bStalled = true;
  else if (command == "stop")
    m_bStopped = true;
  else
    return "error: unknown command " + command;
  return "ok";
}

void FaultPlan::Admit()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  m_admitted.wait(lock, [this] { return !m_bStalled && !m_bStopped; });
}

int FaultPlan::JudgeRead(bool nonblocking, off_t offset, size_t& count)
{
  std::lock_guard<std::mutex> guard(m_mutex);
  if (nonblocking && m_bNonblockingEagain)
    return EAGAIN;
  if (m_iReadError == 0)
    return 0;
  if (offset >= m_readFailsAt)
    return m_iReadError;
  if (static_cast<off_t>(count) > m_readFailsAt - offset)
    count = static_cast<size_t>(m_readFailsAt - offset);
  return 0;
}

int FaultPlan::JudgeRename(const char* from, const char* to, unsigned int flags)
{
  std::lock_guard<std::mutex> guard(m_mutex);
  if (flags != 0 && m_bNoRename2)
    return ENOSYS;
  if (m_bRenameEnospc && std::strlen(LastName(to)) > std::strlen(LastName(from)))
    return ENOSPC;
  return 0;
}

} // namespace hc::test
