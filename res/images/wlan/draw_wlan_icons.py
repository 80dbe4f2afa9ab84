#!/usr/bin/env python3
"""Draws the access-point list's icons: signal bars (PNG 145 to 148, one to four bars lit) and the
padlock (PNG 144), 16 x 16 with transparency. The padlock fills the lower left of its square so
that it covers the weak end of the bars it is drawn over. Run it here to redraw the files:
    python3 draw_wlan_icons.py
"""
import struct
import zlib

SIZE = 16
CLEAR = (0, 0, 0, 0)
LIT = (0, 122, 204, 255)
UNLIT = (196, 202, 210, 255)
EDGE = (96, 70, 12, 255)
BODY = (232, 178, 40, 255)
SHINE = (250, 222, 130, 255)
HOLE = (70, 48, 6, 255)


def png(pixels):
    rows = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def blank():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def signal(lit):
    image = blank()
    # Four bars, 3 pixels wide with a 1-pixel gap, rising to the right from the bottom row 14.
    for bar in range(4):
        left = 1 + 4 * bar
        height = 4 + 3 * bar
        colour = LIT if bar < lit else UNLIT
        for y in range(15 - height, 15):
            for x in range(left, left + 3):
                image[y][x] = colour
    return image


def padlock():
    image = blank()
    # Shackle: an arch over the body, rows 6 to 9, columns 1 to 7.
    for y in range(6, 10):
        for x in (1, 2, 6, 7):
            image[y][x] = EDGE
    for x in range(2, 7):
        image[5][x] = EDGE
    for x in range(3, 6):
        image[6][x] = CLEAR
    # Body: rows 9 to 15, columns 0 to 8, outlined.
    for y in range(9, 16):
        for x in range(0, 9):
            edge = y in (9, 15) or x in (0, 8)
            image[y][x] = EDGE if edge else BODY
    for x in range(1, 8):
        image[10][x] = SHINE
    # Keyhole.
    image[12][4] = HOLE
    image[13][4] = HOLE
    return image


def main():
    files = {"lock_144.png": padlock()}
    for lit in range(1, 5):
        files["signal%d_%d.png" % (lit, 144 + lit)] = signal(lit)
    for name, image in files.items():
        with open(name, "wb") as out:
            out.write(png(image))


if __name__ == "__main__":
    main()
