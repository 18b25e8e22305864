// hc-fuse-fixture: a small FUSE file system for tests that meet one failing as real ones do.
#include "ControlChannel.h"
#include "FaultPlan.h"
#include "PassThrough.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUsage =
  "usage: hc-fuse-fixture --backing FOLDER --mount FOLDER --control SOCKET [--fault LINE]...\n"
  "                       [-- COMMAND [ARGUMENT...]]\n"
  "\n"
  "Serves FOLDER as it is at the mount point (run as root), without caching, and fails on command. Each\n"
  "line written to the Unix socket SOCKET is a command, answered with \"ok\" once it has taken effect for\n"
  "the requests that follow, or with \"error: \" and why:\n"
  "  answer                   serve normally; held requests are answered\n"
  "  read-fails ERRNO OFFSET  a read at or past byte OFFSET of a file fails with ERRNO (EIO, EAGAIN ... or\n"
  "                           a number); one that starts before OFFSET is cut short there\n"
  "  nonblocking-eagain       a read of a file opened with O_NONBLOCK answers EAGAIN; blocking reads are\n"
  "                           served\n"
  "  no-rename2               a rename with flags answers ENOSYS (the caller gets EINVAL, and the kernel\n"
  "                           asks no more for this mount); a plain rename works\n"
  "  rename-enospc            a rename to a longer name fails with ENOSPC\n"
  "  stall                    every request is held unanswered until \"answer\"\n"
  "  stop                     nothing is answered any more, for good\n"
  "Faults add up; \"answer\" ends them all but \"stop\". Each --fault LINE is such a command, in\n"
  "effect from the first request on. Killing the program fails every held request with\n"
  "ECONNABORTED, and every later one with ENOTCONN.\n"
  "\n"
  "Without a command it mounts where it is, prints \"ready\" once mounted, and serves until it is killed\n"
  "or its standard input ends. With a command it first moves to a mount namespace of its own, runs the\n"
  "command there once mounted, passes SIGTERM, SIGINT and SIGHUP on to it, and ends as the command ended\n"
  "(by the same signal, if a signal ended it).\n";

// The command's pointers refer to main's own argument strings, which live as long as the process,
// so nothing is copied.
struct Options
{
  std::string m_sBacking;
  std::string m_sMount;
  std::string m_sControl;
  std::vector<std::string> m_faults;
  std::vector<char*> m_command;
};

// False sends main to the usage text. A repeated --backing, --mount or --control replaces the
// earlier value, while each --fault is added in order.
bool ReadOptions(int count, char** arguments, Options& options)
{
  for (int i = 1; i < count; ++i)
  {
    const std::string option = arguments[i];
    if (option == "--")
    {
      // Everything after "--" belongs to the command, even words that look like options: "-- ls
      // -l" gives {"ls", "-l"}.
      options.m_command.assign(arguments + i + 1, arguments + count);
      if (options.m_command.empty())
        return false;
      break;
    }
    // Each option takes a value, so one standing last is refused before ++i could step onto the
    // null that ends the array.
    if (i + 1 >= count)
      return false;
    if (option == "--backing")
      options.m_sBacking = arguments[++i];
    else if (option == "--mount")
      options.m_sMount = arguments[++i];
    else if (option == "--control")
      options.m_sControl = arguments[++i];
    else if (option == "--fault")
      options.m_faults.emplace_back(arguments[++i]);
    else
      return false;
  }
  return !options.m_sBacking.empty() && !options.m_sMount.empty() && !options.m_sControl.empty();
}

int Fail(const std::string& why)
{
  std::fprintf(stderr, "hc-fuse-fixture: %s\n", why.c_str());
  return 1;
}

// Mounts made from here on are seen by this process and its children only, and none from outside
// reaches them.
std::string EnterMountNamespace()
{
  // unshare moves only the calling thread, so this has to run before other threads start; those
  // inherit the new namespace.
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("cannot make a mount namespace: ") + std::strerror(errno);
  // A new namespace starts with copies of the old mounts, which may still be shared with it;
  // without this step the mount could show up outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  return "";
}

void Serve(fuse* system)
{
  fuse_loop_config* config = fuse_loop_cfg_create();
  // Held requests each keep a thread; the rest are held in the kernel's queue.
  fuse_loop_cfg_set_max_threads(config, 64);
  // Blocks until the session ends, for instance by an unmount. Requests run on several threads at
  // once, so the operations must bear being called in parallel.
  fuse_loop_mt(system, config);
  fuse_loop_cfg_destroy(config);
}

// The command's process ID, or 0 before it is started. PassOn tests for that because kill with 0
// would signal the whole process group.
volatile sig_atomic_t g_command = 0;

void PassOn(int signal)
{
  if (g_command > 0)
    ::kill(g_command, signal);
}

// Runs the command, and ends as it ended.
[[noreturn]] void RunCommand(std::vector<char*> command)
{
  // execvp finds the end of the arguments by a null pointer.
  command.push_back(nullptr);
  // SA_RESTART is left out, so a passed-on signal can interrupt waitpid; the loop around it then
  // waits again.
  struct sigaction passOn{};
  passOn.sa_handler = PassOn;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(signal, &passOn, nullptr);
  // The death signal set in the child follows the thread that forked it. This is the main thread,
  // which stays until the program ends.
  const pid_t child = ::fork();
  if (child == 0)
  {
    // The command does not outlive the file system it was given.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // An ignored signal stays ignored across execvp, and main ignores SIGPIPE. The other three
    // would run PassOn until the exec, where g_command is still 0, and be lost.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
      std::signal(signal, SIG_DFL);
    ::execvp(command[0], command.data());
    std::fprintf(stderr, "hc-fuse-fixture: cannot run %s: %s\n", command[0], std::strerror(errno));
    ::_exit(127);
  }
  if (child < 0)
    ::_exit(Fail(std::string("cannot start the command: ") + std::strerror(errno)));
  g_command = child;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
  {
  }
  if (WIFSIGNALED(status))
  {
    // Back to the default action, so that the signal ends this process too and its parent sees the
    // same cause. If it does not, the exit code tells it: 143 for SIGTERM (128 + 15).
    std::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
    ::_exit(128 + WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Ends the program once its standard input ends: the process that started it has gone.
void EndWithStandardInput()
{
  std::thread([] {
    char buffer[64];
    for (;;)
    {
      // The input itself is thrown away; only its end matters. A read error other than EINTR
      // counts as the end too.
      const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
      if (count == 0 || (count < 0 && errno != EINTR))
        ::_exit(0);
    }
  }).detach();
}

} // namespace

int main(int count, char** arguments)
{
  if (count == 2 && (std::string(arguments[1]) == "--help" || std::string(arguments[1]) == "-h"))
  {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  if (!ReadOptions(count, arguments, options))
  {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Writing to a peer that has closed its end then fails with EPIPE instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (!options.m_command.empty())
  {
    if (const std::string why = EnterMountNamespace(); !why.empty())
      return Fail(why);
  }
  // Static because detached threads go on using these objects; once serving, the program leaves
  // through _exit, which runs no destructors under them.
  static hc::test::FaultPlan plan;
  static hc::test::PassThrough passThrough(options.m_sBacking, plan);
  static hc::test::ControlChannel control(options.m_sControl, plan);
  if (!control.Problem().empty())
    return Fail(control.Problem());
  // Applied before the mount, so that they hold from the first request and a refused line ends the
  // program with nothing mounted.
  for (const std::string& fault : options.m_faults)
  {
    if (const std::string answer = plan.Apply(fault); answer != "ok")
      return Fail("--fault " + fault + ": " + answer);
  }

  char name[] = "hc-fuse-fixture";
  char optionSwitch[] = "-o";
  // allow_other admits users other than the one who mounted. default_permissions makes the kernel
  // check owners and modes, which the operations do not do themselves.
  char mountOptions[] = "allow_other,default_permissions,fsname=hc-fuse-fixture,subtype=hc-fuse-fixture";
  char* fuseArguments[] = {name, optionSwitch, mountOptions, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, fuseArguments);
  fuse* system = fuse_new(&args, &hc::test::PassThrough::Operations(), sizeof(fuse_operations), &passThrough);
  if (system == nullptr)
    return Fail("cannot make the file system");
  if (fuse_mount(system, options.m_sMount.c_str()) != 0)
    return Fail("cannot mount on " + options.m_sMount);
  control.Start();
  if (!options.m_command.empty())
  {
    // Serving needs a thread of its own: RunCommand keeps this one waiting for a command whose
    // file accesses must be answered meanwhile.
    std::thread([system] { Serve(system); }).detach();
    RunCommand(options.m_command);
  }
  // Only without a command, since a command inherits standard input and reads it itself.
  EndWithStandardInput();
  std::fputs("ready\n", stdout);
  // Standard output to a pipe is buffered, so without the flush the waiting process would not see
  // the line. Requests made before Serve runs wait in the kernel's queue.
  std::fflush(stdout);
  Serve(system);
  ::_exit(0);
}
