#!/usr/bin/python3
"""A thread that runs a call on its own and is never joined goes through Util::AsideCall, which keeps
everything the call uses alive until the call returns, lets its caller wait at most as long as it likes,
and says when no thread could be made. This reads the C and C++ sources of src/ and names each file and
line where a std::thread is detached anywhere else: `std::thread(...).detach()`, or `.detach()` of a
thread kept in a variable. Comments and the text of string literals are never read as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: detached_threads.py SOURCE-DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_file_opens import blank_comments_and_literals, check_src  # noqa: E402

# Files that detach a thread of their own, each with its reason.
ALLOWED = {
    "src/hCBase/Util/AsideCall.cpp": "the primitive itself",
    "src/hCBase/Platform/WindowThreadWatch.cpp": "the watch's own thread: it runs as long as the watch and "
                                                 "ends by itself at its next tick once stopped; it waits on the "
                                                 "watch's own condition, which its stop shares, and is made "
                                                 "before the watch's timer so that no thread means nothing "
                                                 "watched",
}

DETACH = re.compile(r"\.\s*detach\s*\(\s*\)")


def findings(text):
    """(line, what) for each detached thread in one source text."""
    if "detach" not in text:
        return []
    _, masked = blank_comments_and_literals(text)
    return [(masked.count("\n", 0, match.start()) + 1, "a thread detached outside Util::AsideCall")
            for match in DETACH.finditer(masked)]


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ('std::thread([] { Work(); }).detach();', [1]),
    ('std::thread(&ActOnSignals).detach();', [1]),
    ('std::thread worker(run);\nworker.detach();', [2]),
    ('std::thread([shared] {\n  Wait(shared);\n})\n  .detach ();', [4]),
    ('m_thread . detach();', [1]),
    # What must pass.
    ('Util::AsideCall call;\nif (!call.Start(work))\n  work();', []),
    ('// std::thread(run).detach();\n/* worker.detach(); */', []),
    ('const char* text = "thread.detach()";', []),
    ('m_thread.join();\nstd::thread(run).join();', []),
    ('DetachFromParent(child); window->Detach();', []),
]


def main():
    return check_src(__doc__.strip().splitlines()[-1], SELF_CHECKS, findings, ALLOWED,
                     "run the call through Util::AsideCall",
                     "%d thread(s) detached outside Util::AsideCall",
                     "every detached thread in src/ runs through Util::AsideCall")


if __name__ == "__main__":
    sys.exit(main())
