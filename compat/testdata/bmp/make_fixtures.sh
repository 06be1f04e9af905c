#!/usr/bin/env bash
# (Files named bad_* are refused by Pillow and get no reference.)
# Makes the .bmp fixtures of compat/gdi_dib_test.cpp and their reference
# pixels. The pictures are written by ImageMagick (convert) and netpbm
# (ppmtobmp); the layouts neither writes (RLE4, top-down rows, a
# 108-byte header, 16-bit and 32-bit BI_RGB rows) are written by make_fixtures.py from Pillow's decoding
# of another fixture. Every reference NAME.ppm (binary PPM) is Pillow's
# decoding of NAME.bmp. Run from this folder; needs imagemagick, netpbm and
# python3-pil (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
# The Debian ImageMagick 6 (a "convert" earlier on PATH may be another program).
IM=convert-im6.q16
command -v "$IM" >/dev/null || IM=/usr/bin/convert
# The sources: 7 x 5 (rows not a multiple of 4 bytes) of four colours, of
# two colours, and of smooth colours.
$PY make_fixtures.py sources
"$IM" smooth.ppm -compress None BMP3:rgb24_im.bmp
"$IM" four.ppm -compress None BMP2:core24_im.bmp
"$IM" four.ppm -type Palette -compress None BMP3:pal4_im.bmp
"$IM" smooth.ppm -type Palette -compress None BMP3:pal8_im.bmp
"$IM" four.ppm -type Palette -compress RLE BMP3:rle8_im.bmp
"$IM" two.ppm -type Bilevel -compress None BMP3:pal1_im.bmp
# ImageMagick 6 marks these 5-5-5 rows BI_BITFIELDS without writing the
# masks: a file both readers refuse (no reference).
"$IM" smooth.ppm -define bmp:subtype=RGB555 BMP3:bad_rgb555_nomasks_im.bmp
"$IM" smooth.ppm -define bmp:subtype=RGB555 BMP:rgb555_v5_im.bmp
"$IM" smooth.ppm -define bmp:subtype=RGB565 BMP:rgb565_im.bmp
"$IM" smooth.ppm -alpha set -channel A -evaluate set 100% +channel BMP:argb32_v5_im.bmp
ppmtobmp -windows -bpp 24 smooth.ppm > rgb24_pbm.bmp
ppmtobmp -windows -bpp 4 four.ppm > pal4_pbm.bmp
ppmtobmp -windows -bpp 1 two.ppm > pal1_pbm.bmp
ppmtobmp -windows -bpp 8 smooth.ppm > pal8_pbm.bmp
$PY make_fixtures.py derived
$PY make_fixtures.py references
rm -f four.ppm two.ppm smooth.ppm
