#!/usr/bin/env bash
# Makes the bitmap-watermark fixtures with ImageMagick: small pictures in
# each layout the loader takes, and beside each its pixels as ImageMagick
# reads them back (.rgb: red, green, blue per pixel, top row first), which
# the tests compare the loader's bitmap with.
set -euo pipefail
cd "$(dirname "$0")"
# A 5 x 4 picture of 20 distinct colours, greys among them.
cat > colours.ppm <<'PPM'
P3
5 4
255
255 0 0   0 255 0   0 0 255   128 128 128   255 255 0
10 20 30  200 100 50  0 0 0   255 255 255   60 60 60
1 2 3     250 5 128   33 66 99  7 7 7       90 180 45
12 200 7  40 41 42    99 1 250  180 90 10   3 3 200
PPM
convert colours.ppm -type palette -colors 256 -compress none BMP3:palette8.bmp
convert colours.ppm -colors 16 -type palette -define bmp:bits-per-pixel=4 -compress none BMP3:palette4.bmp
convert colours.ppm -monochrome -compress none BMP3:mono1.bmp
convert colours.ppm -type palette -compress none BMP2:core8.bmp
for w in 1 2 3 4; do
  convert colours.ppm -crop "${w}x4+0+0" +repage -type truecolor -compress none BMP3:"rgb24_w$w.bmp"
done
for f in palette8 palette4 mono1 core8 rgb24_w1 rgb24_w2 rgb24_w3 rgb24_w4; do
  convert "$f.bmp" -depth 8 "rgb:$f.rgb"
done
rm colours.ppm
