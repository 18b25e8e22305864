"""What every end-to-end scenario of the reporter needs: its own virtual X server, loopback crash and
update servers, private XDG folders, a crash report, and ways to find, read and drive windows.

Windows and their children are found through the layout files the reporter packs, so the scenarios
follow the layouts rather than fixed coordinates. Every wait is bounded.
"""
import fcntl
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from Xlib import X, Xatom, display as xdisplay

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAYOUT_DIR = os.path.join(SOURCE_DIR, "resources", "UI", "Layout")
PRIVATE_DISPLAY = os.path.join(SOURCE_DIR, "tests", "support", "private-display.py")


def is_leak_checker_fault(message):
    """Whether a failure is the leak checker's own: its tracer, which stops every thread to look for
    leaks as the program ends, may fault itself while a thread of the program starts or ends ("Tracer
    caught signal", "LeakSanitizer has encountered a fatal error"), and the program then exits with 1
    though nothing was found. A leak or an error it found is reported otherwise, and is no such fault."""
    return ("LeakSanitizer has encountered a fatal error" in message and "ERROR: LeakSanitizer" not in message
            and "ERROR: AddressSanitizer" not in message and "runtime error:" not in message)


class ScenarioFailed(Exception):
    pass


class ScenarioSkipped(Exception):
    """The scenario cannot run on this machine; the message says why. Never a pass."""


# The exit of a run whose scenarios were all skipped (ctest's SKIP_RETURN_CODE of the e2e tests).
SKIPPED_EXIT = 77

# The user a scenario runs the reporter as when the case is about permissions, which root passes over
# (CI runs as root): nobody's ids.
UNPRIVILEGED_ID = 65534


def unprivileged_start():
    """For Popen's preexec_fn: the child drops to UNPRIVILEGED_ID, without supplementary groups, when this
    process runs as root; any other user is bound by permissions already."""
    if os.geteuid() != 0:
        return None

    def drop():
        os.setgroups([])
        os.setresgid(UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        os.setresuid(UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    return drop


def hand_over(tree):
    """The tree becomes the unprivileged user's (when this process is root), as a user's own files are."""
    if os.geteuid() != 0:
        return
    try:
        os.lchown(tree, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        for folder, folders, files in os.walk(tree):
            for name in folders + files:
                os.lchown(os.path.join(folder, name), UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    except OSError as error:
        raise ScenarioSkipped("cannot hand %s to an unprivileged user: %s" % (tree, error))


def check(condition, message):
    if not condition:
        raise ScenarioFailed(message)


def process_stopped(pid):
    """Whether the process is stopped (SIGSTOP) by now, as the kernel tells."""
    if pid is None:
        return False
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")
    except OSError:
        return False


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise ScenarioFailed("timed out waiting for " + what)
        time.sleep(0.05)


def layout_rects(name):
    """Child name -> (x, y, width, height) from resources/UI/Layout/<name>.layout."""
    tree = ElementTree.parse(os.path.join(LAYOUT_DIR, name + ".layout"))
    rects = {}
    for child in tree.getroot():
        if child.tag in ("Child", "NewChild") and child.get("X") is not None:
            rects[child.get("Name")] = tuple(int(child.get(k)) for k in ("X", "Y", "Width", "Height"))
    return rects


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


class CrashServer:
    """One loopback crash-server process; it records every connection's raw request."""

    def __init__(self, executable, folder, mode="normal", versions=None, extra=()):
        self.folder = folder
        self.uploads = os.path.join(folder, "uploads")
        self.raw = os.path.join(folder, "raw")
        os.makedirs(folder, exist_ok=True)
        arguments = [executable, "--host", "127.0.0.1", "--port", "0", "--store", self.uploads,
                     "--raw-log", self.raw, "--mode", mode]
        if versions is not None:
            path = os.path.join(folder, "versions.txt")
            with open(path, "w") as f:
                f.write(versions)
            arguments += ["--versions", path]
        arguments += list(extra)
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"listening on (\d+)", line)
        if not match:
            self.stop()
            raise ScenarioFailed("crash server did not start: " + line)
        self.port = int(match.group(1))
        self.url = "http://127.0.0.1:%d" % self.port

    def requests(self):
        """The request lines received so far, e.g. ["POST /submit HTTP/1.1"]."""
        lines = []
        if not os.path.isdir(self.raw):
            return lines
        for name in sorted(os.listdir(self.raw)):
            with open(os.path.join(self.raw, name), "rb") as f:
                data = f.read()
            for match in re.finditer(rb"(?:^|\r\n\r\n|\n)((?:GET|POST) [^\r\n]*)", data):
                lines.append(match.group(1).decode("latin-1"))
        return lines

    def connections(self):
        """The number of established TCP connections to this server (a stalled request never reaches
        the raw log, which is written when the server answers)."""
        count = 0
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            try:
                with open(table) as f:
                    next(f)
                    for line in f:
                        fields = line.split()
                        local_port = int(fields[1].rsplit(":", 1)[1], 16)
                        if local_port == self.port and fields[3] == "01":
                            count += 1
            except OSError:
                continue
        return count

    def posts(self):
        return [line for line in self.requests() if line.startswith("POST")]

    def gets(self):
        return [line for line in self.requests() if line.startswith("GET")]

    def uploads_stored(self):
        """One dict per stored upload, oldest first: crash id, fields and files (bytes)."""
        result = []
        if not os.path.isdir(self.uploads):
            return result
        # Crash IDs are random, so the order of arrival is the order the folders were stored in.
        names = [name for name in os.listdir(self.uploads) if not name.startswith(".staging-")]
        names.sort(key=lambda name: (os.stat(os.path.join(self.uploads, name)).st_mtime_ns, name))
        for crash_id in names:
            folder = os.path.join(self.uploads, crash_id)
            entry = {"id": crash_id, "fields": {}, "files": {}}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    data = f.read()
                if name.startswith("field-"):
                    entry["fields"][name[len("field-"):]] = data
                elif name.startswith("file-") and not name.endswith(".meta"):
                    entry["files"][name[len("file-"):]] = data
            result.append(entry)
        return result

    def newest_upload_time(self):
        """When the newest upload was stored, in seconds of the system clock (time.time()'s)."""
        names = [name for name in os.listdir(self.uploads) if not name.startswith(".staging-")]
        return max(os.stat(os.path.join(self.uploads, name)).st_mtime_ns for name in names) / 1e9

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class FuseMount:
    """The FUSE fixture (tests/support/fuse/main.cpp says what it does) for one run: a backing folder
    served at a mount point, in a mount namespace of the reporter's own, failing on command. The reporter
    runs inside it (run.start(..., prefix=mount.prefix("nonblocking-eagain"))), and only it sees the
    mount: the scenario makes and reads the files in mount.backing and names them to the reporter under
    mount.path. Where the fixture cannot run (not root, no /dev/fuse, not built, no mount namespace) the
    scenario is skipped."""

    def __init__(self, folder):
        self.executable = os.environ.get("HC_FUSE_FIXTURE", "")
        if not self.executable:
            raise ScenarioSkipped("the FUSE fixture was not built: libfuse3 was not found")
        if os.geteuid() != 0:
            raise ScenarioSkipped("the FUSE fixture mounts, which takes root")
        try:
            os.close(os.open("/dev/fuse", os.O_RDWR))
        except OSError as error:
            raise ScenarioSkipped("/dev/fuse cannot be opened: %s" % error.strerror)
        self.backing = os.path.join(folder, "fuse-backing")
        self.path = os.path.join(folder, "fuse-mount")
        self.control = os.path.join(folder, "fuse-control")
        for made in (self.backing, self.path):
            os.makedirs(made)
            os.chmod(made, 0o755)
        trial = subprocess.run([self.executable, "--backing", self.backing, "--mount", self.path, "--control",
                                os.path.join(folder, "fuse-trial"), "--", "true"],
                               capture_output=True, text=True, timeout=30)
        if trial.returncode != 0:
            if "mount namespace" in trial.stderr:
                raise ScenarioSkipped(trial.stderr.strip())
            raise ScenarioFailed("the FUSE fixture cannot mount: " + trial.stderr)

    def prefix(self, *faults):
        """What runs the reporter inside the mount, with these commands in effect from the start."""
        arguments = [self.executable, "--backing", self.backing, "--mount", self.path, "--control", self.control]
        for fault in faults:
            arguments += ["--fault", fault]
        return arguments + ["--"]

    def command(self, line, timeout=10):
        """Sends one command to the running fixture; the scenario fails unless it is taken."""
        end = time.monotonic() + timeout
        while True:
            channel = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                channel.connect(self.control)
                break
            except OSError:
                channel.close()
                if time.monotonic() > end:
                    raise ScenarioFailed("the FUSE fixture does not listen at " + self.control)
                time.sleep(0.05)
        with channel:
            channel.settimeout(max(end - time.monotonic(), 1))
            answer = b""
            try:
                channel.sendall(line.encode() + b"\n")
                while not answer.endswith(b"\n"):
                    piece = channel.recv(256)
                    if not piece:
                        break
                    answer += piece
            except OSError as error:
                # The fixture ends with the program it runs, and may end in the middle of a command.
                raise ScenarioFailed("the FUSE fixture did not take %r: %s" % (line, error))
        check(answer == b"ok\n", "the FUSE fixture refused %r: %r" % (line, answer))


class VirtualDisplay:
    """A private Xvfb of 1440 x 900 x 24 without a window manager, started and held by
    tests/support/private-display.py as the C++ tests hold theirs: it ends when stopped, and with this
    process should that die first."""

    def __init__(self):
        # The holder's standard input is a pipe only this process writes to.
        self.process = subprocess.Popen([sys.executable, PRIVATE_DISPLAY, "1440x900x24"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        # The holder bounds its own wait for the server, and says its line or ends within that bound.
        said = self.process.stdout.readline().strip()
        if not said.isdigit():
            self.stop()
            raise ScenarioFailed("no virtual display: " + (said or "its holder said nothing"))
        self.name = ":" + said
        try:
            self.x = xdisplay.Display(self.name)
        except Exception as error:
            self.stop()
            raise ScenarioFailed("the virtual display %s cannot be opened: %s" % (self.name, error))

    def toplevels(self):
        """(window, title) of every mapped, viewable child of the root."""
        result = []
        root = self.x.screen().root
        for window in root.query_tree().children:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable:
                    continue
                title = window.get_full_property(self.x.intern_atom("_NET_WM_NAME"), 0)
                text = title.value.decode("utf-8", "replace") if title else (window.get_wm_name() or "")
                if isinstance(text, bytes):
                    text = text.decode("latin-1")
                result.append((window, text))
            except Exception:  # a window may vanish while we look
                continue
        return result

    def find_window(self, title, timeout=60):
        def look():
            for window, text in self.toplevels():
                if text == title:
                    return window
            return None
        return wait_for(look, timeout, "window '%s'" % title)

    def window_gone(self, title):
        return all(text != title for _, text in self.toplevels())

    def geometry(self, window):
        """(x, y, width, height) of the window in root coordinates."""
        g = window.get_geometry()
        origin = window.translate_coords(self.x.screen().root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def pixels(self, window, x, y, width, height):
        """Rows of 0xRRGGBB values read back from the window."""
        image = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        rows = []
        for row in range(height):
            base = row * width * 4
            rows.append([data[base + 4 * i] | (data[base + 4 * i + 1] << 8) | (data[base + 4 * i + 2] << 16)
                         for i in range(width)])
        return rows

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=dict(os.environ, DISPLAY=self.name),
                       check=True, timeout=20)

    def click(self, window, point, button=1, modifiers=None):
        x, y = point
        if modifiers:
            self.xdotool("mousemove", "--window", window.id, x, y, "keydown", modifiers, "click", button,
                         "keyup", modifiers)
        else:
            self.xdotool("mousemove", "--window", window.id, x, y, "click", button)

    def double_click(self, window, point):
        x, y = point
        self.xdotool("mousemove", "--window", window.id, x, y, "click", "--repeat", 2, "--delay", 60, 1)

    def type_text(self, text):
        self.xdotool("type", "--delay", 5, text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def close_window(self, window):
        """What a window manager does when its close button is pressed: WM_DELETE_WINDOW."""
        from Xlib.protocol import event
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        message = event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.x.flush()

    def clipboard_text(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                env=dict(os.environ, DISPLAY=self.name), timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def set_clipboard_text(self, text):
        """xclip owns the clipboard with the text (it stays in the background until another program
        takes the clipboard or the display ends)."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"),
                       env=dict(os.environ, DISPLAY=self.name), timeout=10, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        """The holder ends the server (waiting for it a bounded time), then itself."""
        if self.process.poll() is None:
            self.process.terminate()
        self.process.stdin.close()
        self.process.stdout.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def write_report(path, values):
    """A crash-report file: key, length, value with its terminating zero byte, for each record."""
    with open(path, "wb") as f:
        for key, value in values.items():
            data = (value.encode() if isinstance(value, str) else value) + b"\0"
            f.write(key.encode() + b"\n" + str(len(data)).encode() + b"\n" + data + b"\n")


def write_preferences(config_home, domain, values):
    """values: key -> str | bool | int, stored with the preference store's own types."""
    folder = os.path.join(config_home, domain)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "preferences.json")
    document = {}
    if os.path.exists(path):
        with open(path) as f:
            document = json.load(f)
    for key, value in values.items():
        if isinstance(value, bool):
            document[key] = {"type": "bool", "value": value}
        elif isinstance(value, int):
            document[key] = {"type": "int32", "value": value}
        else:
            document[key] = {"type": "string", "value": value}
    with open(path, "w") as f:
        json.dump(document, f)


def read_preferences(config_home, domain):
    path = os.path.join(config_home, domain, "preferences.json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return {key: entry.get("value") for key, entry in json.load(f).items()}


def report_lock_files(report):
    """The paths the user's lock of this report may have, in the user's runtime folder and in the cache
    folder under the home the password database gives: the user's id alone says where, whatever the
    environment."""
    info = os.stat(report)
    name = "report-%d-%d.lock" % (info.st_dev, info.st_ino)
    bases = ["/run/user/%d" % os.geteuid(), os.path.join(pwd.getpwuid(os.geteuid()).pw_dir, ".cache")]
    return [os.path.join(base, "com.halcyra.crashreporter", name) for base in bases]


def remove_unheld_lock_file(path):
    """Removes a lock file that no process holds, as a holder does: locked, and only while its name still
    holds it, so that a reporter taking it meanwhile is never left holding a file without a name."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        held, there = os.fstat(descriptor), os.lstat(path)
        if (held.st_dev, held.st_ino) == (there.st_dev, there.st_ino):
            os.unlink(path)
    except OSError:
        pass
    finally:
        os.close(descriptor)


class Run:
    """One scenario's world: a folder, XDG homes, a display (optional), servers, the reporter."""

    def __init__(self, reporter, server, fonts, with_display=True):
        self.reporter = reporter
        self.server_exe = server
        self.folder = tempfile.mkdtemp(prefix="hc-e2e-")
        self.config = os.path.join(self.folder, "config")
        for sub in ("config", "data", "cache", "dumps", "apps"):
            os.makedirs(os.path.join(self.folder, sub))
        # The accessibility bus launcher keeps its socket in the runtime folder: runs side by side must
        # not share one.
        os.makedirs(os.path.join(self.folder, "xdg-runtime"), mode=0o700)
        self.fonts = fonts
        self.display = VirtualDisplay() if with_display else None
        self.servers = []
        self.process = None
        self.output = ""
        # Variables of the reporter's environment set by the scenario (its accessibility bus).
        self.extra_env = {}
        # The lock files of the reports made here: a reporter that ended at once (a signal, a lost
        # display) leaves them in the user's folders.
        self.lock_files = []

    def server(self, **options):
        server = CrashServer(self.server_exe, os.path.join(self.folder, "server%d" % len(self.servers)), **options)
        self.servers.append(server)
        return server

    def environment(self):
        env = dict(os.environ)
        # The certificates trusted are the system's unless a scenario names its own.
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "SSL_CERT_FILE", "SSL_CERT_DIR"):
            env.pop(key, None)
        if self.display:
            env["DISPLAY"] = self.display.name
        env.update({
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "xdg-runtime"),
            "FONTCONFIG_FILE": self.fonts,
            "GDK_BACKEND": "x11", "GDK_SCALE": "1", "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        })
        env.update(self.extra_env)
        return env

    def minidump(self, size, name="0a1b2c3d"):
        data = bytes((i * 7 + 3) & 0xFF for i in range(size))
        path = os.path.join(self.folder, "dumps", name + ".dmp")
        with open(path, "wb") as f:
            f.write(data)
        return data

    def report(self, crash_url, extra=None, name="crash.report"):
        values = {
            "BreakpadProduct": "Halcyra Test",
            "BreakpadProductDisplay": "Halcyra Test Product",
            "BreakpadVersion": "5.0",
            "BreakpadURL": crash_url + "/submit",
            "BreakpadProcessCrashTime": "1765700000",
            "BreakpadProcStartTime": "1765690000",
            "MinidumpDir": os.path.join(self.folder, "dumps"),
            "MinidumpID": "0a1b2c3d",
        }
        values.update(extra or {})
        path = os.path.join(self.folder, name)
        write_report(path, {k: v for k, v in values.items() if v is not None})
        self.lock_files += report_lock_files(path)
        return path

    def start(self, *arguments, prefix=(), unprivileged=False, stderr=subprocess.STDOUT):
        """prefix: a command that runs the reporter in its place (prlimit with its limits, say);
        unprivileged: as a user whom permissions bind, owning the run's folder; stderr: where its
        standard error goes, by default with its standard output into run.output."""
        drop = None
        if unprivileged:
            hand_over(self.folder)
            drop = unprivileged_start()
        try:
            self.process = subprocess.Popen(list(prefix) + [self.reporter] + list(arguments), env=self.environment(),
                                            stdout=subprocess.PIPE, stderr=stderr, text=True,
                                            preexec_fn=drop)
        except subprocess.SubprocessError as error:
            raise ScenarioSkipped("cannot start the reporter as an unprivileged user: %s" % error)
        except PermissionError as error:
            # A folder above the build keeps other users out (a checkout in a private temporary folder).
            if not unprivileged:
                raise
            raise ScenarioSkipped("an unprivileged user may not run the reporter: %s" % error)

    def wait(self, timeout=30):
        try:
            self.output, _ = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.output, _ = self.process.communicate()
            raise ScenarioFailed("the reporter did not exit; output:\n" + self.output)
        return self.process.returncode

    def main_window(self, timeout=60):
        """The reporter's window once it has painted: its comments box (a native text view that joins
        the window from an idle) shows white, so clicks and keys reach what the test aims at. A reporter
        that ends first, or never shows it, fails the scenario with what it said and was doing."""
        def found():
            if self.process is not None and self.process.poll() is not None:
                return "ended"
            for window, text in self.display.toplevels():
                if text == "Halcyra Crash Reporter":
                    return window
            return None
        try:
            window = wait_for(found, timeout, "window 'Halcyra Crash Reporter'")
        except ScenarioFailed as failure:
            raise ScenarioFailed("%s; the reporter's threads: %s; it said:\n%s" % (
                failure, self.threads_of_the_reporter(), self.output_so_far()))
        if window == "ended":
            raise ScenarioFailed("the reporter ended (%s) before its window came; it said:\n%s" % (
                self.process.returncode, self.output_so_far()))
        x, y = centre(layout_rects("MainWindow")["Comments Box"])

        def painted():
            try:
                return self.display.pixels(window, x, y, 1, 1)[0][0] == 0xFFFFFF
            except Exception:  # not viewable yet
                return False
        wait_for(painted, 20, "the reporter window to paint")
        time.sleep(0.2)
        return window

    def threads_of_the_reporter(self):
        """Each thread's name, state and kernel wait, as the kernel tells."""
        described = []
        pid = self.process.pid if self.process else None
        try:
            for task in sorted(os.listdir("/proc/%d/task" % pid)):
                base = "/proc/%d/task/%s/" % (pid, task)
                with open(base + "stat") as f:
                    stat = f.read()
                with open(base + "wchan") as f:
                    wchan = f.read()
                described.append("%s %s %s" % (stat[stat.find("(") + 1:stat.rfind(")")],
                                               stat[stat.rfind(")") + 2:].split()[0], wchan))
        except (OSError, TypeError):
            pass
        said = ", ".join(described) or "none"
        # Where each thread waits, when a debugger is at hand.
        if described and shutil.which("gdb"):
            try:
                said += "\n" + subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"],
                                              capture_output=True, text=True, timeout=60).stdout
            except (OSError, subprocess.SubprocessError):
                pass
        return said

    def output_so_far(self):
        """Ends the reporter and returns all it said."""
        if self.process is None:
            return ""
        if self.process.poll() is None:
            self.process.kill()
        try:
            self.output, _ = self.process.communicate(timeout=10)
        except (subprocess.TimeoutExpired, ValueError):
            pass
        return self.output

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for server in self.servers:
            server.stop()
        if self.display:
            self.display.stop()
        for path in self.lock_files:
            remove_unheld_lock_file(path)
        if os.environ.get("HC_KEEP_TEST_FILES") is None:
            shutil.rmtree(self.folder, ignore_errors=True)


class ClipboardManager:
    """A minimal clipboard manager on the virtual display: it owns CLIPBOARD_MANAGER, and when a program
    asks it to SAVE_TARGETS before exiting, it fetches the clipboard's text, answers, and from then on
    owns the clipboard itself and serves the text (as a desktop's manager does). One that does not answer
    only notes the ask (asked), and leaves the program waiting."""

    def __init__(self, display_name, answers=True):
        import threading
        self.x = xdisplay.Display(display_name)
        self.window = self.x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        atom = self.x.intern_atom
        self.CLIPBOARD = atom("CLIPBOARD")
        self.MANAGER = atom("CLIPBOARD_MANAGER")
        self.SAVE_TARGETS = atom("SAVE_TARGETS")
        self.TARGETS = atom("TARGETS")
        self.UTF8 = atom("UTF8_STRING")
        self.PROPERTY = atom("HC_CLIPBOARD_MANAGER_DATA")
        self.text = None
        self.saved = threading.Event()
        self.answers = answers
        self.asked = threading.Event()
        self.window.set_selection_owner(self.MANAGER, X.CurrentTime)
        self.x.sync()
        self.running = True
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def _notify(self, request, property_atom):
        from Xlib.protocol import event
        reply = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                      target=request.target, property=property_atom)
        request.requestor.send_event(reply)

    def _fetch_text(self):
        """Asks the clipboard's owner for UTF8_STRING and waits (bounded) for the answer."""
        self.window.convert_selection(self.CLIPBOARD, self.UTF8, self.PROPERTY, X.CurrentTime)
        self.x.flush()
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if self.x.pending_events():
                e = self.x.next_event()
                if e.type == X.SelectionNotify and e.selection == self.CLIPBOARD:
                    if e.property == X.NONE:
                        return None
                    value = self.window.get_full_property(self.PROPERTY, X.AnyPropertyType)
                    return value.value if value else None
                self._handle(e)
            else:
                time.sleep(0.01)
        return None

    def _handle(self, e):
        if e.type != X.SelectionRequest:
            return
        if e.selection == self.MANAGER and e.target == self.SAVE_TARGETS:
            self.asked.set()
            if not self.answers:
                return
            text = self._fetch_text()
            if text is not None:
                self.text = text if isinstance(text, bytes) else bytes(text)
                self.window.set_selection_owner(self.CLIPBOARD, X.CurrentTime)
                self.saved.set()
            self._notify(e, e.property if text is not None else X.NONE)
        elif e.selection == self.CLIPBOARD and self.text is not None:
            if e.target == self.TARGETS:
                e.requestor.change_property(e.property, Xatom.ATOM, 32, [self.TARGETS, self.UTF8, Xatom.STRING])
                self._notify(e, e.property)
            elif e.target in (self.UTF8, Xatom.STRING):
                e.requestor.change_property(e.property, e.target, 8, self.text)
                self._notify(e, e.property)
            else:
                self._notify(e, X.NONE)
        else:
            self._notify(e, X.NONE)
        self.x.flush()

    def _loop(self):
        while self.running:
            try:
                if self.x.pending_events():
                    self._handle(self.x.next_event())
                else:
                    time.sleep(0.01)
            except Exception:  # the display went away
                return

    def stop(self):
        self.running = False
        self.thread.join(2)
        try:
            self.x.close()
        except Exception:
            pass
