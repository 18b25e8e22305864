#!/usr/bin/python3
"""A loop of ours that reads input itself (the e-mail field's editor, the key wait) sees events through
UI::Native::EventFilter, which hands it a key only once the toolkit's key-event listeners have heard it:
a screen reader echoes every key there, and may keep one as its own command. This reads the C and C++
sources of src/ and names each file and line that takes events ahead of the toolkit anywhere else: an
event handler of its own (`gdk_event_handler_set`), a key snooper (`gtk_key_snooper_install`), or a
filter of X events (`gdk_window_add_filter`). Comments and the text of string literals are never read
as code.

Before the scan, a table of small sources checks the scanner itself: what it must name, and what it
must let pass.

usage: event_filters.py SOURCE-DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from named_file_opens import blank_comments_and_literals, check_src  # noqa: E402

# Files that take events ahead of the toolkit, each with its reason.
ALLOWED = {
    "src/hCBase/UI/Native/EventFilter.cpp": "the primitive itself",
}

AHEAD = re.compile(r"\b(gdk_event_handler_set|gtk_key_snooper_install|gdk_window_add_filter)\s*\(")


def findings(text):
    """(line, what) for each place in one source text that takes events ahead of the toolkit."""
    if not AHEAD.search(text):
        return []
    _, masked = blank_comments_and_literals(text)
    return [(masked.count("\n", 0, match.start()) + 1, "events taken by %s outside EventFilter" % match.group(1))
            for match in AHEAD.finditer(masked)]


# The scanner's own table: a source, and the lines it must name (empty: it must let the source pass).
SELF_CHECKS = [
    ('gdk_event_handler_set(&Handle, nullptr, nullptr);', [1]),
    ('guint id = gtk_key_snooper_install(\n  Snoop, this);', [1]),
    ('gdk_window_add_filter (nullptr, &FilterX, data);', [1]),
    ('void Setup()\n{\n  ::gdk_event_handler_set(Handle, 0, 0);\n}', [3]),
    # What must pass.
    ('EventFilter filter(loop, handler);', []),
    ('// gdk_event_handler_set(Handle, nullptr, nullptr);\n/* gtk_key_snooper_install(f, 0); */', []),
    ('const char* text = "gdk_window_add_filter(";', []),
    ('gtk_key_snooper_remove(id);\ngdk_window_remove_filter(nullptr, &FilterX, data);', []),
    ('g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), this);', []),
]


def main():
    return check_src(__doc__.strip().splitlines()[-1], SELF_CHECKS, findings, ALLOWED,
                     "read the events through UI::Native::EventFilter",
                     "%d place(s) take events ahead of the toolkit outside EventFilter",
                     "every loop in src/ that reads input itself goes through UI::Native::EventFilter")


if __name__ == "__main__":
    sys.exit(main())
