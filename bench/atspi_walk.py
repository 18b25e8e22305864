#!/usr/bin/python3
"""Walks one window of another process with libatspi: role, name, states, extents and actions of every
element, twice (cold, then warm). Prints: push-button count, cold seconds, warm seconds.

usage: atspi_walk.py APP WINDOW-TITLE
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)


def window(app_name, title):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == app_name:
            for j in range(app.get_child_count()):
                top = app.get_child_at_index(j)
                if top is not None and top.get_name() == title:
                    return top
    raise SystemExit("no window %s" % title)


def walk(element):
    buttons = 1 if element.get_role() == Atspi.Role.PUSH_BUTTON else 0
    element.get_name()
    element.get_state_set()
    component = element.get_component_iface()
    if component is not None:
        component.get_extents(Atspi.CoordType.SCREEN)
    action = element.get_action_iface()
    if action is not None:
        for i in range(action.get_n_actions()):
            action.get_action_name(i)
    for i in range(element.get_child_count()):
        child = element.get_child_at_index(i)
        if child is not None:
            buttons += walk(child)
    return buttons


def main():
    Atspi.set_timeout(10000, 20000)
    top = window(sys.argv[1], sys.argv[2])
    times = []
    for _ in range(2):
        started = time.perf_counter()
        buttons = walk(top)
        times.append(time.perf_counter() - started)
    print(buttons, times[0], times[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
