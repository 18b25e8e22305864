#!/usr/bin/python3
"""End-to-end scenarios of the reporter against hostile crash and update servers of the test's own, on
loopback: a redirect that downgrades or drops the form, a trickle, bursts, a flood, the most fields a
report may hold, an identifier of any bytes, a transfer-coding bomb, a version list past its bound, a DNS
server that never answers, TLS files named by the environment that would block.

usage: crash_server_e2e.py --list | --reporter EXE --server EXE --fonts FONTS.CONF [--render EXE] SCENARIO...
The options and the run are those of reporter_e2e.py, whose helpers these scenarios use.
"""
import gzip
import os
import socket
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import reporter_e2e as e2e  # noqa: E402
from harness import check, centre, wait_for  # noqa: E402

SCENARIOS = {}

DROPS_FORM = ("The report was sent whole, but the crash server sent the upload on to another page with a "
              "redirect that would not carry the report, so no crash identifier came back.")
TO_HTTP = ("The report was sent whole, but the crash server sent the upload on to an unencrypted address, which "
           "is not followed, so no crash identifier came back.")
STALLED = ("The report was sent whole, but the crash server's answer stalled (less than 1 KB of it came in 10 "
           "seconds), so no crash identifier came back.")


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
    """A byte every half second after an error's head: the idle time-out ends it, and the dialog says why.
    (After a success's head, the report would be taken already.)"""
    def answer(method, path, body, send):
        send(b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100000\r\n\r\n")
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
def most_server_parameters_are_sent():
    """A report of as many server parameters as a report may hold (250,000 records, its eight others
    among them): Send builds and posts them all, then the reporter ends."""
    count = 250000 - 8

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


UNREACHABLE = "The crash server could not be reached."
UPDATER_DOMAIN = "com.halcyra.updater"


def update_check_run(run, update_url):
    """A report whose product number starts the update check, against the given update server."""
    harness.write_preferences(run.config, UPDATER_DOMAIN, {
        "UpdateServer": update_url, "InstalledProducts/Halcyra Test/CurrentVersion": "5.0"})
    run.minidump(100)
    return run.report("http://127.0.0.1:9", {"BreakpadServerParameterPrefix_REFCON_ID": "4711"})


def ignore_and_time_exit(run, window):
    started = time.monotonic()
    run.display.click(window, centre(e2e.MAIN["Ignore Button"]))
    e2e.finish(run)
    return time.monotonic() - started


@scenario
def update_transfer_coding_bomb_keeps_memory_small():
    """The update server answers "Transfer-Encoding: gzip, chunked" with 8 MB that inflate to 8 GiB: the
    coding is refused at the head, and the reporter's memory hardly grows."""
    member = gzip.compress(bytes(64 << 20), mtime=0)
    chunk = b"%x\r\n%s\r\n" % (len(member), member)
    sent = threading.Event()

    def answer(method, path, body, send):
        try:
            send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n")
            for _ in range(128):
                send(chunk)
            send(b"0\r\n\r\n")
        finally:
            sent.set()
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        report = update_check_run(run, server.url)
        run.start(report)
        window = run.main_window()
        before = peak_resident_bytes(run.process.pid)
        wait_for(sent.is_set, 60, "the update server to be done")
        growth = peak_resident_bytes(run.process.pid) - before
        print("peak resident memory: %d MB, grown by %d MB under the bomb" %
              (peak_resident_bytes(run.process.pid) >> 20, growth >> 20))
        check(growth < 100 << 20, "the peak resident memory grew by %d MB" % (growth >> 20))
        ignore_and_time_exit(run, window)
    finally:
        run.close()
        server.stop()


@scenario
def ignore_quits_at_once_under_a_large_update_answer():
    """A 10 MiB version list of line feeds, sent slowly enough to be under way: Ignore hides the window and
    the reporter exits without waiting for the check."""
    def answer(method, path, body, send):
        send(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (10 << 20))
        block = b"\n" * (64 << 10)
        for _ in range(160):
            send(block)
            time.sleep(0.05)
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        run.start(update_check_run(run, server.url))
        window = run.main_window()
        wait_for(lambda: server.requests, 10, "the update check")
        elapsed = ignore_and_time_exit(run, window)
        print("Ignore to exit: %.2f s" % elapsed)
        # The lookup alone lasts its 30 s: an exit well before that did not wait for it, however slow the
        # machine that runs the scenario.
        check(elapsed < 20, "exit took %.1f s: it waited for the name lookup" % elapsed)
    finally:
        run.close()
        server.stop()


class SilentNameServer:
    """A DNS server on a loopback address of its own that reads every query and never answers, and a
    resolv.conf that names it alone (one try of 30 s). The reporter sees it through a mount namespace in
    which that file is bound over /etc/resolv.conf: the C library takes its servers from nowhere else.
    None when this machine cannot do that (no root for port 53, or no mount namespaces)."""

    def __init__(self):
        self.queries = 0
        self.address = "127.53.%d.%d" % (os.getpid() % 250 + 1, threading.get_ident() % 250 + 1)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((self.address, 53))
        self.socket.settimeout(0.2)
        self.running = True
        self.folder = tempfile.mkdtemp(prefix="hc-e2e-resolv-")
        self.conf = os.path.join(self.folder, "resolv.conf")
        with open(self.conf, "w") as f:
            f.write("nameserver %s\noptions timeout:30 attempts:1\n" % self.address)
        threading.Thread(target=self._serve, daemon=True).start()

    @staticmethod
    def make():
        if shutil.which("unshare") is None or \
                subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            return None
        try:
            return SilentNameServer()
        except OSError:
            return None

    def _serve(self):
        while self.running:
            try:
                self.socket.recvfrom(4096)
                self.queries += 1
            except OSError:
                continue

    def start(self, run, *arguments):
        """Starts the reporter as Run.start does, with this server as its only name server."""
        command = ["unshare", "--mount", "sh", "-c", 'mount --bind "$1" /etc/resolv.conf && shift && exec "$@"',
                   "sh", self.conf, run.reporter] + list(arguments)
        run.process = subprocess.Popen(command, env=run.environment(), stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True)

    def stop(self):
        self.running = False
        self.socket.close()
        shutil.rmtree(self.folder, ignore_errors=True)


@scenario
def name_lookup_that_never_ends():
    """The name server never answers: Ignore during the update check's lookup exits at once, and a Send
    to a crash server of such a name shows that it could not be reached after the 10 s bound."""
    names = SilentNameServer.make()
    if names is None:
        raise harness.ScenarioSkipped("no mount namespace or no port 53 here")
    run = e2e.new_run()
    try:
        names.start(run, update_check_run(run, "http://updates.never-answers.test"))
        window = run.main_window()
        wait_for(lambda: names.queries > 0, 10, "the update check's name lookup")
        elapsed = ignore_and_time_exit(run, window)
        print("Ignore to exit during a lookup: %.2f s" % elapsed)
        # The lookup alone lasts its 30 s: an exit well before that did not wait for it, however slow the
        # machine that runs the scenario.
        check(elapsed < 20, "exit took %.1f s: it waited for the name lookup" % elapsed)
    finally:
        run.close()
    run = e2e.new_run()
    try:
        run.minidump(1000)
        names.start(run, run.report("http://crash.never-answers.test"))
        e2e.press_send(run, run.main_window())
        started = time.monotonic()
        results = run.display.find_window(e2e.TITLE_RESULTS, timeout=40)
        print("Send to failure dialog during a lookup: %.1f s" % (time.monotonic() - started))
        e2e.compare_with_offscreen(run, results, "", UNREACHABLE)
        quit_results(run, results)
    finally:
        run.close()
        names.stop()


@scenario
def tls_files_named_by_the_environment_are_not_opened():
    """OPENSSL_CONF, SSLKEYLOGFILE and GNUTLS_SYSTEM_PRIORITY_FILE name FIFOs, which the TLS libraries would
    open while the upload loads them and wait on for good: none is opened, and the failed Send is told at
    once."""
    for variable in ("OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE"):
        said = "Network transfers do not open the file that %s names" % variable
        run = e2e.new_run()
        try:
            fifo = os.path.join(run.folder, "tls.fifo")
            os.mkfifo(fifo)
            run.extra_env = {variable: fifo}
            results = send_and_see(run, "http://127.0.0.1:9", show_id=False)
            e2e.compare_with_offscreen(run, results, "", UNREACHABLE)
            quit_results(run, results)
            check(said in run.output, run.output)
        finally:
            run.close()


@scenario
def bursts_with_idle_windows_fail():
    """600 bytes every 14 s (430 bytes in any 10 s on average): the answer stalls by the rule, whatever a
    speed averaged over several seconds would say, and the dialog says so (after an error's head: a success's
    would have taken the report)."""
    def answer(method, path, body, send):
        send(b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100000\r\n\r\n" + b"x" * 600)
        for _ in range(100):
            time.sleep(14)
            send(b"x" * 600)
    server = LoopbackServer(answer)
    run = e2e.new_run()
    try:
        run.minidump(1000)
        run.start(run.report(server.url))
        e2e.press_send(run, run.main_window())
        started = time.monotonic()
        results = run.display.find_window(e2e.TITLE_RESULTS, timeout=60)
        print("Send to failure dialog under bursts: %.1f s" % (time.monotonic() - started))
        e2e.compare_with_offscreen(run, results, "", STALLED)
        quit_results(run, results)
    finally:
        run.close()
        server.stop()


if __name__ == "__main__":
    e2e.SCENARIOS = SCENARIOS
    sys.exit(e2e.main())
