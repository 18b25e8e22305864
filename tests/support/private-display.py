#!/usr/bin/python3
"""Starts an Xvfb of the caller's own, without a window manager, and holds it.

Prints one line: the display's number once the server takes connections, or else why there is none (and
exits 1). The server then runs until this program's standard input ends or it is told to stop (SIGTERM,
SIGINT, SIGHUP); it is ended before this program exits, and with this program should that be killed. A
caller that keeps the writing end of a pipe on the standard input therefore takes the display with it
when it dies, however it dies.

usage: private-display.py [--patience SECONDS] [SCREEN ...]

Each SCREEN is WIDTHxHEIGHTxDEPTH, one per screen of the display (default: one of 1280x1024x24). The
patience (default 20 seconds) bounds both the wait for the number and the wait for the server to end
when told; past it the server is killed.
"""
import argparse
import ctypes
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# The longest line a display number can take, its line's end included.
LONGEST_NUMBER = 11


class NoDisplay(Exception):
    pass


def end_with(parent):
    """For Popen's preexec_fn: the server is sent SIGTERM when this program ends, killed or not."""
    libc = ctypes.CDLL(None, use_errno=True)

    def arrange():
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        # Gone before the request was made: nobody would end the server.
        if os.getppid() != parent:
            os._exit(1)
    return arrange


def start(screens, numbers, notes):
    arguments = ["Xvfb", "-displayfd", str(numbers)]
    for index, screen in enumerate(screens):
        arguments += ["-screen", str(index), screen]
    # No one but this machine's clients, no cookie to hand round, and no reset when the last client goes.
    arguments += ["-nolisten", "tcp", "-auth", "/dev/null", "-noreset"]
    try:
        return subprocess.Popen(arguments, pass_fds=(numbers,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=notes, preexec_fn=end_with(os.getpid()))
    except (OSError, subprocess.SubprocessError) as error:
        raise NoDisplay("cannot start Xvfb: %s" % error)


def read_number(numbers, patience):
    """Xvfb writes the number, then the line's end in a write of its own, and ends if that one fails: the
    pipe stays open until the line is whole."""
    line = b""
    deadline = time.monotonic() + patience
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([numbers], [], [], left)[0]:
            raise NoDisplay("Xvfb gave no display number within %g seconds" % patience)
        chunk = os.read(numbers, LONGEST_NUMBER)
        if not chunk:
            raise NoDisplay("Xvfb ended before it gave a display number")
        line += chunk
        if len(line) > LONGEST_NUMBER:
            break
    if not re.fullmatch(rb"[0-9]+\n", line):
        raise NoDisplay("Xvfb gave no display number but %r" % line[:LONGEST_NUMBER + 1])
    return int(line)


def last_note(notes):
    """The last line Xvfb wrote on its standard error, which says why it ended."""
    notes.seek(0)
    lines = [line.strip() for line in notes.read().decode("utf-8", "replace").splitlines() if line.strip()]
    return lines[-1] if lines else ""


def stop(server, patience):
    if server.poll() is not None:
        return
    server.terminate()
    try:
        server.wait(patience)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def stop_by_signal(number, frame):
    raise SystemExit(0)


def hold(woken):
    """Until the standard input ends, whatever comes on it, or a stop signal comes. A signal that comes
    just before a blocking read begins would not end the read, and its handler would run only once the
    read returns: the handler's byte on the wakeup pipe ends the wait instead."""
    while True:
        ready = select.select([0, woken], [], [])[0]
        if woken in ready:
            # The handler runs now, if it has not yet.
            os.read(woken, 64)
        if 0 in ready and not os.read(0, 4096):
            return


def main():
    parser = argparse.ArgumentParser(description="Starts and holds an Xvfb of the caller's own.")
    parser.add_argument("--patience", type=float, default=20.0)
    parser.add_argument("screens", nargs="*", default=["1280x1024x24"], metavar="SCREEN")
    options = parser.parse_args()
    for screen in options.screens:
        if not re.fullmatch(r"[0-9]+x[0-9]+x[0-9]+", screen):
            parser.error("a screen is WIDTHxHEIGHTxDEPTH, not %r" % screen)
    # A caller that blocks these in its own threads must not keep its display from ending.
    woken, wake = os.pipe()
    os.set_blocking(wake, False)
    signal.set_wakeup_fd(wake)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    for number in STOP_SIGNALS:
        signal.signal(number, stop_by_signal)

    server = None
    read_end, write_end = os.pipe()
    # The notes Xvfb writes on the display numbers it finds taken are nobody's business unless it fails.
    with tempfile.TemporaryFile() as notes:
        try:
            server = start(options.screens, write_end, notes)
            os.close(write_end)
            try:
                number = read_number(read_end, options.patience)
            except NoDisplay as error:
                stop(server, options.patience)
                note = last_note(notes)
                raise NoDisplay("%s%s" % (error, " (Xvfb: %s)" % note if note else ""))
            os.write(1, b"%d\n" % number)
            hold(woken)
        except NoDisplay as error:
            os.write(1, ("%s\n" % error).encode())
            return 1
        except BrokenPipeError:
            return 0
        finally:
            for number in STOP_SIGNALS:
                signal.signal(number, signal.SIG_IGN)
            if server:
                stop(server, options.patience)
    return 0


if __name__ == "__main__":
    sys.exit(main())
