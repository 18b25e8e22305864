#!/usr/bin/env python3
"""Every test source compiles on its own, as a build without unity units compiles it.

In a unity build the sources of a test executable are included one after another into one unit, so a
source may lean on what an earlier one declared (a `using`, an include, a helper) and still build, while
the plain build of the project fails on it. A unity unit's first source is compiled exactly as it is on
its own; each later one is checked here with the unit's own flags and -fsyntax-only, in parallel. Where
the build reads precompiled headers (HC_PRECOMPILE_HEADERS), every source of a unit reads them whether it
includes them or not, so the first source is checked too, and all without the build's precompiled header.

The check is a question of names, not of code, so it costs what reading the headers costs, most of it
in a few large libraries: GoogleTest, the Boost the signals read and GTK. It asks clang where it can: clang reads
those headers precompiled, once per set of flags and with the templates they use themselves already
instantiated, for a fraction of what the build's compiler takes to read them as text, and answers the
same about a name that is declared or not. The sanitizers and warnings of the unit are left out, as the
plain build leaves them out. A source reads precompiled only what it reads anyway (itself or through a
header of the project), GoogleTest's header first, then those of the other libraries in turn; that
changes only the order of its declarations, so a project header read before them that forgot a
standard header they bring would pass here and fail in the plain build.

Usage: sources_compile_alone.py BUILD-FOLDER [JOBS]
"""

import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

UNIT = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
UNIT_SOURCE = re.compile(r'^#include "([^"]+)"', re.M)
# The header CMake makes of a target's precompiled headers, and what the compiler makes of it.
PRECOMPILED = re.compile(r"/cmake_pch\.hxx(\.gch|\.pch)?$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# The headers read precompiled, in this order: a source reads the longest run of them, from the first,
# that it reads anyway.
LAYERS = ["gtest/gtest.h", "boost/function.hpp", "gtk/gtk.h"]
# A precompiled header costs about what reading it as text costs two sources: fewer readers read it
# as text.
FEWEST_READERS = 3
# Lines of the compiler's answer shown for each source that fails.
SHOWN_LINES = 40


def precompiled_header_flags(words):
    """Where the build's precompiled header is read in WORDS: the positions of the flags that name it
    (-include for gcc; -Xclang -include-pch and -Xclang -include for clang)."""
    found = set()
    for i, word in enumerate(words):
        if PRECOMPILED.search(word):
            if i >= 1 and words[i - 1] == "-include":
                found.update((i - 1, i))
            elif i >= 3 and words[i - 1] == "-Xclang" and words[i - 2] in ("-include", "-include-pch"):
                found.update((i - 3, i - 2, i - 1, i))
    return found


def language_flags(words):
    """The flags that decide what a source means: the unit's, without output, sanitizers, debugging
    information, warnings and the build's precompiled header."""
    kept = []
    skip = False
    precompiled = precompiled_header_flags(words)
    for i, word in enumerate(words):
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif i in precompiled or word == "-c" or word.startswith(("-fsanitize", "-fno-sanitize", "-g", "-W")):
            continue
        else:
            kept.append(word)
    return kept


class Check:
    def __init__(self, source, folder, flags):
        self.source = source
        self.folder = folder
        self.flags = flags  # without the compiler and the file
        self.pch = None

    def pch_key(self):
        """The flags a precompiled header depends on: all but the folders searched (a precompiled
        header is taken only where every macro defined beforehand was defined alike)."""
        kept = []
        words = iter(self.flags)
        for word in words:
            if word in ("-I", "-isystem"):
                next(words, None)
            elif not word.startswith("-I"):
                kept.append(word)
        return tuple(kept)

    def include_dirs(self):
        found = []
        words = iter(self.flags)
        for word in words:
            if word == "-isystem":
                found.append(next(words, ""))
            elif word.startswith("-I"):
                found.append(word[2:] or next(words, ""))
        return found


def checks(build):
    """Every source of a unity unit that is not compiled on its own as it is (all but the first,
    or all where the unit reads a precompiled header), with the unit's flags; and the unit's compiler."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    found = []
    compiler = None
    for entry in entries:
        unit = entry["file"]
        if not UNIT.search(unit):
            continue
        with open(unit, encoding="utf-8") as f:
            sources = UNIT_SOURCE.findall(f.read())
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        compiler = words[0]
        words = [word for word in words[1:] if word != unit]
        first = 0 if precompiled_header_flags(words) else 1
        found += [Check(source, entry["directory"], language_flags(words)) for source in sources[first:]]
    return found, compiler


class LayersRead:
    """Which of LAYERS a file reads, itself or through the project's own headers."""

    def __init__(self):
        self.known = {}

    def __call__(self, path, dirs):
        if path in self.known:
            return self.known[path]
        self.known[path] = frozenset()  # a header that includes itself again reads nothing more
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return self.known[path]
        read = set()
        for kind, name in INCLUDE.findall(text):
            if name in LAYERS:
                read.add(name)
            if kind != '"':
                continue
            for folder in [os.path.dirname(path)] + dirs:
                candidate = os.path.normpath(os.path.join(folder, name))
                if not candidate.startswith("/usr/") and os.path.isfile(candidate):
                    read |= self(candidate, dirs)
                    break
        self.known[path] = frozenset(read)
        return self.known[path]


def run(command, folder):
    done = subprocess.run(command, cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          check=False)
    return done.returncode, done.stdout


def precompile(items, compiler, folder, jobs):
    """Gives each check the precompiled header of the layers it reads, made with its own flags."""
    layers_read = LayersRead()
    depth_of = {}
    for item in items:
        read = layers_read(item.source, item.include_dirs())
        depth = 0
        while depth < len(LAYERS) and LAYERS[depth] in read:
            depth += 1
        depth_of[item] = depth
    # Each depth is made where enough sources read it; the others read the deepest made below theirs.
    readers = {}
    for item, depth in depth_of.items():
        for made in range(1, depth + 1):
            readers.setdefault((item.pch_key(), made), []).append(item)
    wanted = {key: users for key, users in readers.items() if len(users) >= FEWEST_READERS}
    os.makedirs(folder, exist_ok=True)

    def make(numbered):
        number, (key, users) = numbered
        header = os.path.join(folder, "layers-%d.h" % number)
        with open(header, "w", encoding="utf-8") as f:
            f.write("".join("#include <%s>\n" % layer for layer in LAYERS[:key[1]]))
        pch = header + ".pch"
        code, said = run([compiler] + users[0].flags + ["-w", "-fpch-instantiate-templates", "-x", "c++-header", header, "-o", pch],
                         users[0].folder)
        if code != 0:
            # The sources then read the headers as text: slower, and as sure.
            print(f"note: {', '.join(LAYERS[:key[1]])} could not be precompiled:\n{said}")
            return key, None
        return key, pch

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        made = dict(pool.map(make, enumerate(wanted.items())))
    for item, depth in depth_of.items():
        for tried in range(depth, 0, -1):
            if made.get((item.pch_key(), tried)):
                item.pch = made[(item.pch_key(), tried)]
                break


def check(compiler, item):
    command = [compiler] + item.flags + ["-w", "-fsyntax-only"]
    if item.pch:
        command += ["-include-pch", item.pch]
    code, said = run(command + [item.source], item.folder)
    return item.source, code, said


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else len(os.sched_getaffinity(0))
    items, compiler = checks(build)
    if not items:
        print(f"{build}: no unity units in compile_commands.json; nothing to check", file=sys.stderr)
        return 1
    clang = shutil.which("clang++")
    if clang:
        compiler = clang
        precompile(items, compiler, os.path.join(build, "sources-alone"), jobs)
    else:
        print("note: no clang++; the build's compiler reads every header as text")
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, said in pool.map(lambda item: check(compiler, item), items):
            if code != 0:
                failed.append(source)
                lines = said.splitlines()
                print(f"--- {source} does not compile on its own:")
                print("\n".join(lines[:SHOWN_LINES]))
                if len(lines) > SHOWN_LINES:
                    print(f"... ({len(lines) - SHOWN_LINES} more lines)")
    if failed:
        print(f"{len(failed)} of {len(items)} test sources compile only inside their unity unit:")
        for source in failed:
            print(f"  {source}")
        return 1
    print(f"{len(items)} test sources compile on their own")
    return 0


if __name__ == "__main__":
    sys.exit(main())
