#!/usr/bin/env python3
"""Writes the PNG target's seeds: small pictures of every colour type and bit depth, plain and
interlaced, with palette, transparency and gamma chunks and rows of every filter type. Every
chunk carries its right checksum, so mutations start from files the reader takes whole.

Usage: make_png_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

# Colour type: the bit depths it allows and the samples a pixel has.
TYPES = {
    0: ([1, 2, 4, 8, 16], 1),  # grey
    2: ([8, 16], 3),  # RGB
    3: ([1, 2, 4, 8], 1),  # palette
    4: ([8, 16], 2),  # grey with alpha
    6: ([8, 16], 4),  # RGB with alpha
}
# Adam7 passes: first column, first row, column step, row step.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
          (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def sample(x, y, s, depth):
    return (x * 7 + y * 13 + s * 5) % (1 << depth)


def pack_row(pixels, depth, samples):
    """Pixels as lists of samples, packed most significant bits first."""
    if depth >= 8:
        size = depth // 8
        return b"".join(v.to_bytes(size, "big") for p in pixels for v in p)
    out, acc, bits = bytearray(), 0, 0
    for p in pixels:
        for v in p:
            acc, bits = (acc << depth) | v, bits + depth
            if bits == 8:
                out.append(acc)
                acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray([kind])
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - pred) & 0xFF)
    return bytes(out)


def image_data(width, height, depth, samples, interlaced, palette_size):
    bpp = max(1, depth * samples // 8)
    passes = PASSES if interlaced else [(0, 0, 1, 1)]
    raw, n = bytearray(), 0
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if not xs or not ys:
            continue
        prev = None
        for y in ys:
            pixels = [[sample(x, y, s, depth) % (palette_size or (1 << depth))
                       for s in range(samples)] for x in xs]
            row = pack_row(pixels, depth, samples)
            raw += filter_row(n % 5, row, prev, bpp)
            prev, n = row, n + 1
    return zlib.compress(bytes(raw), 9)


def make_png(width, height, kind, depth, interlaced, extras):
    samples = TYPES[kind][1]
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, kind, 0, 0,
                                      1 if interlaced else 0))
    if "gamma" in extras:
        out += chunk(b"gAMA", struct.pack(">I", 45455))
    palette_size = 0
    if kind == 3:
        palette_size = min(1 << depth, 6)
        out += chunk(b"PLTE", bytes((i * 40) % 256 for i in range(3 * palette_size)))
    if "trns" in extras:
        if kind == 3:
            out += chunk(b"tRNS", bytes([0, 128, 255][:palette_size]))
        elif kind == 0:
            out += chunk(b"tRNS", struct.pack(">H", 1))
        elif kind == 2:
            out += chunk(b"tRNS", struct.pack(">HHH", 1, 2, 3))
    if "text" in extras:
        out += chunk(b"tEXt", b"Comment\x00seed")
    data = image_data(width, height, depth, samples, interlaced, palette_size)
    if "split" in extras:  # image data over two chunks
        half = len(data) // 2
        out += chunk(b"IDAT", data[:half]) + chunk(b"IDAT", data[half:])
    else:
        out += chunk(b"IDAT", data)
    return out + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for kind, (depths, _) in TYPES.items():
        for depth in depths:
            for interlaced in (False, True):
                extras = {"gamma", "trns"} if interlaced else {"text", "split"}
                name = "c%d-d%d%s" % (kind, depth, "-adam7" if interlaced else "")
                png = make_png(9, 7, kind, depth, interlaced, extras)
                with open(os.path.join(folder, name + ".png"), "wb") as f:
                    f.write(png)


if __name__ == "__main__":
    main()
