#!/usr/bin/env python3
"""Builds special_pages_summary.bin: a "SpecialPagesSummary" value of three
records (a front cover, an insert after page 3, an exception over pages 5
to 7), packed with struct from the record tables of the value's layout
alone, apart from the writer that the tests compare with it.

Every enumerated field holds a number of its own, so a field written at the
wrong offset or taken from the wrong map shows. The numbers are the
"*Value:" numbers of the options of the tests' model and of the sample
model (data/sample):

  CoverOptions FrontOnly 1            SPPaperSize A4 9, A3 8, SpecifySize 256
  SPPaperColor White 1, Blue 2,       SPPaperType Plain 1, Tab2 0x12,
    Custom1 0x21                        Custom1 0x31
  CoverPrintingOptions Printed 0x42
  InsertOptions After 6               ExceptionDuplex Simplex 0x51
  SPTray8Inserter Off 0x60, On 0x61   Units Millimeter 0x70, Inches 0x71,
                                        Point 0x72

Usage: special_pages_summary.py [FILE]   (default: the .bin beside it;
"-" writes the bytes as hexadecimal digits to standard output)
"""
import os
import struct
import sys

SIZE = 8283

# Cover, 14 bytes: type, length, cover options, int16 paper size, colour,
# paper type, printing option, tray, units, uint16 custom length, uint16
# custom width.
COVER = struct.pack("<BBBhBBBBBHH", 1, 14, 1, 256, 2, 1, 0x42, 0x60, 0x70, 2970, 2100)
# Insert, 17 bytes: type, length, insert options, int16 paper size, colour,
# paper type, tray, units, uint16 quantity, uint16 page, uint16 custom
# length, uint16 custom width.
INSERT = struct.pack("<BBBhBBBBHHHH", 3, 17, 6, 9, 0x21, 0x12, 0x61, 0x71, 2, 3, 1000, 900)
# Exception, 16 bytes: type, length, int16 paper size, colour, paper type,
# duplex, units, uint16 first page, uint16 last page, uint16 custom length,
# uint16 custom width.
EXCEPTION = struct.pack("<BBhBBBBHHHH", 4, 16, 8, 1, 0x31, 0x51, 0x72, 5, 7, 1234, 567)

assert (len(COVER), len(INSERT), len(EXCEPTION)) == (14, 17, 16)

value = struct.pack("<I", 3) + COVER + INSERT + EXCEPTION + b"\0"
value += bytes(SIZE - len(value))
assert len(value) == SIZE

target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               "special_pages_summary.bin")
if target == "-":
    sys.stdout.write(value.hex() + "\n")
else:
    with open(target, "wb") as out:
        out.write(value)
