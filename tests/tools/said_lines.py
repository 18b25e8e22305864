#!/usr/bin/python3
"""Every line the program prints goes through Util::SayLine, which keeps it one line whatever outside text
it holds: no line break, no terminal escape, no bidirectional or other format character reaches the
terminal. This reads the C and C++ sources of src/ and tools/ and names each file and line where anything
else writes to standard error or standard output: the stdio and C++ streams, the printing calls of the
C library and of GLib, and writes to descriptors 1 and 2. Comments and the text of string literals are
never read as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: said_lines.py SOURCE-DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_file_opens import (arguments, blank_comments_and_literals, check_cases, finish,  # noqa: E402
                              scanned_sources)

# Files that print on their own, each with its reason.
ALLOWED = {
    "src/hCBase/Util/StandardErrorWriter.cpp": "the one writer of standard error, under SayLine",
    "tools/crash-server/": "the loopback test server: it prints for the test that starts it, and is no part of "
                           "the shipped program",
    "tools/resource-packer/": "a build tool that runs before the framework's libraries exist and links none of "
                              "them, on the project's own resource folder",
}

# Calls that print to standard output or standard error whatever their arguments.
PRINTING_CALLS = frozenset((
    "printf", "vprintf", "puts", "putchar", "perror", "psignal", "psiginfo", "wprintf", "vwprintf",
    "err", "errx", "warn", "warnx", "verr", "verrx", "vwarn", "vwarnx", "error_at_line",
    "g_print", "g_printerr", "g_warning", "g_warning_once", "g_message", "g_critical", "g_error", "g_info",
    "g_debug", "g_log", "g_logv", "g_log_structured", "g_log_structured_array",
))
# Calls that print where one of their arguments says: a stream or a descriptor.
STREAM_CALLS = frozenset((
    "fprintf", "vfprintf", "fputs", "fputc", "putc", "fwrite", "fputws", "fwprintf", "vfwprintf",
    "fputs_unlocked", "fwrite_unlocked", "putc_unlocked", "fputc_unlocked", "dprintf", "vdprintf", "write",
    "writev",
))
STANDARD_STREAM = re.compile(r"^(?:std::|::)?(?:stderr|stdout)$")
STANDARD_DESCRIPTOR = re.compile(r"^(?:STDERR_FILENO|STDOUT_FILENO|1|2)$")
CALL = re.compile(r"(?<![\w$.>])(?:::|std::)?([A-Za-z_]\w*)\s*\(")
CXX_STREAM = re.compile(r"(?<![\w$])(?:std::)?w?(?:cerr|cout|clog)\b")
# The standard streams named as values: kept in a variable or wrapped in parentheses, they reach a print
# that the calls above do not recognise. Only fflush may name them outside SayLine. (Their descriptors'
# numbers are named for other work too, such as keeping them open.)
STREAM_NAMED = re.compile(r"(?<![\w$.>])(?:std::|::)?(?:stderr|stdout)\b")
QUICK_WORDS = tuple(PRINTING_CALLS) + ("stderr", "stdout", "STDERR_FILENO", "STDOUT_FILENO", "cerr", "cout",
                                       "clog", "write", "dprintf")


def findings(text):
    """(line, what) for each print that does not go through SayLine, in one source text."""
    if not any(word in text for word in QUICK_WORDS):
        return []
    code, masked = blank_comments_and_literals(text)
    found = []
    covered = []  # the spans of the calls already named, and of fflush, where a stream may be named

    def line_of(position):
        return masked.count("\n", 0, position) + 1

    def cover(open_paren):
        depth = 0
        for k in range(open_paren, len(masked)):
            depth += masked[k] in "([{"
            depth -= masked[k] in ")]}"
            if depth == 0:
                covered.append((open_paren, k))
                return

    for match in CALL.finditer(masked):
        name = match.group(1)
        if name == "fflush":
            cover(match.end() - 1)
        if name in PRINTING_CALLS:
            found.append((line_of(match.start()), name + " prints"))
        elif name in STREAM_CALLS:
            args = arguments(code, masked, match.end() - 1)
            if any(STANDARD_STREAM.match(arg) for arg in args) or (
                    name in ("dprintf", "vdprintf", "write", "writev") and args and STANDARD_DESCRIPTOR.match(args[0])):
                found.append((line_of(match.start()), name + " to standard output or error"))
                cover(match.end() - 1)
    for match in CXX_STREAM.finditer(masked):
        found.append((line_of(match.start()), match.group(0) + " prints"))
    for match in STREAM_NAMED.finditer(masked):
        if not any(start < match.start() < end for start, end in covered):
            found.append((line_of(match.start()), match.group(0) + " named outside a print"))
    return sorted(found)


def allowed(relative):
    return any(relative == entry or (entry.endswith("/") and relative.startswith(entry)) for entry in ALLOWED)


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ('std::fprintf(stderr, "Preferences: %s\\n", line.c_str());', [1]),
    ('fprintf(stderr, "x");', [1]),
    ('std::fputs(text, stderr);\nfputc(\'\\n\', ::stderr);', [1, 2]),
    ('fwrite(line.data(), 1, line.size(), stdout);', [1]),
    ('std::cerr << path << std::endl;', [1]),
    ('std::clog << 1; std::cout << 2;', [1, 1]),
    ('printf("%s\\n", name);\nputs(name);\nperror(name);', [1, 2, 3]),
    ('g_printerr("%s", name);\ng_warning("%s", name);', [1, 2]),
    ('dprintf(2, "%s", name);\n::write(STDERR_FILENO, name, n);', [1, 2]),
    ('warnx("%s", name);', [1]),
    ('FILE* out = stderr;\nstd::fprintf(out, "%s", name);', [1]),
    ('std::fputs(name, (stderr));', [1]),
    # What must pass.
    ('Util::SayLine("Preferences: %s", Util::ShownText(path).c_str());', []),
    ('// std::fprintf(stderr, "x");\n/* std::cerr << x; */', []),
    ('const char* text = "fprintf(stderr, x) and std::cerr";', []),
    ('std::fprintf(file, "%1.3f\\n", elapsed);\nstd::fputs("    ", file);', []),
    ('std::snprintf(text, sizeof(text), "%d", n);', []),
    ('::write(fd, bytes, count);\nwrite(m_iDescriptor, "x", 1);', []),
    ('m_file.write(bytes, count); stream.printf(x); object->puts(y);', []),
    ('std::fflush(stderr);', []),
    ('if (::fcntl(STDERR_FILENO, F_GETFD) < 0) ::dup2(null, STDERR_FILENO);', []),
]


def self_check():
    return check_cases(SELF_CHECKS, findings)


def scan(root):
    problems = []
    for _, relative, text in scanned_sources(root, allowed):
        for line, what in findings(text):
            problems.append("%s:%d: %s; say the line through Util::SayLine" % (relative, line, what))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    return finish(self_check() + scan(sys.argv[1]), "%d line(s) printed outside Util::SayLine",
                  "every line printed in src/ and tools/ goes through Util::SayLine")


if __name__ == "__main__":
    sys.exit(main())
