#!/usr/bin/python3
"""hcautomation.py replay met by recordings it cannot play: each is refused whole with one line on
standard error and a non-zero exit, before anything is played. A stand-in server answers as the
automation library does, down to its bound on a line, and logs every input request it gets. Then the
client met by servers it must not trust: each command ends with one line, within its bounds.

usage: replay_recordings_test.py
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.abspath(os.path.join(HERE, "..", "..", "..", "tools", "test-automation", "hcautomation.py"))
INPUT_REQUESTS = ("click", "mouse", "key", "typeText")
# The library's bound on a request line.
LINE_LIMIT = 1 << 20


class StandInServer:
    """One socket in a runtime folder of its own, served by a thread: a greeting, then one reply a line.
    getRecords gives the records it was handed. dismiss: the first input request is answered as the
    library answers a client whose place a new one took, and the connection closed."""

    def __init__(self, folder, records=(), dismiss=False, script=None, listen=True):
        self.records = list(records)
        self.dismiss = dismiss
        # script(connection): a conversation of its own instead of the library's.
        self.script = script
        self.requests = []
        self.sockets = os.path.join(folder, "hCTestAutomation")
        os.makedirs(self.sockets, mode=0o700)
        self.path = os.path.join(self.sockets, "54321.sock")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        if listen:
            self.start()

    def start(self):
        self.listener.listen(4)
        self.listener.settimeout(0.1)
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping = True
        self.thread.join(10)
        self.listener.close()

    def serve(self):
        while not self.stopping:
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(10)
                try:
                    (self.script or self.converse)(connection)
                except OSError:
                    pass

    def converse(self, connection):
        send = lambda reply: connection.sendall(json.dumps(reply).encode() + b"\n")  # noqa: E731
        send({"server": "APP:CrashReporter", "pid": os.getpid(), "port": 54321, "version": 5})
        buffer = b""
        while True:
            while b"\n" not in buffer:
                if len(buffer) > LINE_LIMIT:
                    send({"id": None, "values": [], "errors": ["line too long"]})
                    return
                try:
                    chunk = connection.recv(65536)
                except OSError:
                    return
                if not chunk:
                    return
                buffer += chunk
            line, buffer = buffer.split(b"\n", 1)
            request = json.loads(line)
            name = request.get("request")
            if name in INPUT_REQUESTS:
                if self.dismiss:
                    send({"id": None, "values": [], "errors": ["closed: idle longest when a new client came"]})
                    return
                self.requests.append([name, request.get("params")])
            values = []
            if name == "getRecords":
                values = [["next", len(self.records) + 1]]
                values += [["record", r] for r in self.records if r["seq"] >= request["params"].get("since", 0)]
            send({"id": request.get("id"), "values": values, "errors": []})


def lines(*records):
    return b"".join(json.dumps(r).encode() + b"\n" for r in records)


def event(name, detail=None, value=0):
    record = {"kind": "event", "name": name, "value": value}
    if detail is not None:
        record["detail"] = detail
    return record


TAB = event("TypedKey", "KeyPress", 9)

# (what, the recording, the end of the one line said)
BAD_RECORDINGS = [
    ("a line cut short", lines(TAB) + b'{"kind": "event", "name":\n', 'line 2: not a record: Expecting value'),
    ("a line that is no object", b"[1, 2]\n", "line 1: not a record: a JSON object is needed"),
    ("a line that is not UTF-8", b'{"kind": "window", "title": "\xff\xfe"}\n', "line 1: not UTF-8"),
    ("nesting past the parser's depth", b"[" * 100000 + b"]" * 100000 + b"\n", "line 1: not a record: nested too deep"),
    ("a record without a kind", lines({"name": "TypedKey", "value": 9}), 'line 1: field "kind": missing'),
    ("a window's title that is no text", lines({"kind": "window", "title": 5}), 'line 1: field "title": must be a text'),
    ("a mouse record whose detail is no text", lines(event("MouseEvent", 5)), 'line 1: field "detail": must be a text'),
    ("a key whose code is a text", lines(event("KeyboardEvent", "KeyPress", "9")),
     'line 1: field "value": must be a whole number'),
    ("a key whose code is true", lines(TAB, event("TypedKey", "KeyPress", True)),
     'line 2: field "value": must be a whole number'),
    ("a typed text that is no text", lines(event("TypedText", ["a"])), 'line 1: field "detail": must be a text'),
    ("a click of thousands of digits", lines(event("MouseEvent", "LeftDown(%s,5)" % ("9" * 5000))),
     'line 1: field "detail": LeftDown(999'),
    ("a click off the screen", lines(event("MouseEvent", "LeftUp(5,-32768)")),
     'line 1: field "detail": LeftUp(5,-32768) is not on the screen'),
    ("a typed text longer than one request types", lines(event("TypedText", "a" * 1001)),
     'line 1: field "detail": a typed text longer than 1000 characters'),
    # Sent as it was, the library cut the connection off for it, and the replay ended quietly.
    ("a line the library would cut off", lines(event("TypedText", "a" * (2 << 20))), "line 1: longer than 1 MiB"),
]


class ReplayOfBadRecordings(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hc-replay-")
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        subprocess.run(["rm", "-rf", self.folder], check=False)

    def serve(self, **options):
        self.server = StandInServer(self.folder, **options)

    def replay(self, recording):
        """(exit code, standard error) of a replay of the recording, given as bytes or as a path."""
        path = recording
        if isinstance(recording, bytes):
            path = os.path.join(self.folder, "recording.jsonl")
            with open(path, "wb") as f:
                f.write(recording)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder)
        done = subprocess.run([sys.executable, CLIENT, "replay", path, "--grace", "0.5"], env=env,
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stderr

    def assertRefused(self, recording, said):
        code, error = self.replay(recording)
        self.assertEqual(code, 1, error[-2000:])
        self.assertEqual(len(error.splitlines()), 1, error[-2000:])
        self.assertTrue(error.startswith("hcautomation: replay: "), error[-2000:])
        self.assertIn(said, error)
        self.assertEqual(self.server.requests if self.server else [], [], "played before it was refused")

    def test_each_bad_recording_is_refused_in_one_line_before_anything_is_played(self):
        self.serve()
        for what, recording, said in BAD_RECORDINGS:
            with self.subTest(what):
                self.assertRefused(recording, said)

    def test_a_recording_past_its_bound_is_not_read(self):
        self.serve()
        sparse = os.path.join(self.folder, "sparse.jsonl")
        with open(sparse, "wb") as f:
            f.truncate((16 << 20) + 1)
        self.assertRefused(sparse, "sparse.jsonl: larger than 16 MiB")

        # A stream has no size to look at: what is read of it is counted.
        fifo = os.path.join(self.folder, "stream.jsonl")
        os.mkfifo(fifo)
        record = lines({"kind": "text", "text": "t" * 1000, "value": 0})

        def write():
            try:
                with open(fifo, "wb") as f:
                    for _ in range((17 << 20) // len(record)):
                        f.write(record)
            except BrokenPipeError:
                pass
        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        self.assertRefused(fifo, "stream.jsonl: larger than 16 MiB")
        writer.join(30)

    def test_a_server_that_closes_the_connection_saying_why_is_told(self):
        self.serve(dismiss=True)
        code, error = self.replay(lines(TAB))
        self.assertEqual(code, 1, error)
        self.assertEqual(error.strip(),
                         "hcautomation: replay: the server closed the connection: "
                         "closed: idle longest when a new client came")

    def test_a_good_recording_plays_in_order(self):
        shown = {"kind": "window", "title": "Main", "object": "Host", "event": "Show", "seq": 1}
        self.serve(records=[shown])
        recording = lines(shown, event("MouseEvent", "LeftDown(10,21)"), event("MouseEvent", "LeftUp(10,21)"),
                          event("TypedText", "H"), event("TypedText", "\u00e9"), event("TypedText", "i"),
                          event("KeyboardEvent", "KeyPress", 9), event("KeyboardEvent", "KeyRelease", 9),
                          {"kind": "text", "text": "not played", "value": 1}, {"kind": "later kind"}) + b"\n"
        code, error = self.replay(recording)
        self.assertEqual(code, 0, error)
        self.assertEqual(self.server.requests, [
            ["mouse", {"action": "down", "x": 10, "y": 20, "button": 1}],
            ["mouse", {"action": "up", "x": 10, "y": 20, "button": 1}],
            ["typeText", {"text": "Hi"}],
            ["key", {"keys": "Tab", "action": "down"}],
            ["key", {"keys": "Tab", "action": "up"}],
        ])
        self.assertIn("could not type '\u00e9' (U+00E9)", error)


GREETING = json.dumps({"server": "APP:CrashReporter", "pid": 1, "port": 54321, "version": 5}).encode() + b"\n"


def answering(*answers):
    """A server's conversation: the greeting, then for each request line the next of the answers, made
    from the request's id; after the last it waits for the client to go."""
    def script(connection):
        connection.sendall(GREETING)
        buffer = b""
        for answer in answers:
            while b"\n" not in buffer:
                chunk = connection.recv(65536)
                if not chunk:
                    return
                buffer += chunk
            line, buffer = buffer.split(b"\n", 1)
            connection.sendall(answer(json.loads(line).get("id")))
        while connection.recv(65536):
            pass
    return script


def endless_line(_):
    """A line that never ends, in bursts of a megabyte."""
    return b"x" * (1 << 20) * 65


def ok(request_id):
    return json.dumps({"id": request_id, "values": [], "errors": []}).encode() + b"\n"


# (what, the command's arguments after the client, the server's conversation, the end of the one line said)
HOSTILE_SERVERS = [
    ("a line that never ends", ["request", "getPluginInfo"], answering(endless_line),
     "the server sent a line longer than 64 MiB"),
    ("an answer nested past the parser's depth", ["request", "getPluginInfo"],
     answering(lambda _: b"[" * 100000 + b"\n"), "the server's answer is not JSON: nested too deep"),
    ("an answer without its values", ["request", "getPluginInfo"],
     answering(lambda i: json.dumps({"id": i}).encode() + b"\n"),
     "getPluginInfo: the server's answer holds no list of values and errors"),
    ("values that are no pairs", ["request", "getPluginInfo"],
     answering(lambda i: json.dumps({"id": i, "values": [1], "errors": []}).encode() + b"\n"),
     "getPluginInfo: the server's answer holds no list of values and errors"),
    ("a followed record that is no object", ["record", "RECORDING", "--seconds", "20"],
     answering(lambda i: ok(i) + b"[1]\n"), "the server's record is no JSON object"),
    ("a followed record that is not UTF-8", ["record", "RECORDING", "--seconds", "20"],
     answering(lambda i: ok(i) + b'{"record": "\xff"}\n'), "the server sent a line that is not UTF-8"),
    ("records that are no objects", ["replay", "RECORDING"],
     answering(lambda i: json.dumps({"id": i, "values": [["next", 2], ["record", 5]], "errors": []}).encode()
               + b"\n"), "getRecords: the server's record is of the wrong type"),
]


class ServersThatAreNotTrusted(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hc-servers-")
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        subprocess.run(["rm", "-rf", self.folder], check=False)

    def run_client(self, arguments):
        recording = os.path.join(self.folder, "recording.jsonl")
        with open(recording, "wb") as f:
            f.write(lines({"kind": "window", "title": "Main", "object": "Host", "event": "Show"}))
        arguments = [recording if a == "RECORDING" else a for a in arguments]
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder)
        done = subprocess.run([sys.executable, CLIENT] + arguments, env=env, capture_output=True, text=True,
                              timeout=60)
        return done.returncode, done.stderr

    def assertSaidOnce(self, arguments, said):
        code, error = self.run_client(arguments)
        self.assertEqual(code, 1, error[-2000:])
        self.assertEqual(len(error.splitlines()), 1, error[-2000:])
        self.assertTrue(error.startswith("hcautomation: "), error[-2000:])
        self.assertTrue(error.rstrip("\n").endswith(said), error[-2000:])

    def test_each_hostile_answer_ends_the_command_with_one_line(self):
        for what, arguments, script, said in HOSTILE_SERVERS:
            with self.subTest(what):
                self.server = StandInServer(self.folder, script=script)
                self.assertSaidOnce(arguments, said)
                self.server.stop()
                self.server = None
                subprocess.run(["rm", "-rf", os.path.join(self.folder, "hCTestAutomation")], check=True)

    def test_a_folder_others_may_enter_is_not_talked_to(self):
        self.server = StandInServer(self.folder)
        os.chmod(self.server.sockets, 0o755)
        self.assertSaidOnce(["request", "getPluginInfo"],
                            "the folder of the servers cannot be used: %s: others may enter it (mode 0755; it "
                            "must be 0700)" % self.server.sockets)
        self.assertEqual(self.server.requests, [])

    @unittest.skipUnless(os.getuid() == 0, "needs root to be served by another user")
    def test_a_server_of_another_user_is_not_talked_to(self):
        # The socket listens from a process of another user, which is who the client sees at its end.
        self.server = StandInServer(self.folder, listen=False)
        child = os.fork()
        if child == 0:
            try:
                os.setuid(65534)
                self.server.listener.listen(1)
                connection, _ = self.server.listener.accept()
                connection.sendall(GREETING)
                connection.recv(65536)
            finally:
                os._exit(0)
        sys.path.insert(0, os.path.dirname(CLIENT))
        import hcautomation
        try:
            with self.assertRaisesRegex(hcautomation.AutomationError, "served by another user \\(uid 65534\\)"):
                hcautomation.Client(self.server.path)
        finally:
            os.kill(child, 9)
            os.waitpid(child, 0)
            self.server.listener.close()
            self.server = None


if __name__ == "__main__":
    unittest.main(verbosity=2)
