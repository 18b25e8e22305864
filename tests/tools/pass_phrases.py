#!/usr/bin/python3
"""Nothing read from outside ever asks for a pass phrase. The TLS library's PEM readers take a pass-phrase
callback; given none (a null one), the library's default asks on the terminal or standard input, which
holds the program for good. This reads the C and C++ sources of src/ and tools/ and names each call of a
PEM reader whose callback is null or missing, whether the reader is called by its name or through a
pointer declared as decltype(&PEM_...). Comments and the text of string literals are never read as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: pass_phrases.py SOURCE-DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_file_opens import (arguments, blank_comments_and_literals, check_cases, finish,  # noqa: E402
                              scanned_sources)

READER = re.compile(r"PEM_(?:read|X509_INFO_read|ASN1_read|bytes_read|do_header)\w*")
# Readers of a block's bytes alone, which decrypt nothing and so take no callback.
RAW_READERS = frozenset(("PEM_read", "PEM_read_bio", "PEM_read_bio_ex"))
CALL = re.compile(r"(?<![\w$])([A-Za-z_]\w*)\s*\(")
POINTER = re.compile(r"decltype\s*\(\s*&\s*(" + READER.pattern + r")\s*\)\s*([A-Za-z_]\w*)")
NULL = re.compile(r"^(?:nullptr|NULL|0|\(\s*\w+\s*\*?\s*\)\s*(?:0|NULL|nullptr)|static_cast<[^>]*>\(\s*(?:nullptr|0)\s*\))$")


def callback_index(reader):
    """Where the reader takes its callback among its arguments; None when it takes none."""
    if reader in RAW_READERS:
        return None
    if reader.startswith("PEM_do_header"):
        return 3
    if reader.startswith("PEM_ASN1_read"):
        return 4
    if reader.startswith("PEM_bytes_read"):
        return 5
    return 2


def findings(text):
    """(line, what) for each PEM reader called with a null callback or none, in one source text."""
    if "PEM_" not in text:
        return []
    code, masked = blank_comments_and_literals(text)
    readers = {}
    for match in POINTER.finditer(masked):
        readers[match.group(2)] = match.group(1)
    found = []
    for match in CALL.finditer(masked):
        name = match.group(1)
        reader = name if READER.fullmatch(name) else readers.get(name)
        index = callback_index(reader) if reader else None
        if index is None:
            continue
        args = arguments(code, masked, match.end() - 1)
        if len(args) <= index or NULL.match(args[index]):
            line = masked.count("\n", 0, match.start()) + 1
            found.append((line, "%s is called with no pass-phrase callback" % name))
    return found


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ("X509* c = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);", [1]),
    ("PEM_X509_INFO_read_bio(bio, NULL, NULL, NULL);\nPEM_read_bio_PrivateKey(b, 0, 0, 0);", [1, 2]),
    ("PEM_do_header(&cipher, data, &len, nullptr, u);", [1]),
    ("decltype(&PEM_X509_INFO_read_bio) ReadBundle = nullptr;\nssl->ReadBundle(bio, nullptr, nullptr, nullptr);", [2]),
    ("decltype(&PEM_read_bio_X509) Read;\nRead(bio, nullptr);", [2]),
    ("PEM_read_bio_X509(bio, nullptr, static_cast<pem_password_cb*>(nullptr), nullptr);", [1]),
    # What must pass.
    ("PEM_X509_INFO_read_bio(bio, nullptr, &NoPassPhrase, nullptr);", []),
    ("decltype(&PEM_X509_INFO_read_bio) ReadBundle = nullptr;\nm_pSsl->ReadBundle(bio, nullptr, &Refuse, nullptr);", []),
    ("PEM_read_bio(bio, &name, &header, &data, &length);", []),
    ("// PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);", []),
    ('const char* text = "PEM_read_bio_X509(b, 0, 0, 0)";', []),
    ("PEM_write_bio_X509(bio, certificate);", []),
]


def self_check():
    return check_cases(SELF_CHECKS, findings)


def scan(root):
    problems = []
    for _, relative, text in scanned_sources(root, lambda relative: False):
        for line, what in findings(text):
            problems.append("%s:%d: %s; give it one that never asks" % (relative, line, what))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    return finish(self_check() + scan(sys.argv[1]), "%d PEM reader(s) called with no pass-phrase callback",
                  "every PEM reader in src/ and tools/ is given a pass-phrase callback that never asks")


if __name__ == "__main__":
    sys.exit(main())
