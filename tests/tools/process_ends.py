#!/usr/bin/python3
"""Every end of the process goes through Platform::EndTheProcess, which lets one end claim it, lets go of
the display first, and ends the process one way: a request to end, a lost display, a watch and the
program's own end each claim once there, and only the end that claimed says its line. This reads the C
and C++ sources of src/ and names each file and line where anything else ends the process: exit, _exit,
_Exit, quick_exit, abort, raise, or a kill, tgkill or pthread_kill that may aim at the process itself.
Comments and the text of string literals are never read as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: process_ends.py SOURCE-DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_file_opens import blank_comments_and_literals, check_src  # noqa: E402

# Files that end the process themselves, each with its reason.
ALLOWED = {
    "src/hCBase/Platform/ProcessEnd.cpp": "the primitive itself",
    # A request to end handed back to its default action: in a library's forked child, which is not
    # this process and has no end of ours to claim, or before any request could be taken at all.
    "src/hCBase/Platform/EndRequest.cpp": "a signal left to its default action, no end of ours",
}

# Calls that end the process, or send it a signal that would.
ENDING = re.compile(r"(?<![\w$.>])(?:::|std::)?(exit|_exit|_Exit|quick_exit|abort|raise|kill|tgkill|pthread_kill)"
                    r"\s*\(")


def findings(text):
    """(line, what) for each way out of the process in one source text."""
    _, masked = blank_comments_and_literals(text)
    return [(masked.count("\n", 0, match.start()) + 1, "the process ended by %s()" % match.group(1))
            for match in ENDING.finditer(masked)]


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ('std::exit(code);', [1]),
    ('if (lost)\n  _exit(1);', [2]),
    ('::_Exit(1);\nabort();', [1, 2]),
    ('::raise(SIGTERM);', [1]),
    ('kill(getpid(), SIGTERM);', [1]),
    ('quick_exit (0);', [1]),
    # What must pass.
    ('Platform::EndTheProcess(Platform::EndKind::Main, Platform::EndWay::Exit(code));', []),
    ('// std::exit(1);\n/* _exit(1); */', []),
    ('const char* text = "exit(1)";', []),
    ('OnExit(); m_pane->Exit(); transfer.kill_switch = 1; Raise(window);', []),
    ('EndWay::Exit(3); bool exited = false;', []),
]


def main():
    return check_src(__doc__.strip().splitlines()[-1], SELF_CHECKS, findings, ALLOWED,
                     "end it through Platform::EndTheProcess",
                     "%d place(s) end the process outside Platform::EndTheProcess",
                     "every end of the process in src/ goes through Platform::EndTheProcess")


if __name__ == "__main__":
    sys.exit(main())
