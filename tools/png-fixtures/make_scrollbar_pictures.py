#!/usr/bin/python3
"""Writes the scroll-bar skin pictures of the container-control tests (opaque 8-bit RGBA PNG).

Run once; the files are checked in:
    tools/png-fixtures/make_scrollbar_pictures.py tests/hCBase/UI/Controls/Containers/resources

Each picture is one solid colour, (20 k, 100, 250 - 20 k) for the k below, so that a test can tell the
pictures apart on screen. The horizontal thumb fill is left out on purpose: the horizontal image skin
then misses a picture.
"""
import os
import sys

from make_skinned_pictures import write_png

# name, k, width, height
PICTURES = [
    ("ScrollBar_ArrowUp", 1, 12, 14),
    ("ScrollBar_ArrowDown", 2, 12, 14),
    ("ScrollBar_TrackTop", 3, 12, 5),
    ("ScrollBar_TrackBottom", 4, 12, 5),
    ("ScrollBar_TrackVFill", 5, 12, 1),
    ("ScrollBar_ThumbTop", 6, 8, 3),
    ("ScrollBar_ThumbBottom", 7, 8, 3),
    ("ScrollBar_ThumbVFill", 8, 8, 1),
    ("ScrollBar_ArrowLeft", 1, 14, 12),
    ("ScrollBar_ArrowRight", 2, 14, 12),
    ("ScrollBar_TrackLeft", 3, 5, 12),
    ("ScrollBar_TrackRight", 4, 5, 12),
    ("ScrollBar_TrackHFill", 5, 1, 12),
    ("ScrollBar_ThumbLeft", 6, 3, 8),
    ("ScrollBar_ThumbRight", 7, 3, 8),
]


def main():
    folder = os.path.join(sys.argv[1], "UI", "png")
    for name, k, width, height in PICTURES:
        colour = (20 * k, 100, 250 - 20 * k)
        write_png(os.path.join(folder, name + ".png"), width, height, lambda x, y, c=colour: c)


if __name__ == "__main__":
    main()
