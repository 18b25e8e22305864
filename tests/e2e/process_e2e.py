#!/usr/bin/python3
"""End-to-end scenarios of what the reporter's process hands on and takes away: the signals the programs
the toolkit starts for it get, a report named by a symbolic link or by one of several names, and a move of
the report aside that a file system holds past the end's bound.

usage: process_e2e.py --list | --reporter EXE --server EXE --fonts FONTS.CONF [--render EXE] SCENARIO...
The options and the run are those of reporter_e2e.py, whose helpers these scenarios use.
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import reporter_e2e as e2e  # noqa: E402
from harness import ScenarioSkipped, check, centre, wait_for  # noqa: E402

SCENARIOS = {}

# SIGHUP, SIGINT and SIGTERM in the kernel's masks.
END_REQUESTS = (1 << (signal.SIGHUP - 1)) | (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1))
CHILD = 1 << (signal.SIGCHLD - 1)


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def become_subreaper():
    """Orphans of this process's descendants come to it rather than to init, so that programs a reporter
    started and left behind can still be found, and waited for."""
    if ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise ScenarioSkipped("this process cannot take the orphans of its descendants")


def descendants():
    """The processes below this one, by number."""
    found = []
    pending = [os.getpid()]
    while pending:
        pid = pending.pop()
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                    children = [int(child) for child in f.read().split()]
            except OSError:
                continue
            found += children
            pending += children
    return found


def status_of(pid, task=None):
    """The kernel's status lines of a process (or one of its threads) as a dict; empty once it is gone."""
    path = "/proc/%d/status" % pid if task is None else "/proc/%d/task/%s/status" % (pid, task)
    try:
        with open(path) as f:
            return dict(line.split(":\t", 1) for line in f.read().splitlines() if ":\t" in line)
    except OSError:
        return {}


def lasting_mask(pid, task=None, signals=~0):
    """The status of a process (or thread), looked at again for up to a second while it blocks any of the
    signals asked: GLib blocks every signal in a thread for the moment it makes a new thread (which starts
    from that mask), and a look at that moment is no mask the process lives with."""
    status = status_of(pid, task)
    for _ in range(20):
        if not status or int(status.get("SigBlk", "0"), 16) & signals == 0:
            break
        time.sleep(0.05)
        status = status_of(pid, task)
    return status


def ended(pid):
    """Reaps the process once it ended (it is a child of this one, or came to it); whether it has."""
    try:
        return os.waitpid(pid, os.WNOHANG)[0] == pid
    except ChildProcessError:
        return not os.path.exists("/proc/%d" % pid)


def block_every_signal():
    """What a crash handler often does before it starts the reporter: the mask survives fork and exec."""
    signal.pthread_sigmask(signal.SIG_SETMASK, signal.valid_signals())


def ignore_children_and_block_every_signal():
    """A crash handler, or the shell it runs, that ignores SIGCHLD too: an ignored signal survives exec. Its
    writes to a pipe whose reader had gone, and past its file-size limit, left a SIGPIPE and a SIGXFSZ
    pending behind the mask, which survive exec as well."""
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    block_every_signal()
    os.kill(os.getpid(), signal.SIGPIPE)
    os.kill(os.getpid(), signal.SIGXFSZ)


# What the reporter says when the bus the toolkit asks as it opens the display never answers (a slow or
# stuck accessibility bus launcher): the machine's buses, not the reporter, keep the window away.
BUS_UNANSWERED = re.compile(r"CrashReporter: opening the display \S+ waits for the socket \S+ to answer; "
                            r"nothing can be shown")


@scenario
def programs_the_toolkit_starts_get_no_signal_blocked():
    """Started without a session bus (`env -i` with only DISPLAY, as a `su -`, `sudo -iu` or ssh shell is),
    and by a starter that blocks every signal, with a SIGPIPE pending, and ignores SIGCHLD (a crash handler),
    the reporter runs, and the toolkit launches a
    session bus for the reporter, with its launcher's watch of the display, and the bus starts the
    accessibility bus. None of them has a signal blocked, nor has any thread of the reporter's SIGHUP,
    SIGINT or SIGTERM blocked but the one that takes them and GLib's own; none ignores SIGCHLD. They end
    with the display, as at a logout, instead of living on under init (the launcher could not watch its
    bus where SIGCHLD was ignored), and on SIGTERM. The window then comes, unless the buses this machine
    launched kept it away, which the reporter says."""
    if shutil.which("dbus-launch") is None:
        raise ScenarioSkipped("no dbus-launch: the toolkit cannot launch a session bus here")
    become_subreaper()
    run = e2e.new_run()
    bus_file = os.path.join(os.path.expanduser("~"), ".dbus", "session-bus")
    known_bus_files = set(os.listdir(bus_file)) if os.path.isdir(bus_file) else set()
    started = []
    try:
        _, report = e2e.served_report(run)
        before = set(descendants())
        # The sanitizer's own options only; the toolkit's environment is the one of a bare login shell.
        bare = {key: value for key, value in run.environment().items()
                if key in ("DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")}
        run.process = subprocess.Popen([run.reporter, report], env=bare, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True,
                                       preexec_fn=ignore_children_and_block_every_signal)
        reporter = run.process.pid

        def programs():
            return [pid for pid in descendants() if pid not in before and pid != reporter]

        def described(pids):
            return ", ".join("%s (%d) %s" % (status_of(pid).get("Name", "?"), pid, status_of(pid).get("State", "gone"))
                             for pid in pids) or "none"

        # The bus comes as the toolkit opens the display, before any window.
        try:
            wait_for(lambda: run.process.poll() is not None or
                     any(status_of(pid).get("Name") == "dbus-daemon" for pid in programs()), 60,
                     "the session bus the toolkit launches")
        except harness.ScenarioFailed as failure:
            raise harness.ScenarioFailed("%s; programs started: %s; the reporter's threads: %s; it said:\n%s" % (
                failure, described(programs()), run.threads_of_the_reporter(), run.output_so_far()))
        if run.process.poll() is not None:
            raise harness.ScenarioFailed("the reporter ended (%s) before the toolkit launched a bus; it said:\n%s" % (
                run.process.returncode, run.output_so_far()))
        for pid in programs():
            status = status_of(pid)
            status = lasting_mask(pid)
            check(int(status.get("SigBlk", "0"), 16) == 0, "%s (%d) has signals blocked: SigBlk %s" % (
                status.get("Name", "?"), pid, status.get("SigBlk")))
            check(int(status.get("SigIgn", "0"), 16) & CHILD == 0, "%s (%d) ignores SIGCHLD: SigIgn %s" % (
                status.get("Name", "?"), pid, status.get("SigIgn")))
        # The window's thread, which starts the toolkit's programs, and whose mask every thread of the
        # reporter's starts from (GLib blocks every signal in the threads of its own it makes).
        for task in os.listdir("/proc/%d/task" % reporter):
            status = lasting_mask(reporter, task, END_REQUESTS)
            name = status.get("Name", "?")
            if status and name not in ("hc-end-request", "gmain"):
                check(int(status.get("SigBlk", "0"), 16) & END_REQUESTS == 0,
                      "the reporter's thread %s has them blocked: SigBlk %s" % (name, status.get("SigBlk")))
        try:
            window = run.main_window()
        except harness.ScenarioFailed:
            if not BUS_UNANSWERED.search(run.output or ""):
                raise
            window = None
            for mark in e2e.SANITIZER_MARKS:
                check(mark not in run.output, "sanitizer report:\n" + run.output)
            print("note: %s" % BUS_UNANSWERED.search(run.output).group(0))
        if window is not None:
            run.display.click(window, centre(e2e.MAIN["Ignore Button"]))
            e2e.finish(run)
        # What the buses started meanwhile is the session's too.
        started = programs()
        names = {pid: status_of(pid).get("Name", "?") for pid in started}
        for pid in started:
            status = lasting_mask(pid)
            check(not status or int(status.get("SigBlk", "0"), 16) == 0,
                  "%s (%d) has signals blocked: SigBlk %s" % (names[pid], pid, status.get("SigBlk")))
        check(any(name == "dbus-launch" for name in names.values()),
              "no launcher watches the session bus: %s" % described(started))
        # A session's end: the display goes, and the bus's launcher ends the bus, and the accessibility bus
        # goes with it; then SIGTERM to whatever is left.
        run.display.stop()
        run.display = None
        for pid in started:
            try:
                wait_for(lambda: ended(pid), 10, "%s (%d) to end" % (names[pid], pid))
            except harness.ScenarioFailed:
                check(False, "%s (%d) lives on after the display's end: %s" % (names[pid], pid, status_of(pid)))
        for pid in started:
            if not ended(pid):
                os.kill(pid, signal.SIGTERM)
        for pid in started:
            try:
                wait_for(lambda: ended(pid), 10, "%s (%d) to end" % (names[pid], pid))
            except harness.ScenarioFailed:
                raise harness.ScenarioFailed("%s (%d) lives on after SIGTERM and the display's end: %s" % (
                    names[pid], pid, status_of(pid)))
    finally:
        for pid in started:
            if not ended(pid):
                os.kill(pid, signal.SIGKILL)
                ended(pid)
        run.close()
        if os.path.isdir(bus_file):
            for name in set(os.listdir(bus_file)) - known_bus_files:
                os.unlink(os.path.join(bus_file, name))


@scenario
def a_report_named_by_a_link_is_sent_once():
    """The host names its report through a symbolic link (a spool of links to the reports). Send posts it,
    and the report goes with its link: a next run on the report's own name finds nothing to send."""
    with e2e.new_run() as run:
        server, target = e2e.served_report(run)
        link = os.path.join(run.folder, "link.report")
        os.symlink(target, link)
        run.start(link)
        e2e.press_send(run, run.main_window())
        e2e.finish(run)
        check(e2e.said(run) == [], "printed %r" % run.output)
        check(len(server.posts()) == 1, "posted %s" % server.posts())
        check(not os.path.lexists(link), "the link is still there")
        check(not os.path.exists(target), "the report the link led to is still there, to be sent again")


@scenario
def a_report_of_two_names_says_where_it_stays():
    """The report has a second name (a hard link the host keeps): Send removes the name given, and the line
    says the report stays under another name."""
    with e2e.new_run() as run:
        server, report = e2e.served_report(run)
        other = os.path.join(run.folder, "kept.report")
        os.link(report, other)
        run.start(report)
        e2e.press_send(run, run.main_window())
        e2e.finish(run)
        line = ("CrashReporter: %s: the report was removed under this name, but it has another name (a hard link), "
                "under which it stays and may be offered again" % report)
        check(e2e.said(run) == [line], "printed %r, expected %r" % (run.output, line))
        check(len(server.posts()) == 1, "posted %s" % server.posts())
        check(not os.path.exists(report) and os.path.exists(other), "the names are not as the line says")


def main_thread_waits_in(pid, call):
    """Whether the process's main thread waits in the system call of that number, as the kernel tells."""
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            return f.read().split()[0] == str(call)
    except (OSError, IndexError):
        return False


RENAMEAT2 = 316  # x86-64


@scenario
def a_move_aside_that_hangs_names_both_places():
    """The report's folder holds the move of the report aside (a network or user-space folder that stops
    answering) after a Send the crash server took: the end's bound, or a request to end (which the kernel may
    hand to the very thread held there, where it cuts nothing short), gives up on it, and the line names both
    places the report may be in, the hidden name and its own, where it may be sent again. It is in one of them
    once the reporter has gone."""
    ends = (
        ("the end's bound", 1, "CrashReporter: the report's removal did not finish within 10 seconds"),
        ("SIGTERM", -signal.SIGTERM,
         "CrashReporter: ended by SIGTERM after the report was sent; the report's removal did not finish within 2 "
         "seconds"),
    )
    for end, status, start in ends:
        run = e2e.new_run()
        try:
            mount = harness.FuseMount(run.folder)
            server, report = e2e.served_report(run)
            inside = os.path.join(mount.backing, "crash.report")
            shutil.move(report, inside)
            named = os.path.join(mount.path, "crash.report")
            run.start(named, prefix=mount.prefix("rename-waits"))
            e2e.press_send(run, run.main_window())
            if end == "SIGTERM":
                pid = e2e.reporter_pid(run)
                wait_for(lambda: main_thread_waits_in(pid, RENAMEAT2), 20, "the move aside to be held")
                os.kill(pid, signal.SIGTERM)
            e2e.finish(run, expected=status, timeout=60)
            lines = e2e.said(run)
            head = start + "; the report may be left under the hidden name %s/.removing-" % mount.path
            tail = " or under %s, where it may be sent again" % named
            check(len(lines) == 1 and lines[0].startswith(head) and lines[0].endswith(tail),
                  "%s: printed %r, expected %r…%r" % (end, run.output, head, tail))
            check(len(server.posts()) == 1, "%s: posted %s" % (end, server.posts()))
            hidden = os.path.basename(lines[0][len(head) - len("/.removing-") + 1:-len(tail)])
            places = [name for name in os.listdir(mount.backing) if name in ("crash.report", hidden)]
            check(len(places) == 1, "%s: the report is under %s, not in one of the places the line names" % (
                end, places))
        finally:
            run.close()


if __name__ == "__main__":
    e2e.SCENARIOS = SCENARIOS
    sys.exit(e2e.main())
