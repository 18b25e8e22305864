#!/usr/bin/python3
"""tools/demo builds every program the README and docs/ tell a user to run with it: the reporter, the
loopback server and the automation library that the automation commands of docs/test-automation.md load. A
stand-in cmake on the PATH notes what the demo asks to build and stops it there. What cmake prints, as it
configures and as it builds, reaches the demo's user: a first build takes long, and shows how far it got.

usage: demo_targets.py SOURCE-DIR
"""
import os
import subprocess
import sys
import tempfile


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="hc-demo-targets-") as folder:
        log = os.path.join(folder, "cmake.log")
        stub = os.path.join(folder, "cmake")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\necho "cmake says: $1"\n'
                    'case "$1" in --build) exit 3 ;; esac\nexit 0\n' % log)
        os.chmod(stub, 0o755)
        env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))
        env.pop("DISPLAY", None)
        done = subprocess.run([os.path.join(source, "tools", "demo")], env=env, capture_output=True, text=True,
                              timeout=100)
        with open(log) as f:
            builds = [line.split() for line in f if line.startswith("--build")]
    if done.returncode == 0 or len(builds) != 1:
        print("the demo did not stop at its build (exit %d): %r\n%s" % (done.returncode, builds, done.stderr))
        return 1
    for step in ("-S", "--build"):
        if "cmake says: %s\n" % step not in done.stdout + done.stderr:
            print("the demo hides what cmake says as it runs %s:\n%s%s" % (step, done.stdout, done.stderr))
            return 1
    arguments = builds[0]
    targets = set(arguments[arguments.index("--target") + 1:]) if "--target" in arguments else set()
    wanted = {"CrashReporter", "crash-server", "hCTestAutomation"}
    if not wanted <= targets:
        print("the demo builds %s; missing: %s" % (sorted(targets), sorted(wanted - targets)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
