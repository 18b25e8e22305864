#!/usr/bin/python3
"""End-to-end scenarios of the reporter against hostile crash servers of the test's own, on loopback: a
redirect that downgrades or drops the form, a trickle, a flood, a million fields, an identifier of any
bytes.

usage: crash_server_e2e.py --list | --reporter EXE --server EXE --fonts FONTS.CONF [--render EXE] SCENARIO...
The options and the run are those of reporter_e2e.py, whose helpers these scenarios use.
"""
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import reporter_e2e as e2e  # noqa: E402
from harness import check, centre, wait_for  # noqa: E402

SCENARIOS = {}

DROPS_FORM = ("The crash server sent the upload on to another page without taking the report, so the report "
              "did not arrive.")
TO_HTTP = "The crash server sent the upload on to an unencrypted address, so the report was not sent."
STALLED = "The crash server stopped responding: less than 1 KB moved in 10 seconds."


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


class LoopbackServer:
    """Reads each request whole, records it as (method, path, body) and lets answer(method, path, body,
    send) write what it likes; send raises OSError once the client has gone."""

    def __init__(self, answer):
        self.answer = answer
        self.requests = []
        self.running = True
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.2)
        self.url = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while self.running:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                continue
            threading.Thread(target=self._handle, args=(connection,), daemon=True).start()

    def _handle(self, connection):
        with connection:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = connection.recv(65536)
                if not chunk:
                    return
                data += chunk
            head, body = data.split(b"\r\n\r\n", 1)
            lines = head.decode("latin-1").split("\r\n")
            method, path = lines[0].split(" ")[:2]
            length = 0
            for line in lines[1:]:
                name, _, value = line.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value)
            parts = [body]
            received = len(body)
            while received < length:
                chunk = connection.recv(1 << 20)
                if not chunk:
                    return
                parts.append(chunk)
                received += len(chunk)
            self.requests.append((method, path, b"".join(parts)))

            def send(data):
                if not self.running:
                    raise OSError("stopped")
                connection.sendall(data)
            try:
                self.answer(method, path, self.requests[-1][2], send)
            except OSError:
                pass

    def stop(self):
        self.running = False
        self.listener.close()


def reply(status, body, extra=""):
    return ("HTTP/1.1 %s\r\nContent-Length: %d\r\n%s\r\n" % (status, len(body), extra)).encode() + body


def send_and_see(run, url, show_id=True):
    """Starts the reporter on a report for the server, presses Send and waits for the results dialog."""
    if show_id:
        harness.write_preferences(run.config, e2e.APP_DOMAIN, {"ShowServerReportID": True})
    run.minidump(1000)
    run.start(run.report(url))
    e2e.press_send(run, run.main_window())
    return e2e.wait_results(run)


def quit_results(run, results):
    run.display.click(results, centre(e2e.RESULTS["Quit Button"]))
    e2e.finish(run)


@scenario
def https_redirect_to_http_is_refused():
    """The https server sends the form on to http: nothing goes there, and the user reads why."""
    run = e2e.new_run()
    try:
        plain = run.server()
        certificate = os.path.join(run.folder, "certificate.pem")
        secure = run.server(mode="redirect", extra=("--tls", "--certificate-out", certificate,
                                                    "--redirect-to", plain.url + "/submit"))
        run.extra_env = {"SSL_CERT_FILE": certificate}
        results = send_and_see(run, "https://127.0.0.1:%d" % secure.port, show_id=False)
        e2e.compare_with_offscreen(run, results, "", TO_HTTP)
        quit_results(run, results)
        check(not plain.requests() and not plain.uploads_stored(), "the http side got %s" % plain.requests())
    finally:
        run.close()


@scenario
def redirect_302_to_a_page_fails():
    """A 302 would fetch a page without the form; its "CrashID" is no answer to the upload."""
    def answer(method, path, body, send):
        if method == "POST":
            send(reply("302 Found", b"", "Location: /page\r\n"))
        else:
            send(reply("200 OK", b"CrashID=from-the-page\n"))
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        results = send_and_see(run, server.url)
        e2e.compare_with_offscreen(run, results, "", DROPS_FORM)
        quit_results(run, results)
        check([r[:2] for r in server.requests] == [("POST", "/submit")], "requests %s" % server.requests)
    finally:
        run.close()
        server.stop()


@scenario
def trickling_answer_fails_within_a_minute():
    """A byte every half second after the head: the idle time-out ends it, and the dialog says why."""
    def answer(method, path, body, send):
        send(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
        for _ in range(100000):
            time.sleep(0.5)
            send(b"x")
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        run.minidump(1000)
        run.start(run.report(server.url))
        e2e.press_send(run, run.main_window())
        results = run.display.find_window(e2e.TITLE_RESULTS, timeout=60)
        e2e.compare_with_offscreen(run, results, "", STALLED)
        quit_results(run, results)
    finally:
        run.close()
        server.stop()


def peak_resident_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


@scenario
def gigabyte_answer_keeps_memory_small():
    """The identifier comes first and a gibibyte follows at loopback speed: the reporter reads what it
    needs, ends the transfer, and its memory hardly grows."""
    def answer(method, path, body, send):
        send(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\nCrashID=big-answer\n" % (1 << 30))
        block = bytes(1 << 20)
        for _ in range(1 << 10):
            send(block)
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        harness.write_preferences(run.config, e2e.APP_DOMAIN, {"ShowServerReportID": True})
        run.minidump(1000)
        run.start(run.report(server.url))
        window = run.main_window()
        before = peak_resident_bytes(run.process.pid)
        e2e.press_send(run, window)
        results = e2e.wait_results(run)
        growth = peak_resident_bytes(run.process.pid) - before
        check(growth < 100 << 20, "the peak resident memory grew by %d MB" % (growth >> 20))
        run.display.click(results, centre(e2e.RESULTS["Copy Button"]))
        wait_for(lambda: run.display.clipboard_text() == "big-answer", 5, "the crash ID on the clipboard")
        quit_results(run, results)
    finally:
        run.close()
        server.stop()


@scenario
def million_server_parameters_are_sent():
    """A report of a million server parameters: Send builds and posts them all, then the reporter ends."""
    count = 1000000

    def answer(method, path, body, send):
        send(reply("200 OK", b"CrashID=million\n"))
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        run.minidump(1000)
        report = run.report(server.url)
        with open(report, "ab") as f:
            f.write(b"".join(b"BreakpadServerParameterPrefix_P%d\n2\n%d\0\n" % (i, i % 10) for i in range(count)))
        run.start(report)
        e2e.press_send(run, run.main_window())
        # Before the fields were found by hash, this took hours.
        e2e.finish(run, timeout=120)
        check(len(server.requests) == 1, "requests: %d" % len(server.requests))
        parts = server.requests[0][2].count(b"Content-Disposition: form-data;")
        check(parts == count + 5, "%d parts arrived" % parts)
    finally:
        run.close()
        server.stop()


@scenario
def identifier_with_invalid_bytes_and_escapes():
    """An identifier that is not UTF-8 and holds escapes is shown and copied as text, without them."""
    def answer(method, path, body, send):
        send(reply("200 OK", b"CrashID=bp-\xff\xfe-\x1b[31mred\x1b[0m\x07\r\n"))
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        shown = "bp-\ufffd\ufffd-[31mred[0m"
        results = send_and_see(run, server.url)
        e2e.compare_with_offscreen(run, results, shown, "")
        run.display.click(results, centre(e2e.RESULTS["Copy Button"]))
        wait_for(lambda: run.display.clipboard_text() == shown, 5, "the crash ID on the clipboard")
        quit_results(run, results)
    finally:
        run.close()
        server.stop()


if __name__ == "__main__":
    e2e.SCENARIOS = SCENARIOS
    sys.exit(e2e.main())
