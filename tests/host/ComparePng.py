#!/usr/bin/env python3
"""Compares two 8-bit RGB or RGBA PNG pictures of the same size with a small tolerance: a pixel
differs when one of its channels differs by more than TOLERANCE, and the pictures match when no
more than SHARE of their pixels differ. Exit status 0 when they match, 1 when not.

    ComparePng.py PICTURE REFERENCE
"""
import struct
import sys
import zlib

TOLERANCE = 48
SHARE = 0.002


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA pictures without interlace are read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def main():
    picture, reference = sys.argv[1], sys.argv[2]
    w1, h1, c1, a = read_png(picture)
    w2, h2, c2, b = read_png(reference)
    if (w1, h1) != (w2, h2):
        print(f"{picture}: {w1} x {h1}, the reference {w2} x {h2}")
        return 1
    differing = 0
    for y in range(h1):
        ra, rb = a[y], b[y]
        for x in range(w1):
            pa, pb = ra[x * c1:x * c1 + 3], rb[x * c2:x * c2 + 3]
            if any(abs(p - q) > TOLERANCE for p, q in zip(pa, pb)):
                differing += 1
    share = differing / (w1 * h1)
    print(f"{picture}: {differing} of {w1 * h1} pixels differ from {reference} ({share:.4%})")
    return 0 if share <= SHARE else 1


if __name__ == "__main__":
    sys.exit(main())
