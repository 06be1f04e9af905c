#!/bin/sh
# Makes font_sub_table_two_entries.bin: the "FontSubTable" printer data of a
# two-entry font-substitution table, written by iconv apart from the
# table's own writer that the tests compare with it. The entries, in the
# table's key order (by UTF-16 code unit: "A" 0x0041 before "明" 0x660E):
#
#   TrueType "Arial"  -> device font file "Helvetica"
#   TrueType "明朝"   -> device font file "Mincho"
#
# each name with its zero terminator, then one more zero character.
#
# Usage: font_sub_table_two_entries.sh [FILE]   (default: the .bin beside it)
set -eu
out=${1:-$(dirname "$0")/font_sub_table_two_entries.bin}
printf 'Arial\000Helvetica\000\346\230\216\346\234\235\000Mincho\000\000' | iconv -f UTF-8 -t UTF-16LE > "$out"
