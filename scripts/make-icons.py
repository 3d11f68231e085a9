#!/usr/bin/env python3
"""Draws the programs' icons (32 x 32, 32-bit with mask) into an output folder.

Usage: make-icons.py OUTDIR
Writes quorv.ico (the console), qvtray.ico (the tray agent), on.ico and
off.ico (the lockdown switch), adduser.ico, removeuser.ico, addapp.ico and
removeapp.ico (16 x 16 glyphs of the Programs page), uninstall.ico (the
uninstaller), default.ico (the default user picture) and UserIcon/*.ico
(pictures an administrator can pick),
and the shell controls' 16-colour bitmaps: floppy.bmp, hard.bmp, network.bmp,
cdrom.bmp, ram.bmp (16 x 11 drive pictures on pure blue) and smallimages.bmp
(three 16 x 16 tree pictures side by side on magenta).
"""
import math
import os
import struct
import sys

N = 32
SS = 4  # supersampling per axis


class Canvas:
    def __init__(self, n=N):
        self.n = n
        self.px = [[(0, 0, 0, 0)] * n for _ in range(n)]

    def shape(self, inside, color):
        """Paints color where inside(x, y) holds, anti-aliased by supersampling."""
        r, g, b = color
        for y in range(self.n):
            for x in range(self.n):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SS * SS)
                pr, pg, pb, pa = self.px[y][x]
                out_a = a + pa / 255 * (1 - a)
                mix = lambda c, pc: int(round((c * a + pc * pa / 255 * (1 - a)) / out_a))
                self.px[y][x] = (mix(r, pr), mix(g, pg), mix(b, pb), int(round(out_a * 255)))

    def circle(self, cx, cy, rad, color):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad, color)

    def ring(self, cx, cy, r_out, r_in, color):
        self.shape(lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out, color)

    def rect(self, x0, y0, x1, y1, color):
        self.shape(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, color)

    def ellipse(self, cx, cy, rx, ry, color):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, color)

    def poly(self, pts, color):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.shape(inside, color)

    def image(self):
        """The icon image: header, 32-bit colours and the AND mask (rows of 4 bytes)."""
        n = self.n
        xor = bytearray()
        mask = bytearray()
        for y in reversed(range(n)):
            bits = 0
            for x in range(n):
                r, g, b, a = self.px[y][x]
                xor += bytes((b, g, r, a))
                bits = (bits << 1) | (1 if a == 0 else 0)
            row_bits = (n + 31) // 32 * 32
            mask += (bits << (row_bits - n)).to_bytes(row_bits // 8, "big")
        header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        return header + xor + mask

    def ico(self):
        return ico_file([self])


def ico_file(canvases):
    """One .ico file holding one image per canvas."""
    out = struct.pack("<HHH", 0, 1, len(canvases))
    offset = 6 + 16 * len(canvases)
    images = [c.image() for c in canvases]
    for c, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.n, c.n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def person(c, body, face=(238, 200, 160), dx=0.0, scale=1.0):
    c.ellipse(16 + dx, 27, 11 * scale, 8 * scale, body)
    c.circle(16 + dx, 12, 6.5 * scale, face)


def lock(c, body, shackle):
    c.ring(16, 13, 8, 5, shackle)
    c.rect(6, 13, 26, 29, body)
    c.circle(16, 19.5, 2.5, (40, 40, 40))
    c.rect(15, 20, 17, 25, (40, 40, 40))


def app_icon():
    c = Canvas()
    person(c, (40, 90, 170), dx=-4, scale=0.9)
    lock_c = Canvas()
    c.ring(23, 17, 5, 3, (90, 90, 90))
    c.rect(16, 17, 30, 30, (214, 170, 40))
    c.circle(23, 22.5, 1.8, (60, 40, 0))
    return c


def tray_icon(n=N):
    """A screen with a padlock on it; also drawn at 16 x 16 for the notification area."""
    k = n / 32
    c = Canvas(n)
    sc = lambda *v: [x * k for x in v]
    c.rect(*sc(2, 4, 30, 24), (50, 50, 60))
    c.rect(*sc(4, 6, 28, 22), (90, 160, 220))
    c.rect(*sc(12, 24, 20, 27), (50, 50, 60))
    c.rect(*sc(7, 27, 25, 30), (50, 50, 60))
    c.ring(*sc(16, 12.5, 4.5, 2.5), (250, 250, 250))
    c.rect(*sc(10.5, 12.5, 21.5, 20.5), (250, 210, 50))
    c.rect(*sc(15, 15, 17, 18.5), (60, 40, 0))
    return c


def uninstall_icon():
    """The padlock, open, above a box the product goes back into."""
    c = Canvas()
    c.poly([(4, 20), (28, 20), (25, 30), (7, 30)], (150, 110, 60))
    c.rect(4, 18, 28, 21, (120, 85, 45))
    c.ring(12, 5, 6, 3.5, (110, 110, 110))
    c.rect(8, 9, 24, 17, (214, 170, 40))
    c.circle(16, 12.5, 1.8, (60, 40, 0))
    return c


def switch_icon(on):
    c = Canvas()
    lock(c, (60, 170, 70) if on else (190, 60, 50), (110, 110, 110))
    if not on:
        # The open shackle: a gap on the right.
        c.rect(21, 8, 27, 13, (0, 0, 0))
        c.px = [[(0, 0, 0, 0) if p[:3] == (0, 0, 0) else p for p in row] for row in c.px]
    return c


def add_user():
    c = Canvas()
    person(c, (40, 110, 60), dx=-3)
    c.rect(21, 4, 25, 16, (0, 150, 0))
    c.rect(17, 8, 29, 12, (0, 150, 0))
    return c


def remove_user():
    c = Canvas()
    person(c, (150, 60, 50), dx=-3)
    c.rect(17, 8, 29, 12, (200, 0, 0))
    return c


def program_glyph(add):
    """16 x 16: a program window with a plus (add) or a minus (remove) on it."""
    c = Canvas(16)
    c.rect(1, 2, 12, 12, (0, 0, 128))
    c.rect(2, 5, 11, 11, (255, 255, 255))
    sign = (0, 140, 0) if add else (200, 0, 0)
    c.rect(8, 11, 15, 13, sign)
    if add:
        c.rect(10.5, 8.5, 12.5, 15.5, sign)
    return c


def folder_glyph(mark):
    """16 x 16 glyphs of the Win 95 Folders page: a yellow folder with a mark
    ("browse": three dots, "explore": a lens, "add": a plus), a shortcut arrow
    ("shortcut") or a red cross ("remove")."""
    c = Canvas(16)
    if mark in ("browse", "explore", "add"):
        c.rect(1, 3, 7, 5, (160, 130, 0))
        c.rect(1, 4, 14, 13, (160, 130, 0))
        c.rect(2, 5, 13, 12, (250, 220, 80))
    if mark == "browse":
        for x in (4, 7, 10):
            c.rect(x, 8, x + 2, 10, (0, 0, 0))
    elif mark == "explore":
        c.ring(10, 10, 4, 2.5, (0, 0, 128))
        c.rect(12.5, 12.5, 15.5, 15.5, (0, 0, 128))
    elif mark == "add":
        c.rect(8, 11, 15, 13, (0, 140, 0))
        c.rect(10.5, 8.5, 12.5, 15.5, (0, 140, 0))
    elif mark == "shortcut":
        c.rect(1, 1, 14, 14, (0, 0, 0))
        c.rect(2, 2, 13, 13, (255, 255, 255))
        c.poly([(4, 11), (4, 7), (8, 5), (8, 3), (12, 6), (8, 9), (8, 7), (6, 8), (6, 11)], (0, 0, 160))
    elif mark == "remove":
        c.poly([(2, 3), (4, 1), (14, 11), (12, 13)], (200, 0, 0))
        c.poly([(12, 1), (14, 3), (4, 13), (2, 11)], (200, 0, 0))
    return c


def user_picture(body, face, hair=None, backdrop=None):
    c = Canvas()
    if backdrop:
        c.circle(16, 16, 15.5, backdrop)
    c.ellipse(16, 29, 12, 9, body)
    c.circle(16, 13, 7, face)
    if hair:
        c.shape(lambda x, y: (x - 16) ** 2 + (y - 11) ** 2 <= 56 and y <= 11, hair)
    return c


def shapes_picture(kind, color):
    c = Canvas()
    if kind == "star":
        pts = []
        for i in range(10):
            ang = -math.pi / 2 + i * math.pi / 5
            rad = 14 if i % 2 == 0 else 6
            pts.append((16 + rad * math.cos(ang), 16.5 + rad * math.sin(ang)))
        c.poly(pts, color)
    elif kind == "house":
        c.poly([(3, 15), (16, 3), (29, 15)], (170, 50, 40))
        c.rect(7, 15, 25, 29, color)
        c.rect(13, 20, 19, 29, (110, 70, 30))
    elif kind == "sun":
        for i in range(8):
            ang = i * math.pi / 4
            c.poly([(16 + 15 * math.cos(ang), 16 + 15 * math.sin(ang)),
                    (16 + 8 * math.cos(ang + 0.35), 16 + 8 * math.sin(ang + 0.35)),
                    (16 + 8 * math.cos(ang - 0.35), 16 + 8 * math.sin(ang - 0.35))], color)
        c.circle(16, 16, 8, color)
    return c


# The standard 16-colour palette; pictures below are drawn with one letter per
# pixel: . background, K black, r dark red, D dark green, O olive, N navy,
# P purple, T teal, S silver, G grey, R red, L lime, Y yellow, B blue,
# M magenta, C cyan, W white.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LETTERS = "KrDONPTSGRLYBMCW"


def bmp16(rows, background):
    """A 4-bit BMP of the letter rows; '.' is the background palette index."""
    h = len(rows)
    w = len(rows[0])
    assert all(len(r) == w for r in rows), rows
    stride = ((w + 7) // 8) * 4
    data = bytearray()
    for row in reversed(rows):
        idx = [background if ch == "." else LETTERS.index(ch) for ch in row]
        line = bytearray()
        for i in range(0, w, 2):
            hi = idx[i]
            lo = idx[i + 1] if i + 1 < w else 0
            line.append((hi << 4) | lo)
        line += bytes(stride - len(line))
        data += line
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + pal + data


DRIVES = {
    "floppy.bmp": [
        "....KKKKKKKKK...",
        "....KNGSSSGNNK..",
        "....KNGSKSGNNK..",
        "....KNGSSSGNNK..",
        "....KNNNNNNNNK..",
        "....KNWWWWWWNK..",
        "....KNWKKKKWNK..",
        "....KNWWWWWWNK..",
        "....KNWKKKWWNK..",
        "....KNWWWWWWNK..",
        "....KKKKKKKKKK..",
    ],
    "hard.bmp": [
        "................",
        "................",
        "................",
        ".KKKKKKKKKKKKKK.",
        ".KWWWWWWWWWWWGK.",
        ".KWSSSSSSSSSSGK.",
        ".KWSSSSSSSSLLGK.",
        ".KWGGGGGGGGGGGK.",
        ".KKKKKKKKKKKKKK.",
        "................",
        "................",
    ],
    "network.bmp": [
        "................",
        ".KKKKKKKKKKKKKK.",
        ".KWWWWWWWWWWWGK.",
        ".KWSSSSSSSSSSGK.",
        ".KWSSSSSSSSLLGK.",
        ".KWGGGGGGGGGGGK.",
        ".KKKKKKKKKKKKKK.",
        ".......TT.......",
        ".......TT.......",
        "TTTTTTTTTTTTTTTT",
        "................",
    ],
    "cdrom.bmp": [
        ".....SSSSSS.....",
        "...SSWWWWWWSS...",
        "..SWWWCCWWWWGS..",
        ".SWWWCCSSWWWWGS.",
        ".SWWCCSKKSYWWGS.",
        ".SWWCCSKKSYYWGS.",
        ".SWWWCSSSYYWWGS.",
        "..SWWWWWYYWWGS..",
        "...SSWWWWWGSS...",
        ".....SSSSSS.....",
        "................",
    ],
    "ram.bmp": [
        "................",
        "................",
        "DDDDDDDDDDDDDDDD",
        "DKKKDKKKDKKKDKKD",
        "DKKKDKKKDKKKDKKD",
        "DKKKDKKKDKKKDKKD",
        "DDDDDDDDDDDDDDDD",
        "YDYDYDYDYDYDYDYD",
        "YDYDYDYDYDYDYDYD",
        "................",
        "................",
    ],
}

TREE_PICTURES = [
    [  # a closed yellow folder
        "................",
        "................",
        "..KKKKK.........",
        ".KYWYWYK........",
        "KYWYWYWYKKKKKK..",
        "KWWWWWWWWWWWWYK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KYOOOOOOOOOOOOK.",
        ".KKKKKKKKKKKKKK.",
        "................",
        "................",
    ],
    [  # a folder with a program window in front
        "................",
        "..KKKKK.........",
        ".KYWYWYK........",
        "KYWYWYWYKKKKKK..",
        "KWWWWWWWWWWWWYK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYKKKKKKKKKK",
        "KWYYYYKNNNNNWNWK",
        "KWYYYYKKKKKKKKKK",
        "KWYYYYKWWWWWWWWK",
        "KWYYYYKWWWWWWWWK",
        "KYOOOOKWWWWWWWWK",
        ".KKKKKKWWWWWWWWK",
        "......KKKKKKKKKK",
        "................",
        "................",
    ],
    [  # a program window
        "................",
        "................",
        "KKKKKKKKKKKKKKKK",
        "KNNNNNNNNNNWKWKK",
        "KNNNNNNNNNNWKWKK",
        "KKKKKKKKKKKKKKKK",
        "KWWWWWWWWWWWWWGK",
        "KWWWWWWWWWWWWWGK",
        "KWWWWWWWWWWWWWGK",
        "KWWWWWWWWWWWWWGK",
        "KWWWWWWWWWWWWWGK",
        "KWWWWWWWWWWWWWGK",
        "KGGGGGGGGGGGGGGK",
        "KKKKKKKKKKKKKKKK",
        "................",
        "................",
    ],
]


def write_bitmaps(out):
    blue = PALETTE.index((0, 0, 255))
    magenta = PALETTE.index((255, 0, 255))
    for name, rows in DRIVES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bmp16(rows, blue))
    strip = ["".join(p[y] for p in TREE_PICTURES) for y in range(16)]
    with open(os.path.join(out, "smallimages.bmp"), "wb") as f:
        f.write(bmp16(strip, magenta))


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "UserIcon"), exist_ok=True)
    files = {
        "quorv.ico": app_icon(),
        "on.ico": switch_icon(True),
        "off.ico": switch_icon(False),
        "adduser.ico": add_user(),
        "removeuser.ico": remove_user(),
        "addapp.ico": program_glyph(True),
        "removeapp.ico": program_glyph(False),
        "uninstall.ico": uninstall_icon(),
        "browsedir.ico": folder_glyph("browse"),
        "explore.ico": folder_glyph("explore"),
        "addshortcut.ico": folder_glyph("shortcut"),
        "addfolder.ico": folder_glyph("add"),
        "removeitem.ico": folder_glyph("remove"),
        "default.ico": user_picture((70, 110, 180), (238, 200, 160), backdrop=(200, 215, 235)),
        "UserIcon/Blue.ico": user_picture((40, 80, 200), (238, 200, 160), hair=(90, 60, 30)),
        "UserIcon/Green.ico": user_picture((40, 150, 70), (200, 150, 110), hair=(30, 30, 30)),
        "UserIcon/Red.ico": user_picture((190, 50, 50), (238, 200, 160), hair=(220, 180, 60)),
        "UserIcon/Star.ico": shapes_picture("star", (240, 200, 40)),
        "UserIcon/House.ico": shapes_picture("house", (230, 220, 190)),
        "UserIcon/Sun.ico": shapes_picture("sun", (250, 170, 30)),
    }
    for name, canvas in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(canvas.ico())
    write_bitmaps(out)
    # The tray agent's picture in both sizes: the notice shows the large one,
    # the notification area the small one.
    with open(os.path.join(out, "qvtray.ico"), "wb") as f:
        f.write(ico_file([tray_icon(32), tray_icon(16)]))


if __name__ == "__main__":
    main()
