#!/usr/bin/python3
"""A program binds its test seams when it is linked: a weak function that only a test program defines is
declared with hidden visibility, so the program that ships holds no reference to it that the dynamic loader
would bind to whatever a library loaded at the start (LD_PRELOAD, a module the toolkit loads) defines under
that name. This reads each program's dynamic symbols (nm -D) and names every weak undefined symbol it
still holds that is neither versioned (a system library's, bound to the library that defines it) nor one
the toolchain's own start files leave.

Before the scan, a table of nm lines checks the reader itself: what it must name, and what it must let pass.

usage: open_seams.py PROGRAM...
"""
import subprocess
import sys

# Left by the C library's and the compiler's start files in every program.
TOOLCHAIN = {"__gmon_start__", "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable"}


def open_seams(nm_output):
    """The names of the weak undefined symbols in nm's lines that a library could define for the program."""
    found = []
    for line in nm_output.splitlines():
        fields = line.split()
        if len(fields) != 2 or fields[0] not in ("w", "v"):
            continue
        name = fields[1]
        if "@" not in name and name not in TOOLCHAIN:
            found.append(name)
    return found


SELF_CHECK = (
    ("                 w HcUrlConnectionStopDecided", ["HcUrlConnectionStopDecided"]),
    ("                 v SomeObjectSeam", ["SomeObjectSeam"]),
    ("                 w __cxa_finalize@GLIBC_2.2.5", []),
    ("                 w __gmon_start__", []),
    ("                 U malloc@GLIBC_2.2.5", []),
    ("                 U LocalUndefined", []),
    ("0000000000401000 T main", []),
)


def main(programs):
    for line, expected in SELF_CHECK:
        if open_seams(line) != expected:
            print("the reader names %s in %r, not %s" % (open_seams(line), line, expected))
            return 1
    failed = False
    for program in programs:
        listed = subprocess.run(["nm", "-D", "--undefined-only", program], capture_output=True, text=True)
        if listed.returncode != 0:
            print("nm could not read %s: %s" % (program, listed.stderr.strip()))
            return 1
        for name in open_seams(listed.stdout):
            print("%s: the weak symbol %s is left for the dynamic loader to bind: declare it "
                  "__attribute__((weak, visibility(\"hidden\")))" % (program, name))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
