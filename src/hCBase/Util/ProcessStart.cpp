/*
 * Fills the closed standard streams, then gives two signals a handler that does nothing, so that
 * the failing write returns its error.
 */
#include "Util/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace Util {
namespace {

void NoteWriteThatCannotLand(int)
{
}

void OpenClosedStandardStreams()
{
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
  {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
      continue;
    // open returns the lowest free descriptor, normally the closed stream itself; otherwise dup2
    // puts it there.
    const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null >= 0 && null != stream)
    {
      ::dup2(null, stream);
      ::close(null);
    }
  }
}

void HandleWritesThatCannotLand()
{
  for (const int signal : {SIGXFSZ, SIGPIPE})
  {
    struct sigaction now = {};
    // Only a default disposition is replaced; with SA_SIGINFO set, the handler is not in
    // sa_handler.
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO) != 0)
      continue;
    struct sigaction handled = {};
    handled.sa_handler = &NoteWriteThatCannotLand;
    handled.sa_flags = SA_RESTART;
    sigemptyset(&handled.sa_mask);
    ::sigaction(signal, &handled, nullptr);
  }
}

} // namespace

void PrepareProcessStart()
{
  OpenClosedStandardStreams();
  HandleWritesThatCannotLand();
}

} // namespace Util
