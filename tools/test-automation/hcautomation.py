#!/usr/bin/python3
"""Client of the test-automation library that a running Halcyra application loads: finds a server by
name, sends requests, records what the application reports, and replays a recording.

usage: hcautomation.py [--server NAME] request REQUEST [PARAMS-JSON]
       hcautomation.py [--server NAME] record FILE [--seconds N]
       hcautomation.py [--server NAME] replay FILE [--from-now] [--grace SECONDS]

record appends every record the application makes to FILE until it quits (or N seconds passed);
replay plays the clicks, keys and typed text of such a file back and waits for each window to recur;
a recording is checked whole before anything is played, and one that cannot be replayed (a line that is
not a record, a field of the wrong type, a line past 1 MiB, a file past 16 MiB) is refused with the
number of its line.

Standard library only. Requests and replies are JSON lines on a Unix socket in a folder only the user
can enter: $XDG_RUNTIME_DIR/hCTestAutomation (else /tmp/hCTestAutomation-UID), one socket per port. A
folder that others may enter, or a server run by another user, is not talked to: what is typed would
reach them, and what they answer would pass for the application's. A server's answer is outside input
too: a line past 64 MiB, or one that is not the answer asked for, ends the command with one line.
"""
import argparse
import glob
import json
import os
import re
import socket
import stat
import struct
import sys
import time

MOUSE_DETAIL = re.compile(r"^(\w+)\((-?\d+),(-?\d+)\)$")

# What is read of the server's last words when it closes the connection.
PARTING_LIMIT = 64 * 1024

# A recording is read a line at a time, each line at most this long, the whole at most this long.
RECORDING_LINE_LIMIT = 1 << 20
RECORDING_LIMIT = 16 << 20

# Points on the screen, in X's 16-bit coordinates.
LOWEST, HIGHEST = -32768, 32767

# The longest line a server may answer with: all the records the library keeps fit in it many times.
REPLY_LINE_LIMIT = 64 << 20

# The records the library keeps; a replay remembers no more of those it has not matched yet.
RECORDS_KEPT = 10000


class AutomationError(Exception):
    pass


class ConnectionClosed(AutomationError):
    """The server closed the connection: the application quit."""


class Dismissed(AutomationError):
    """The server ended the connection and said why (a line too long, a new client that took its place):
    the application still runs."""


class RecordingError(AutomationError):
    """A recording that cannot be replayed; nothing of it was played."""


class ApplicationEnded(Exception):
    """The application quit (as the session's last click may make it) before all its records recurred."""


def socket_folder():
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and runtime.startswith("/"):
        return os.path.join(runtime, "hCTestAutomation")
    return "/tmp/hCTestAutomation-%d" % os.getuid()


def folder_problem(folder):
    """Why the folder of the sockets cannot be trusted, naming it; None when it can: only a folder of the
    user's own that no one else may enter holds servers of the user alone."""
    try:
        info = os.lstat(folder)
    except OSError as error:
        return "%s: %s" % (folder, error.strerror)
    if stat.S_ISLNK(info.st_mode):
        return "%s: a symbolic link, not a folder" % folder
    if not stat.S_ISDIR(info.st_mode):
        return "%s: not a folder" % folder
    if info.st_uid != os.getuid():
        return "%s: owned by another user (uid %d)" % (folder, info.st_uid)
    if info.st_mode & 0o077:
        return "%s: others may enter it (mode %04o; it must be 0700)" % (folder, stat.S_IMODE(info.st_mode))
    return None


def parsed(line, what):
    """The JSON value of a line the server sent; AutomationError when it is none."""
    try:
        return json.loads(line)
    except RecursionError:
        raise AutomationError("%s is not JSON: nested too deep" % what)
    except ValueError as error:
        raise AutomationError("%s is not JSON: %s" % (what, getattr(error, "msg", None) or error))


class Client:
    """One connection to a server; requests are answered in order."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            self.sock.settimeout(timeout)
            self.sock.connect(path)
            # A server of another user (root's included) may not learn what is typed, nor answer for
            # the application.
            uid = struct.unpack("3i", self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                           struct.calcsize("3i")))[1]
            if uid != os.getuid():
                raise AutomationError("%s: served by another user (uid %d)" % (path, uid))
            self.buffer = bytearray()
            self.next_id = 1
            self.greeting = parsed(self.read_line(), "the server's greeting")
            if not isinstance(self.greeting, dict):
                raise AutomationError("the server's greeting is no JSON object")
        except BaseException:
            self.sock.close()
            raise

    def close(self):
        self.sock.close()

    def read_line(self):
        """The next line; AutomationError once the server closed the connection or sent a line past
        REPLY_LINE_LIMIT, socket.timeout when none came in time."""
        end = self.buffer.find(b"\n")
        while end < 0:
            if len(self.buffer) > REPLY_LINE_LIMIT:
                raise AutomationError("the server sent a line longer than %d MiB" % (REPLY_LINE_LIMIT >> 20))
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionClosed("the server closed the connection")
            # Only the new bytes are searched: a long line costs its length, not its square.
            searched = len(self.buffer)
            self.buffer += chunk
            end = self.buffer.find(b"\n", searched)
        if end > REPLY_LINE_LIMIT:
            raise AutomationError("the server sent a line longer than %d MiB" % (REPLY_LINE_LIMIT >> 20))
        line = bytes(self.buffer[:end])
        del self.buffer[:end + 1]
        try:
            return line.decode("utf-8")
        except UnicodeDecodeError:
            raise AutomationError("the server sent a line that is not UTF-8")

    def send_line(self, data):
        """Sends raw bytes as one line and returns the parsed reply line."""
        self.sock.sendall(data + b"\n")
        return parsed(self.read_line(), "the server's answer")

    def parting_words(self):
        """What the server said before it closed the connection, when it said why; None otherwise.
        Waits for nothing: only what has arrived is read, and no more than a line's worth of it."""
        self.sock.setblocking(False)
        try:
            while len(self.buffer) <= PARTING_LIMIT:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                self.buffer += chunk
        except OSError:
            pass
        for line in self.buffer[:PARTING_LIMIT].split(b"\n"):
            try:
                reply = json.loads(line)
            except ValueError:
                continue
            if isinstance(reply, dict) and reply.get("id") is None and reply.get("errors"):
                return "; ".join(str(error) for error in reply["errors"])
        return None

    def call(self, request, **params):
        """The reply's (values, errors): values as [name, value] pairs in the order the server set them.
        Dismissed when the server ended the connection saying why, instead of answering."""
        request_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": request_id, "request": request, "params": params}).encode("utf-8")
        try:
            reply = self.send_line(line)
        except (OSError, ConnectionClosed):
            words = self.parting_words()
            if words:
                raise Dismissed("the server closed the connection: %s" % words)
            raise
        if not isinstance(reply, dict):
            raise AutomationError("%s: the server's answer is no JSON object" % request)
        if reply.get("id") is None and reply.get("errors"):
            raise Dismissed("the server closed the connection: %s" % "; ".join(str(e) for e in reply["errors"]))
        if reply.get("id") != request_id:
            raise AutomationError("reply for %r, expected %r" % (reply.get("id"), request_id))
        values, errors = reply.get("values"), reply.get("errors")
        if (not isinstance(values, list) or not isinstance(errors, list)
                or not all(isinstance(pair, list) and len(pair) == 2 and isinstance(pair[0], str) for pair in values)
                or not all(isinstance(error, str) for error in errors)):
            raise AutomationError("%s: the server's answer holds no list of values and errors" % request)
        return values, errors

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
            if name == "next" and isinstance(value, int) and not isinstance(value, bool):
                following = value
            elif name == "record" and isinstance(value, dict):
                found.append(value)
            elif name in ("next", "record"):
                raise AutomationError("getRecords: the server's %s is of the wrong type" % name)
        return following, found


def find_server(name, timeout=20.0, folder=None):
    """A connection to the server of that name (such as "APP:CrashReporter"), waiting for it."""
    folder = folder or socket_folder()
    end = time.monotonic() + timeout
    while True:
        problem = folder_problem(folder)
        if problem and os.path.lexists(folder):
            raise AutomationError("the folder of the servers cannot be used: %s" % problem)
        for path in sorted(glob.glob(os.path.join(folder, "*.sock"))) if not problem else []:
            try:
                # A server that never greets costs at most what is left of the wait.
                client = Client(path, timeout=max(0.1, min(10.0, end - time.monotonic())))
            except (OSError, AutomationError):
                continue
            if client.greeting.get("server") == name:
                return client
            client.close()
        if time.monotonic() > end:
            raise AutomationError("no server named %r in %s" % (name, folder))
        time.sleep(0.1)


def record(client, path, seconds, started=None):
    """Appends the application's records from now on to the file, one JSON line each, until the
    application ends or the given time has passed; the number of records written. The server sends
    each record as it is made, so those of the click that quits the application are not lost."""
    _, errors = client.call("followRecords")
    if errors:
        raise AutomationError("followRecords: %s" % "; ".join(errors))
    if started:
        started()
    count = 0
    end = time.monotonic() + seconds
    with open(path, "a", encoding="utf-8") as out:
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return count
            client.sock.settimeout(left)
            try:
                line = client.read_line()
            except socket.timeout:
                return count
            except (OSError, ConnectionClosed):
                return count  # the application ended
            followed = parsed(line, "the server's record")
            if not isinstance(followed, dict):
                raise AutomationError("the server's record is no JSON object")
            entry = followed.get("record")
            if entry is not None:
                out.write(json.dumps(entry) + "\n")
                out.flush()
                count += 1


MOUSE_ACTIONS = {
    "LeftDown": ("down", 1), "LeftUp": ("up", 1), "RightDown": ("down", 3), "RightUp": ("up", 3),
    "Move": ("move", 1),
}

KEY_ACTIONS = {"KeyPress": "down", "KeyRelease": "up"}


def key_name(code):
    """The X key name of one of the application's key codes (Windows-style virtual keys), or None."""
    named = {8: "BackSpace", 9: "Tab", 13: "Return", 16: "shift", 17: "ctrl", 18: "alt", 20: "Caps_Lock",
             27: "Escape", 32: "space", 33: "Prior", 34: "Next", 35: "End", 36: "Home", 37: "Left", 38: "Up",
             39: "Right", 40: "Down", 45: "Insert", 46: "Delete", 186: "semicolon", 187: "equal", 188: "comma",
             189: "minus", 190: "period", 191: "slash", 192: "grave", 219: "bracketleft", 220: "backslash",
             221: "bracketright", 222: "apostrophe", 4096: "KP_Enter"}
    if code in named:
        return named[code]
    if 48 <= code <= 57:
        return chr(code)
    if 65 <= code <= 90:
        return chr(code).lower()
    if 112 <= code <= 135:
        return "F%d" % (code - 111)
    return None


def same_record(a, b):
    keys = ("kind", "title", "message", "object", "event")
    return all(a.get(k) == b.get(k) for k in keys)


def replay(client, path, wait=10.0, from_now=False, grace=2.0):
    """Plays the mouse and key records back by XTest and waits for each window or dialog record to
    recur (counting from the start of the application's run, in order; from_now: from the start of the
    replay, for an application that already ran). A mouse record's y is one below the pixel that was
    clicked. Key records carry the application's key code and no modifier, so keys replay unshifted;
    text typed into a native text field was recorded as text and is typed as it was, capitals included.
    Only printable ASCII can be typed: of a text with other characters the rest is typed, and the
    characters left out are named on standard error.

    A record is made after the application handled the event, so the window and dialog records before
    an event's record were caused by that event or by earlier ones. Before a press or a move the
    client waits up to grace seconds for them (what earlier events caused, such as a window that opens
    when a reply arrives, must be there before the next click); those still missing were caused by the
    press itself, which is then made before waiting for them. What a release caused is waited for
    before the next press or move. True when every record recurred, False when the application ended
    first (its record file then tells the rest)."""
    return replay_records(client, read_recording(path), wait, from_now, grace)


def replay_records(client, entries, wait=10.0, from_now=False, grace=2.0):
    """replay, of the records read_recording gave."""
    following = client.records(1 << 62)[0] if from_now else 0
    state = {"following": following, "seen": [], "matched": 0}

    def recur(entry, timeout):
        end = time.monotonic() + timeout
        while True:
            seen = state["seen"]
            found = next((i for i in range(state["matched"], len(seen)) if same_record(entry, seen[i])), None)
            if found is not None:
                # What was passed over can match nothing later: only what follows is kept.
                del seen[:found + 1]
                state["matched"] = 0
                return True
            if time.monotonic() > end:
                return False
            try:
                state["following"], more = client.records(state["following"])
            except (OSError, ConnectionClosed):
                raise ApplicationEnded()
            seen.extend(more)
            del seen[:-RECORDS_KEPT]
            time.sleep(0.05)

    def recur_all(entries, timeout):
        """The entries that did not recur in time, from the first one missing."""
        for index, entry in enumerate(entries):
            if not recur(entry, timeout):
                return entries[index:]
        return []

    def must_recur(entries):
        missing = recur_all(entries, wait)
        if missing:
            raise AutomationError("the application did not report %s" % json.dumps(missing[0]))

    try:
        play(entries, recur_all, must_recur, client, grace)
    except ApplicationEnded:
        return False
    return True


def read_recording(path):
    """The records of a recording that the replay uses, each checked: the fields it reads have the types
    it reads them as, a typed text fits one request, a point lies on the screen. The file is read a
    line at a time, each line and the whole bounded. RecordingError names the first line at fault."""
    with open(path, "rb") as f:
        info = os.fstat(f.fileno())
        if stat.S_ISREG(info.st_mode) and info.st_size > RECORDING_LIMIT:
            raise RecordingError("%s: larger than %d MiB" % (path, RECORDING_LIMIT >> 20))
        entries = []
        total = 0
        number = 0
        while True:
            line = f.readline(RECORDING_LINE_LIMIT + 1)
            if not line:
                return entries
            number += 1
            total += len(line)
            if total > RECORDING_LIMIT:
                raise RecordingError("%s: larger than %d MiB" % (path, RECORDING_LIMIT >> 20))
            try:
                entry = checked_record(line)
            except ValueError as error:
                raise RecordingError("%s line %d: %s" % (path, number, error))
            if entry is not None:
                entries.append(entry)


def checked_record(line):
    """The record of one line of a recording, or None for a blank line or a record the replay does not
    use; ValueError says what is wrong with it."""
    text = line[:-1] if line.endswith(b"\n") else line
    if len(text) > RECORDING_LINE_LIMIT:
        raise ValueError("longer than %d MiB" % (RECORDING_LINE_LIMIT >> 20))
    try:
        text = text.decode("utf-8")
    except UnicodeDecodeError:
        raise ValueError("not UTF-8")
    if not text.strip():
        return None
    try:
        entry = json.loads(text)
    except RecursionError:
        raise ValueError("not a record: nested too deep")
    except ValueError as error:
        raise ValueError("not a record: %s" % getattr(error, "msg", error))
    if not isinstance(entry, dict):
        raise ValueError("not a record: a JSON object is needed")
    kind = field(entry, "kind", str, required=True)
    if kind in ("window", "dialog"):
        for name in ("title", "message", "object", "event"):
            field(entry, name, str)
        return entry
    if kind != "event":
        return None
    name = field(entry, "name", str, required=True)
    if name == "TypedText":
        if len(field(entry, "detail", str, required=True)) > TYPED_TEXT_LIMIT:
            raise ValueError('field "detail": a typed text longer than %d characters' % TYPED_TEXT_LIMIT)
    elif name == "TypedKey":
        field(entry, "value", int, required=True)
    elif name == "KeyboardEvent":
        field(entry, "detail", str, required=True)
        field(entry, "value", int, required=True)
    elif name == "MouseEvent":
        match = MOUSE_DETAIL.match(field(entry, "detail", str, required=True))
        if match and match.group(1) in MOUSE_ACTIONS:
            # Counted before they are read: a number of thousands of digits is refused by Python itself.
            x, y = match.group(2), match.group(3)
            if max(len(x), len(y)) > 6 or not LOWEST <= int(x) <= HIGHEST or not LOWEST <= int(y) - 1 <= HIGHEST:
                raise ValueError('field "detail": %s is not on the screen' % entry["detail"][:100])
    else:
        return None
    return entry


def field(entry, name, kind, required=False):
    """The record's field of that name, checked to be of that kind (true and false are no number)."""
    value = entry.get(name)
    if value is None and not required:
        return value
    if not isinstance(value, kind) or isinstance(value, bool):
        what = "a text" if kind is str else "a whole number"
        raise ValueError('field "%s": %s' % (name, "missing" if value is None else "must be " + what))
    return value


def send(client, request, **params):
    try:
        client.request(request, **params)
    except Dismissed:
        raise
    except (OSError, ConnectionClosed):
        raise ApplicationEnded()
    time.sleep(0.05)


# The most text the library types for one request.
TYPED_TEXT_LIMIT = 1000

# What the library can type: printable ASCII, line feeds and tabs.
TYPEABLE = frozenset(chr(c) for c in range(0x20, 0x7F)) | {"\n", "\t"}


def typeable(text):
    """(the text without the characters the library cannot type, those characters once each in order)."""
    left_out = []
    for c in text:
        if c not in TYPEABLE and c not in left_out:
            left_out.append(c)
    return "".join(c for c in text if c in TYPEABLE), left_out


def say(message):
    print("hcautomation: replay: %s" % message, file=sys.stderr, flush=True)


def merged_typing(entries):
    """The entries with each run of typed-text records made one record of its text, as long as one
    request may type."""
    merged = []
    for entry in entries:
        if (entry.get("kind") == "event" and entry.get("name") == "TypedText" and merged
                and merged[-1].get("kind") == "event" and merged[-1].get("name") == "TypedText"
                and len((merged[-1].get("detail", "") + entry.get("detail", "")).encode()) <= TYPED_TEXT_LIMIT):
            merged[-1] = dict(merged[-1], detail=merged[-1].get("detail", "") + entry.get("detail", ""))
        else:
            merged.append(entry)
    return merged


def unreleased_keys(entries):
    """The indexes of the key presses with no release of that key on record before it is pressed again."""
    unreleased = set()
    down = {}
    for index, entry in enumerate(entries):
        if entry.get("kind") != "event" or entry.get("name") != "KeyboardEvent":
            continue
        key = entry.get("value")
        if entry.get("detail") == "KeyPress":
            if key in down:
                unreleased.add(down[key])
            down[key] = index
        elif entry.get("detail") == "KeyRelease":
            down.pop(key, None)
    unreleased.update(down.values())
    return unreleased


def replayed_input(entry):
    """(request, params, starts) of an event record that is replayed, or None; starts: a press, a move
    or typing."""
    if entry.get("kind") != "event":
        return None
    if entry.get("name") == "TypedText":
        return "typeText", {"text": entry.get("detail", "")}, True
    if entry.get("name") == "TypedKey":
        name = key_name(entry.get("value"))
        return ("key", {"keys": name, "action": "tap"}, True) if name else None
    if entry.get("name") == "KeyboardEvent":
        action = KEY_ACTIONS.get(entry.get("detail"))
        name = key_name(entry.get("value"))
        if action is None or name is None:
            return None
        return "key", {"keys": name, "action": action}, action == "down"
    if entry.get("name") == "MouseEvent":
        match = MOUSE_DETAIL.match(entry.get("detail", ""))
        if not match or match.group(1) not in MOUSE_ACTIONS:
            return None
        action, button = MOUSE_ACTIONS[match.group(1)]
        params = {"action": action, "x": int(match.group(2)), "y": int(match.group(3)) - 1, "button": button}
        return "mouse", params, action != "up"
    return None


def play(entries, recur_all, must_recur, client, grace):
    pending = []
    pressed = None
    held = {}

    def release_held():
        # A press that opened a loop of its own (an inline editor) has no release on record: the
        # frame never handled it. The button goes up where it went down before other input follows.
        for button, (x, y) in list(held.items()):
            send(client, "mouse", action="up", x=x, y=y, button=button)
        held.clear()

    entries = merged_typing(entries)
    unreleased = unreleased_keys(entries)
    for index, entry in enumerate(entries):
        if entry.get("kind") in ("window", "dialog"):
            pending.append(entry)
            continue
        replayed = replayed_input(entry)
        if replayed is None:
            continue
        request, params, starts = replayed
        if request == "typeText":
            params["text"], left_out = typeable(params["text"])
            if left_out:
                say("could not type %s of %s; typed the rest" % (
                    ", ".join("%r (U+%04X)" % (c, ord(c)) for c in left_out), json.dumps(entry.get("detail", ""))))
            if not params["text"]:
                continue
        if request == "mouse" and params["action"] == "up" and pending and pressed:
            # The press closed its window: the release was recorded against a frame without a
            # place on the screen, so it is made where the press was.
            params["x"], params["y"] = pressed
        if request == "key" and index in unreleased:
            # Its release went where nothing records it (a text field the key moved into): held down,
            # the key would repeat.
            params["action"] = "tap"
        if request == "mouse" and params["action"] == "up":
            held.pop(params["button"], None)
        elif not (request == "mouse" and params["action"] == "move"):
            release_held()
        if request == "mouse" and params["action"] == "down":
            pressed = (params["x"], params["y"])
            held[params["button"]] = pressed
        if not starts:
            send(client, request, **params)
            continue
        late = recur_all(pending, grace)
        send(client, request, **params)
        must_recur(late)
        pending = []
    release_held()
    must_recur(pending)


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
    rep.add_argument("--from-now", action="store_true",
                     help="wait only for records made after the replay starts")
    rep.add_argument("--grace", type=float, default=2.0,
                     help="seconds to wait for what earlier events caused before a press or a move")
    options = parser.parse_args()
    # What the command line names is read before any server is looked for: a refusal waits for nothing.
    try:
        if options.command == "replay":
            entries = read_recording(options.file)
        elif options.command == "request":
            params = json.loads(options.params)
            if not isinstance(params, dict):
                raise ValueError("a JSON object is needed")
    except (AutomationError, OSError) as error:
        print("hcautomation: %s: %s" % (options.command, error), file=sys.stderr)
        return 1
    except (ValueError, RecursionError) as error:
        print("hcautomation: request: PARAMS-JSON: %s" % (getattr(error, "msg", None) or error), file=sys.stderr)
        return 1
    try:
        client = find_server(options.server)
    except AutomationError as error:
        print("hcautomation: %s" % error, file=sys.stderr)
        return 1
    try:
        if options.command == "request":
            values, errors = client.call(options.request, **params)
            print(json.dumps({"values": values, "errors": errors}))
            return 1 if errors else 0
        if options.command == "record":
            count = record(client, options.file, options.seconds,
                           started=lambda: print("recording to %s" % options.file, flush=True))
            print("recorded %d records" % count, flush=True)
        else:
            replay_records(client, entries, from_now=options.from_now, grace=options.grace)
        return 0
    except (AutomationError, OSError) as error:
        print("hcautomation: %s: %s" % (options.command, error), file=sys.stderr)
        return 1
    finally:
        client.close()


if __name__ == "__main__":
    sys.exit(main())
