#!/usr/bin/python3
"""The reporter with the real automation library under a virtual display, met by hostile local clients.

Each row of the table does one thing a careless or hostile process of the user can do to the socket;
after each, a well-behaved client must still be answered at once and the reporter must still run. The
session then sends a report typed through the well-behaved client: the comment that arrives shows that
no refused or abandoned request typed anything and that no key stayed held.

usage: hostile_clients_e2e.py --reporter EXE --server EXE --fonts FONTS.CONF --library SO
"""
import argparse
import json
import os
import re
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "test-automation"))
import harness  # noqa: E402
import hcautomation  # noqa: E402
from harness import check, wait_for  # noqa: E402
from Xlib import X, XK  # noqa: E402

OPTIONS = None


class Raw:
    """A connection that sends whatever it is given and reads only when asked."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        self.buffer = b""
        self.greeting = self.line()

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def ask(self, data):
        self.sock.sendall(data + b"\n")
        return self.line()

    def close(self):
        self.sock.close()


class Session:
    def __init__(self, run, socket_path):
        self.run = run
        self.path = socket_path
        self.good = self.connect_good()
        self.queued = 0
        # The records from this one on are the session's.
        self.since = self.good.records(1 << 62)[0]

    def connect_good(self):
        return hcautomation.Client(self.path, timeout=5.0)

    def answers(self, what):
        """The well-behaved client is answered within its timeout, and the reporter still runs."""
        if self.run.process.poll() is not None:
            self.run.wait(5)
            raise harness.ScenarioFailed("the reporter ended after %s:\n%s" % (what, self.run.output))
        try:
            info = self.good.request("getWidgetInfo", widget="Submit Button")
        except (OSError, hcautomation.AutomationError) as error:
            raise harness.ScenarioFailed("no answer after %s: %s" % (what, error))
        check(info.get("classname") == "PN2UI10PushButtonE", "odd answer after %s: %r" % (what, info))

    def pointer_mask(self):
        return self.run.display.x.screen().root.query_pointer().mask

    def key_down(self, name):
        display = self.run.display.x
        code = display.keysym_to_keycode(XK.string_to_keysym(name))
        return bool(display.query_keymap()[code // 8] & (1 << (code % 8)))

    def typed_since(self, done, what):
        """Waits, for a bounded time, until done(the text typed since the last call) holds."""
        def look():
            following, records = self.good.records(self.since)
            text = "".join(r["detail"] for r in records if r.get("name") == "TypedText")
            return following if done(text) else None
        self.since = wait_for(look, 10, what)

    def released_since(self, what):
        """Waits, for a bounded time, until a press is released after the last call."""
        def look():
            following, records = self.good.records(self.since)
            found = any(r.get("name") == "MouseEvent" and r["detail"].startswith("LeftUp(") for r in records)
            return following if found else None
        self.since = wait_for(look, 10, what)

    def rss_kib(self):
        with open("/proc/%d/status" % self.run.process.pid) as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def deep_nesting(session):
    for field, depth in (("id", 100000), ("params", 300000)):
        raw = Raw(session.path)
        line = ('{"request":"nope","%s":' % field + "[" * depth + "]" * depth + "}").encode()
        reply = raw.ask(line)
        check(reply is not None and reply["id"] is None and "nested deeper" in reply["errors"][0],
              "deep %s: %r" % (field, reply))
        check(raw.ask(b'{"id":2,"request":"getRecords","params":{"since":0}}')["id"] == 2, "the same line after")
        raw.close()
        session.answers("a line nested %d deep in %s" % (depth, field))


def wrong_types(session):
    raw = Raw(session.path)
    cases = [
        ({"request": "click", "params": {"x": "a", "y": 5}}, 'field "x"'),
        ({"request": "click", "params": {"x": 1e300, "y": 5}}, 'field "x"'),
        ({"request": "click", "params": {"x": 5, "y": 5, "count": 4294967298}}, 'field "count"'),
        ({"request": "mouse", "params": {"action": "down", "x": 5}}, 'field "y"'),
        ({"request": "key", "params": {"keys": "a", "action": 1}}, 'field "action"'),
        ({"request": "typeText", "params": {"text": 5}}, 'field "text"'),
        ({"request": "typeText"}, 'field "text"'),
        ({"request": "typeText", "params": {"text": "ab\u0000cd"}}, 'field "text"'),
        ({"request": "typeText", "params": {"text": "a" * 1001}}, 'field "text"'),
        ({"request": "typeText", "params": {"text": "ab\u00e9"}}, "only printable ASCII"),
        ({"request": "getRecords", "params": {"since": "x"}}, 'field "since"'),
        ({"request": "getRecords", "params": {"since": -5}}, 'field "since"'),
        ({"request": "getWidgetInfo", "params": "str"}, 'field "params"'),
        ({"request": "getWidgetInfo", "params": {"widget": 5}}, 'field "widget"'),
        ({"request": "appAutomationRequest", "params": {"req": ["SetConfigFileProperty|UserEmail|x"]}}, 'field "req"'),
    ]
    for request, error in cases:
        reply = raw.ask(json.dumps(request).encode())
        check(len(reply["errors"]) == 1 and error in reply["errors"][0] and not reply["values"],
              "%r answered %r" % (request, reply))
    raw.close()
    session.answers("requests of wrong types")


def nul_in_a_field_name(session):
    """A name that ends early as a C string: once it crashed the reporter, or let a nested value pass."""
    raw = Raw(session.path)
    cases = [
        {"id": 1, "request": "any", "params": {"a\u0000": 1}},
        {"id": 2, "request": "windowAutomationRequest",
         "params": {"widget": "Submit Button", "request": "GetInfo", "x": "t", "x\u0000": [1]}},
        {"id": 3, "request": "click", "params": {"x": 5, "y": 5, "x\u0000": 1}},
    ]
    for request in cases:
        reply = raw.ask(json.dumps(request).encode())
        check(reply is not None and reply["id"] == request["id"] and not reply["values"] and len(reply["errors"]) == 1
              and "a name must not hold a NUL" in reply["errors"][0], "%r answered %r" % (request, reply))
    raw.close()
    session.answers("field names holding NUL")


def writer_that_never_reads(session):
    raw = Raw(session.path)
    raw.sock.setblocking(False)
    before = session.rss_kib()
    chunk = b'{"request":"getRecords"}\n' * 200
    end = time.monotonic() + 3
    next_check = time.monotonic()
    while time.monotonic() < end:
        try:
            raw.sock.send(chunk)
        except BlockingIOError:
            time.sleep(0.01)
        if time.monotonic() >= next_check:
            session.answers("a writer that never reads")
            next_check = time.monotonic() + 0.5
    grown = session.rss_kib() - before
    check(grown < 100 * 1024, "the reporter grew by %d KiB for a client that never reads" % grown)
    raw.close()
    session.answers("the writer went")


def client_that_goes_with_queued_requests(session):
    """Queues as many typing requests as the socket takes, lets the reporter start on them, and goes."""
    raw = Raw(session.path)
    raw.sock.setblocking(False)
    line = b'{"request":"typeText","params":{"text":"x"}}\n'
    try:
        session.queued = raw.sock.send(line * 2000) // len(line)
    except BlockingIOError:
        session.queued = 0
    check(session.queued >= 500, "the socket took only %d requests" % session.queued)
    session.typed_since(lambda text: text, "the reporter starting on the queued requests")
    raw.close()
    session.answers("a client that went with requests queued")


def held_keys(session):
    raw = Raw(session.path)
    check(raw.ask(b'{"request":"key","params":{"keys":"shift","action":"down"}}')["errors"] == [], "shift down")
    check(session.key_down("Shift_L"), "shift was not pressed")
    raw.close()
    wait_for(lambda: not session.key_down("Shift_L"), 5, "shift let go once its client went")
    session.answers("a client that went holding shift")


def held_button(session):
    """Presses a button beside the reporter's window, moves and goes: the button must not stay down."""
    raw = Raw(session.path)
    for action, x in (("down", 4), ("move", 12)):
        request = {"request": "mouse", "params": {"action": action, "x": x, "y": 4}}
        check(raw.ask(json.dumps(request).encode())["errors"] == [], "mouse %s" % action)
    check(session.pointer_mask() & X.Button1Mask, "button 1 was not pressed")
    raw.close()
    wait_for(lambda: not session.pointer_mask() & X.Button1Mask, 5, "button 1 let go once its client went")
    session.answers("a client that went holding a button it moved")


def follower_holding_a_button(session):
    """Follows the records, presses a button beside the reporter's window and goes: the idle reporter
    makes no record whose failed send would notice, yet the button must not stay down."""
    raw = Raw(session.path)
    check(raw.ask(b'{"request":"followRecords"}')["errors"] == [], "followRecords")
    for action, x in (("down", 4), ("move", 12)):
        request = {"request": "mouse", "params": {"action": action, "x": x, "y": 4}}
        check(raw.ask(json.dumps(request).encode())["errors"] == [], "mouse %s" % action)
    check(session.pointer_mask() & X.Button1Mask, "button 1 was not pressed")
    raw.close()
    wait_for(lambda: not session.pointer_mask() & X.Button1Mask, 5, "button 1 let go once its follower went")
    session.answers("a follower that went holding a button")


def half_closed(session):
    """Writes its requests, shuts its writing side (as "nc -N" does) and reads: every request is
    answered, the last one without its line feed too, and then the reporter closes the connection."""
    raw = Raw(session.path)
    raw.sock.sendall(b'{"id":1,"request":"getWidgetInfo","params":{"widget":"Submit Button"}}\n'
                     b'{"id":2,"request":"getRecords","params":{"since":1000000000}}\n'
                     b'{"id":3,"request":"noSuchRequest"}')
    raw.sock.shutdown(socket.SHUT_WR)
    replies = []
    reply = raw.line()
    while reply is not None:
        replies.append(reply)
        reply = raw.line()
    check([r.get("id") for r in replies] == [1, 2, 3] and not replies[0]["errors"] and replies[2]["errors"],
          "a half-closed client got %r" % replies)
    raw.close()
    session.answers("a half-closed client")


def idle_clients(session):
    idle = [Raw(session.path) for _ in range(16)]
    late = Raw(session.path)
    check("server" in late.greeting, "a new client past 16 idle ones: %r" % late.greeting)
    # The well-behaved client was idle longest: its place went to the new one.
    session.good.close()
    session.good = session.connect_good()
    session.answers("sixteen idle clients")
    for client in idle + [late]:
        client.close()


def hostile_clients():
    run = harness.Run(OPTIONS.reporter, OPTIONS.server, OPTIONS.fonts)
    try:
        server = run.server()
        run.minidump(1000)
        harness.write_preferences(run.config, "com.halcyra.crashreporter", {"ShowServerReportID": True})
        runtime = os.path.join(run.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = run.environment()
        env.update({"HC_TEST_AUTOMATION_LIBRARY": OPTIONS.library, "XDG_RUNTIME_DIR": runtime})
        run.process = subprocess.Popen([run.reporter, run.report(server.url)], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        run.main_window()
        socket_path = os.path.join(runtime, "hCTestAutomation", "54321.sock")
        wait_for(lambda: os.path.exists(socket_path), 20, "the automation socket")
        session = Session(run, socket_path)

        # Whatever a refused or abandoned request would type lands in the comment box.
        comments = session.good.request("getWidgetInfo", widget="Comments Box")
        session.good.request("click", x=comments["x"] + 20, y=comments["y"] + 20)
        session.released_since("the click into the comment box")
        for row in (deep_nesting, wrong_types, nul_in_a_field_name, writer_that_never_reads,
                    client_that_goes_with_queued_requests, held_keys, held_button, follower_holding_a_button,
                    half_closed, idle_clients):
            row(session)
            print("ok   %s" % row.__name__)

        session.good.request("typeText", text="ok")
        session.typed_since(lambda text: text.endswith("ok"), "the records of the typed text")
        send = session.good.request("getWidgetInfo", widget="Submit Button")
        session.good.request("click", x=send["x"] + send["width"] // 2, y=send["y"] + send["height"] // 2)
        check(run.display.find_window("Crash Submission Results", timeout=20) is not None, "no results dialog")
        wait_for(lambda: session.good.request("getWidgetInfo", widget="Quit Button").get("visible"), 10,
                 "the results dialog's Quit Button")
        quit_button = session.good.request("getWidgetInfo", widget="Quit Button")
        session.good.request("click", x=quit_button["x"] + quit_button["width"] // 2,
                             y=quit_button["y"] + quit_button["height"] // 2)
        code = run.wait(30)
        for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
            check(mark not in run.output, "sanitizer report:\n" + run.output)
        check(code == 0, "exit code %s; output:\n%s" % (code, run.output))
        uploads = server.uploads_stored()
        check(len(uploads) == 1, "uploads %r" % [u["fields"] for u in uploads])
        typed = uploads[0]["fields"].get("Comments", b"").decode("utf-8", "replace")
        # The client that went had some of its requests run before it went; none after.
        check(re.fullmatch(r"x*ok", typed) is not None and len(typed) - 2 < session.queued // 2,
              "the comment that arrived: %r, of %d queued" % (typed[:100], session.queued))
    finally:
        run.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for option in ("reporter", "server", "fonts", "library"):
        parser.add_argument("--" + option, required=True)
    OPTIONS = parser.parse_args()
    OPTIONS.fonts = os.path.abspath(OPTIONS.fonts)
    try:
        hostile_clients()
        print("ok   hostile_clients")
        return 0
    except Exception as error:
        print("FAIL hostile_clients: %s" % error)
        import traceback
        traceback.print_exc()
        return 1


if __name__ == "__main__":
    sys.exit(main())
