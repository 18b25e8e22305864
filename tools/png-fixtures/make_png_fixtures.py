#!/usr/bin/python3
"""Writes the PNG fixtures of the drawing tests with an encoder of its own (zlib and struct only), so
that the decoder under test is checked against files that libpng did not write.

Run once; the files are checked in:
    tools/png-fixtures/make_png_fixtures.py tests/hCBase/UI/Drawing/fixtures

Every image's pixels follow a formula that the tests restate (see PngFixtures.h there).
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, bit_depth):
    """Samples of one row (already flattened over channels) into bytes."""
    if bit_depth == 8:
        return bytes(samples)
    if bit_depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // bit_depth
    for i in range(0, len(samples), per_byte):
        group = samples[i:i + per_byte]
        value = 0
        for j in range(per_byte):
            value <<= bit_depth
            if j < len(group):
                value |= group[j]
        out.append(value)
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def image_data(rows, bit_depth, interlaced):
    """rows: list of rows, each a list of pixels, each a tuple of channel samples. Filter type 0."""
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    if not interlaced:
        for row in rows:
            raw.append(0)
            raw += pack_row([s for px in row for s in px], bit_depth)
        return bytes(raw)
    for x0, y0, dx, dy in ADAM7:
        xs = list(range(x0, width, dx))
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw.append(0)
            raw += pack_row([s for x in xs for s in rows[y][x]], bit_depth)
    return bytes(raw)


def png(rows, bit_depth, color_type, palette=None, trns=None, interlaced=False, level=9, idat_size=0):
    height = len(rows)
    width = len(rows[0])
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 1 if interlaced else 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    data = zlib.compress(image_data(rows, bit_depth, interlaced), level)
    # Several small IDAT chunks let a reader finish the rows of the chunks it got from a cut file.
    step = idat_size or len(data)
    for i in range(0, len(data), step):
        out += chunk(b"IDAT", data[i:i + step])
    out += chunk(b"IEND", b"")
    return out


def grid(width, height, pixel):
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


# The formulas (restated by the tests).
def rgb(x, y):
    return ((x * 40 + 7) % 256, (y * 50 + 3) % 256, (x * 13 + y * 29) % 256)


def alpha(x, y):
    return (x * 60 + y * 90) % 256


def grey(x, y):
    return (x * 17 + y * 31) % 256


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {}
    files["rgb8.png"] = png(grid(5, 4, lambda x, y: rgb(x, y)), 8, 2)
    files["rgba8.png"] = png(grid(5, 4, lambda x, y: rgb(x, y) + (alpha(x, y),)), 8, 6)
    files["rgba8_opaque.png"] = png(grid(3, 2, lambda x, y: rgb(x, y) + (255,)), 8, 6)
    files["grey8.png"] = png(grid(5, 4, lambda x, y: (grey(x, y),)), 8, 0)
    files["greyalpha8.png"] = png(grid(5, 4, lambda x, y: (grey(x, y), alpha(x, y))), 8, 4)
    # 1-bit grey, 9 wide so that a row ends inside a byte: set where (x + y) is odd.
    files["grey1.png"] = png(grid(9, 3, lambda x, y: ((x + y) % 2,)), 1, 0)
    # 2-bit grey: levels 0, 85, 170, 255 by x mod 4.
    files["grey2.png"] = png(grid(6, 2, lambda x, y: (x % 4,)), 2, 0)
    # Palette of four entries, 2 bits, with a transparency chunk: entry 0 clear, 1 half, 2 and 3 opaque.
    palette = [(10, 20, 30), (200, 100, 50), (0, 255, 0), (255, 255, 255)]
    files["palette_trns.png"] = png(grid(7, 3, lambda x, y: ((x + 2 * y) % 4,)), 2, 3, palette, bytes([0, 128]))
    files["palette8.png"] = png(grid(7, 3, lambda x, y: ((x + 2 * y) % 4,)), 8, 3, palette)
    # RGB with a colour key: pixels equal to rgb(1, 1) are transparent.
    files["rgb_trns.png"] = png(grid(5, 4, lambda x, y: rgb(x, y)), 8, 2, trns=struct.pack(">HHH", *rgb(1, 1)))
    files["grey_trns.png"] = png(grid(5, 4, lambda x, y: (grey(x, y),)), 8, 0, trns=struct.pack(">H", grey(2, 1)))
    # 16-bit samples: the high byte is the 8-bit formula, the low byte 0xA5.
    files["rgb16.png"] = png(grid(5, 4, lambda x, y: tuple(c * 256 + 0xA5 for c in rgb(x, y))), 16, 2)
    files["rgba16.png"] = png(grid(5, 4, lambda x, y: tuple(c * 256 + 0xA5 for c in rgb(x, y) + (alpha(x, y),))), 16, 6)
    files["grey16.png"] = png(grid(5, 4, lambda x, y: (grey(x, y) * 256 + 0x5A,)), 16, 0)
    files["interlaced.png"] = png(grid(11, 9, lambda x, y: rgb(x, y)), 8, 2, interlaced=True)

    # Broken files.
    whole = files["rgb8.png"]
    files["truncated.png"] = whole[:len(whole) - 30]
    tall = png(grid(8, 64, lambda x, y: rgb(x, y)), 8, 2, level=0, idat_size=100)
    files["truncated_tall.png"] = tall[:len(tall) // 2]
    bad_crc = bytearray(whole)
    bad_crc[-16] ^= 0xFF  # inside the IDAT's CRC
    files["bad_crc.png"] = bytes(bad_crc)
    idat = whole.index(b"IDAT")
    garbage = bytearray(whole)
    for i in range(idat + 6, idat + 20):
        garbage[i] = (i * 37) & 0xFF
    length = struct.unpack(">I", whole[idat - 4:idat])[0]
    body = bytes(garbage[idat:idat + 4 + length])
    garbage[idat + 4 + length:idat + 8 + length] = struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    files["corrupt_zlib.png"] = bytes(garbage)
    # A header that claims a million by a million pixels over a few bytes of data.
    huge = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1000000, 1000000, 8, 6, 0, 0, 0))
    huge += chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b"")
    files["huge_header.png"] = huge
    files["not_png.bin"] = bytes((i * 73 + 11) & 0xFF for i in range(64))
    files["short.bin"] = whole[:7]

    # A nine-patch of 12 x 12 with borders of 3: corners red, green, blue, white; edges grey 100 (top),
    # 120 (bottom), 140 (left), 160 (right); the centre 200; alpha 255 except the corners at 128.
    def nine(x, y):
        left, right, top, bottom = x < 3, x >= 9, y < 3, y >= 9
        if top and left:
            return (255, 0, 0, 128)
        if top and right:
            return (0, 255, 0, 128)
        if bottom and left:
            return (0, 0, 255, 128)
        if bottom and right:
            return (255, 255, 255, 128)
        if top:
            return (100, 100, 100, 255)
        if bottom:
            return (120, 120, 120, 255)
        if left:
            return (140, 140, 140, 255)
        if right:
            return (160, 160, 160, 255)
        return (200, 200, 200, 255)
    files["ninepatch.png"] = png(grid(12, 12, nine), 8, 6)
    # Grey ramp for the brightness curve: x from 0 to 255 in one row.
    files["ramp.png"] = png(grid(256, 1, lambda x, y: (x, x, x)), 8, 2)

    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
