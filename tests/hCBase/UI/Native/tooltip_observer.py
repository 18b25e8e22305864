#!/usr/bin/python3
"""Reports what the X server knows of the canvas's tooltip window, as another client sees it.

usage: tooltip_observer.py
Prints "key value" lines: found, mapped (viewable), x y width height (root coordinates), type (the
window type atoms), outline and fill (the screen pixels at the window's corner and one pixel inside, as
RRGGBB) and focus (the window that has the input focus).
"""
from Xlib import X, display

NAME = "ToolTip HostWindow"


def find(window):
    for child in window.query_tree().children:
        try:
            if child.get_wm_name() == NAME:
                return child
        except Exception:
            continue
        found = find(child)
        if found is not None:
            return found
    return None


def pixel(root, x, y):
    data = root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return "%02x%02x%02x" % (data[2], data[1], data[0])


def main():
    d = display.Display()
    root = d.screen().root
    focus = d.get_input_focus().focus
    print("focus", focus if isinstance(focus, int) else focus.id)
    window = find(root)
    if window is None:
        print("found 0")
        return
    print("found 1")
    mapped = window.get_attributes().map_state == X.IsViewable
    print("mapped", int(mapped))
    geometry = window.get_geometry()
    origin = root.translate_coords(window, 0, 0)
    print("x", origin.x)
    print("y", origin.y)
    print("width", geometry.width)
    print("height", geometry.height)
    types = window.get_full_property(d.intern_atom("_NET_WM_WINDOW_TYPE"), X.AnyPropertyType)
    print("type", " ".join(d.get_atom_name(atom) for atom in (types.value if types else [])))
    if mapped:
        print("outline", pixel(root, origin.x, origin.y))
        print("fill", pixel(root, origin.x + 2, origin.y + geometry.height // 2))


if __name__ == "__main__":
    main()
