#!/usr/bin/env python3
"""Reads a favorites export file with Python's own INI reader and prints
what it holds: one line per key, "SECTION KEY VALUE", each the hexadecimal
digits of its UTF-8 bytes ("-" for an empty text), sections and keys in
file order. The file is UTF-16 (it begins with its byte-order mark); keys
keep their case."""
import configparser
import sys


def hexed(text):
    return text.encode("utf-8").hex() or "-"


def main():
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    with open(sys.argv[1], encoding="utf-16") as f:
        parser.read_file(f)
    for section in parser.sections():
        for key, value in parser.items(section):
            print(hexed(section), hexed(key), hexed(value))


if __name__ == "__main__":
    main()
