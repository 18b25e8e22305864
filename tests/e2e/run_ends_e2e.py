#!/usr/bin/python3
"""End-to-end scenarios of how a run of the reporter ends: the window leaves the screen as an end is
claimed, whatever then holds the process (a file system that never answers), and a request to end at
every moment of the process's exit ends the run once.

usage: run_ends_e2e.py --list | --reporter EXE --server EXE --fonts FONTS.CONF [--render EXE] SCENARIO...
The options and the run are those of reporter_e2e.py, whose helpers these scenarios use.
"""
import errno
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import reporter_e2e  # noqa: E402
from harness import ScenarioFailed, check, centre, wait_for  # noqa: E402
from reporter_e2e import MAIN, finish, new_run, press_send, reporter_pid, said, served_report, wait_results  # noqa: E402

SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def windows_of(run, pid):
    """The reporter's windows on the display, mapped or not: none once the display's server dropped its
    connection."""
    x = run.display.x
    atom = x.intern_atom("_NET_WM_PID")
    found = []
    for window in x.screen().root.query_tree().children:
        try:
            owner = window.get_full_property(atom, 0)
        except Exception:  # gone meanwhile
            continue
        if owner is not None and owner.value and owner.value[0] == pid:
            found.append(window)
    return found


def answer_until_it_ends(run, mount):
    """The file system answers again; the reporter, held until then, ends. A request the file system had
    not taken yet is given up as the process ends, and then the fixture that ran it may have ended with it
    and takes no command."""
    try:
        mount.command("answer")
    except (ScenarioFailed, OSError):
        try:
            run.process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        if run.process.poll() is None:
            raise


def write_when_read(fifo, line, timeout=10):
    """Writes the line into the fifo once its reader has it open: an open for writing would wait for a
    reader without bound."""
    end = time.monotonic() + timeout
    while True:
        try:
            descriptor = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as error:
            if error.errno != errno.ENXIO or time.monotonic() > end:
                raise ScenarioFailed("nothing reads %s: %s" % (fifo, error.strerror))
            time.sleep(0.05)
    try:
        os.write(descriptor, line.encode())
    finally:
        os.close(descriptor)


def ended_by(end):
    return 0 if end == "Ignore" else -signal.SIGTERM


@scenario
def a_stalled_standard_error_keeps_no_window_on_the_screen():
    """Standard error a file on a file system that stopped answering (a log on a network mount whose server
    went): the window comes up and works, and however the run ends (Ignore, SIGTERM) the window leaves the
    screen at once, though the process then waits in the kernel for the file system to take what it
    writes and closes. It ends once the file system answers, with the end's status."""
    for end in ("Ignore", "SIGTERM"):
        run = new_run()
        try:
            mount = harness.FuseMount(run.folder)
            _, report = served_report(run)
            go = os.path.join(run.folder, "go")
            opened = os.path.join(run.folder, "opened")
            os.mkfifo(go)
            # The log is opened on the file system before it stops answering; the reporter starts after, and
            # says a line as it starts (OPENSSL_CONF), which the log never takes. The log's file shows in the
            # backing folder before the open has its answer: the shell says when its open has returned, and
            # only then does the file system stop answering.
            shell = ["/bin/sh", "-c", 'exec 2>>"$1"; : > "$3"; read go < "$2"; shift 3; exec "$@"',
                     "sh", os.path.join(mount.path, "log"), go, opened]
            run.extra_env["OPENSSL_CONF"] = "/etc/ssl/openssl.cnf"
            run.start(report, prefix=mount.prefix() + shell)
            wait_for(lambda: os.path.exists(opened), 10, "the log to be opened")
            mount.command("stall")
            write_when_read(go, "go\n")
            window = run.main_window()
            pid = reporter_pid(run)
            check(windows_of(run, pid), "%s: the reporter's windows were not found" % end)
            if end == "Ignore":
                run.display.click(window, centre(MAIN["Ignore Button"]))
            else:
                run.process.send_signal(signal.SIGTERM)
            wait_for(lambda: not windows_of(run, pid), 15, "%s: the window to leave the screen" % end)
            answer_until_it_ends(run, mount)
            finish(run, expected=ended_by(end))
            check(os.path.exists(report) == (end != "Ignore"), "%s: the report %s" % (
                end, "stayed" if end == "Ignore" else "went"))
        finally:
            run.close()


@scenario
def a_stalled_certificate_folder_keeps_no_window_on_the_screen():
    """SSL_CERT_DIR on a file system that stops answering: the Send fails after its bound with the reason,
    and the thread that reads the folder waits in the kernel, where no signal reaches it. Quit, and a
    request to end, take the results window off the screen all the same; the process ends once the file
    system answers."""
    for end in ("Quit", "SIGTERM"):
        run = new_run()
        try:
            mount = harness.FuseMount(run.folder)
            run.minidump(100)
            # Nothing listens there: the certificates are read before any connection.
            report = run.report("https://127.0.0.1:9")
            certificates = os.path.join(mount.path, "certs")
            os.makedirs(os.path.join(mount.backing, "certs"))
            run.extra_env["SSL_CERT_DIR"] = certificates
            run.start(report, prefix=mount.prefix())
            window = run.main_window()
            pid = reporter_pid(run)
            mount.command("stall")
            press_send(run, window)
            results = wait_results(run)
            if end == "Quit":
                run.display.click(results, centre(reporter_e2e.RESULTS["Quit Button"]))
            else:
                run.process.send_signal(signal.SIGTERM)
            wait_for(lambda: not windows_of(run, pid), 15, "%s: the results to leave the screen" % end)
            answer_until_it_ends(run, mount)
            finish(run, expected=ended_by("Ignore" if end == "Quit" else end))
        finally:
            run.close()


@scenario
def a_signal_at_every_moment_of_the_exit_ends_the_run_once():
    """SIGTERM at every moment of the end that Ignore begins (the window's removal of the report, the last
    writing of the preferences, the program's exit-time cleanup): the run ends once, within the bound of a
    request to end, by the signal with its line when the request came first, or with 0 and no line when it
    came once the program was ending; the line says what became of the report, and it is so."""
    for delay in (0, 0.0002, 0.001, 0.003, 0.01, 0.03, 0.1, 0.3):
        with new_run() as run:
            _, report = served_report(run)
            run.start(report)
            window = run.main_window()
            run.display.click(window, centre(MAIN["Ignore Button"]))
            wait_for(lambda: run.display.window_gone("Halcyra Crash Reporter"), 10, "the window to go")
            time.sleep(delay)
            run.process.send_signal(signal.SIGTERM)
            started = time.monotonic()
            code = run.wait(timeout=30)
            took = time.monotonic() - started
            lines = said(run)
            what = "after %s s" % delay
            check(code in (0, -signal.SIGTERM), "%s: exit code %s; output:\n%s" % (what, code, run.output))
            if code == 0:
                check(lines == [], "%s: ended with 0, printed %r" % (what, run.output))
                check(not os.path.exists(report), "%s: ended with 0, the report stayed" % what)
            else:
                tails = {"; the report was removed": False, "; the report was kept": True}
                tail = lines[0][len("CrashReporter: ended by SIGTERM"):] if len(lines) == 1 else None
                check(tail in tails, "%s: printed %r" % (what, run.output))
                check(os.path.exists(report) == tails[tail], "%s: %r, yet the report %s" % (
                    what, lines[0], "stayed" if os.path.exists(report) else "went"))
            # The bound of a request to end, and room for a loaded machine.
            check(took < 15, "%s: the reporter took %.1f s to end" % (what, took))


if __name__ == "__main__":
    reporter_e2e.SCENARIOS = SCENARIOS
    sys.exit(reporter_e2e.main())
