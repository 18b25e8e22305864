#!/usr/bin/python3
"""End-to-end scenarios of the crash reporter: the real program, a virtual display, loopback servers.

usage: reporter_e2e.py --list | --reporter EXE --server EXE --fonts FONTS.CONF [--render EXE] SCENARIO...
Each scenario runs in its own world (harness.Run) and fails with a message; the exit code is the
number of failed scenarios, or 77 when every scenario asked for was skipped (it cannot run here).
"""
import argparse
import errno
import fcntl
import json
import mmap
import os
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (ScenarioFailed, ScenarioSkipped, check, centre, layout_rects, process_stopped,  # noqa: E402
                     wait_for)

MAIN = layout_rects("MainWindow")
RESULTS = layout_rects("ResultsWindow")
TITLE_RESULTS = "Crash Submission Results"
APP_DOMAIN = "com.halcyra.crashreporter"
UPDATER_DOMAIN = "com.halcyra.updater"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")

OPTIONS = None
SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def new_run(with_display=True):
    return harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts, with_display)


def finish(run, expected=0, timeout=30):
    code = run.wait(timeout)
    for mark in SANITIZER_MARKS:
        check(mark not in run.output, "sanitizer report:\n" + run.output)
    check(code == expected, "exit code %s, expected %s; output:\n%s" % (code, expected, run.output))


def type_comment(run, window, text, pasted=""):
    """Types the text into the comments box, then pastes the rest: xdotool types characters outside
    the keyboard map by remapping keys on the fly, which races with the program reading its keys."""
    run.display.click(window, centre(MAIN["Comments Box"]))
    time.sleep(0.3)
    run.display.type_text(text)
    if pasted:
        run.display.set_clipboard_text(pasted)
        run.display.key("ctrl+v")
        time.sleep(0.3)


def set_email(run, window, text):
    """Edits the e-mail field in place: select all, type (or erase), Return."""
    run.display.click(window, centre(MAIN["Email Edit"]))
    time.sleep(0.4)
    run.display.key("ctrl+a")
    if text:
        run.display.type_text(text)
    else:
        run.display.key("BackSpace")
    run.display.key("Return")
    time.sleep(0.3)


def press_send(run, window, alt=False):
    run.display.click(window, centre(MAIN["Submit Button"]), modifiers="alt" if alt else None)


def wait_results(run):
    return run.display.find_window(TITLE_RESULTS, timeout=20)


def minidump_of(run, upload):
    check("upload_file_minidump" in upload["files"], "no minidump part in the upload")
    return upload["files"]["upload_file_minidump"]


def served_report(run, **server_options):
    """A crash server, a small minidump and a report that names both: (the server, the report's path)."""
    server = run.server(**server_options)
    run.minidump(100)
    return server, run.report(server.url)


# ---- sending ----------------------------------------------------------------------------------------

@scenario
def send_with_comment_and_email():
    with new_run() as run:
        # The reply trickles in slowly, so the hidden window can be seen while the upload runs.
        server = run.server(mode="trickle", extra=("--trickle-delay-ms", "400", "--trickle-bytes", "4"))
        dump = run.minidump(4096)
        report = run.report(server.url)
        run.start(report)
        window = run.main_window()
        type_comment(run, window, "It crashed while saving. ", pasted="Ünïcödé too.")
        set_email(run, window, "user@example.com")
        press_send(run, window)
        wait_for(lambda: run.display.window_gone("Halcyra Crash Reporter"), 10, "the window to hide")
        check(run.process.poll() is None, "the reporter quit before the upload ended")
        finish(run)
        uploads = server.uploads_stored()
        check(len(server.posts()) == 1 and len(uploads) == 1, "expected one POST, got %s" % server.posts())
        fields = uploads[0]["fields"]
        check(fields.get("Comments") == "It crashed while saving. Ünïcödé too.".encode(), "comments %r" % fields)
        check(fields.get("Email") == b"user@example.com", "email %r" % fields.get("Email"))
        check(fields.get("ProductName") == b"Halcyra Test" and fields.get("Version") == b"5.0", "fields %r" % fields)
        # Nothing beyond the report's own fields and the user's: no empty server parameters.
        check(set(fields) == {"CrashTime", "StartupTime", "Version", "ProductName", "Comments", "Email"},
              "fields sent: %s" % sorted(fields))
        check(minidump_of(run, uploads[0]) == dump, "the minidump differs")
        check(not os.path.exists(report), "the report file is still there")
        check(os.path.exists(os.path.join(run.folder, "dumps", "0a1b2c3d.dmp")), "the minidump was deleted")
        preferences = harness.read_preferences(run.config, APP_DOMAIN)
        check(preferences.get("UserEmail") == "user@example.com", "UserEmail not stored")
        machine_id = preferences.get("CrashReportMachineID") or ""
        check(len(machine_id) == 36 and machine_id.count("-") == 4, "machine ID %r" % machine_id)

        # The next run offers the stored address and sends it without typing.
        report = run.report(server.url)
        run.start(report)
        press_send(run, run.main_window())
        finish(run)
        check(server.uploads_stored()[-1]["fields"].get("Email") == b"user@example.com", "stored email not sent")

        # Emptying the field forgets the address and sends none.
        report = run.report(server.url)
        run.start(report)
        window = run.main_window()
        set_email(run, window, "")
        press_send(run, window)
        finish(run)
        check("Email" not in server.uploads_stored()[-1]["fields"], "an emptied field still sent an Email")
        check("UserEmail" not in harness.read_preferences(run.config, APP_DOMAIN), "UserEmail not removed")
        check(harness.read_preferences(run.config, APP_DOMAIN).get("CrashReportMachineID") == machine_id,
              "the machine ID changed")


@scenario
def double_click_on_send_posts_once():
    with new_run() as run:
        server = run.server()
        run.minidump(1000)
        run.start(run.report(server.url))
        window = run.main_window()
        run.display.double_click(window, centre(MAIN["Submit Button"]))
        finish(run)
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())


DUMP_KEPT = ("The crash dump file is in your crash reports folder.  You can send it to Halcyra support "
             "yourself.")
NO_DUMP = "No crash dump was sent.  You can tell Halcyra support what happened instead."
ERROR_START = "There was an error posting the crash report.  "


def results_copy_hidden(run, results):
    """The copy button's place shows the window's background only."""
    x, y, w, h = RESULTS["Copy Button"]
    rows = run.display.pixels(results, x, y, w, h)
    return len({value for row in rows for value in row}) == 1


@scenario
def failed_sends_are_shown():
    """Without "ShowServerReportID" (the default), every Send that fails shows why in the results
    dialog, and only a success quits in silence."""
    cases = (  # what, minidump (size, "folder" or None), server mode or None (refused), message
        ("no minidump", None, "normal", 'The crash dump file "0a1b2c3d.dmp" was not found.'),
        ("empty minidump", 0, "normal", 'The crash dump file "0a1b2c3d.dmp" is empty.'),
        ("minidump at the limit", 2000000, "normal",
         "The crash dump file is too large to send: it holds 2,000,000 bytes, and the crash server takes only "
         "files smaller than 2,000,000 bytes."),
        ("folder as minidump", "folder", "normal", 'The crash dump "0a1b2c3d.dmp" is not a file.'),
        ("server error", 100, "500", "The crash server answered with HTTP status 500."),
        ("refused connection", 100, None, None),
        ("largest minidump", 1999999, "normal", ""),
    )
    for what, size, mode, message in cases:
        with new_run() as run:
            url = run.server(mode=mode).url if mode else "http://127.0.0.1:9"
            if size == "folder":
                os.mkdir(os.path.join(run.folder, "dumps", "0a1b2c3d.dmp"))
            elif size is not None:
                run.minidump(size)
            report = run.report(url)
            run.start(report)
            press_send(run, run.main_window())
            if message == "":
                finish(run)
                check(run.display.window_gone(TITLE_RESULTS), "%s: a dialog appeared" % what)
                check(len(run.servers[0].uploads_stored()) == 1, "%s: not stored" % what)
            else:
                results = wait_results(run)
                check(results_copy_hidden(run, results), "%s: the copy button is visible" % what)
                if message is not None:
                    compare_with_offscreen(run, results, "", message, dump_kept=not isinstance(size, str)
                                           and size not in (None, 0))
                run.display.click(results, centre(RESULTS["Quit Button"]))
                finish(run)
                check(all(not server.uploads_stored() for server in run.servers), "%s: something stored" % what)
            check(not os.path.exists(report), "%s: report kept" % what)


def results_text(run):
    """The results dialog's text as an assistive technology reads it, one text whatever its lines, blanks made
    one."""
    for element in atspi(run, "tree"):
        if element.get("id") == "Program Crashed Explanation" and element["role"] == "label":
            return " ".join(element.get("text", "").split()) or None
    return None


@scenario
def send_without_minidump_shows_why():
    """The user reads why nothing was sent; the run still ends with 0 and the report goes."""
    run = new_run()
    bus = SessionBus(run) if shutil.which("dbus-daemon") else None
    try:
        server = run.server()
        report = run.report(server.url)
        if bus:
            run.extra_env = {"NO_AT_BRIDGE": "0", "DBUS_SESSION_BUS_ADDRESS": bus.address}
        run.start(report)
        press_send(run, run.main_window())
        results = check_results_dialog(run, server)
        message = 'The crash dump file "0a1b2c3d.dmp" was not found.'
        expected = ERROR_START + message + "\n\n" + NO_DUMP
        if bus:
            text = wait_for(lambda: results_text(run), 20, "the dialog's text over AT-SPI")
            check(text == " ".join(expected.split()), "the dialog reads %r" % text)
        compare_with_offscreen(run, results, "", message, dump_kept=False)
        check(results_copy_hidden(run, results), "the copy button is visible")
        check(run.process.poll() is None, "the reporter quit while the dialog was up")
        run.display.click(results, centre(RESULTS["Quit Button"]))
        finish(run)
        check(not server.posts(), "something was sent")
        check(not os.path.exists(report), "the report file is still there")
    finally:
        run.close()
        if bus:
            bus.stop()


@scenario
def names_in_another_encoding_are_sent():
    with new_run() as run:
        server = run.server()
        run.minidump(100)
        report = run.report(server.url, {"BreakpadProduct": b"Caf\xe9 Studio \xff\xfe",
                                         "BreakpadProductDisplay": None,
                                         "HostProgramDisplayName": b"H\xf6st \xc3\x28"})
        # The report's own path in Latin-1 too: the file system takes bytes.
        latin1 = os.fsencode(run.folder) + b"/Caf\xe9.report"
        os.rename(report, latin1)
        run.start(latin1)
        press_send(run, run.main_window())
        finish(run)
        check(not os.path.exists(latin1), "the report file is still there")
        uploads = server.uploads_stored()
        check(len(uploads) == 1, "expected one upload")
        check(uploads[0]["fields"].get("ProductName") == "Caf\ufffd Studio \ufffd\ufffd".encode(),
              "ProductName %r" % uploads[0]["fields"].get("ProductName"))


# ---- results dialog ---------------------------------------------------------------------------------

def check_results_dialog(run, server, expect_copy=True):
    results = wait_results(run)
    x, y, width, height = run.display.geometry(results)
    check((width, height) == (446, 271), "results dialog is %dx%d" % (width, height))
    check((x, y) == ((1440 - 446) // 2, (900 - 271) // 2), "results dialog at %d,%d" % (x, y))
    return results


def compare_with_offscreen(run, results, crash_id, message, dump_kept=True):
    """The dialog's pixels equal an offscreen rendering of the results window."""
    if not OPTIONS.render:
        return
    import subprocess
    out = os.path.join(run.folder, "expected.rgb")
    arguments = [OPTIONS.render, crash_id, message, out] + ([] if dump_kept else ["no-dump"])
    subprocess.run(arguments, check=True, env=run.environment(), timeout=60)
    with open(out, "rb") as f:
        expected = f.read()
    time.sleep(0.5)
    rows = run.display.pixels(results, 0, 0, 446, 271)
    differing = 0
    for y, row in enumerate(rows):
        for x, value in enumerate(row):
            i = (y * 446 + x) * 3
            if value != (expected[i] << 16 | expected[i + 1] << 8 | expected[i + 2]):
                differing += 1
    check(differing == 0, "%d pixels of the dialog differ from the offscreen rendering" % differing)


@scenario
def alt_send_shows_results_and_copies_id():
    with new_run() as run:
        server = run.server()
        run.minidump(2048)
        run.start(run.report(server.url))
        press_send(run, run.main_window(), alt=True)
        results = check_results_dialog(run, server)
        crash_id = server.uploads_stored()[0]["id"]
        compare_with_offscreen(run, results, crash_id, "")
        run.display.click(results, centre(RESULTS["Copy Button"]))
        wait_for(lambda: run.display.clipboard_text() == crash_id, 5, "the crash ID on the clipboard")
        run.display.click(results, centre(RESULTS["Quit Button"]))
        finish(run)


@scenario
def copied_id_outlives_the_reporter():
    """With a clipboard manager on the desktop, the copied crash ID is still there after the exit."""
    run = new_run()
    manager = harness.ClipboardManager(run.display.name)
    try:
        server = run.server()
        run.minidump(2048)
        run.start(run.report(server.url))
        press_send(run, run.main_window(), alt=True)
        results = wait_results(run)
        crash_id = server.uploads_stored()[0]["id"]
        run.display.click(results, centre(RESULTS["Copy Button"]))
        wait_for(lambda: run.display.clipboard_text() == crash_id, 5, "the crash ID on the clipboard")
        run.display.click(results, centre(RESULTS["Quit Button"]))
        finish(run)
        check(manager.saved.is_set(), "the reporter did not hand the clipboard to the manager")
        check(run.display.clipboard_text() == crash_id, "after the exit the clipboard holds %r"
              % run.display.clipboard_text())
    finally:
        manager.stop()
        run.close()


@scenario
def preference_shows_results():
    with new_run() as run:
        server = run.server()
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(2048)
        run.start(run.report(server.url))
        press_send(run, run.main_window())
        results = check_results_dialog(run, server)
        # Closing the dialog's window ends it as Quit does.
        run.display.close_window(results)
        finish(run)
        check(len(server.posts()) == 1, "expected one POST")


@scenario
def success_without_identifier_offers_no_copy():
    """A crash server that stores the report and answers 200 "OK" without an identifier: the results
    dialog says the success alone and offers nothing to copy."""
    with new_run() as run:
        server = run.server(mode="no-id")
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(2048)
        report = run.report(server.url)
        run.start(report)
        press_send(run, run.main_window())
        results = check_results_dialog(run, server)
        check(results_copy_hidden(run, results), "the copy button is visible")
        compare_with_offscreen(run, results, "", "")
        run.display.click(results, centre(RESULTS["Quit Button"]))
        finish(run)
        check(len(server.uploads_stored()) == 1, "the report was not stored")
        check(not os.path.exists(report), "the report file is still there")


@scenario
def refused_connection_shows_error_without_copy():
    with new_run() as run:
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(2048)
        run.start(run.report("http://127.0.0.1:9"))
        press_send(run, run.main_window())
        results = check_results_dialog(run, None)
        check(results_copy_hidden(run, results), "the copy button is visible")
        run.display.click(results, centre(RESULTS["Quit Button"]))
        finish(run)


# ---- leaving without sending -----------------------------------------------------------------------

def stalled_update_run():
    run = new_run()
    crash = run.server()
    updates = run.server(mode="stall")
    harness.write_preferences(run.config, UPDATER_DOMAIN, {"UpdateServer": updates.url})
    run.minidump(100)
    report = run.report(crash.url, {"BreakpadServerParameterPrefix_REFCON_ID": "4711"})
    return run, crash, updates, report


@scenario
def leave_without_sending():
    for way in ("ignore", "close", "ctrl+q"):
        run, crash, updates, report = stalled_update_run()
        try:
            run.start(report)
            window = run.main_window()
            wait_for(lambda: updates.connections() > 0, 10, "the update check")
            started = time.monotonic()
            if way == "ignore":
                run.display.click(window, centre(MAIN["Ignore Button"]))
            elif way == "close":
                run.display.close_window(window)
            else:
                run.display.click(window, centre(MAIN["Describe prompt text"]))
                run.display.key("ctrl+q")
            finish(run)
            # The stalled check never answers: leaving must not wait for it. The margin is for a loaded
            # machine, where closing the display and the sanitizers' exit alone take seconds.
            check(time.monotonic() - started < 6, "%s: exit took %.1f s" % (way, time.monotonic() - started))
            check(not crash.posts(), "%s: something was sent" % way)
            check(not os.path.exists(report), "%s: report kept" % way)
        finally:
            run.close()


@scenario
def hostile_preferences_cost_nothing():
    """Preferences files that are FIFOs and a lock another process holds: the window opens with the
    defaults, Ignore leaves, the FIFOs stay and each thing is said once on standard error."""
    run = new_run()
    holder = None
    try:
        _, report = served_report(run)
        fifos = []
        for domain in (APP_DOMAIN, "com.halcyra"):
            os.makedirs(os.path.join(run.config, domain))
            fifos.append(os.path.join(run.config, domain, "preferences.json"))
            os.mkfifo(fifos[-1])
        lock = os.path.join(run.config, APP_DOMAIN, ".preferences.lock")
        holder = open(lock, "w")
        fcntl.flock(holder, fcntl.LOCK_EX)
        run.start(report)
        run.display.click(run.main_window(), centre(MAIN["Ignore Button"]))
        finish(run)
        for fifo in fifos:
            check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "%s is no FIFO any more" % fifo)
        lines = run.output.splitlines()
        for expected in ["Preferences: %s is a FIFO, not a file" % fifo for fifo in fifos] + [
                "Preferences: %s is held by another process" % lock]:
            said = [line for line in lines if line.startswith(expected)]
            check(len(said) == 1, "%r said %d times; output:\n%s" % (expected, len(said), run.output))
        check(not os.path.exists(report), "report kept")
    finally:
        if holder:
            holder.close()
        run.close()


@scenario
def preferences_whose_read_waits_hold_nothing():
    """preferences.json a link to a regular file whose read waits for more to come (a network or
    user-space file system that says so, as the kernel's log does: here the FUSE fixture, which answers
    EAGAIN to a read that must not wait and holds one that may), from the start or swapped in while the
    window is up: the window opens at once, Ignore ends the run within seconds, the link stays and one line names it."""
    for moment in ("from the start", "while the window is up"):
        with new_run() as run:
            mount = harness.FuseMount(run.folder)
            with open(os.path.join(mount.backing, "log"), "w") as f:
                f.write('{"Kept": {"type": "string", "value": "no"}}')
            waits = os.path.join(mount.path, "log")
            _, report = served_report(run)
            harness.write_preferences(run.config, APP_DOMAIN, {"Kept": "yes"})
            preferences = os.path.join(run.config, APP_DOMAIN, "preferences.json")
            if moment == "from the start":
                os.remove(preferences)
                os.symlink(waits, preferences)
            run.start(report, prefix=mount.prefix("nonblocking-eagain", "blocking-read-waits"))
            window = run.main_window()
            if moment != "from the start":
                os.remove(preferences)
                os.symlink(waits, preferences)
            started = time.monotonic()
            run.display.click(window, centre(MAIN["Ignore Button"]))
            finish(run)
            # The margin is for a loaded machine, where the sanitizers' exit alone takes seconds.
            check(time.monotonic() - started < 6, "%s: exit took %.1f s" % (moment, time.monotonic() - started))
            check(os.readlink(preferences) == waits, "%s: the link was replaced" % moment)
            line = ("Preferences: %s cannot be read (would make the program wait for more to come); it is left as "
                    "it is and the defaults are used" % preferences)
            check(said(run).count(line) == 1, "%s: %r not said once; output:\n%s" % (moment, line, run.output))
            check(not os.path.exists(report), "%s: report kept" % moment)


@scenario
def writes_past_a_file_size_limit_fail_as_on_a_full_disk():
    """Under a file-size limit smaller than the preferences file, the run's last writing of them fails
    as on a full disk: one line, the file as it was, no temporary left; the run itself ends as usual."""
    with new_run() as run:
        _, report = served_report(run)
        harness.write_preferences(run.config, APP_DOMAIN, {"Padding": "p" * 70000})
        folder = os.path.join(run.config, APP_DOMAIN)
        preferences = os.path.join(folder, "preferences.json")
        with open(preferences, "rb") as f:
            before = f.read()
        run.start(report, prefix=("prlimit", "--fsize=65536"))
        run.display.click(run.main_window(), centre(MAIN["Ignore Button"]))
        finish(run)
        line = "Preferences: %s cannot be written (File too large); the changes are not saved" % preferences
        check(said(run).count(line) == 1, "%r not said once; output:\n%s" % (line, run.output))
        with open(preferences, "rb") as f:
            check(f.read() == before, "the preferences file changed")
        left = [name for name in os.listdir(folder) if ".tmp-" in name]
        check(not left, "temporaries left: %s" % left)
        check(not os.path.exists(report), "report kept")


@scenario
def hostile_font_configuration_is_set_aside():
    """FONTCONFIG_FILE naming a FIFO, which fontconfig would wait on for ever before the window could
    show: the name is set aside with one line, the window shows with the desktop's fonts, and the FIFO
    stays as it was."""
    with new_run() as run:
        _, report = served_report(run)
        fifo = os.path.join(run.folder, "fonts.conf")
        os.mkfifo(fifo)
        run.fonts = fifo
        run.start(report)
        run.display.click(run.main_window(), centre(MAIN["Ignore Button"]))
        finish(run)
        line = ("Fonts: FONTCONFIG_FILE names %s, which is a FIFO, not a file; the desktop's font configuration is "
                "used instead" % fifo)
        check(said(run) == [line], "printed %r, expected %r" % (run.output, line))
        check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is no FIFO any more")
        check(not os.path.exists(report), "report kept")


@scenario
def window_composed_through_gl_shows_its_drawing():
    """GDK_GL=always in the environment makes GDK compose every window through GL, which drops the
    window's drawing unless it is handed over as GL composition takes it: the window shows it all the
    same, and Ignore leaves."""
    with new_run() as run:
        _, report = served_report(run)
        run.extra_env = {"GDK_GL": "always"}
        run.start(report)
        window = run.main_window()
        # Beside the comments box: the window's own background, which GDK would leave in its grey.
        background = run.display.pixels(window, 5, centre(MAIN["Comments Box"])[1], 1, 1)[0][0]
        check(background == 0xCDCDCD, "the window shows 0x%06X where its background is" % background)
        run.display.click(window, centre(MAIN["Ignore Button"]))
        finish(run)
        check(not os.path.exists(report), "report kept")


class SessionBus:
    """A private D-Bus session bus; the accessibility bus starts on it by activation."""

    def __init__(self, run):
        # Services it starts (the accessibility bus launcher) see the run's display and runtime folder, so
        # scenarios side by side each get their own accessibility bus.
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        env=run.environment(), stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        check(self.address, "no session bus")

    def stop(self):
        self.process.kill()
        self.process.wait()


def atspi(run, *arguments, background=False):
    """The assistive-technology client, another process on the reporter's display and bus."""
    env = run.environment()
    command = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py"),
               "CrashReporter"] + list(arguments)
    if background:
        return subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, "AT-SPI client %s failed:\n%s%s" % (arguments, done.stdout, done.stderr))
    return [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]


@scenario
def accessible_main_window():
    """An AT-SPI client reads the main window, hears Tab move the focus and presses Ignore."""
    if shutil.which("dbus-daemon") is None:
        raise ScenarioSkipped("no dbus-daemon")
    run = new_run()
    bus = SessionBus(run)
    try:
        crash = run.server()
        report = run.report(crash.url)
        run.extra_env = {"NO_AT_BRIDGE": "0", "DBUS_SESSION_BUS_ADDRESS": bus.address}
        run.start(report)
        window = run.main_window()
        left, top = run.display.geometry(window)[:2]
        tree = atspi(run, "tree")
        # A dialog: a screen reader reads its explanation as it opens.
        check([(e["role"], e["name"]) for e in tree if e["depth"] == 1] == [("dialog", "Halcyra Crash Reporter")],
              "the window: %s" % [e for e in tree if e["depth"] == 1])
        elements = {(e["role"], e["name"]): e for e in tree}
        # Named by the words on their faces, as a voice control user says them; tools find them by their id.
        for name, rect_name in (("Send", "Submit Button"), ("Ignore", "Ignore Button")):
            button = elements.get(("push button", name))
            check(button is not None, "no %s button in %s" % (name, sorted(elements)))
            check(button["actions"] == ["click"], "%s actions %s" % (name, button["actions"]))
            check({"enabled", "showing", "focusable"} <= set(button["states"]),
                  "%s states %s" % (name, button["states"]))
            check(button["id"] == rect_name[:-len(" Button")] and not button["description"],
                  "%s: id %r, description %r" % (name, button["id"], button["description"]))
            rect = MAIN[rect_name]
            check(button["extents"] == [left + rect[0], top + rect[1], rect[2], rect[3]],
                  "%s extents %s, layout %s at %s" % (name, button["extents"], rect, (left, top)))
        email = elements.get(("entry", "Email Address (optional):"))
        check(email is not None and "editable" in email["states"], "e-mail field: %s" % email)
        # The window opened with the comment box focused.
        comments = [e for e in tree if e["role"] == "text"]
        check(len(comments) == 1 and "focused" in comments[0]["states"], "the comment box: %s" % comments)
        texts = " ".join(e.get("text", "") for e in tree if e["role"] == "label")
        check("has detected an error." in texts, "explanation not read: %s" % texts)

        watcher = atspi(run, "watch", "4", background=True)
        check(watcher.stdout.readline().strip() == "listening", "the focus watcher did not start")
        # The reporter's bridge learns of the new listener from the registry, not at once.
        time.sleep(1.0)
        # Ctrl+Tab leaves the comments box for the e-mail field (its editor opens), Tab ends the editor
        # and moves on to Ignore; a click gives the e-mail field the frame's focus again.
        run.display.click(window, centre(MAIN["Comments Box"]))
        time.sleep(0.3)
        for key in ("ctrl+Tab", "Tab"):
            run.display.key(key)
            time.sleep(0.4)
        run.display.click(window, centre(MAIN["Email Edit"]))
        time.sleep(0.5)
        run.display.key("Escape")
        focused = [(e["role"], e["name"]) for e in focus_heard(watcher)]
        check(("push button", "Ignore") in focused, "Tab gave Ignore no focus event: %s" % focused)
        check(("entry", "Email Address (optional):") in focused, "no focus event of the e-mail field: %s" % focused)

        done = atspi(run, "do", "Ignore", "click")
        check(done == [{"done": True}], "Ignore: %s" % done)
        finish(run)
        check(not crash.posts(), "something was sent")
        check(not os.path.exists(report), "report kept")
    finally:
        run.close()
        bus.stop()


def focus_heard(watcher):
    heard, _ = watcher.communicate(timeout=30)
    return [json.loads(line) for line in heard.splitlines() if line.startswith("{")]


@scenario
def screen_reader_hears_the_notice_the_prompts_and_every_tab_stop():
    """A screen reader speaks an element's name: every text is named by its words, the update notice as one
    sentence with its link inside, the fields by their prompts, and the update link is there to hear, focus
    and open, with its address. Each Tab stop is heard focused and named, in the results dialog too, which
    shows the crash ID in a name."""
    if shutil.which("dbus-daemon") is None:
        raise ScenarioSkipped("no dbus-daemon")
    run = new_run()
    bus = SessionBus(run)
    try:
        server = run.server(versions="Halcyra Test|5.2|https://example.com/chosen%20one|4711|\n")
        harness.write_preferences(run.config, UPDATER_DOMAIN, {
            "UpdateServer": server.url, "InstalledProducts/Halcyra Test/CurrentVersion": "5.0"})
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        target = install_url_handler(run)
        run.minidump(512)
        run.extra_env = {"NO_AT_BRIDGE": "0", "DBUS_SESSION_BUS_ADDRESS": bus.address}
        run.start(run.report(server.url, {"BreakpadServerParameterPrefix_REFCON_ID": "4711"}))
        window = run.main_window()
        wait_for(lambda: notice_pixels(run, window, 0x0000FF) > 10, 15, "the blue download link")

        tree = atspi(run, "tree")
        labels = [e for e in tree if e["role"] == "label"]
        check(all(e["name"] == e["text"] and not e["description"] and e["id"] for e in labels),
              "labels not named by their words: %s" % [(e["name"], e["description"], e["id"]) for e in labels])
        names = [e["name"] for e in labels]
        # A text of many lines is heard whole, not as the window's width broke it.
        check(any("has detected an error. This could be caused by" in " ".join(name.split()) for name in names),
              "the explanation is not heard whole: %s" % names)
        # The notice is one sentence, its link inside it, which tells the address it opens.
        notice = ("Note: There is an update available for this product.  You are using version 5.0, you may "
                  "download version 5.2 here.")
        check(notice in names, "the update notice is not heard as one sentence: %s" % names)
        prompt, email_prompt = "Please describe what happened:", "Email Address (optional):"
        by_name = {(e["role"], e["name"]): e for e in tree}
        link = by_name.get(("link", "download version 5.2 here."))
        check(link is not None and link["actions"] == ["jump"], "no update link to hear: %s" % sorted(by_name))
        inside = link["depth"] == by_name[("label", notice)]["depth"] + 1
        check(inside and link["uri"] == "https://example.com/chosen%20one",
              "the link is not inside the notice with its address: %s" % link)
        comments = by_name.get(("text", prompt))
        check(comments is not None and comments.get("labelled_by") == [prompt], "the comment box: %s" % comments)
        check(by_name[("label", prompt)].get("label_for") == [prompt], "the comment prompt labels nothing")
        check(by_name.get(("entry", email_prompt), {}).get("labelled_by") == [email_prompt], "the e-mail field's label")

        watcher = atspi(run, "watch", "8", background=True)
        check(watcher.stdout.readline().strip() == "listening", "the focus watcher did not start")
        time.sleep(1.0)
        # From the comment box, where the window opened: back to the link, then round every stop to it.
        run.display.key("shift+Tab")
        wait_for(lambda: notice_pixels(run, window, FOCUS_RING) > 20, 10, "the focus ring around the link")
        for name in ("Comments Box", "Email Edit", "Ignore Button", "Submit Button"):
            tab_to(run, window, MAIN, name)
        run.display.key("Tab")
        wait_for(lambda: notice_pixels(run, window, FOCUS_RING) > 20, 10, "the focus ring around the link again")
        stops = [(e["role"], e["name"], e.get("labelled_by")) for e in focus_heard(watcher)]
        # The e-mail field's own element, then its editor's entry, which Tab opened.
        expected = [("link", link["name"], None), ("text", prompt, [prompt]), ("entry", email_prompt, [email_prompt]),
                    ("text", email_prompt, [email_prompt]), ("push button", "Ignore", None),
                    ("push button", "Send", None), ("link", link["name"], None)]
        heard = iter(stops)
        check(all(stop in heard for stop in expected), "Tab stops heard: %s" % stops)

        done = atspi(run, "do", link["name"], "jump")
        check(done == [{"done": True}], "the link's action: %s" % done)
        wait_for(lambda: os.path.exists(target) and open(target).read(), 10, "the URL handler")
        with open(target) as f:
            check(f.read() == "https://example.com/chosen%20one", "the link's action opened another address")

        # Send by the keyboard; the results dialog takes the focus, and Tab to Copy Crash ID is heard.
        tab_to(run, window, MAIN, "Comments Box")
        for name in ("Email Edit", "Ignore Button", "Submit Button"):
            tab_to(run, window, MAIN, name)
        run.display.key("Return")
        results = wait_results(run)
        wait_for(lambda: len(server.uploads_stored()) == 1, 10, "the upload")
        crash_id = server.uploads_stored()[0]["id"]
        said = "The server ID for this crash is %s." % crash_id
        tree = atspi(run, "tree")
        check(any(said in " ".join(e["name"].split()) for e in tree if e["role"] == "label"),
              "the crash ID is not heard with its sentence")
        # A dialog too, opened on its default, focused.
        shown = [(e["role"], e["name"]) for e in tree if e["depth"] == 1 and "showing" in e["states"]]
        check(shown == [("dialog", "Crash Submission Results")], "the results' window: %s" % shown)
        quit_states = [e["states"] for e in tree if (e["role"], e["name"]) == ("push button", "Quit")]
        check(len(quit_states) == 1 and {"is-default", "focused"} <= set(quit_states[0]), "Quit: %s" % quit_states)
        watcher = atspi(run, "watch", "3", background=True)
        check(watcher.stdout.readline().strip() == "listening", "the focus watcher did not start")
        time.sleep(1.0)
        tab_to(run, results, RESULTS, "Copy Button")
        heard = [(e["role"], e["name"]) for e in focus_heard(watcher)]
        check(("push button", "Copy Crash ID") in heard, "Tab in the results dialog was heard as %s" % heard)
        run.display.key("Escape")
        finish(run)
        check("CRITICAL" not in run.output, "the bridge complained:\n" + run.output)
    finally:
        run.close()
        bus.stop()


@scenario
def linked_report_goes_with_its_link():
    """A report named by a link goes, and the link with it; the report the path's canonical text names
    stays."""
    with new_run() as run:
        server, target = served_report(run)
        # The link's name holds a backslash: it names the link itself, not "link.report" in a folder "a"
        # (a report there too, which must stay as it is).
        link = os.path.join(run.folder, "a\\link.report")
        os.symlink(target, link)
        os.mkdir(os.path.join(run.folder, "a"))
        other = run.report(server.url, name=os.path.join("a", "link.report"))
        run.start(link)
        run.display.click(run.main_window(), centre(MAIN["Ignore Button"]))
        finish(run)
        check(not os.path.lexists(link), "the link is still there")
        check(not os.path.exists(target), "the report the link led to is still there")
        check(os.path.exists(other), "the report the canonical path names was deleted")


@scenario
def refused_starts():
    with new_run() as run:
        def refused(arguments, line):
            run.start(*arguments)
            finish(run, expected=1)
            check(run.output == line + "\n", "%s printed %r, expected %r" % (arguments, run.output, line))

        usage = "usage: CrashReporter CRASH-REPORT-FILE"
        refused((), usage)
        refused(("--help",), usage)
        missing = os.path.join(run.folder, "missing.report")
        refused((missing,), "CrashReporter: %s: No such file or directory" % missing)
        # A folder is never read nor removed.
        folder = os.path.join(run.folder, "a-folder")
        os.mkdir(folder)
        refused((folder,), "CrashReporter: %s: is a folder, not a crash report file" % folder)
        check(os.path.isdir(folder), "the folder was removed")
        # A FIFO is never opened (the read would block) nor removed.
        fifo = os.path.join(run.folder, "a-fifo")
        os.mkfifo(fifo)
        refused((fifo,), "CrashReporter: %s: is a FIFO, not a crash report file" % fifo)
        check(os.path.exists(fifo), "the FIFO was removed")
        # A report whose record claims more bytes than the file holds is unreadable, and deleted.
        broken = os.path.join(run.folder, "broken.report")
        with open(broken, "wb") as f:
            f.write(b"BreakpadProduct\n4000\nshort\n")
        refused((broken,), "CrashReporter: %s: not a readable crash report; it was removed" % broken)
        check(not os.path.exists(broken), "the unreadable report was kept")
        check(run.display.window_gone("Halcyra Crash Reporter"), "a window appeared")
    with new_run(with_display=False) as run:
        report = run.report("http://127.0.0.1:9")
        run.start(report)
        finish(run, expected=1)
        check(os.path.exists(report), "without a display the report was touched")
        check("CrashReporter: cannot open a display: DISPLAY is not set" in run.output.splitlines(),
              "without a display: %r" % run.output)
        # A display named that cannot be opened is named in the line, as outside text is shown.
        unserved = next(":%d" % n for n in range(32123, 32200) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        run.extra_env = {"DISPLAY": unserved + "\x1b[2J"}
        run.start(report)
        finish(run, expected=1)
        check(os.path.exists(report), "with a display that cannot be opened the report was touched")
        check("CrashReporter: cannot open the display %s[2J" % unserved in run.output.splitlines(),
              "a display that cannot be opened: %r" % run.output)
        run.extra_env = {}
        # The program copied alone, into a folder whose name holds a backslash, has no resources: it
        # names the file it looked for, in that very folder, and leaves the report.
        alone = os.path.join(run.folder, "alone\\copy")
        os.mkdir(alone)
        run.reporter = os.path.join(alone, "CrashReporter")
        try:
            os.link(OPTIONS.reporter, run.reporter)
        except OSError:
            shutil.copy(OPTIONS.reporter, run.reporter)
        run.start(report)
        finish(run, expected=1)
        line = "CrashReporter: cannot read its resources file %s/Resources/resources.resembed" % alone
        check(run.output == line + "\n", "copied alone it printed %r, expected %r" % (run.output, line))
        check(os.path.exists(report), "copied alone it touched the report")


# ---- the report removed truly, refused resources, a vanishing display --------------------------------

class LockedFolder:
    """A folder in which no name can be added or removed by a user whom permissions bind (the reporter
    started with unprivileged=True)."""

    def __init__(self, path):
        self.path = path
        os.chmod(path, 0o555)

    def release(self):
        os.chmod(self.path, 0o700)


def said(run):
    """The reporter's own lines, without the leak checker's count of the suppressions it used."""
    lines = run.output.splitlines()
    if "Suppressions used:" in lines:
        lines = lines[:max(0, lines.index("Suppressions used:") - 1)]
    return lines


def lock_files_left(run):
    """The report's lock files still there."""
    return [path for path in run.lock_files if os.path.exists(path)]


def report_in(run, server_url, folder_name):
    folder = os.path.join(run.folder, folder_name)
    os.mkdir(folder)
    return run.report(server_url, name=os.path.join(folder_name, "crash.report"))


@scenario
def replaced_report_is_kept():
    """A report written under the same name while the window is up is the next run's: it stays."""
    with new_run() as run:
        server, report = served_report(run)
        run.start(report)
        window = run.main_window()
        following = run.report(server.url, {"BreakpadProduct": "The Next Crash"}, name="next.report")
        with open(following, "rb") as f:
            expected = f.read()
        os.rename(following, report)
        run.display.click(window, centre(MAIN["Ignore Button"]))
        finish(run)
        line = ("CrashReporter: %s: the name holds another file than the report that was read; that file was left "
                "as it is" % report)
        check(said(run) == [line], "printed %r, expected %r" % (run.output, line))
        with open(report, "rb") as f:
            check(f.read() == expected, "the report written meanwhile changed or went")


@scenario
def report_written_again_is_kept():
    """The host writes its next report under the same name while the window is up: in place (the same
    file, truncated and written again, or its bytes changed through a shared mapping, which may change no
    time of the file) or as a new file after removing the old one, which may take the freed inode number.
    Either is the next run's report: it stays, one line says so, the exit is 0."""
    for how in ("in place", "through a mapping", "anew"):
        with new_run() as run:
            server, report = served_report(run)
            # Written a while ago, as a host's report is: a write now shows in its times.
            os.utime(report, (946684800, 946684800))
            run.start(report)
            window = run.main_window()
            following = run.report(server.url, {"BreakpadProduct": "The Next Crash"}, name="next.report")
            with open(following, "rb") as f:
                expected = f.read()
            os.unlink(following)
            if how == "anew":
                os.unlink(report)
            if how == "through a mapping":
                # Of the same size, as the next crash of the same product would be.
                with open(report, "r+b") as f:
                    mapped = mmap.mmap(f.fileno(), 0)
                    expected = mapped[:].replace(b"Halcyra Test Product", b"Halcyra Next Product")
                    mapped[:] = expected
                    mapped.close()
            else:
                with open(report, "wb") as f:
                    f.write(expected)
            run.display.click(window, centre(MAIN["Ignore Button"]))
            finish(run)
            if how != "anew":
                tail = "the report was written to after it was read; it was left as it is"
            else:
                tail = "the name holds another file than the report that was read; that file was left as it is"
            line = "CrashReporter: %s: %s" % (report, tail)
            check(said(run) == [line], "%s: printed %r, expected %r" % (how, run.output, line))
            with open(report, "rb") as f:
                check(f.read() == expected, "%s: the report written meanwhile changed or went" % how)
            left = [name for name in os.listdir(run.folder) if name.startswith(".removing")]
            check(not left, "%s: left behind: %s" % (how, left))


@scenario
def sent_report_whose_metadata_changed_is_removed():
    """While the window is up, the report's metadata changes and its bytes do not: its access time
    (touch -a), its modification time set to itself, a user attribute as an indexer sets one, its mode set
    to itself, a second name made and removed again. It is still the report that was read: after the Send
    it is removed, nothing is said, the exit is 0, so it is not sent again."""
    with new_run() as run:
        server, report = served_report(run)
        os.utime(report, (946684800, 946684800))
        run.start(report)
        window = run.main_window()
        before = os.stat(report)
        os.utime(report, ns=(time.time_ns(), before.st_mtime_ns))
        os.utime(report, ns=(before.st_atime_ns, before.st_mtime_ns))
        try:
            os.setxattr(report, "user.indexed", b"1")
        except OSError as error:
            if error.errno not in (errno.ENOTSUP, errno.EPERM):
                raise
        os.chmod(report, stat.S_IMODE(before.st_mode))
        os.link(report, report + ".seen")
        os.unlink(report + ".seen")
        press_send(run, window)
        finish(run)
        check(said(run) == [], "printed %r, expected nothing" % run.output)
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())
        check(not os.path.exists(report), "the report sent is still there, to be sent again")
        left = [name for name in os.listdir(run.folder) if name.startswith(".removing") or ".kept-" in name]
        check(not left, "left behind: %s" % left)


@scenario
def report_another_reporter_shows_is_left():
    """The host offers the same report again while a reporter shows it, from another shell: the same one,
    one without a runtime folder (a login shell of su or sudo, an ssh session), one with another home. Each
    second reporter says so in one line and exits with 1 before any window, touching nothing; the first one
    goes on, its Send is the only one, and no file of the lock outlives it. A lock on the report itself,
    which any process that may read it can take (another user's), keeps neither from knowing of the other."""
    with new_run() as run:
        server, report = served_report(run)
        with open(report, "rb") as f:
            expected = f.read()
        locks = harness.report_lock_files(report)
        holder = open(report, "rb")
        fcntl.flock(holder, fcntl.LOCK_EX)
        run.start(report)
        window = run.main_window()
        check(any(os.path.exists(lock) for lock in locks), "no lock file of the report in %s" % locks)
        elsewhere = os.path.join(run.folder, "elsewhere")
        os.makedirs(elsewhere, mode=0o700)
        without_runtime = run.environment()
        without_runtime.pop("XDG_RUNTIME_DIR")
        shells = [("the same shell", run.environment()), ("no runtime folder", without_runtime),
                  ("another home", dict(run.environment(), HOME=elsewhere, XDG_CACHE_HOME=elsewhere,
                                        XDG_RUNTIME_DIR=elsewhere))]
        line = "CrashReporter: %s: is being shown by another crash reporter; it was left as it is" % report
        for shell, environment in shells:
            second = subprocess.run([OPTIONS.reporter, report], env=environment, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
            lines = [text for text in second.stdout.splitlines() if text != "Suppressions used:"]
            check(second.returncode == 1, "%s: the second reporter exited with %s: %r" %
                  (shell, second.returncode, second.stdout))
            check(line in lines, "%s: the second reporter printed %r, expected %r" % (shell, second.stdout, line))
            with open(report, "rb") as f:
                check(f.read() == expected, "%s: the second reporter changed the report" % shell)
        check(os.listdir(elsewhere) == [], "a lock was taken under another home: %s" % os.listdir(elsewhere))
        press_send(run, window)
        finish(run)
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())
        check(not os.path.exists(report), "the report sent is still there")
        left = [lock for lock in locks if os.path.exists(lock)]
        check(not left, "the lock's files outlived the run: %s" % left)
        holder.close()


@scenario
def report_whose_read_fails_is_kept():
    """A read of the report fails (the FUSE fixture fails it as a disk or a network file system does):
    after the first 64 KiB of an intact report of 200 KB with EIO, or at once with EAGAIN for a read that
    would wait; or its open fails, as a network file system's time-out fails it. None is a report cut
    short: no window, one line naming the error, exit 1, the report as it was."""
    cases = (
        ("read-fails EIO 70000", 200000, "read", os.strerror(errno.EIO)),
        ("nonblocking-eagain", 1000, "read", "would make the program wait for more to come"),
        ("open-fails ETIMEDOUT", 1000, "opened", os.strerror(errno.ETIMEDOUT)),
    )
    for fault, size, verb, why in cases:
        with new_run() as run:
            mount = harness.FuseMount(run.folder)
            run.minidump(100)
            report = run.report("http://127.0.0.1:9", {"Padding": "p" * size}, name="crash.report")
            inside = os.path.join(mount.backing, "crash.report")
            shutil.move(report, inside)
            with open(inside, "rb") as f:
                expected = f.read()
            path = os.path.join(mount.path, "crash.report")
            run.start(path, prefix=mount.prefix(fault))
            finish(run, expected=1)
            line = "CrashReporter: %s: could not be %s (%s); it was left as it is" % (path, verb, why)
            check(said(run) == [line], "%s: printed %r, expected %r" % (fault, run.output, line))
            with open(inside, "rb") as f:
                check(f.read() == expected, "%s: the report changed or went" % fault)
            check(run.display.window_gone("Halcyra Crash Reporter"), "%s: a window appeared" % fault)


@scenario
def standard_streams_nobody_reads_change_nothing():
    """Started with its standard streams closed (a launcher's choice, `<&- >&- 2>&-`), or with standard
    error a pipe that nobody reads or whose reader has gone, the reporter runs as it would and its lines
    go nowhere. Closed: the streams are /dev/null, the report written to meanwhile is kept and the exit is 0,
    its line landing in no descriptor of the program's own. Unread or gone: the window shows although lines are said first (a
    variable the reporter sets aside, a GTK module that is not there), and Ignore removes the report."""
    def close_standard_streams():
        for stream in (0, 1, 2):
            os.close(stream)

    for how in ("closed", "unread", "reader gone"):
        run = new_run()
        ends = []
        try:
            _, report = served_report(run)
            os.utime(report, (946684800, 946684800))
            # A line of the reporter's own and one of the toolkit's (a GTK module that is not installed)
            # are said before the window.
            environment = dict(run.environment(), OPENSSL_CONF=os.path.join(run.folder, "openssl.cnf"),
                               GTK_MODULES="no-such-module")
            # The sanitizers of a test build write their reports to files, which nothing holds up.
            sanitizer_log = os.path.join(run.folder, "sanitizer")
            for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
                environment[name] = ":".join(filter(None, (environment.get(name), "log_path=" + sanitizer_log)))
            if how == "closed":
                run.process = subprocess.Popen([run.reporter, report], env=environment,
                                               preexec_fn=close_standard_streams)
            else:
                reader, writer = os.pipe()
                ends += [reader, writer]
                if how == "unread":
                    os.set_blocking(writer, False)
                    try:
                        while True:
                            os.write(writer, b"x" * 4096)
                    except BlockingIOError:
                        pass
                    # The reporter shares this description of the pipe: it waits as a launcher's would.
                    os.set_blocking(writer, True)
                else:
                    os.close(reader)
                    ends.remove(reader)
                run.process = subprocess.Popen([run.reporter, report], env=environment, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=writer)
            window = run.main_window()
            if how == "closed":
                # No descriptor of the reporter's own took a stream's number: a line to standard output
                # would otherwise land in the pipe its requests to end are read from.
                for stream in (0, 1, 2):
                    target = os.readlink("/proc/%d/fd/%d" % (run.process.pid, stream))
                    check(target == "/dev/null", "standard stream %d is %s" % (stream, target))
                with open(report, "ab") as f:
                    f.write(b"\n")
            run.display.click(window, centre(MAIN["Ignore Button"]))
            try:
                code = run.process.wait(30)
            except subprocess.TimeoutExpired:
                raise ScenarioFailed("%s: the reporter did not exit" % how)
            check(code == 0, "%s: exit code %s, expected 0" % (how, code))
            check(os.path.exists(report) == (how == "closed"),
                  "%s: the report was %s" % (how, "removed" if how == "closed" else "kept"))
            for name in os.listdir(run.folder):
                if name.startswith("sanitizer"):
                    with open(os.path.join(run.folder, name), errors="replace") as f:
                        logged = f.read()
                    for mark in SANITIZER_MARKS:
                        check(mark not in logged, "%s: sanitizer report:\n%s" % (how, logged))
        finally:
            for end in ends:
                os.close(end)
            run.close()


@scenario
def moved_report_is_kept_and_said():
    """The report renamed, its folder moved, or the link that named it led elsewhere, while the window is
    up: its name no longer leads to it, but the report is still there, where it would be offered, and after
    a Send sent, again. It stays, one line says where, the exit is 0."""
    for how in ("renamed", "folder moved", "link led elsewhere"):
        with new_run() as run:
            server = run.server()
            run.minidump(100)
            report = report_in(run, server.url, "reports")
            with open(report, "rb") as f:
                expected = f.read()
            named = report if how != "link led elsewhere" else os.path.join(run.folder, "link.report")
            if named != report:
                os.symlink(report, named)
            run.start(named)
            window = run.main_window()
            moved = report
            if how == "renamed":
                moved = report + ".seen"
                os.rename(report, moved)
            elif how == "folder moved":
                os.rename(os.path.dirname(report), os.path.dirname(report) + "-old")
                moved = os.path.join(os.path.dirname(report) + "-old", "crash.report")
            else:
                other = report_in(run, server.url, "others")
                os.symlink(other, named + ".new")
                os.rename(named + ".new", named)
            run.display.click(window, centre(MAIN["Ignore Button"]))
            finish(run)
            line = ("CrashReporter: %s: the report was moved away after it was read (renamed, its folder moved, or "
                    "its link led elsewhere); it was left as it is, under %s" % (named, moved))
            check(said(run) == [line], "%s: printed %r, expected %r" % (how, run.output, line))
            with open(moved, "rb") as f:
                check(f.read() == expected, "%s: the moved report changed or went" % how)


@scenario
def files_that_are_no_report_are_left():
    """A file that names no crashed product and no crash server (a text, an empty file, a file of the
    kernel's), one larger than any report, one of more records than a report may hold: no window, the
    file as it was, one line, exit 1."""
    with new_run() as run:
        not_one = "is not a crash report (it names no crashed product and no crash server); it was left as it is"
        cases = [
            ("thesis.txt", b"My thesis\nChapter 1\nIt was a dark and stormy night.\n", not_one),
            ("empty", b"", not_one),
            ("shopping-list", b"Shopping list\n250\nMilk\nBread\nEggs\n", not_one),
            ("many.report", b"BreakpadProduct\n1\nP" + b"A\n0\n" * 250001,
             "holds more than 250000 records, more than a crash report may; it was left as it is"),
        ]
        for name, data, tail in cases:
            path = os.path.join(run.folder, name)
            with open(path, "wb") as f:
                f.write(data)
            run.start(path)
            finish(run, expected=1)
            line = "CrashReporter: %s: %s" % (path, tail)
            check(said(run) == [line], "%s: printed %r, expected %r" % (name, run.output, line))
            with open(path, "rb") as f:
                check(f.read() == data, "%s: the file changed or went" % name)
        # 70 MB of a video given by mistake: never read.
        video = os.path.join(run.folder, "holiday.mp4")
        with open(video, "wb") as f:
            f.truncate(70000000)
        run.start(video)
        finish(run, expected=1)
        line = "CrashReporter: %s: is larger than 64 MiB, more than a crash report may be; it was left as it is" % video
        check(said(run) == [line], "video: printed %r, expected %r" % (run.output, line))
        check(os.path.getsize(video) == 70000000, "the video changed or went")
        # Files of the kernel's, which read as nothing, directly and through a link.
        link = os.path.join(run.folder, "pagemap.report")
        os.symlink("/proc/self/pagemap", link)
        for path in ("/proc/self/cmdline", link):
            run.start(path)
            finish(run, expected=1)
            line = "CrashReporter: %s: %s" % (path, not_one)
            check(said(run) == [line], "%s: printed %r, expected %r" % (path, run.output, line))
        check(os.path.islink(link), "the link went")
        check(run.display.window_gone("Halcyra Crash Reporter"), "a window appeared")


@scenario
def reports_in_a_locked_folder_stay_and_say_so():
    """A report that cannot be removed is never said to be: an unreadable one says it could not be
    removed, and a readable one after Ignore or Send says it stays, and the run fails."""
    run = new_run()
    locks = []
    try:
        server = run.server()
        run.minidump(100)
        broken = os.path.join(run.folder, "broken")
        os.mkdir(broken)
        unreadable = os.path.join(broken, "crash.report")
        with open(unreadable, "wb") as f:
            f.write(b"BreakpadProduct\n4000\nshort\n")
        ignored = report_in(run, server.url, "ignored")
        sent = report_in(run, server.url, "sent")
        for path in (unreadable, ignored, sent):
            locks.append(LockedFolder(os.path.dirname(path)))
        refusal = os.strerror(errno.EACCES)

        run.start(unreadable, unprivileged=True)
        finish(run, expected=1)
        line = "CrashReporter: %s: not a readable crash report; it could not be removed: %s" % (unreadable, refusal)
        check(said(run) == [line], "unreadable: printed %r, expected %r" % (run.output, line))

        for report, button in ((ignored, "Ignore Button"), (sent, "Submit Button")):
            run.start(report, unprivileged=True)
            run.display.click(run.main_window(), centre(MAIN[button]))
            finish(run, expected=1)
            line = "CrashReporter: %s: the report could not be removed, so it stays: %s" % (report, refusal)
            check(said(run) == [line], "%s: printed %r, expected %r" % (button, run.output, line))
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())
        check(all(os.path.exists(path) for path in (unreadable, ignored, sent)), "a report went")
    finally:
        for lock in locks:
            lock.release()
        run.close()


def pack_resources(entries):
    """A resources container: the index (each name, a zero byte, offset and size as unsigned 32-bit
    little-endian numbers) ended by a zero byte, then the resources' bytes."""
    names = sorted(entries, key=lambda name: name.encode())
    index_size = sum(len(name.encode()) + 9 for name in names) + 1
    index, data = b"", b""
    for name in names:
        index += name.encode() + b"\0" + struct.pack("<II", index_size + len(data), len(entries[name]))
        data += entries[name]
    return index + b"\0" + data


def packed_resources():
    """The resources the build packed beside the reporter, by name."""
    with open(os.path.join(os.path.dirname(OPTIONS.reporter), "Resources", "resources.resembed"), "rb") as f:
        blob = f.read()
    entries, position = {}, 0
    while blob[position] != 0:
        end = blob.index(b"\0", position)
        offset, size = struct.unpack_from("<II", blob, end + 1)
        entries[blob[position:end].decode()] = blob[offset:offset + size]
        position = end + 9
    return entries


def reporter_with_resources(run, name, make):
    """The reporter linked into a folder of its own, whose Resources/resources.resembed make(path) puts
    there; answers that path."""
    folder = os.path.join(run.folder, name)
    os.makedirs(os.path.join(folder, "Resources"))
    run.reporter = os.path.join(folder, "CrashReporter")
    try:
        os.link(OPTIONS.reporter, run.reporter)
    except OSError:
        shutil.copy(OPTIONS.reporter, run.reporter)
    path = os.path.join(folder, "Resources", "resources.resembed")
    make(path)
    return path


def written(data):
    def make(path):
        with open(path, "wb") as f:
            f.write(data)
    return make


def corrupted_layout(entries, seed):
    """The packed resources with 40 bytes of the main window's layout overwritten at random places."""
    import random
    chooser = random.Random(seed)
    layout = bytearray(entries["UI/Layout/MainWindow.layout"])
    for _ in range(40):
        layout[chooser.randrange(len(layout))] = chooser.randrange(256)
    return dict(entries, **{"UI/Layout/MainWindow.layout": bytes(layout)})


@scenario
def refused_resources_files():
    """A resources file that is no regular file (never opened: a FIFO would block the reporter for
    ever), is too large, or reads but does not lay out the main window's controls is refused as a
    missing one is: one line naming it and why, exit 1, the report kept. None needs the display."""
    packed = packed_resources()
    layout = "UI/Layout/MainWindow.layout"
    deep = b"<hCCanvasLayout-1>" + b"<Child>" * 100000 + b"</Child>" * 100000 + b"</hCCanvasLayout-1>"

    def sparse(size):
        def make(path):
            with open(path, "wb") as f:
                f.truncate(size)
        return make

    no_layout = "holds no layout of the main window"
    unreadable = "holds a layout of the main window that cannot be read"
    cases = (  # what, how the file is made, the reason
        ("FIFO", os.mkfifo, "is a FIFO, not a file"),
        ("device", lambda path: os.symlink("/dev/zero", path), "is a device, not a file"),
        ("too large", sparse(100000001), "is larger than 100000000 bytes"),
        ("inconsistent", written(b"abc"), "is not a consistent resources file"),
        ("one zero byte", written(b"\0"), no_layout),
        ("empty layout", written(pack_resources(dict(packed, **{layout: b""}))), no_layout),
        ("garbage layout", written(pack_resources(dict(packed, **{layout: bytes(range(256)) * 4}))), unreadable),
        ("layout nested 100,000 deep", written(pack_resources(dict(packed, **{layout: deep}))), unreadable),
        ("randomly corrupted layout", written(pack_resources(corrupted_layout(packed, 7))), unreadable),
    )
    with new_run(with_display=False) as run:
        report = run.report("http://127.0.0.1:9")
        for index, (what, make, reason) in enumerate(cases):
            container = reporter_with_resources(run, "copy%d" % index, make)
            run.start(report)
            finish(run, expected=1, timeout=20)
            line = "CrashReporter: cannot read its resources file %s: %s" % (container, reason)
            check(said(run) == [line], "%s: printed %r, expected %r" % (what, run.output, line))
            check(os.path.exists(report), "%s: the report was touched" % what)


# What an end from outside says of a Send whose answer did not come within its patience.
NO_ANSWER = ("the crash server had not answered within 2 seconds, so the report was kept; the server may have it "
             "already, and it may be sent again")


@scenario
def display_going_away_says_why():
    """The X server ending, with the window up or during Send, ends the reporter with 1 and one line;
    the report and the minidump stay for the next run. Once the crash server took the report (the
    results dialog shows its crash ID), the report goes all the same: the next run would send it again."""
    for when in ("window up", "during Send", "after the Send"):
        with new_run() as run:
            server, report = served_report(run, mode="stall" if when != "after the Send" else "normal")
            run.start(report)
            window = run.main_window()
            if when == "during Send":
                press_send(run, window)
                wait_for(lambda: server.connections() > 0, 10, "the upload")
            elif when == "after the Send":
                press_send(run, window, alt=True)
                wait_results(run)
            name = run.display.name
            run.display.stop()
            finish(run, expected=1)
            sent = when == "after the Send"
            tails = {"window up": "; the report was kept",
                     "during Send": "; " + NO_ANSWER,
                     "after the Send": " after the report was sent; it was removed"}
            line = "CrashReporter: the display %s went away%s" % (name, tails[when])
            check(said(run) == [line], "%s: printed %r, expected %r" % (when, run.output, line))
            check(os.path.exists(report) != sent, "%s: the report %s" % (when, "stayed" if sent else "went"))
            check(os.path.exists(os.path.join(run.folder, "dumps", "0a1b2c3d.dmp")), "%s: the minidump went" % when)
            if sent:
                check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())


@scenario
def asked_to_end_says_what_became_of_the_report():
    """SIGHUP, SIGTERM or SIGINT (a closed terminal, the session's end, Ctrl+C) ends the reporter by that
    signal, with one line: with the window up the report stays for the next run; once the crash server
    took it (the results dialog shows its crash ID) it goes, as on a lost display, or the next run would
    send it again."""
    for number, when in ((signal.SIGHUP, "window up"), (signal.SIGTERM, "after the Send")):
        with new_run() as run:
            _, report = served_report(run)
            run.start(report)
            window = run.main_window()
            if when == "after the Send":
                press_send(run, window, alt=True)
                wait_results(run)
            run.process.send_signal(number)
            finish(run, expected=-number)
            sent = when == "after the Send"
            line = "CrashReporter: ended by %s%s" % (
                number.name, " after the report was sent; it was removed" if sent else "; the report was kept")
            check(said(run) == [line], "%s: printed %r, expected %r" % (when, run.output, line))
            check(os.path.exists(report) != sent, "%s: the report %s" % (when, "stayed" if sent else "went"))
            check(os.path.exists(os.path.join(run.folder, "dumps", "0a1b2c3d.dmp")), "%s: the minidump went" % when)


@scenario
def a_second_signal_does_not_cut_the_first_short():
    """A session's end sends SIGTERM and then SIGHUP a millisecond or so apart (Ctrl+C twice, or a service
    manager that repeats itself, alike). With the results dialog of a Send showing, the second signal
    changes nothing: the report the crash server took is removed all the same, the line says so, and the
    reporter ends by the signal it acted on (the first it got: two sent at the same moment reach it lower
    number first)."""
    pairs = ((signal.SIGTERM, signal.SIGHUP), (signal.SIGTERM, signal.SIGTERM), (signal.SIGINT, signal.SIGTERM))
    for first, second in pairs:
        for gap in (0, 0.0002, 0.001, 0.05):
            what = "%s then %s after %s s" % (first.name, second.name, gap)
            with new_run() as run:
                server, report = served_report(run)
                run.start(report)
                press_send(run, run.main_window(), alt=True)
                wait_results(run)
                os.kill(run.process.pid, first)
                if gap:
                    time.sleep(gap)
                os.kill(run.process.pid, second)
                code = run.wait()
                check(code in (-first, -second), "%s: exit code %s; output:\n%s" % (what, code, run.output))
                line = ("CrashReporter: ended by %s after the report was sent; it was removed"
                        % signal.Signals(-code).name)
                check(said(run) == [line], "%s: printed %r, expected %r" % (what, run.output, line))
                check(not os.path.exists(report), "%s: the sent report stayed" % what)
                check(not lock_files_left(run), "%s: the report's lock files outlived the run: %s"
                      % (what, lock_files_left(run)))
    # A session's end may take the X server away first: whichever end comes first settles the report.
    with new_run() as run:
        _, report = served_report(run)
        run.start(report)
        press_send(run, run.main_window(), alt=True)
        wait_results(run)
        name = run.display.name
        run.display.process.kill()
        os.kill(run.process.pid, signal.SIGTERM)
        time.sleep(0.001)
        os.kill(run.process.pid, signal.SIGHUP)
        code = run.wait()
        lines = {1: "CrashReporter: the display %s went away after the report was sent; it was removed" % name,
                 -signal.SIGTERM: "CrashReporter: ended by SIGTERM after the report was sent; it was removed",
                 -signal.SIGHUP: "CrashReporter: ended by SIGHUP after the report was sent; it was removed"}
        check(code in lines, "the display first: exit code %s; output:\n%s" % (code, run.output))
        check(said(run) == [lines[code]], "the display first: printed %r, expected %r" % (run.output, lines[code]))
        check(not os.path.exists(report), "the display first: the sent report stayed")
        check(not lock_files_left(run), "the display first: the report's lock files outlived the run: %s"
              % lock_files_left(run))


@scenario
def a_signal_late_in_the_end_ends_by_it():
    """The report's folder stops answering as the window closes (the FUSE fixture holds every request), so
    its removal does not finish. A session's end whose SIGTERM comes late in the 10 seconds the end may
    take still ends the reporter by that signal, with its own line, not with the end's exit 1."""
    run = new_run()
    try:
        mount = harness.FuseMount(run.folder)
        run.minidump(100)
        report = run.report("http://127.0.0.1:9")
        inside = os.path.join(mount.backing, "crash.report")
        shutil.move(report, inside)
        with open(inside, "rb") as f:
            expected = f.read()
        run.start(os.path.join(mount.path, "crash.report"), prefix=mount.prefix())
        window = run.main_window()
        mount.command("stall")
        run.display.click(window, centre(MAIN["Ignore Button"]))
        time.sleep(8.5)
        run.process.send_signal(signal.SIGTERM)
        # A process whose descriptors lie on a file system that holds every request cannot finish ending
        # until it answers, as a rule; by then whatever ended the run has said its line. Should it have
        # ended all the same, the fixture that runs it ended with it and takes no command.
        time.sleep(6)
        try:
            mount.command("answer")
        except ScenarioFailed:
            wait_for(lambda: run.process.poll() is not None, 5, "the reporter to end, or the fixture to answer")
        finish(run, expected=-signal.SIGTERM)
        line = "CrashReporter: ended by SIGTERM; the report's removal did not finish within 2 seconds"
        check(said(run) == [line], "printed %r, expected %r" % (run.output, line))
        with open(inside, "rb") as f:
            check(f.read() == expected, "the report changed or went")
    finally:
        run.close()


@scenario
def asked_to_end_during_a_send_waits_for_the_answer():
    """SIGTERM while a Send is under way waits, at most 2 seconds, for the crash server's answer: a report
    the server took is removed (its answer still coming, or already in the socket as the signal comes),
    and one it has not answered within 2 seconds is kept. The reporter then ends by the signal. For the
    answer already in the socket, the reporter is stopped before the answer leaves the server (a run in
    which it was stopped too late is made again) and goes on once it is there and the signal was sent:
    otherwise the reporter could take the answer in and end by itself before the signal comes."""
    cases = (
        ("the answer still coming", dict(mode="trickle", extra=("--trickle-delay-ms", "100", "--trickle-bytes", "4")),
         " after the report was sent; it was removed"),
        ("the answer already sent", dict(mode="normal", extra=("--answer-delay-ms", "300")),
         " after the report was sent; it was removed"),
        # The answer's whole identifier line says the server took the report, whatever its rest does.
        ("the identifier, then a stall", dict(mode="id-then-stall"), " after the report was sent; it was removed"),
        # A success's head that came after the whole report has taken it, though no byte of its body follows.
        ("a success's head, then a stall", dict(mode="head-then-stall"), " after the report was sent; it was removed"),
        ("no answer", dict(mode="stall"), "; " + NO_ANSWER),
        # A megabyte read 4 KiB a tenth of a second: the request lies written whole in the connection, most of
        # it unsent. The end resets the connection, and what was unsent never reaches the server; but its last
        # look came as the connection closed, just before that reset, and the server, reading on, could have
        # taken it meanwhile: the line says the server may have it.
        ("the request still going out", dict(mode="trickle", extra=("--trickle-delay-ms", "100")),
         "; " + NO_ANSWER),
    )
    for what, server_options, tail in cases:
        for attempt in range(5):
            if asked_to_end_during_a_send(what, server_options, tail):
                break
        else:
            check(False, "%s: the reporter was never stopped before the answer" % what)


def asked_to_end_during_a_send(what, server_options, tail):
    """One case of the scenario above; False when its premise did not hold, and nothing was judged."""
    with new_run() as run:
        server = run.server(**server_options)
        run.minidump(1000000 if what == "the request still going out" else 100)
        report = run.report(server.url)
        run.start(report)
        press_send(run, run.main_window())
        if server_options["mode"] == "stall" or what == "the request still going out":
            wait_for(lambda: server.connections() > 0, 10, "the upload")
        else:
            wait_for(lambda: server.uploads_stored(), 10, "the upload to be stored")
        in_time = True
        if what == "the answer already sent":
            answered_at = server.newest_upload_time() + 0.3
            run.process.send_signal(signal.SIGSTOP)
            wait_for(lambda: run.process.poll() is not None or process_stopped(run.process.pid), 10,
                     "the reporter to be stopped")
            in_time = run.process.poll() is None and time.time() < answered_at
            wait_for(lambda: server.posts(), 10, "the answer to be sent")
        run.process.send_signal(signal.SIGTERM)
        if what == "the answer already sent":
            run.process.send_signal(signal.SIGCONT)
        if not in_time:
            run.wait(30)
            return False
        finish(run, expected=-signal.SIGTERM)
        line = "CrashReporter: ended by SIGTERM" + tail
        check(said(run) == [line], "%s: printed %r, expected %r" % (what, run.output, line))
        kept = server_options["mode"] == "stall" or what == "the request still going out"
        check(os.path.exists(report) == kept, "%s: the report %s" % (what, "went" if kept else "stayed"))
        if what == "the request still going out":
            # The request given up is stopped: its connection is reset, rather than left to the
            # process's end, after which the system would go on sending what the socket held and the
            # server would get the whole report seconds later.
            wait_for(lambda: server.connections() == 0, 2, "the connection to be reset")
            check(not server.uploads_stored(), "%s: the server stored it" % what)
    return True


class LateFirstFamily:
    """A server at `localhost` on one port of both loopback addresses, whose first address's connection is
    made late: both listeners start with a full accept queue (a backlog of none, and a connection of its
    own that it does not take), so that a client's first attempt waits, and its second, made a moment
    later on the other address, waits too. Once both wait, the first address's queue is freed, and the
    first attempt's next try connects: it wins over the second, which is made last and dropped unconnected.
    The connection is read slowly, a kilobyte a tenth of a second, through a small receive buffer, so that
    most of what the client writes stays in its own socket. It answers nothing."""

    def __init__(self):
        for _ in range(50):
            listeners = {}
            try:
                for family, address in ((socket.AF_INET6, "::1"), (socket.AF_INET, "127.0.0.1")):
                    listener = socket.socket(family, socket.SOCK_STREAM)
                    listeners[family] = listener
                    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    listener.bind((address, listeners[socket.AF_INET6].getsockname()[1]))
                break
            except OSError:
                for listener in listeners.values():
                    listener.close()
        else:
            raise ScenarioSkipped("no port is free on both ::1 and 127.0.0.1")
        self.listeners = listeners
        self.port = listeners[socket.AF_INET6].getsockname()[1]
        self.fillers = {}
        for family, listener in listeners.items():
            listener.listen(0)
            filler = socket.socket(family, socket.SOCK_STREAM)
            filler.connect(listener.getsockname()[:2])
            self.fillers[family] = filler
        self.url = "http://localhost:%d" % self.port
        self.lock = threading.Lock()
        self.first = None
        self.received = b""
        self.reset = False
        self.ended = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _attempts(self):
        """The families of the connections waiting to be taken at the port, as this machine lists them."""
        found = []
        for family, table in ((socket.AF_INET, "/proc/net/tcp"), (socket.AF_INET6, "/proc/net/tcp6")):
            with open(table) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if fields[3] == "02" and int(fields[2].rsplit(":", 1)[1], 16) == self.port:
                        found.append(family)
        return found

    def _serve(self):
        give_up = time.monotonic() + 30
        while True:
            if time.monotonic() > give_up:
                return
            attempts = self._attempts()
            with self.lock:
                if self.first is None and attempts:
                    self.first = attempts[0]
                if self.first is not None and len(set(attempts)) == 2:
                    break
            time.sleep(0.01)
        listener = self.listeners[self.first]
        listener.accept()[0].close()
        listener.settimeout(20)
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        connection.settimeout(0.1)
        while True:
            try:
                data = connection.recv(1024)
            except socket.timeout:
                continue
            except ConnectionResetError:
                with self.lock:
                    self.reset = True
                break
            if not data:
                break
            with self.lock:
                self.received += data
            time.sleep(0.1)
        with self.lock:
            self.ended = True

    def connected_family(self):
        with self.lock:
            return self.first if self.received else None

    def state(self):
        """(the bytes received, whether the connection was reset, whether it ended)."""
        with self.lock:
            return self.received, self.reset, self.ended

    def request_whole(self):
        received, _, _ = self.state()
        head, _, body = received.partition(b"\r\n\r\n")
        for line in head.split(b"\r\n"):
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                return len(body) >= int(value)
        return False


def both_families_prefix(run):
    """A prefix that runs the reporter where `localhost` names both ::1 and 127.0.0.1, whatever this
    machine's hosts file says: in a mount namespace of its own, with a hosts file of the scenario's
    over the system's."""
    hosts = os.path.join(run.folder, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost\n")
    prefix = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
              'mount --bind "$0" /etc/hosts && exec "$@"', hosts]
    try:
        listed = subprocess.run(prefix + ["getent", "ahosts", "localhost"], capture_output=True, text=True,
                                timeout=10).stdout
    except (OSError, subprocess.SubprocessError) as error:
        raise ScenarioSkipped("no mount namespace for a hosts file of its own: %s" % error)
    if "::1" not in listed or "127.0.0.1" not in listed:
        raise ScenarioSkipped("localhost does not name both loopback addresses in a mount namespace: %r" % listed)
    return prefix


@scenario
def asked_to_end_while_a_late_first_connection_sends():
    """SIGTERM during a Send to a name of two addresses whose first attempt connected late, after the
    second was made: the connection that carries the request is the one stopped, whichever socket libcurl
    made last. The request lies written in the connection, most of it unsent: the connection is reset, and
    the server never gets it whole, neither before the process ended nor after; the last look came just
    before that reset, while the server read on, so the line says the server may have it."""
    with new_run() as run:
        server = LateFirstFamily()
        run.minidump(200000)
        report = run.report(server.url)
        run.start(report, prefix=both_families_prefix(run))
        press_send(run, run.main_window())
        wait_for(lambda: server.connected_family() is not None, 20, "the late first connection to carry the upload")
        # libcurl writes the request into its socket meanwhile, far more than the server reads.
        time.sleep(0.5)
        run.process.send_signal(signal.SIGTERM)
        finish(run, expected=-signal.SIGTERM)
        line = "CrashReporter: ended by SIGTERM; " + NO_ANSWER
        check(said(run) == [line], "printed %r, expected %r" % (run.output, line))
        check(os.path.exists(report), "the report went")
        wait_for(lambda: server.state()[2], 5, "the connection to end")
        time.sleep(1)
        received, reset, _ = server.state()
        check(reset, "the connection was closed, not reset, after %d bytes" % len(received))
        check(not server.request_whole(), "the server got the whole request after the reporter ended")


def reporter_pid(run):
    """The reporter's process: the one run started, or the one a prefix started in its place."""
    reporter = os.path.realpath(run.reporter)
    pending = [run.process.pid]
    while pending:
        pid = pending.pop()
        try:
            if os.path.realpath("/proc/%d/exe" % pid) == reporter:
                return pid
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                pending += [int(child) for child in f.read().split()]
        except OSError:
            pass
    return None


def end_requests_caught(run):
    """Whether the reporter has made its first act, the catching of requests to end: SIGTERM has a handler
    (a program slow to load, under a sanitizer on a busy machine, has none yet and ends by the signal
    without a word)."""
    try:
        with open("/proc/%s/status" % reporter_pid(run)) as f:
            caught = [line.split()[1] for line in f if line.startswith("SigCgt:")]
    except OSError:
        return False
    return bool(caught) and int(caught[0], 16) & (1 << (signal.SIGTERM - 1)) != 0


def end_request_taker_runs(run):
    """Whether the reporter's first act, the thread that takes requests to end, has been done."""
    folder = "/proc/%s/task" % reporter_pid(run)
    try:
        for task in os.listdir(folder):
            with open(os.path.join(folder, task, "comm")) as f:
                if f.read().strip() == "hc-end-request":
                    return True
    except OSError:
        pass
    return False


def held_by_the_file_system(run):
    """Whether a thread of the reporter waits in the kernel for the FUSE fixture's answer."""
    folder = "/proc/%s/task" % reporter_pid(run)
    try:
        for task in os.listdir(folder):
            with open(os.path.join(folder, task, "wchan")) as f:
                where = f.read()
            if "fuse" in where or "request_wait_answer" in where:
                return True
    except OSError:
        pass
    return False


def said_so_far(run, until, timeout):
    """What the reporter printed until its output holds until, or timeout seconds passed; the rest is read
    as it ends (run.output then starts with this)."""
    got = b""
    end = time.monotonic() + timeout
    descriptor = run.process.stdout.fileno()
    while until.encode() not in got and time.monotonic() < end:
        ready, _, _ = select.select([descriptor], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        piece = os.read(descriptor, 4096)
        if not piece:
            break
        got += piece
    return got.decode(errors="replace")


@scenario
def a_signal_at_any_moment_of_the_start_says_its_line():
    """SIGTERM in the first moments of a run (its environment prepared, the report looked at, the display
    opening, the window coming up) ends the reporter by SIGTERM with one line, and the report stays: the
    signals are taken by one thread from the first act of the program on."""
    for delay in (0, 0.005, 0.01, 0.02, 0.04, 0.08, 0.16):
        with new_run() as run:
            _, report = served_report(run)
            run.start(report)
            wait_for(lambda: end_request_taker_runs(run), 10, "the reporter's first act")
            time.sleep(delay)
            run.process.send_signal(signal.SIGTERM)
            finish(run, expected=-signal.SIGTERM)
            lines = said(run)
            expected = ("CrashReporter: ended by SIGTERM; the report was left as it is",
                        "CrashReporter: ended by SIGTERM; the report was kept")
            check(len(lines) == 1 and lines[0] in expected, "after %s s: printed %r" % (delay, run.output))
            check(os.path.exists(report), "after %s s: the report went" % delay)


@scenario
def a_signal_reaches_a_reporter_whose_font_configuration_hangs():
    """FONTCONFIG_FILE on a file system that stopped answering holds the thread that looks at it. A single
    SIGTERM (kill, systemctl stop, timeout) is acted on at once all the same: the line comes while that
    thread is still held, and the reporter ends by the signal once the file system lets the thread go."""
    run = new_run()
    try:
        mount = harness.FuseMount(run.folder)
        _, report = served_report(run)
        shutil.copy(OPTIONS.fonts, os.path.join(mount.backing, "fonts.conf"))
        run.extra_env["FONTCONFIG_FILE"] = os.path.join(mount.path, "fonts.conf")
        run.start(report, prefix=mount.prefix("stall"))
        wait_for(lambda: end_requests_caught(run) and held_by_the_file_system(run), 30,
                 "the reporter to catch requests to end while its look at the font configuration is held")
        run.process.send_signal(signal.SIGTERM)
        early = said_so_far(run, "\n", 5)
        # A request the file system has not taken yet is given up as the process ends; the fixture that
        # runs the reporter then ended with it and takes no command.
        try:
            mount.command("answer")
        except ScenarioFailed:
            pass
        finish(run, expected=-signal.SIGTERM)
        run.output = early + run.output
        check(early.startswith("CrashReporter: ended by SIGTERM"), "no line while the look was held: %r" % early)
        check(len(said(run)) == 1, "printed %r" % run.output)
        check(os.path.exists(report), "the report went")
    finally:
        run.close()


@scenario
def a_session_end_during_a_send_hears_the_answer():
    """A logout takes the X server away the moment the crash server has the POST, with or without SIGTERM
    and SIGHUP right after, and the server answers with its crash ID a moment later. The answer is heard
    on the upload's own thread, whatever became of the window's: the report the server took is removed,
    and the one line says so."""
    for delay_ms, signals in ((300, False), (1000, False), (300, True), (1000, True)):
        what = "answered after %d ms%s" % (delay_ms, ", SIGTERM and SIGHUP" if signals else "")
        with new_run() as run:
            server, report = served_report(run, extra=("--answer-delay-ms", str(delay_ms)))
            run.start(report)
            press_send(run, run.main_window())
            wait_for(lambda: server.uploads_stored(), 10, "the upload to be stored")
            name = run.display.name
            run.display.process.kill()
            if signals:
                run.process.send_signal(signal.SIGTERM)
                time.sleep(0.001)
                run.process.send_signal(signal.SIGHUP)
            code = run.wait()
            sent = " after the report was sent; it was removed"
            lines = {1: "CrashReporter: the display %s went away%s" % (name, sent),
                     -signal.SIGTERM: "CrashReporter: ended by SIGTERM" + sent,
                     -signal.SIGHUP: "CrashReporter: ended by SIGHUP" + sent}
            check(code in lines and (signals or code == 1), "%s: exit code %s; output:\n%s" % (what, code, run.output))
            check(said(run) == [lines.get(code)], "%s: printed %r, expected %r" % (what, run.output, lines.get(code)))
            check(not os.path.exists(report), "%s: the sent report stayed" % what)
            check(len(server.posts()) == 1, "%s: expected one POST, got %s" % (what, server.posts()))


@scenario
def a_stopped_reporter_still_hears_the_answer():
    """A request to end during a Send waits 2 seconds for the answer, counted in the time the reporter ran:
    stopped right after the signal (SIGSTOP 50 ms after SIGTERM, SIGCONT 3 s later), it still takes in the
    answer that came meanwhile, and removes the report the crash server took. The case shows this only
    when the reporter was stopped before the answer left the server: the answer comes 250 ms after the
    upload is stored at the soonest, as the upload is seen stored some tens of milliseconds late; a run in
    which the stop still came later (the reporter ended first, or was stopped after the answer) is made
    again, and judged only once the stop came first."""
    for delay_ms in (250, 500):
        for attempt in range(5):
            with new_run() as run:
                server, report = served_report(run, extra=("--answer-delay-ms", str(delay_ms)))
                run.start(report)
                press_send(run, run.main_window())
                stored_by = time.monotonic() + 10
                while not server.uploads_stored() and time.monotonic() < stored_by:
                    time.sleep(0.005)
                check(server.uploads_stored(), "answered after %d ms: the upload was not stored" % delay_ms)
                answered_at = server.newest_upload_time() + delay_ms / 1000.0
                run.process.send_signal(signal.SIGTERM)
                time.sleep(0.05)
                run.process.send_signal(signal.SIGSTOP)
                wait_for(lambda: run.process.poll() is not None or process_stopped(run.process.pid), 10,
                         "the reporter to be stopped")
                during_the_send = run.process.poll() is None and time.time() < answered_at
                time.sleep(3)
                run.process.send_signal(signal.SIGCONT)
                if not during_the_send:
                    run.wait(30)
                    continue
                finish(run, expected=-signal.SIGTERM)
                line = "CrashReporter: ended by SIGTERM after the report was sent; it was removed"
                check(said(run) == [line], "answered after %d ms: printed %r" % (delay_ms, run.output))
                check(not os.path.exists(report), "answered after %d ms: the sent report stayed" % delay_ms)
                break
        else:
            check(False, "answered after %d ms: the reporter was never stopped before the answer" % delay_ms)


def copy_comment(run, window, text):
    """Types the comment and copies it: the reporter owns the clipboard from then on."""
    type_comment(run, window, text)
    run.display.key("ctrl+a")
    run.display.key("ctrl+c")
    wait_for(lambda: run.display.clipboard_text() == text, 10, "the comment on the clipboard")


@scenario
def closing_the_window_during_a_send_waits_for_the_answer():
    """The window closed during a Send (a window manager's close of the hidden window, a session's end):
    the end after the window waits for the crash server's answer as every end waits for it. A report the
    server took is removed, as after any Send; without an answer within 2 seconds it stays, to be sent
    again, and one line says so. A request to end that comes while it waits ends the run by its signal,
    with the only line. The end after the window still uses the display after its line: what was copied
    goes to the desktop's clipboard manager. No lock file of the report outlives the run."""
    for server_options, sent, asked in ((dict(mode="stall"), False, False),
                                        (dict(extra=("--answer-delay-ms", "1000")), True, False),
                                        (dict(mode="stall"), False, True)):
        what = "%s%s" % (server_options, ", then SIGTERM" if asked else "")
        with new_run() as run:
            manager = harness.ClipboardManager(run.display.name)
            try:
                server, report = served_report(run, **server_options)
                run.start(report)
                window = run.main_window()
                copy_comment(run, window, "copied")
                press_send(run, window)
                wait_for(lambda: server.connections() > 0 or server.uploads_stored(), 10, "the upload")
                run.display.close_window(window)
                if asked:
                    time.sleep(0.5)
                    run.process.send_signal(signal.SIGTERM)
                finish(run, expected=-signal.SIGTERM if asked else 0 if sent else 1)
                line = ("CrashReporter: ended by SIGTERM; " if asked
                        else "CrashReporter: the window was closed during a Send; ") + NO_ANSWER
                check(said(run) == ([] if sent else [line]), "%s: printed %r" % (what, run.output))
                check(os.path.exists(report) != sent, "%s: the report %s" % (what, "stayed" if sent else "went"))
                check(not lock_files_left(run), "%s: the lock files outlived the run: %s" % (what, lock_files_left(run)))
                # A request to end ends the run at once, the clipboard with it.
                check(asked or manager.saved.is_set(), "%s: the clipboard was not handed to the manager" % what)
            finally:
                manager.stop()


@scenario
def closing_the_window_ends_the_run_whatever_it_shows():
    """A window manager's close of the window (a session's end) ends the run the first time, whatever the
    window shows then: the e-mail field edited in place (in its editor's own loop), or the results of a
    Send that failed (a modal dialog, the window hidden). The report is removed, without a line."""
    for what, dump_bytes, server_options in (("the e-mail field edited in place", 100, dict()),
                                             ("a minidump too large", 2000000, dict()),
                                             ("the crash server's refusal", 100, dict(mode="500"))):
        with new_run() as run:
            server = run.server(**server_options)
            run.minidump(dump_bytes)
            report = run.report(server.url)
            run.start(report)
            window = run.main_window()
            if what == "the e-mail field edited in place":
                run.display.click(window, centre(MAIN["Email Edit"]))
                time.sleep(0.4)
            else:
                press_send(run, window)
                wait_results(run)
            run.display.close_window(window)
            finish(run)
            check(said(run) == [], "%s: printed %r" % (what, run.output))
            check(not os.path.exists(report), "%s: the report stayed" % what)


@scenario
def a_display_lost_as_the_closed_window_hands_the_clipboard_over_leaves_no_lock():
    """The window closed during a Send that gets no answer: the run says its line, and then, as it ends,
    hands what was copied to a clipboard manager that never answers. The display goes away meanwhile: the
    run ends with its line's status, says nothing more, and no lock file of the report outlives it."""
    with new_run() as run:
        manager = harness.ClipboardManager(run.display.name, answers=False)
        try:
            server, report = served_report(run, mode="stall")
            run.start(report)
            window = run.main_window()
            copy_comment(run, window, "copied")
            press_send(run, window)
            wait_for(lambda: server.connections() > 0, 10, "the upload")
            run.display.close_window(window)
            wait_for(manager.asked.is_set, 20, "the clipboard to be handed over")
            run.display.process.kill()
            finish(run, expected=1)
            check(said(run) == ["CrashReporter: the window was closed during a Send; " + NO_ANSWER],
                  "printed %r" % run.output)
            check(os.path.exists(report), "the report went")
            check(not lock_files_left(run), "the lock files outlived the run: %s" % lock_files_left(run))
        finally:
            manager.stop()


@scenario
def a_stopped_reporter_ends_by_its_signal_after_a_lost_display():
    """A logout takes the X server away during a Send that gets no answer, and SIGTERM follows; then the
    reporter is stopped (SIGSTOP) for longer than its ends' bounds, and continued. The display's end leaves
    the run to the request, which counts its time in the time the reporter ran: the run ends by SIGTERM,
    with the one line that says the report was kept."""
    with new_run() as run:
        server, report = served_report(run, mode="stall")
        run.start(report)
        press_send(run, run.main_window())
        wait_for(lambda: server.connections() > 0, 10, "the upload")
        run.display.process.kill()
        time.sleep(0.5)
        run.process.send_signal(signal.SIGTERM)
        time.sleep(0.5)
        run.process.send_signal(signal.SIGSTOP)
        time.sleep(6)
        run.process.send_signal(signal.SIGCONT)
        finish(run, expected=-signal.SIGTERM)
        check(said(run) == ["CrashReporter: ended by SIGTERM; " + NO_ANSWER], "printed %r" % run.output)
        check(os.path.exists(report), "the report went")


@scenario
def no_send_starts_once_asked_to_end():
    """With standard error a full pipe, the line a request to end says takes its half second. The window
    leaves the screen as the request is acted on; a click on Send that still reaches it meanwhile starts
    nothing: the crash server gets no report, and the report stays."""
    for delay in (0, 0.1, 0.3):
        with new_run() as run:
            server, report = served_report(run)
            reader, writer = os.pipe()
            os.set_blocking(writer, False)
            try:
                while os.write(writer, b"x" * 4096):
                    pass
            except BlockingIOError:
                pass
            os.set_blocking(writer, True)
            run.start(report, stderr=writer)
            os.close(writer)
            window = run.main_window()
            run.process.send_signal(signal.SIGTERM)
            time.sleep(delay)
            try:
                press_send(run, window)
            except subprocess.CalledProcessError:
                pass  # the window has gone already
            finish(run, expected=-signal.SIGTERM)
            os.close(reader)
            # What reached the server has been stored by now.
            time.sleep(0.5)
            check(not server.uploads_stored() and not server.posts(), "after %s s: the report was sent" % delay)
            check(os.path.exists(report), "after %s s: the report went" % delay)


@scenario
def a_signal_ignored_at_the_start_stays_ignored():
    """Started under nohup, or by a host that ignores SIGINT or SIGHUP for its helpers, the reporter runs on
    through the signal its starter chose to ignore, as sleep started alike does; its window still sends."""
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        ignoring = ("/bin/sh", "-c", 'trap "" %s; exec "$0" "$@"' % number.name[3:])
        sleeper = subprocess.Popen(list(ignoring) + ["/bin/sleep", "30"])
        run = new_run()
        try:
            _, report = served_report(run)
            run.start(report, prefix=ignoring)
            window = run.main_window()
            sleeper.send_signal(number)
            run.process.send_signal(number)
            time.sleep(0.5)
            check(sleeper.poll() is None, "%s: sleep started alike ended: %s" % (number.name, sleeper.returncode))
            check(run.process.poll() is None, "%s: the reporter ended: %s" % (number.name, run.process.returncode))
            press_send(run, window)
            finish(run, expected=0)
            check(said(run) == [], "%s: printed %r" % (number.name, run.output))
            check(not os.path.exists(report), "%s: the sent report stayed" % number.name)
        finally:
            sleeper.kill()
            sleeper.wait()
            run.close()


# ---- record and replay through the automation bridge ----------------------------------------------

CLIENT = os.path.join(harness.SOURCE_DIR, "tools", "test-automation", "hcautomation.py")


def automation_start(run, server, runtime, records):
    """The reporter with the automation library loaded, its socket under runtime, its own record log."""
    run.extra_env = {"HC_TEST_AUTOMATION_LIBRARY": OPTIONS.library, "XDG_RUNTIME_DIR": runtime,
                     "HC_TEST_AUTOMATION_RECORD": records}
    run.start(run.report(server.url))
    return run.main_window()


def automation_client(run, runtime, *arguments):
    env = dict(run.environment(), XDG_RUNTIME_DIR=runtime)
    return subprocess.Popen(["/usr/bin/python3", CLIENT] + list(arguments), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def window_log(path):
    with open(path) as f:
        entries = [json.loads(line) for line in f if line.strip()]
    return [(e["kind"], e.get("title"), e.get("object"), e.get("event"), e.get("message"))
            for e in entries if e["kind"] in ("window", "dialog")]


@scenario
def record_and_replay_a_typed_session():
    """A session driven by XTest keys and clicks (a comment, the e-mail field edited in place and ended
    with Return, Send) is recorded by the client and replayed against a fresh reporter."""
    if not OPTIONS.library:
        raise ScenarioSkipped("no automation library given")
    with new_run() as run:
        runtime = os.path.join(run.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        session = os.path.join(run.folder, "session.jsonl")
        server = run.server()
        run.minidump(1000)
        window = automation_start(run, server, runtime, os.path.join(run.folder, "recorded-log.jsonl"))
        left, top = run.display.geometry(window)[:2]
        recorder = automation_client(run, runtime, "record", session, "--seconds", "60")
        if not recorder.stdout.readline().startswith("recording"):
            recorder.kill()
            raise ScenarioFailed("the recorder did not start: %s" % recorder.communicate()[1])
        type_comment(run, window, "A Comment, Typed: 1+1=2!")
        run.display.click(window, centre(MAIN["Email Edit"]))
        time.sleep(0.4)
        run.display.type_text("Someone@Example.com")
        run.display.key("Return")
        time.sleep(0.3)
        press_send(run, window)
        finish(run)
        try:
            _, errors = recorder.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            recorder.kill()
            raise ScenarioFailed("the recorder did not end with the reporter")
        check(recorder.returncode == 0 and "Traceback" not in errors,
              "the recorder ended with %s:\n%s" % (recorder.returncode, errors))
        with open(session) as f:
            recorded = [json.loads(line) for line in f if line.strip()]
        x, y = centre(MAIN["Submit Button"])
        for event in ("LeftDown", "LeftUp"):
            detail = "%s(%d,%d)" % (event, left + x, top + y + 1)
            check(any(r.get("detail") == detail for r in recorded), "the click on Send lost its %s" % detail)
        fields = server.uploads_stored()[0]["fields"]
        check(fields.get("Comments") == b"A Comment, Typed: 1+1=2!" and fields.get("Email") == b"Someone@Example.com",
              "the recorded session sent %r" % fields)

        # A fresh reporter: its own server and preferences, so the e-mail field starts empty again.
        shutil.rmtree(os.path.join(run.config, APP_DOMAIN), ignore_errors=True)
        again = run.server()
        automation_start(run, again, runtime, os.path.join(run.folder, "replayed-log.jsonl"))
        player = automation_client(run, runtime, "replay", session)
        try:
            _, errors = player.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            player.kill()
            raise ScenarioFailed("the replay hung")
        check(player.returncode == 0 and "Traceback" not in errors,
              "the replay ended with %s:\n%s" % (player.returncode, errors))
        finish(run)
        replayed = window_log(os.path.join(run.folder, "replayed-log.jsonl"))
        check(replayed == window_log(os.path.join(run.folder, "recorded-log.jsonl")),
              "replayed windows %r, recorded %r"
              % (replayed, window_log(os.path.join(run.folder, "recorded-log.jsonl"))))
        uploads = again.uploads_stored()
        check(len(uploads) == 1 and uploads[0]["fields"] == fields,
              "the replay sent %r, the session %r" % ([u["fields"] for u in uploads], fields))


# ---- keyboard ---------------------------------------------------------------------------------------

FOCUS_RING = 0x1F62D0


def ring_around(run, window, rect):
    """The focus ring's colour at its outer edge beside the middle of the control's left and right
    edges (the e-mail field's open editor reaches a little past the field on the left)."""
    x, y, width, height = rect
    try:
        left = run.display.pixels(window, x - 3, y + height // 2, 1, 1)[0][0]
        right = run.display.pixels(window, x + width + 2, y + height // 2, 1, 1)[0][0]
    except Exception:  # the window went meanwhile
        return False
    return left == FOCUS_RING and right == FOCUS_RING


def tab_to(run, window, rects, name):
    run.display.key("Tab")
    wait_for(lambda: ring_around(run, window, rects[name]), 10, "the focus ring around " + name)


@scenario
def keyboard_alone_sends_and_quits():
    with new_run() as run:
        server = run.server()
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        dump = run.minidump(2048)
        report = run.report(server.url)
        run.start(report)
        # Typed the moment the window maps, before it has painted: no click, no Tab. The window opens
        # with the comment box focused, and marked.
        window = run.display.find_window("Halcyra Crash Reporter", timeout=20)
        run.display.type_text("Typed without a mouse.")
        wait_for(lambda: ring_around(run, window, MAIN["Comments Box"]), 10, "the focus ring around the comments")
        check(not any(ring_around(run, window, MAIN[name])
                      for name in ("Email Edit", "Ignore Button", "Submit Button")),
              "a focus ring beside the comment box's")
        # Tab leaves the comment box for the e-mail field, whose editor opens with its text selected.
        tab_to(run, window, MAIN, "Email Edit")
        run.display.type_text("keys@example.com")
        tab_to(run, window, MAIN, "Ignore Button")
        tab_to(run, window, MAIN, "Submit Button")
        run.display.key("Return")

        results = wait_results(run)
        wait_for(lambda: len(server.uploads_stored()) == 1, 10, "the upload")
        upload = server.uploads_stored()[0]
        fields = upload["fields"]
        check(fields.get("Comments") == b"Typed without a mouse.", "comments %r" % fields.get("Comments"))
        check(fields.get("Email") == b"keys@example.com", "email %r" % fields.get("Email"))
        check(minidump_of(run, upload) == dump, "the minidump differs")

        # The results dialog: Quit is its default, so Return ends it without a Tab first.
        check(results is not None, "no results dialog")
        run.display.key("Return")
        finish(run)
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())
        check(not os.path.exists(report), "the report file is still there")


@scenario
def keyboard_escape_quits_results_and_shift_tab_goes_back():
    with new_run() as run:
        server = run.server()
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(1024)
        run.start(run.report(server.url))
        window = run.main_window()
        # Shift+Tab from the comment box goes round to the end; Escape in the main window discards nothing.
        run.display.key("shift+Tab")
        wait_for(lambda: ring_around(run, window, MAIN["Submit Button"]), 10, "the focus ring around Send")
        run.display.key("Escape")
        time.sleep(0.5)
        check(run.process.poll() is None, "Escape ended the reporter")
        run.display.key("shift+Tab")
        wait_for(lambda: ring_around(run, window, MAIN["Ignore Button"]), 10, "the focus ring around Ignore")
        run.display.key("shift+Tab")
        run.display.key("Escape")  # ends the e-mail field's editor, keeping its text
        wait_for(lambda: ring_around(run, window, MAIN["Email Edit"]), 10, "the focus ring around the e-mail")
        run.display.key("Tab", "Tab", "space")
        copy_by_keys_and_quit(run, server, wait_results(run))
        check(len(server.posts()) == 1, "expected one POST, got %s" % server.posts())
        check("Email" not in server.uploads_stored()[0]["fields"], "the placeholder was sent as an Email")


def copy_by_keys_and_quit(run, server, results):
    """Once the upload is stored: Tab to Copy Crash ID, Space copies it, Escape quits with the focus on a
    button."""
    wait_for(lambda: len(server.uploads_stored()) == 1, 10, "the upload")
    tab_to(run, results, RESULTS, "Copy Button")
    run.display.key("space")
    crash_id = server.uploads_stored()[0]["id"]
    wait_for(lambda: run.display.clipboard_text() == crash_id, 5, "the crash ID on the clipboard")
    run.display.key("Escape")
    finish(run)


@scenario
def results_dialog_takes_the_keys_away_from_the_pointer():
    """Without a window manager the keys go where the focus is set, else to the window under the pointer:
    the results dialog takes the focus as it opens, so Tab, Space and Escape work with the pointer away."""
    with new_run() as run:
        server = run.server()
        harness.write_preferences(run.config, APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(1024)
        run.start(run.report(server.url))
        press_send(run, run.main_window())
        results = wait_results(run)
        run.display.xdotool("mousemove", 5, 5)
        copy_by_keys_and_quit(run, server, results)


# ---- update notice ----------------------------------------------------------------------------------

def install_url_handler(run):
    """A .desktop handler for http and https that writes the URL it is given into a file, and GDK_GL as it
    sees it ("unset" without it) into the same name with ".gl" added."""
    target = os.path.join(run.folder, "opened-url")
    applications = os.path.join(run.folder, "data", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "hc-test-url.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
                "Exec=/bin/sh -c 'printf %%%%s \"${GDK_GL-unset}\" > %s.gl; printf %%%%s \"$1\" > %s' sh %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % (target, target))
    with open(os.path.join(run.config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=hc-test-url.desktop\n"
                "x-scheme-handler/https=hc-test-url.desktop\n")
    return target


def notice_pixels(run, window, colour):
    rows = run.display.pixels(window, 0, 180, 446, 50)
    return sum(1 for row in rows for value in row if value == colour)


@scenario
def update_notice_and_link():
    with new_run() as run:
        versions = ("Halcyra Test|5.1|https://example.com/other-edition|4711|Other\n"
                    "Halcyra Test|5.2|https://example.com/chosen%20one|4711|Studio\n")
        server = run.server(versions=versions)
        harness.write_preferences(run.config, UPDATER_DOMAIN, {
            "UpdateServer": server.url, "InstalledProducts/Halcyra Test/CurrentVersion": "5.0"})
        target = install_url_handler(run)
        run.minidump(512)
        run.start(run.report(server.url, {"BreakpadServerParameterPrefix_REFCON_ID": "4711",
                                          "BreakpadServerParameterPrefix_LICENSE_TYPE": "Studio"}))
        window = run.main_window()
        wait_for(lambda: notice_pixels(run, window, 0xC80000) > 20, 15, "the red update notice")
        wait_for(lambda: notice_pixels(run, window, 0x0000FF) > 10, 5, "the blue download link")
        # The link sits on the second notice line, after "Update Explanation2".
        rows = run.display.pixels(window, 0, 180, 446, 50)
        blue = [(x, y + 180) for y, row in enumerate(rows) for x, value in enumerate(row) if value == 0x0000FF]
        link = (sum(p[0] for p in blue) // len(blue), sum(p[1] for p in blue) // len(blue))

        def opened_by(how, act):
            if os.path.exists(target):
                os.remove(target)
            act()
            wait_for(lambda: os.path.exists(target) and open(target).read(), 10, "the URL handler (%s)" % how)
            with open(target) as f:
                opened = f.read()
            check(opened == "https://example.com/chosen%20one", "%s opened %r" % (how, opened))
            # The reporter turned GL off for itself only: the browser gets the environment it was given.
            with open(target + ".gl") as f:
                gl = f.read()
            given = run.environment().get("GDK_GL", "unset")
            check(gl == given, "%s: the browser was started with GDK_GL=%s, the reporter with %s" % (how, gl, given))

        # The link stands before the comment box, where the window opened: Shift+Tab reaches it; Return and
        # Space open it, as a click does.
        run.display.key("shift+Tab")
        wait_for(lambda: notice_pixels(run, window, FOCUS_RING) > 20, 10, "the focus ring around the link")
        opened_by("Return", lambda: run.display.key("Return"))
        opened_by("Space", lambda: run.display.key("space"))
        opened_by("a click", lambda: run.display.click(window, link))
        press_send(run, window)
        finish(run)
        check(len(server.posts()) == 1, "Send after the notice sent %s" % server.posts())


@scenario
def long_versions_keep_the_link_whole():
    """Versions of thousands of characters: the notice's second line is shortened, the link is whole inside
    the window and opens with a click at its middle."""
    with new_run() as run:
        server = run.server(versions="Halcyra Test|%s|https://example.com/long|4711|\n" % ("8" * 3000))
        harness.write_preferences(run.config, UPDATER_DOMAIN, {
            "UpdateServer": server.url, "InstalledProducts/Halcyra Test/CurrentVersion": "5." + "0" * 3000})
        target = install_url_handler(run)
        run.minidump(10)
        run.start(run.report(server.url, {"BreakpadServerParameterPrefix_REFCON_ID": "4711"}))
        window = run.main_window()
        wait_for(lambda: notice_pixels(run, window, 0x0000FF) > 10, 15, "the blue download link")
        rows = run.display.pixels(window, 0, 180, 446, 50)
        blue = [(x, y + 180) for y, row in enumerate(rows) for x, value in enumerate(row) if value == 0x0000FF]
        left, right = min(p[0] for p in blue), max(p[0] for p in blue)
        # As wide as the link's words at least, and inside the margin the window's children keep.
        check(right - left > 120 and right <= 425, "the link spans x %d..%d" % (left, right))
        middle = (sum(p[0] for p in blue) // len(blue), sum(p[1] for p in blue) // len(blue))
        run.display.click(window, middle)
        wait_for(lambda: os.path.exists(target) and open(target).read(), 10, "the URL handler")
        with open(target) as f:
            check(f.read() == "https://example.com/long", "the click opened another address")
        run.display.click(window, centre(MAIN["Ignore Button"]))
        finish(run)


@scenario
def no_update_check_without_number():
    for refcon in (None, "abc"):
        with new_run() as run:
            server = run.server(versions="Halcyra Test|5.2|https://example.com/x|4711|\n")
            harness.write_preferences(run.config, UPDATER_DOMAIN, {"UpdateServer": server.url})
            run.minidump(10)
            run.start(run.report(server.url, {"BreakpadServerParameterPrefix_REFCON_ID": refcon}))
            window = run.main_window()
            time.sleep(1.5)
            run.display.click(window, centre(MAIN["Ignore Button"]))
            finish(run)
            check(not server.gets(), "REFCON_ID %r: the update server was asked" % refcon)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true", help="print the scenario names and stop")
    parser.add_argument("--reporter")
    parser.add_argument("--server")
    parser.add_argument("--fonts")
    parser.add_argument("--render")
    parser.add_argument("--library", help="the automation library, for the record and replay scenario")
    parser.add_argument("scenarios", nargs="*")
    OPTIONS = parser.parse_args()
    if OPTIONS.list:
        print("\n".join(sorted(SCENARIOS)))
        return 0
    for required in ("reporter", "server", "fonts"):
        if not getattr(OPTIONS, required):
            parser.error("--%s is required" % required)
    OPTIONS.fonts = os.path.abspath(OPTIONS.fonts)
    names = OPTIONS.scenarios or sorted(SCENARIOS)
    failed = 0
    skipped = 0
    for name in names:
        started = time.monotonic()
        try:
            try:
                SCENARIOS[name]()
            except ScenarioFailed as error:
                # The leak checker's own fault says nothing of the program: the scenario runs once more.
                if not harness.is_leak_checker_fault(str(error)):
                    raise
                print("note %s: the leak checker itself faulted (%s); running it once more" % (
                    name, str(error).splitlines()[0]))
                SCENARIOS[name]()
            print("ok   %s (%.1f s)" % (name, time.monotonic() - started))
        except ScenarioSkipped as reason:
            skipped += 1
            print("SKIP %s: %s" % (name, reason))
        except Exception as error:  # every failure is reported, the others still run
            failed += 1
            print("FAIL %s: %s" % (name, error))
            if not isinstance(error, ScenarioFailed):
                traceback.print_exc()
    return failed if failed or skipped < len(names) else harness.SKIPPED_EXIT


if __name__ == "__main__":
    sys.exit(main())
