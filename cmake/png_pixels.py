#!/usr/bin/env python3
"""Turns an 8-bit RGBA PNG (not interlaced) into a C++ header holding its
pixels, row by row, four bytes a pixel in the order R, G, B, A:

    png_pixels.py INPUT OUTPUT NAME

The program then shows its icon without starting an image decoder."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def pixels(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("png_pixels.py: not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        sys.exit("png_pixels.py: only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - bpp] if x >= bpp else 0
            up = previous[x]
            upper_left = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[x] = (line[x] + paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                sys.exit("png_pixels.py: unknown row filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def main():
    source, target, name = sys.argv[1:4]
    with open(source, "rb") as f:
        width, height, data = pixels(f.read())
    lines = [",".join("0x%02x" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    with open(target, "w") as f:
        f.write("#pragma once\n// Generated from %s; do not edit.\n" % source)
        f.write("inline constexpr int %s_WIDTH = %d;\n" % (name, width))
        f.write("inline constexpr int %s_HEIGHT = %d;\n" % (name, height))
        f.write("inline constexpr unsigned char %s[] = {\n  %s};\n" % (name, ",\n  ".join(lines)))


main()
