#!/usr/bin/env python3
"""Writes UnlitTextureChecker.png: the 4 x 4 checker of the scene tests point-sampled over 64 x 64.

The image is computed from the checker's definition alone (no GL, no engine code): texel (x, y), with
row 0 at the bottom, is white on even x + y and (20 + 60x, 20 + 60y, 40) elsewhere, fully opaque; each
texel covers 16 x 16 pixels. PNG rows run from the top, so pixel row r shows texel row (63 - r) // 16.
Run it from any folder: the PNG is written beside this script.
"""
import os
import struct
import zlib

SIZE = 64
TEXELS = 4


def texel(x, y):
    if (x + y) % 2 == 0:
        return (255, 255, 255, 255)
    return (20 + 60 * x, 20 + 60 * y, 40, 255)


def rows():
    for r in range(SIZE):
        y = (SIZE - 1 - r) * TEXELS // SIZE
        row = bytearray([0])  # filter type 0: the bytes as they are
        for c in range(SIZE):
            row.extend(texel(c * TEXELS // SIZE, y))
        yield bytes(row)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(b"".join(rows()), 9)) + chunk(b"IEND", b"")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "UnlitTextureChecker.png")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
