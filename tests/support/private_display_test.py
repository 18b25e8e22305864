#!/usr/bin/python3
"""private-display.py, which holds the tests' own X servers, against stand-ins for Xvfb that say their
number in pieces, say something else, say nothing, or will not end, and against a real Xvfb when there is
one: it says the number once the line is whole or says why there is none, within its patience, and the
server never outlives it, however it is ended.

usage: private_display_test.py
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private-display.py")
# Every wait of the test is bounded by this; none is measured.
BOUND = 30

# An Xvfb that takes the steps STANDIN_STEPS lists, noting its pid and arguments beside itself. A write
# that fails ends it, as it ends Xvfb.
STANDIN = r"""#!/usr/bin/python3
import json, os, signal, sys, time
folder = os.path.dirname(os.path.abspath(__file__))
numbers = int(sys.argv[sys.argv.index("-displayfd") + 1])
with open(os.path.join(folder, "arguments"), "w") as f:
    json.dump(sys.argv[1:], f)
with open(os.path.join(folder, "pid"), "w") as f:
    f.write(str(os.getpid()))
for step, value in json.loads(os.environ["STANDIN_STEPS"]):
    if step == "write":
        os.write(numbers, value.encode())
    elif step == "sleep":
        time.sleep(value)
    elif step == "mark":
        open(os.path.join(folder, value), "w").close()
    elif step == "note":
        sys.stderr.write(value + "\n")
        sys.stderr.flush()
    elif step == "deaf":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    elif step == "exit":
        sys.exit(value)
"""

# A server that got this far takes connections until it is ended.
SERVES = [["mark", "serving"], ["sleep", 600]]
OPTIONS = ["-nolisten", "tcp", "-auth", "/dev/null", "-noreset"]


class Skipped(Exception):
    pass


class Standin:
    def __init__(self, folder, steps):
        self.folder = folder
        with open(os.path.join(folder, "Xvfb"), "w") as f:
            f.write(STANDIN)
        os.chmod(os.path.join(folder, "Xvfb"), 0o755)
        self.env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""),
                        STANDIN_STEPS=json.dumps(steps))

    def pid(self):
        try:
            with open(os.path.join(self.folder, "pid")) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    def arguments(self):
        with open(os.path.join(self.folder, "arguments")) as f:
            return json.load(f)


def running(pid):
    """Whether the process is there and not a zombie (an orphan may wait a while to be reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def ends(pid):
    end = time.monotonic() + BOUND
    while running(pid):
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def exists(path):
    end = time.monotonic() + BOUND
    while not os.path.exists(path):
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def hold(env, arguments=(), preexec_fn=None):
    """The holder, and the line it says first."""
    holder = subprocess.Popen([sys.executable, HOLDER] + list(arguments), env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
    said = [None]

    def read():
        said[0] = holder.stdout.readline()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    reader.join(BOUND)
    return holder, said[0]


def finish(holder, close_input=True):
    """The holder's exit status once its input ended (or without that), or None when it did not end."""
    if close_input:
        try:
            holder.stdin.close()
        except BrokenPipeError:
            pass
    try:
        return holder.wait(BOUND)
    except subprocess.TimeoutExpired:
        holder.kill()
        holder.wait()
        return None


def number_cases():
    """(what, why it failed or None) for each way a server says its number."""
    cases = [
        # (what, the stand-in's steps, the holder's arguments, the line it must say, the server's arguments
        # from its first screen on, when it must be serving)
        ("a number in one write", [["write", "5\n"]] + SERVES, ["320x240x24", "320x240x24"], "5\n",
         ["-screen", "0", "320x240x24", "-screen", "1", "320x240x24"] + OPTIONS),
        ("the line's end in a write of its own, late",
         [["write", "4"], ["sleep", 0.2], ["write", "2"], ["sleep", 0.3], ["write", "\n"]] + SERVES, [], "42\n",
         ["-screen", "0", "1280x1024x24"] + OPTIONS),
        ("a server that never says its number", SERVES, ["--patience", "1"],
         "Xvfb gave no display number within 1 seconds\n", None),
        ("a server that ends after part of its number",
         [["note", "Fatal server error:"], ["note", "no screens found"], ["write", "7"], ["exit", 1]], [],
         "Xvfb ended before it gave a display number (Xvfb: no screens found)\n", None),
        ("a line that is no number", [["write", "x\n"]] + SERVES, [], "Xvfb gave no display number but b'x\\n'\n",
         None),
        ("a line that never ends", [["write", "1" * 100]] + SERVES, [],
         "Xvfb gave no display number but b'111111111111'\n", None),
    ]
    for what, steps, arguments, line, serving in cases:
        with tempfile.TemporaryDirectory(prefix="hc-private-display-") as folder:
            standin = Standin(folder, steps)
            holder, said = hold(standin.env, arguments)
            pid = standin.pid()
            why = None
            if said != line:
                why = "said %r, not %r" % (said, line)
            elif serving and not (exists(os.path.join(folder, "serving")) and running(pid)):
                why = "the server does not serve once its number was said"
            elif serving and standin.arguments()[standin.arguments().index("-screen"):] != serving:
                why = "the server was started as %r" % standin.arguments()
            status = finish(holder)
            if not why and status != (0 if serving else 1):
                why = "the holder's exit is %r" % status
            if pid and not ends(pid):
                why = why or "the server outlived its holder"
                os.kill(pid, signal.SIGKILL)
            yield what, why


def block_stop_signals():
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])


def lifetime_cases():
    """(what, why it failed or None) for each way the holder is ended: the server ends with it."""
    cases = [
        # (what, the stand-in's first steps, how the holder is ended, what the caller's child blocks)
        ("its standard input ends", [], "close", None),
        ("SIGTERM", [], signal.SIGTERM, None),
        ("SIGINT", [], signal.SIGINT, None),
        ("SIGHUP", [], signal.SIGHUP, None),
        ("SIGKILL", [], signal.SIGKILL, None),
        ("SIGTERM, from a caller that blocks it", [], signal.SIGTERM, block_stop_signals),
        ("its input ends, with a server deaf to SIGTERM", [["deaf", 0]], "close", None),
    ]
    for what, first, how, preexec_fn in cases:
        with tempfile.TemporaryDirectory(prefix="hc-private-display-") as folder:
            standin = Standin(folder, first + [["write", "3\n"]] + SERVES)
            holder, said = hold(standin.env, ["--patience", "1"], preexec_fn)
            pid = standin.pid()
            if said != "3\n" or not pid:
                finish(holder)
                yield what, "the holder said %r" % said
                continue
            if how != "close":
                holder.send_signal(how)
            status = finish(holder, close_input=how == "close")
            finish(holder)
            why = None
            if status != (-signal.SIGKILL if how == signal.SIGKILL else 0):
                why = "the holder's exit is %r" % status
            if not ends(pid):
                why = why or "the server outlived its holder"
                os.kill(pid, signal.SIGKILL)
            yield "ended by " + what, why


def without_xvfb():
    with tempfile.TemporaryDirectory(prefix="hc-private-display-") as folder:
        holder, said = hold(dict(os.environ, PATH=folder))
        status = finish(holder)
        if not (said or "").startswith("cannot start Xvfb: ") or status != 1:
            return "said %r, exit %r" % (said, status)
    return None


def real_xvfb():
    """Two screens of a real server, which a client without a cookie opens, and which ends with its
    holder. None when it passed, else why it failed; raises Skipped where it cannot run."""
    if not shutil.which("Xvfb"):
        raise Skipped("no Xvfb here")
    try:
        from Xlib import display as xdisplay
    except ImportError:
        raise Skipped("no python3-xlib here")
    holder, said = hold(dict(os.environ, XAUTHORITY="/nonexistent"), ["320x240x24", "320x240x24"])
    if not (said or "").strip().isdigit():
        finish(holder)
        return "said %r" % said
    name = ":" + said.strip()
    server = xvfb_of(holder.pid)
    why = None if server else "no Xvfb among the holder's children"
    try:
        look = xdisplay.Display(name)
        sizes = [(look.screen(i).width_in_pixels, look.screen(i).height_in_pixels) for i in range(look.screen_count())]
        look.close()
        if sizes != [(320, 240), (320, 240)]:
            why = "screens %r" % sizes
    except Exception as error:
        why = "%s cannot be opened: %s" % (name, error)
    if finish(holder) != 0:
        return why or "the holder did not end"
    # Whether the display still opens would tell nothing: another test's server may take the number as
    # soon as it is free.
    if server and not ends(server):
        os.kill(server, signal.SIGKILL)
        return why or "the Xvfb of %s outlived its holder" % name
    return why


def xvfb_of(holder):
    """The pid of the Xvfb the holder started, or None."""
    try:
        with open("/proc/%d/task/%d/children" % (holder, holder)) as f:
            children = [int(pid) for pid in f.read().split()]
    except OSError:
        return None
    for pid in children:
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == "Xvfb":
                    return pid
        except OSError:
            pass
    return None


def main():
    results = list(number_cases()) + list(lifetime_cases()) + [("no Xvfb on the PATH", without_xvfb())]
    skipped = None
    try:
        results.append(("a real Xvfb", real_xvfb()))
    except Skipped as why:
        skipped = str(why)
    failed = [(what, why) for what, why in results if why]
    for what, why in failed:
        print("FAILED %s: %s" % (what, why))
    print("%d passed, %d failed" % (len(results) - len(failed), len(failed)))
    if skipped and not failed:
        # ctest's SKIP_RETURN_CODE: a case that cannot run here is never taken for passed.
        print("skipped a real Xvfb: " + skipped)
        return 77
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
