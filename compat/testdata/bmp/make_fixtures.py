"""Sources, hand-written layouts and Pillow's reference pixels of the .bmp
fixtures (see make_fixtures.sh)."""
import glob
import struct
import sys

W, H = 7, 5


def ppm(name, pixel):
    with open(name, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H))
        for y in range(H):
            for x in range(W):
                f.write(bytes(pixel(x, y)))


def sources():
    four = [(255, 0, 0), (0, 128, 0), (0, 0, 255), (250, 240, 10)]
    ppm("four.ppm", lambda x, y: four[(x + 2 * y) % 4 if x != 3 else (y % 2)])
    ppm("two.ppm", lambda x, y: (0, 0, 0) if (x * y + x) % 3 == 0 else (255, 255, 255))
    ppm("smooth.ppm", lambda x, y: (x * 36, y * 60, 255 - x * 30 - y * 10))


def derived():
    from PIL import Image
    # Top-down 24-bit rows: the 24-bit file with its rows reversed and the
    # height negated.
    data = bytearray(open("rgb24_im.bmp", "rb").read())
    off = struct.unpack_from("<I", data, 10)[0]
    stride = (W * 3 + 3) // 4 * 4
    rows = [bytes(data[off + i * stride: off + (i + 1) * stride]) for i in range(H)]
    struct.pack_into("<i", data, 22, -H)
    data[off:off + H * stride] = b"".join(reversed(rows))
    open("topdown24.bmp", "wb").write(bytes(data))
    # RLE4 of the four-colour picture: per row a run of one pixel, four
    # pixels as they stand, a run of two alternating pixels and an end of
    # line. (Pillow misreads odd-length literals and deltas, so the
    # fixture has neither; compat/gdi_dib_test.cpp covers them by hand.)
    im = Image.open("pal4_im.bmp")
    pal = im.getpalette()[:12]
    idx = list(im.getdata())
    out = bytearray()
    for y in reversed(range(H)):
        r = idx[y * W:(y + 1) * W]
        out += bytes([1, r[0] << 4])
        out += bytes([0, 4, (r[1] << 4) | r[2], (r[3] << 4) | r[4]])
        out += bytes([2, (r[5] << 4) | r[6], 0, 0])
    out += bytes([0, 1])
    table = b"".join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(4))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 2, len(out), 2835, 2835, 4, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(table) + len(out), 0, 0, 14 + 40 + len(table))
    open("rle4.bmp", "wb").write(head + info + table + out)
    # A 108-byte header over 16-bit 5-6-5 rows.
    src = Image.open("smooth.ppm")
    stride16 = (W * 2 + 3) // 4 * 4
    bits = bytearray()
    for y in reversed(range(H)):
        line = bytearray()
        for x in range(W):
            r, g, b = src.getpixel((x, y))
            line += struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
        bits += line + bytes(stride16 - len(line))
    v4 = struct.pack("<IiiHHIIiiII", 108, W, H, 1, 16, 3, len(bits), 2835, 2835, 0, 0)
    v4 += struct.pack("<IIII", 0xF800, 0x07E0, 0x001F, 0) + struct.pack("<I", 0x73524742) + bytes(36 + 12)
    head = struct.pack("<2sIHHI", b"BM", 14 + 108 + len(bits), 0, 0, 14 + 108)
    open("rgb565_v4.bmp", "wb").write(head + v4 + bits)
    # 8-bit rows with a table of only the colours used (biClrUsed 35 of 256).
    data = open("pal8_im.bmp", "rb").read()
    off = struct.unpack_from("<I", data, 10)[0]
    rowsbits = data[off:]
    used = max(rowsbits[i * 8 + x] for i in range(H) for x in range(W)) + 1
    info = bytearray(data[14:54])
    struct.pack_into("<I", info, 32, used)
    table = data[54:54 + 4 * used]
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(table) + len(rowsbits), 0, 0, 14 + 40 + len(table))
    open("pal8_small.bmp", "wb").write(head + bytes(info) + table + rowsbits)
    # 32-bit BI_RGB rows (blue, green, red, 0).
    bits = bytearray()
    for y in reversed(range(H)):
        for x in range(W):
            r, g, b = src.getpixel((x, y))
            bits += bytes([b, g, r, 0])
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 32, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(bits), 0, 0, 14 + 40)
    open("rgb32.bmp", "wb").write(head + info + bits)
    # 16-bit BI_RGB rows (5-5-5 without masks) under a 40-byte header.
    bits = bytearray()
    for y in reversed(range(H)):
        line = bytearray()
        for x in range(W):
            r, g, b = src.getpixel((x, y))
            line += struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
        bits += line + bytes(stride16 - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 16, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(bits), 0, 0, 14 + 40)
    open("rgb555.bmp", "wb").write(head + info + bits)


def references():
    from PIL import Image
    for name in sorted(glob.glob("*.bmp")):
        if name.startswith("bad_"):
            continue
        im = Image.open(name).convert("RGB")
        with open(name[:-4] + ".ppm", "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % im.size)
            f.write(im.tobytes())


{"sources": sources, "derived": derived, "references": references}[sys.argv[1]]()
