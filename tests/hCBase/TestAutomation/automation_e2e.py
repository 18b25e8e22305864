#!/usr/bin/python3
"""The reporter with the real automation library, driven by the stdlib client under a virtual display.

usage: automation_e2e.py --reporter EXE --server EXE --fonts FONTS.CONF --library SO --old-library SO
"""
import argparse
import json
import os
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "test-automation"))
import harness  # noqa: E402
import hcautomation  # noqa: E402
from harness import check, wait_for  # noqa: E402

MAIN = harness.layout_rects("MainWindow")
OPTIONS = None


def start(run, runtime, extra_env=None):
    env = run.environment()
    env.update({"HC_TEST_AUTOMATION_LIBRARY": OPTIONS.library, "XDG_RUNTIME_DIR": runtime,
                "HC_TEST_AUTOMATION_RECORD": os.path.join(run.folder, "records.jsonl")})
    env.update(extra_env or {})
    run.process = subprocess.Popen([run.reporter, run.report(run.servers[0].url)], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    os.environ["XDG_RUNTIME_DIR"] = runtime


def finish(run):
    code = run.wait(30)
    for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
        check(mark not in run.output, "sanitizer report:\n" + run.output)
    check(code == 0, "exit code %s; output:\n%s" % (code, run.output))


def wait_for_records(client, since, done, what):
    """Polls the records made from since on until done(records) holds, for a bounded time; the number
    the next record will have."""
    def look():
        following, records = client.records(since)
        return following if done(records) else None
    return wait_for(look, 10, what)


def released(records):
    return any(r.get("name") == "MouseEvent" and r["detail"].startswith("LeftUp(") for r in records)


def bad_lines_keep_the_connection(client):
    for line in (b"not json", b"[1,2]", b"\xff\xfe{}", json.dumps({"id": 9, "request": "noSuchRequest"}).encode()):
        reply = client.send_line(line)
        check(reply["errors"], "no error for %r: %r" % (line, reply))
    # A missing parameter refuses the request, naming the field.
    values, errors = client.call("getWidgetInfo")
    check(errors == ['field "widget": missing'], "missing widget parameter: %r" % errors)


def other_users_are_turned_away(socket_path):
    """Opens the way to the socket for everyone: the server itself must still turn another user away."""
    folder = os.path.dirname(socket_path)
    above = [os.path.dirname(folder), os.path.dirname(os.path.dirname(folder))]
    for path in above + [folder]:
        os.chmod(path, 0o711)
    os.chmod(socket_path, 0o666)
    try:
        child = subprocess.run([sys.executable, "-c", (
            "import os, socket\n"
            "os.setgid(65534); os.setuid(65534)\n"
            "s = socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect(%r)\n"
            "print(repr(s.recv(100)))\n") % socket_path], capture_output=True, text=True, timeout=20)
        check(child.stdout.strip() == "b''", "another user got %r %r" % (child.stdout, child.stderr))
    finally:
        for path in above + [folder]:
            os.chmod(path, 0o700)
        os.chmod(socket_path, 0o600)


def drive_the_reporter():
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    try:
        server = run.server()
        run.minidump(1000)
        harness.write_preferences(run.config, "com.halcyra.crashreporter", {"ShowServerReportID": True})
        runtime = os.path.join(run.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        start(run, runtime)
        window = run.main_window()
        client = hcautomation.find_server("APP:CrashReporter", folder=os.path.join(runtime, "hCTestAutomation"))
        greeting = client.greeting
        check(greeting["port"] == 54321 and greeting["version"] == 5 and greeting["pid"] == run.process.pid,
              "greeting %r" % greeting)
        socket_path = os.path.join(runtime, "hCTestAutomation", "54321.sock")
        check(os.stat(socket_path).st_mode & 0o777 == 0o600, "socket mode")
        check(os.stat(os.path.dirname(socket_path)).st_mode & 0o777 == 0o700, "folder mode")

        info = client.request("getWidgetInfo", widget="Submit Button")
        wx, wy, _, _ = run.display.geometry(window)
        bx, by, bw, bh = MAIN["Submit Button"]
        check((info["x"], info["y"], info["width"], info["height"]) == (wx + bx, wy + by, bw, bh),
              "Submit Button at %r, window at %d,%d" % (info, wx, wy))
        check(info["classname"] == "PN2UI10PushButtonE" and info["visible"], "info %r" % info)

        bad_lines_keep_the_connection(client)
        other_users_are_turned_away(socket_path)

        # A key that moves from the comment box, where the window opened, into the e-mail field and
        # opens its editor, and a press on Ignore that ends the edit and is dragged off, so nothing is
        # ignored: each is one record, in order. Each input is sent once the records of the one before
        # are there, as the replay will send them.
        since = client.records(1 << 62)[0]
        client.request("key", keys="Tab")
        since = wait_for_records(client, since, bool, "the record the Tab makes")
        ignore = client.request("getWidgetInfo", widget="Ignore Button")
        x, y = ignore["x"] + ignore["width"] // 2, ignore["y"] + ignore["height"] // 2
        client.request("mouse", action="down", x=x, y=y)
        client.request("mouse", action="move", x=x, y=y - 80)
        client.request("mouse", action="up", x=x, y=y - 80)
        since = wait_for_records(client, since, released, "the record of the press dragged off Ignore")
        comments = client.request("getWidgetInfo", widget="Comments Box")
        client.request("click", x=comments["x"] + 20, y=comments["y"] + 20)
        since = wait_for_records(client, since, released, "the record of the click into the comment box")
        client.request("typeText", text="Typed by the client")
        wait_for_records(client, since, lambda records: "".join(
            r["detail"] for r in records if r.get("name") == "TypedText") == "Typed by the client",
            "the records of the typed text")
        client.request("click", x=info["x"] + bw // 2, y=info["y"] + bh // 2)
        results = run.display.find_window("Crash Submission Results", timeout=20)
        check(results is not None, "no results dialog")

        def explanation():
            try:
                return client.request("getWidgetInfo", widget="Program Crashed Explanation|Copy Button")
            except hcautomation.AutomationError:
                return None
        wait_for(lambda: client.request("getWidgetInfo", widget="Quit Button").get("visible"), 10,
                 "the results dialog's Quit Button")
        quit_info = client.request("getWidgetInfo", widget="Quit Button")
        _, records = client.records(0)
        clicks = [r["detail"] for r in records if r.get("name") == "MouseEvent" and r["detail"].startswith("LeftDown")]
        check("LeftDown(%d,%d)" % (info["x"] + bw // 2, info["y"] + bh // 2 + 1) in clicks,
              "the click on Send was not recorded: %r" % clicks)
        client.request("click", x=quit_info["x"] + quit_info["width"] // 2, y=quit_info["y"] + quit_info["height"] // 2)
        finish(run)
        uploads = server.uploads_stored()
        check(len(uploads) == 1 and uploads[0]["fields"].get("Comments") == b"Typed by the client",
              "uploads %r" % [u["fields"] for u in uploads])
        check(not os.path.exists(socket_path), "the socket outlived the reporter")
        with open(os.path.join(run.folder, "records.jsonl")) as f:
            check(any('"MouseEvent"' in line for line in f), "no record in the record file")
        replay_the_session(run)
    finally:
        run.close()


def window_log(path):
    with open(path) as f:
        entries = [json.loads(line) for line in f if line.strip()]
    return [(e["kind"], e.get("title"), e.get("object"), e.get("event")) for e in entries
            if e["kind"] in ("window", "dialog")]


def input_log(path):
    """Every record but the pointer's moves, without its number."""
    with open(path) as f:
        entries = [json.loads(line) for line in f if line.strip()]
    return [dict((k, v) for k, v in e.items() if k != "seq") for e in entries
            if not e.get("detail", "").startswith("Move(")]


def replay_the_session(run):
    """A second run replays the first one's records and makes the same ones: the same windows, keys,
    presses and typed text, in the same order."""
    recorded = os.path.join(run.folder, "records.jsonl")
    session = os.path.join(run.folder, "session.jsonl")
    os.rename(recorded, session)
    runtime = os.path.join(run.folder, "runtime")
    start(run, runtime)
    run.main_window()
    client = hcautomation.find_server("APP:CrashReporter", folder=os.path.join(runtime, "hCTestAutomation"))
    # The session ends with Quit, so the reporter may end before its last records can be read.
    hcautomation.replay(client, session)
    finish(run)
    check(window_log(recorded) == window_log(session),
          "replayed windows %r, recorded %r" % (window_log(recorded), window_log(session)))
    check(len(window_log(session)) >= 2, "too few window records: %r" % window_log(session))
    check(input_log(recorded) == input_log(session),
          "replayed records %r, recorded %r" % (input_log(recorded), input_log(session)))
    keys = [e for e in input_log(session) if e.get("name") in ("KeyboardEvent", "TypedKey")]
    check(len(keys) == 1, "the Tab made %r" % keys)


def a_bad_folder_starts_no_server():
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    try:
        run.server()
        run.minidump(1000)
        runtime = os.path.join(run.folder, "runtime")
        folder = os.path.join(runtime, "hCTestAutomation")
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        start(run, runtime)
        # No port can be used there: the bridge says so before the window shows, naming the folder and why.
        dismiss(run, box_window(run))
        run.main_window()
        check(not os.listdir(folder), "a socket in a folder others may enter")
        reason = folder + ": others may enter it (mode 0755; it must be 0700)"
        dialogs = [(r["title"], r["message"]) for r in records_in(os.path.join(run.folder, "records.jsonl"))
                   if r["kind"] == "dialog"]
        check(dialogs == [("hCTestAutomation Message", "Failed to start server!\n" + reason)], "dialogs %r" % dialogs)
        run.process.kill()
        output, _ = run.process.communicate()
        check("hCTestAutomation: Failed to start server! " + reason in output, "standard error:\n" + output)
    finally:
        run.close()


def names_that_hold_no_file_wait_for_nothing():
    """A FIFO named as the library or as the record file is refused unopened, with one line, and the
    window comes: an open of either would wait for the FIFO's other end for ever, before the window."""
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    try:
        run.server()
        run.minidump(1000)
        runtime = os.path.join(run.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        fifo = os.path.join(run.folder, "named.fifo")
        os.mkfifo(fifo)
        start(run, runtime, {"HC_TEST_AUTOMATION_LIBRARY": fifo})
        run.main_window()
        run.process.kill()
        output, _ = run.process.communicate()
        check("hCTestAutomation: %s not loaded: is a FIFO, not a file\n" % fifo in output, "standard error:\n" + output)

        start(run, runtime, {"HC_TEST_AUTOMATION_RECORD": fifo})
        # The reason the server did not start, told as every such reason is: a box, then the window.
        dismiss(run, box_window(run))
        run.main_window()
        check(not os.path.exists(os.path.join(runtime, "hCTestAutomation", "54321.sock")), "a server without its records")
        run.process.kill()
        output, _ = run.process.communicate()
        check("hCTestAutomation: Failed to start server! %s: is a FIFO, not a file\n" % fifo in output,
              "standard error:\n" + output)
    finally:
        run.close()


def box_window(run):
    """The one viewable toplevel that is not the reporter's window: a box shown before it."""
    def look():
        found = [w for w, title in run.display.toplevels() if title != "Halcyra Crash Reporter"]
        return found[0] if len(found) == 1 else None
    return wait_for(look, 20, "a box")


def dismiss(run, box):
    """Return on the box's default button, the keyboard given to it as a window manager would."""
    run.display.xdotool("mousemove", "--window", box.id, 5, 5, "windowfocus", "--sync", box.id, "key", "Return")


def records_in(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def start_up_boxes_show_in_the_reporter():
    """The bridge starts inside the application's constructor; its boxes must show there, before the
    reporter's window, and the reporter goes on once they are answered."""
    # A library too old for the bridge: its box, then the window; no server.
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    try:
        run.server()
        run.minidump(1000)
        runtime = os.path.join(run.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        start(run, runtime, {"HC_TEST_AUTOMATION_LIBRARY": OPTIONS.old_library})
        box = box_window(run)
        check(run.display.window_gone("Halcyra Crash Reporter"), "the window came before the version box")
        dismiss(run, box)
        run.main_window()
        check(not os.path.exists(os.path.join(runtime, "hCTestAutomation")), "a server of a refused library")
        run.process.kill()
        run.process.wait()
    finally:
        run.close()

    # Every port taken by a live listener: "Failed to start server!" with the reason, recorded, and records
    # keep flowing.
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    listeners = []
    try:
        run.server()
        run.minidump(1000)
        runtime = os.path.join(run.folder, "runtime")
        folder = os.path.join(runtime, "hCTestAutomation")
        os.makedirs(folder, mode=0o700)
        for port in range(54321, 54326):
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(os.path.join(folder, "%d.sock" % port))
            listener.listen(4)
            listeners.append(listener)
        start(run, runtime)
        box = box_window(run)
        recorded = os.path.join(run.folder, "records.jsonl")
        wait_for(lambda: any(r["kind"] == "dialog" for r in records_in(recorded)), 10, "the box's record")
        dialogs = [(r["title"], r["message"]) for r in records_in(recorded) if r["kind"] == "dialog"]
        busy = "Failed to start server!\n%s/54325.sock: another server listens there" % folder
        check(dialogs == [("hCTestAutomation Message", busy)], "dialogs %r" % dialogs)
        dismiss(run, box)
        window = run.main_window()
        run.display.click(window, harness.centre(MAIN["Ignore Button"]))
        finish(run)
        names = [r.get("name") or r.get("event") for r in records_in(recorded)]
        check(names[:3] == [None, "DLOG Dismissed", "Show"] and "MouseEvent" in names,
              "records of a server without a listener: %r" % records_in(recorded))
    finally:
        for listener in listeners:
            listener.close()
        run.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for option in ("reporter", "server", "fonts", "library", "old-library"):
        parser.add_argument("--" + option, required=True)
    OPTIONS = parser.parse_args()
    OPTIONS.fonts = os.path.abspath(OPTIONS.fonts)
    failed = 0
    for scenario in (drive_the_reporter, a_bad_folder_starts_no_server, start_up_boxes_show_in_the_reporter,
                     names_that_hold_no_file_wait_for_nothing):
        try:
            scenario()
            print("ok   %s" % scenario.__name__)
        except Exception as error:
            failed += 1
            print("FAIL %s: %s" % (scenario.__name__, error))
            import traceback
            traceback.print_exc()
    return failed


if __name__ == "__main__":
    sys.exit(main())
