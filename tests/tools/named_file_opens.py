#!/usr/bin/python3
"""Every file the program opens by its name goes through Util::NamedFile, which never opens a FIFO, a
device or a socket and bounds what it reads. This reads the C and C++ sources of src/ and tools/ and
names each file and line where anything else opens a file by name: the system's open calls, stdio and
C++ file streams, temporary-file makers, and the libraries' own file readers and writers (libxml2,
FreeType, GLib, GdkPixbuf, cairo, libpng, fontconfig, the dynamic loader). Comments and the text of
string literals are never read as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: named_file_opens.py SOURCE-DIR
"""
import os
import re
import sys

SCANNED_FOLDERS = ("src", "tools")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".mm")

# Files that open by name on purpose, each with its reason.
ALLOWED = {
    "src/hCBase/Util/NamedFile.cpp": "the primitive itself",
    "src/hCBase/Util/ProcessStart.cpp": "opens the device /dev/null on a standard stream's number the program "
                                        "was started without, which the primitive refuses as a device",
    "tools/crash-server/": "the loopback test server: it writes its uploads, records and certificate under a "
                           "folder the test that starts it names, and is no part of the shipped program",
    "tools/resource-packer/ResourcePacker.cpp": "a build tool that runs before the framework's libraries exist "
                                                "and links none of them; it judges each name with its own "
                                                "O_PATH open and fstat and reads through that descriptor",
}

# Calls that open, make or read a file given by its name. A member call (.open, ->open) counts too:
# that is how a C++ file stream opens later.
OPENING_CALLS = (
    "open", "open64", "openat", "openat2", "creat", "creat64", "fopen", "fopen64", "freopen", "freopen64",
    "mkstemp", "mkstemp64", "mkostemp", "mkostemp64", "mkstemps", "mkostemps", "mktemp", "tmpnam", "tempnam",
    "tmpfile", "tmpfile64", "name_to_handle_at",
    "xmlReaderForFile", "xmlReadFile", "xmlParseFile", "xmlCtxtReadFile", "xmlNewTextReaderFilename",
    "xmlReaderNewFile", "xmlRecoverFile", "xmlSAXParseFile", "xmlSAXUserParseFile", "htmlReadFile",
    "htmlParseFile", "xmlSaveFile", "xmlSaveFormatFile", "xmlSaveFileEnc", "xmlSaveFormatFileEnc",
    "xmlNewTextWriterFilename", "xmlParserInputBufferCreateFilename", "xmlOutputBufferCreateFilename",
    "FT_New_Face", "FT_Attach_File",
    "g_file_get_contents", "g_file_set_contents", "g_file_set_contents_full", "g_open", "g_fopen", "g_freopen",
    "g_creat", "g_mkstemp", "g_mkstemp_full", "g_file_open_tmp", "g_mapped_file_new", "g_key_file_load_from_file",
    "g_io_channel_new_file", "g_file_read", "g_file_load_contents", "g_file_replace", "g_file_replace_contents",
    "g_file_append_to", "g_file_create", "g_file_open_readwrite", "g_file_replace_readwrite",
    "gdk_pixbuf_new_from_file", "gdk_pixbuf_new_from_file_at_size", "gdk_pixbuf_new_from_file_at_scale",
    "gdk_pixbuf_save", "gdk_pixbuf_savev", "gtk_builder_add_from_file", "gtk_css_provider_load_from_path",
    "cairo_image_surface_create_from_png", "cairo_surface_write_to_png", "cairo_pdf_surface_create",
    "cairo_ps_surface_create", "cairo_svg_surface_create",
    "png_image_begin_read_from_file", "png_image_write_to_file",
    "FcConfigParseAndLoad", "FcFileScan", "FcDirScan",
)
OPENING_CALL_NAMES = frozenset(OPENING_CALLS)
CALL = re.compile(r"(?<![\w$])([A-Za-z_]\w*)\s*\(")
# A C++ file stream or file buffer: it opens the name it is given, now or later.
STREAM = re.compile(r"(?<![\w$])(?:std::)?(?:basic_)?(?:[io]?fstream|filebuf)\b")
# FreeType told to open a path itself.
FREETYPE_PATH = re.compile(r"(?<![\w$])FT_OPEN_PATHNAME\b")
# Words one of which each finding holds.
QUICK_WORDS = OPENING_CALLS + ("fstream", "filebuf", "FT_OPEN_PATHNAME", "dlopen", "FcConfigAppFontAddFile")
DLOPEN = re.compile(r"(?<![\w$])(?:::)?dlopen\s*\(")
FONT_ADD = re.compile(r"(?<![\w$])FcConfigAppFontAddFile\s*\(")
# A fixed path of the kernel's own file systems: nothing a user names, and never a FIFO.
FIXED_KERNEL_PATH = re.compile(r'^"/(?:proc|sys)/')
# A shared object named by its soname (searched by the loader in the system's folders), or the entry of
# a descriptor that was judged already.
FIXED_LIBRARY = re.compile(r'^(?:[\w:]+\s*\(\s*)?"(?:[^"/]+|/proc/self/fd/[^"]*)"')


# What is not code: comments (a line comment goes on past a backslash at its end), include lines,
# raw string literals, string literals and character literals (a quote after a digit separates digits).
NOT_CODE = re.compile(r"""
    (?P<comment>//(?:[^\n\\]|\\.)*|/\*.*?(?:\*/|\Z))
  | (?P<include>^[ \t]*\#[ \t]*include[^\n]*)
  | (?<![\w])(?:u8|[uUL])?R"(?P<delimiter>[^(\s"]{0,16})\((?P<raw>.*?)\)(?P=delimiter)"
  | "(?P<string>(?:\\.|[^"\\\n])*)"
  | (?<![0-9])'(?P<char>(?:\\.|[^'\\\n]){1,8})'
""", re.S | re.M | re.X)


def blank_comments_and_literals(text):
    """Two copies of text, offsets kept: one without comments, one also without the contents of string
    and character literals (their quotes stay)."""
    code, masked = [], []
    last = 0
    for match in NOT_CODE.finditer(text):
        code.append(text[last:match.start()])
        masked.append(text[last:match.start()])
        whole = match.group(0)
        spaces = re.sub(r"[^\n]", " ", whole)
        if match.group("comment") is not None or match.group("include") is not None:
            code.append(spaces)
            masked.append(spaces)
        else:
            inner = next(name for name in ("raw", "string", "char") if match.group(name) is not None)
            start, end = match.start(inner) - match.start(), match.end(inner) - match.start()
            code.append(whole)
            masked.append(whole[:start] + spaces[start:end] + whole[end:])
        last = match.end()
    code.append(text[last:])
    masked.append(text[last:])
    return "".join(code), "".join(masked)


def arguments(code, masked, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren, as written."""
    depth, start, result = 0, open_paren + 1, []
    for k in range(open_paren, len(masked)):
        ch = masked[k]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                result.append(code[start:k].strip())
                return result
        elif ch == "," and depth == 1:
            result.append(code[start:k].strip())
            start = k + 1
    return result


def literal_of(name, code):
    """The literal a constant of this file (or of its header) is defined as, when it is one."""
    found = re.search(r"\b" + re.escape(name) + r"\s*(?:\[\s*\])?\s*=\s*(\"[^\"]*\")", code)
    return found.group(1) if found else None


def enclosing_function(masked, position):
    """The text of the function body around position: from the last top-level '{' before it."""
    depth = 0
    for k in range(position - 1, -1, -1):
        ch = masked[k]
        if ch == "}":
            depth += 1
        elif ch == "{":
            if depth == 0 and (k == 0 or masked[k - 1] == "\n"):
                return masked[k:position]
            depth = max(depth - 1, 0)
    return masked[:position]


def findings(text, header=""):
    """(line, what) for each open by name in one source text; header is its own header's text, where
    its constants may be defined."""
    # A quick look first: most files name none of these.
    if not any(word in text for word in QUICK_WORDS):
        return []
    code, masked = blank_comments_and_literals(text)
    found = []

    def line_of(position):
        return masked.count("\n", 0, position) + 1

    for match in CALL.finditer(masked):
        if match.group(1) not in OPENING_CALL_NAMES:
            continue
        args = arguments(code, masked, match.end() - 1)
        if args and FIXED_KERNEL_PATH.match(args[0]):
            continue
        # A folder opened as one (O_DIRECTORY fails on anything else before opening it), or a name only
        # looked at (O_PATH opens nothing).
        if match.group(1) in ("open", "open64", "openat") and re.search(r"\bO_(?:DIRECTORY|PATH)\b", " ".join(args[1:])):
            continue
        found.append((line_of(match.start()), match.group(1) + " opens a file by name"))
    for match in STREAM.finditer(masked):
        after = re.match(r'\s+\w+\s*[({]\s*("[^"]*")', code[match.end():])
        if after and FIXED_KERNEL_PATH.match(after.group(1)):
            continue
        found.append((line_of(match.start()), match.group(0) + " opens a file by name"))
    for match in FREETYPE_PATH.finditer(masked):
        found.append((line_of(match.start()), "FT_OPEN_PATHNAME lets FreeType open a file by name"))
    for match in DLOPEN.finditer(masked):
        args = arguments(code, masked, match.end() - 1)
        first = args[0] if args else ""
        if len(args) > 1 and "RTLD_NOLOAD" in args[1]:
            continue  # finds a loaded object, opens nothing
        if first in ("nullptr", "NULL", "0"):
            continue  # the program itself
        constant = re.match(r"^(\w+)$", first)
        if constant and literal_of(constant.group(1), code + "\n" + header):
            first = literal_of(constant.group(1), code + "\n" + header)
        if FIXED_LIBRARY.match(first):
            continue
        found.append((line_of(match.start()), "dlopen of a path that is neither a soname nor a judged descriptor"))
    for match in FONT_ADD.finditer(masked):
        if "NamedFile::" not in enclosing_function(masked, match.start()):
            found.append((line_of(match.start()), "FcConfigAppFontAddFile of a file not judged through NamedFile"))
    return sorted(found)


def allowed(relative):
    return any(relative == entry or (entry.endswith("/") and relative.startswith(entry)) for entry in ALLOWED)


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ('int fd = ::open(path.c_str(), O_RDONLY);', [1]),
    ('int fd = open (name, O_RDONLY);', [1]),
    ('FILE* f = std::fopen(name, "r");', [1]),
    ('FILE* f = fopen(name, "ae");', [1]),
    ('std::ifstream in(path, std::ios::binary);', [1]),
    ('std::ofstream out;\nout.open(path);', [1, 2]),
    ('int fd = mkstemp(&temp[0]);', [1]),
    ('reader = xmlReaderForFile(text.c_str(), nullptr, 0);', [1]),
    ('FT_New_Face(library, path, 0, &face);', [1]),
    ('args.flags = FT_OPEN_PATHNAME;', [1]),
    ('g_file_get_contents(name, &text, &length, nullptr);', [1]),
    ('gdk_pixbuf_new_from_file(name, nullptr);', [1]),
    ('cairo_image_surface_create_from_png(name);', [1]),
    ('void* h = dlopen(m_path.c_str(), RTLD_LAZY);', [1]),
    ('void* h = dlopen("/opt/lib/libx.so", RTLD_LAZY);', [1]),
    ('void f()\n{\n  FcConfigAppFontAddFile(config, name);\n}', [3]),
    ('void g()\n{\n  NamedFile::OpenToRead(name, 1);\n}\nvoid f()\n{\n  FcConfigAppFontAddFile(config, name);\n}', [7]),
    ('std::ifstream in("/etc/passwd");', [1]),
    # What must pass.
    ('// fopen(name, "r") in a comment\n/* std::ifstream in(path); */', []),
    ('const char* text = "open(name) and fopen(x)";', []),
    ('const char* config = R"(<fontconfig>open(x) "std::ifstream"</fontconfig>)";', []),
    ("char c = '\"'; int n = 1'000'000; // fopen(x)", []),
    ('const char* a = "\\"fopen(x)\\""; // a line comment \\\n fopen(x) carried on', []),
    ('std::ifstream status("/proc/self/status");', []),
    ('int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);', []),
    ('int p = openat(dir, name, O_PATH | O_CLOEXEC);', []),
    ('FILE* f = fopen(name.c_str(), "r"); // O_DIRECTORY', [1]),
    ('std::ifstream file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");', []),
    ('void* h = dlopen("libcurl.so.4", RTLD_NOW);', []),
    ('const char kSoname[] = "libcurl.so.4";\nvoid* h = dlopen(kSoname, RTLD_NOW);', []),
    ('void* h = dlopen(String("/proc/self/fd/%1").Arg(fd).c_str(), RTLD_LAZY);', []),
    ('dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);', []),
    ('NamedFile file = NamedFile::OpenToRead(name, 1); file.Open(); m_file.IsOpen(); Reopen(fd, 0);', []),
    ('void f()\n{\n  if (!NamedFile::OpenToRead(name, 1).IsOpen())\n    return;\n  FcConfigAppFontAddFile(c, n);\n}', []),
    ('#include <fstream>\nint opened = 0; int reopen(int); bool Open(int);', []),
]


def check_cases(cases, findings):
    """The scanner's own table of cases: each source must be named at exactly the lines given."""
    failures = []
    for source, lines in cases:
        got = [line for line, _ in findings(source)]
        if got != lines:
            failures.append("scanner self-check: %r named lines %s, expected %s" % (source, got, lines))
    return failures


def scanned_sources(root, allowed, folders=SCANNED_FOLDERS):
    """(path, path relative to root, text) of every C and C++ source of the folders that is not allowed to
    do what the scanner looks for."""
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if allowed(relative):
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    yield path, relative, source.read()


def finish(problems, summary, success):
    """Prints the problems and the summary line (with their count), or the success line; the exit code."""
    for problem in problems:
        print(problem)
    if problems:
        print(summary % len(problems))
        return 1
    print(success)
    return 0


def check_src(usage, self_checks, findings, allowed_files, advice, summary, success):
    """The whole of a check that one primitive is never gone around in src/: the scanner's own table first,
    then each line of each source not in allowed_files that findings names, with advice; the exit code."""
    if len(sys.argv) != 2:
        print(usage)
        return 2
    problems = check_cases(self_checks, findings)
    for _, relative, text in scanned_sources(sys.argv[1], lambda relative: relative in allowed_files, ("src",)):
        problems += ["%s:%d: %s; %s" % (relative, line, what, advice) for line, what in findings(text)]
    return finish(problems, summary, success)


def self_check():
    return check_cases(SELF_CHECKS, findings)


def scan(root):
    problems = []
    for path, relative, text in scanned_sources(root, allowed):
        header = os.path.splitext(path)[0] + ".h"
        header_text = ""
        if header != path and os.path.exists(header):
            with open(header, encoding="utf-8", errors="replace") as source:
                header_text = source.read()
        for line, what in findings(text, header_text):
            problems.append("%s:%d: %s; open it through Util::NamedFile" % (relative, line, what))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    return finish(self_check() + scan(sys.argv[1]), "%d place(s) open a file by name outside Util::NamedFile",
                  "every file opened by name in src/ and tools/ goes through Util::NamedFile")


if __name__ == "__main__":
    sys.exit(main())
