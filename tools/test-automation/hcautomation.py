#!/usr/bin/python3
"""Client of the test-automation library that a running Halcyra application loads: finds a server by
name, sends requests, records what the application reports, and replays a recording.

usage: hcautomation.py [--server NAME] request REQUEST [PARAMS-JSON]
       hcautomation.py [--server NAME] record FILE [--seconds N]
       hcautomation.py [--server NAME] replay FILE

Standard library only. Requests and replies are JSON lines on a Unix socket in a folder only the user
can enter: $XDG_RUNTIME_DIR/hCTestAutomation (else /tmp/hCTestAutomation-UID), one socket per port.
"""
import argparse
import glob
import json
import os
import re
import socket
import sys
import time

MOUSE_DETAIL = re.compile(r"^(\w+)\((-?\d+),(-?\d+)\)$")


class AutomationError(Exception):
    pass


class ApplicationEnded(Exception):
    """The application quit (as the session's last click may make it) before all its records recurred."""


def socket_folder():
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and runtime.startswith("/"):
        return os.path.join(runtime, "hCTestAutomation")
    return "/tmp/hCTestAutomation-%d" % os.getuid()


class Client:
    """One connection to a server; requests are answered in order."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 1
        self.greeting = json.loads(self.read_line())

    def close(self):
        self.sock.close()

    def read_line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AutomationError("the server closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8")

    def send_line(self, data):
        """Sends raw bytes as one line and returns the parsed reply line."""
        self.sock.sendall(data + b"\n")
        return json.loads(self.read_line())

    def call(self, request, **params):
        """The reply's (values, errors): values as [name, value] pairs in the order the server set them."""
        request_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": request_id, "request": request, "params": params}).encode("utf-8")
        reply = self.send_line(line)
        if reply.get("id") != request_id:
            raise AutomationError("reply for %r, expected %r" % (reply.get("id"), request_id))
        return reply["values"], reply["errors"]

    def request(self, request, **params):
        """The reply's values as a dict (the last value of a name set twice); errors raise."""
        values, errors = self.call(request, **params)
        if errors:
            raise AutomationError("%s: %s" % (request, "; ".join(errors)))
        return {name: value for name, value in values}

    def records(self, since=0):
        """(next, records) with records numbered since or later."""
        values, errors = self.call("getRecords", since=since)
        if errors:
            raise AutomationError("; ".join(errors))
        following = since
        found = []
        for name, value in values:
            if name == "next":
                following = value
            elif name == "record":
                found.append(value)
        return following, found


def find_server(name, timeout=20.0, folder=None):
    """A connection to the server of that name (such as "APP:CrashReporter"), waiting for it."""
    folder = folder or socket_folder()
    end = time.monotonic() + timeout
    while True:
        for path in sorted(glob.glob(os.path.join(folder, "*.sock"))):
            try:
                client = Client(path)
            except (OSError, ValueError, AutomationError):
                continue
            if client.greeting.get("server") == name:
                return client
            client.close()
        if time.monotonic() > end:
            raise AutomationError("no server named %r in %s" % (name, folder))
        time.sleep(0.1)


def record(client, path, seconds, poll=0.1):
    """Appends the application's records to the file, one JSON line each, for the given time."""
    following, _ = client.records(1 << 62)
    end = time.monotonic() + seconds
    with open(path, "a", encoding="utf-8") as out:
        while time.monotonic() < end:
            following, found = client.records(following)
            for entry in found:
                out.write(json.dumps(entry) + "\n")
            out.flush()
            time.sleep(poll)


MOUSE_ACTIONS = {
    "LeftDown": ("down", 1), "LeftUp": ("up", 1), "RightDown": ("down", 3), "RightUp": ("up", 3),
    "Move": ("move", 1),
}


def same_record(a, b):
    keys = ("kind", "title", "message", "object", "event")
    return all(a.get(k) == b.get(k) for k in keys)


def replay(client, path, wait=10.0):
    """Plays the mouse records back by XTest and waits for each window or dialog record to recur
    (counting from the start of the application's run, in order). A record is made after the
    application handled the event, so what a release caused is recorded before the release: the waits
    are made before the next press or move, not before a release. A mouse record's y is one below the
    pixel that was clicked. True when every record recurred, False when the application ended first
    (its record file then tells the rest). Key records are not replayed: they carry the
    application's key codes."""
    with open(path, encoding="utf-8") as f:
        entries = [json.loads(line) for line in f if line.strip()]
    state = {"following": 0, "seen": [], "matched": 0}
    pending = []
    pressed = None

    def recur(entry):
        end = time.monotonic() + wait
        while True:
            seen = state["seen"]
            found = next((i for i in range(state["matched"], len(seen)) if same_record(entry, seen[i])), None)
            if found is not None:
                state["matched"] = found + 1
                return
            if time.monotonic() > end:
                raise AutomationError("the application did not report %s" % json.dumps(entry))
            try:
                state["following"], more = client.records(state["following"])
            except (OSError, AutomationError):
                raise ApplicationEnded()
            seen.extend(more)
            time.sleep(0.05)

    try:
        play(entries, pending, recur, client, pressed)
    except ApplicationEnded:
        return False
    return True


def play(entries, pending, recur, client, pressed):
    for entry in entries:
        kind = entry.get("kind")
        if kind == "event" and entry.get("name") == "MouseEvent":
            match = MOUSE_DETAIL.match(entry.get("detail", ""))
            if not match or match.group(1) not in MOUSE_ACTIONS:
                continue
            action, button = MOUSE_ACTIONS[match.group(1)]
            x, y = int(match.group(2)), int(match.group(3)) - 1
            if action == "up" and pending and pressed:
                # The press closed its window: the release was recorded against a frame without a
                # place on the screen, so it is made where the press was.
                x, y = pressed
            if action != "up":
                for waited in pending:
                    recur(waited)
                pending = []
            if action == "down":
                pressed = (x, y)
            try:
                client.request("mouse", action=action, x=x, y=y, button=button)
            except OSError:
                raise ApplicationEnded()
            time.sleep(0.05)
        elif kind in ("window", "dialog"):
            pending.append(entry)
    for waited in pending:
        recur(waited)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default="APP:CrashReporter")
    sub = parser.add_subparsers(dest="command", required=True)
    one = sub.add_parser("request")
    one.add_argument("request")
    one.add_argument("params", nargs="?", default="{}")
    rec = sub.add_parser("record")
    rec.add_argument("file")
    rec.add_argument("--seconds", type=float, default=60.0)
    rep = sub.add_parser("replay")
    rep.add_argument("file")
    options = parser.parse_args()
    client = find_server(options.server)
    try:
        if options.command == "request":
            values, errors = client.call(options.request, **json.loads(options.params))
            print(json.dumps({"values": values, "errors": errors}))
            return 1 if errors else 0
        if options.command == "record":
            record(client, options.file, options.seconds)
        else:
            replay(client, options.file)
        return 0
    finally:
        client.close()


if __name__ == "__main__":
    sys.exit(main())
