#!/usr/bin/python3
"""Writes the pictures of the skinned-control tests (opaque 8-bit RGBA PNG, zlib and struct only).

Run once; the files are checked in:
    tools/png-fixtures/make_skinned_pictures.py tests/hCBase/UI/Controls/Skinned/resources

Every picture's pixels follow a formula that the tests restate (SkinnedTestSupport.h there).
"""
import os
import struct
import sys
import zlib

from make_png_fixtures import chunk


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b)"""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            r, g, b = pixel(x, y)
            raw += bytes((r, g, b, 255))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def nine_patch(centre):
    """9 x 9 with 3-pixel borders: corners (200, 0, 0), edges (0, 200, 0), centre as given."""
    def pixel(x, y):
        edge_x = x < 3 or x > 5
        edge_y = y < 3 or y > 5
        if edge_x and edge_y:
            return (200, 0, 0)
        if edge_x or edge_y:
            return (0, 200, 0)
        return centre
    return pixel


def main():
    root = os.path.join(sys.argv[1], "Test", "Skinned")
    write_png(os.path.join(root, "Banner.png"), 6, 4, lambda x, y: (0x20 + 30 * x, 0x40 + 40 * y, 0x90))
    write_png(os.path.join(root, "ButtonNormal.png"), 41, 21, lambda x, y: (5 * x, 10 * y, 0x40))
    write_png(os.path.join(root, "ButtonPressed.png"), 41, 21, lambda x, y: (5 * x, 10 * y, 0xC0))
    for name, centre in (("StretchOn.png", (0, 0, 220)), ("StretchOnPressed.png", (0, 0, 120)),
                         ("StretchOff.png", (90, 90, 90)), ("StretchOffPressed.png", (40, 40, 40))):
        write_png(os.path.join(root, name), 9, 9, nine_patch(centre))


if __name__ == "__main__":
    main()
