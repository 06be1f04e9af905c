# Checks a downloaded TrueType font against the font file it came from, with
# fontTools as the independent reader. Arguments: the font file, the face's
# number in a collection (0 for a single font), the header bytes as sent
# (the PCL XL font header with its "GT" segment) and the glyphs as sent
# (records of: glyph index u16, length u32, outline bytes; big-endian).
# The segment's tables and the glyphs are rebuilt into an sfnt that
# fontTools must parse; prints one "name value" line per finding.
import io
import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import SFNTWriter, calcChecksum

font_path, face, header_path, glyphs_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
orig = TTFont(font_path, fontNumber=face, lazy=True)
header = open(header_path, 'rb').read()
seg_size = struct.unpack('>I', header[10:14])[0]
seg = header[14:14 + seg_size]
print('end_segment', header[14 + seg_size:14 + seg_size + 6].hex())
version, n, search, selector, shift = struct.unpack('>IHHHH', seg[:12])
print('n', n)
tables = {}
for i in range(n):
    tag, checksum, offset, length = struct.unpack('>4sIII', seg[12 + 16 * i:28 + 16 * i])
    name = tag.decode('latin-1')
    if tag == b'\0\0\0\0':
        print('empty_entry', i)
        continue
    if tag == b'gdir':
        print('gdir', checksum, offset, length)
        continue
    data = seg[offset:offset + length]
    same = data == orig.reader[name]
    # The file's own checksum of "head" is taken with checkSumAdjustment 0.
    stored = calcChecksum(data[:8] + b'\0\0\0\0' + data[12:]) if name == 'head' else calcChecksum(data)
    print('table', name.strip(), int(same), int(checksum == calcChecksum(data)),
          int(stored == orig.reader.tables[name].checkSum))
    tables[name] = data

glyphs = {}
raw = open(glyphs_path, 'rb').read()
at = 0
while at < len(raw):
    gid, length = struct.unpack('>HI', raw[at:at + 6])
    glyphs[gid] = raw[at + 6:at + 6 + length]
    at += 6 + length

num_glyphs = struct.unpack('>H', tables['maxp'][4:6])[0]
long_loca = struct.unpack('>h', tables['head'][50:52])[0] != 0
glyf = b''
offsets = []
for gid in range(num_glyphs):
    offsets.append(len(glyf))
    data = glyphs.get(gid, b'')
    glyf += data + b'\0' * (-len(data) % 4)
offsets.append(len(glyf))
loca = b''.join(struct.pack('>I' if long_loca else '>H', o if long_loca else o // 2) for o in offsets)
tables['glyf'] = glyf
tables['loca'] = loca
if 'hhea' not in tables:
    tables['hhea'] = orig.reader['hhea']
    tables['hmtx'] = orig.reader['hmtx']
out = io.BytesIO()
writer = SFNTWriter(out, len(tables))
for name in sorted(tables):
    writer[name] = tables[name]
writer.close()
rebuilt = TTFont(io.BytesIO(out.getvalue()))
print('numGlyphs', rebuilt['maxp'].numGlyphs, orig['maxp'].numGlyphs)
print('indexToLocFormat', rebuilt['head'].indexToLocFormat, orig['head'].indexToLocFormat)
orig_loca = orig['loca']
orig_glyf = orig.reader['glyf']
order = orig.getGlyphOrder()
for gid, data in sorted(glyphs.items()):
    start, end = orig_loca[gid], orig_loca[gid + 1]
    name = order[gid]
    rebuilt_glyph = rebuilt['glyf'][rebuilt.getGlyphOrder()[gid]]
    print('glyph', gid, int(data == orig_glyf[start:end]), rebuilt_glyph.numberOfContours,
          int(rebuilt['hmtx'][rebuilt.getGlyphOrder()[gid]] == orig['hmtx'][name]))
    print('metrics', gid, orig['hmtx'][name][0], orig['hmtx'][name][1])
