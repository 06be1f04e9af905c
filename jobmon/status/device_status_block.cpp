/*
 * Turns the text of an "STS:" field into a DeviceStatusBlock and the codes in it into the
 * monitor's values. DecodeStatusBlock cuts the text, has DecodeBase64NoPad make bytes of it and
 * reads the fields through a FieldReader. The remaining functions work on single fields of the
 * result and keep no state between calls; codes without a table row get a fixed fallback. The
 * caller has to derive trayIndex from the mapped status before DrumSupplyError can tell a
 * tray-related status from another.
 */
#include "jobmon/status/device_status_block.h"

#include <array>

namespace jobmon {
namespace {

// Gives -1 for a character outside the alphabet, '=' included; callers test for a negative value
// before using it as six bits.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Reads big-endian fields at fixed offsets, each only when the block holds
// it; the first field past the end fails the reader for good.
class FieldReader {
 public:
  // Keeps a reference only, so the vector must outlive the reader and keep its size.
  explicit FieldReader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  BYTE U8(size_t at) { return Has(at, 1) ? bytes_[at] : 0; }
  WORD U16(size_t at) { return Has(at, 2) ? static_cast<WORD>(bytes_[at] << 8 | bytes_[at + 1]) : 0; }
  DWORD U32(size_t at) {
    if (!Has(at, 4)) return 0;
    // Each byte is widened before the shift: as a signed int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    return DWORD{bytes_[at]} << 24 | DWORD{bytes_[at + 1]} << 16 | DWORD{bytes_[at + 2]} << 8 | bytes_[at + 3];
  }

 private:
  // Every read asks here before it indexes. Once ok_ is false, later reads return 0 even where the
  // bytes exist, so one check of ok() after the last field is enough.
  bool Has(size_t at, size_t width) {
    if (at + width > bytes_.size()) ok_ = false;
    return ok_;
  }
  const std::vector<BYTE>& bytes_;
  bool ok_ = true;
};

struct StatusRange {
  WORD last;  // the range runs from the previous row's last + 1
  WORD status;
};

// The rows must ascend and end at exactly 256: a gap cannot be expressed, and a larger last value
// would write past the 257 entries. For example, {64, 7}, {65, 12}, {67, 7} give 7 for 0 to 64, 12
// for 65 and 7 for 66 and 67.
constexpr StatusRange kRawStatusRanges[] = {
    {64, 7},   {65, 12},  {67, 7},   {68, 13},  {69, 22},  {73, 7},   {74, 4},   {88, 9},   {97, 41},  {116, 19},
    {132, 14}, {141, 13}, {146, 21}, {147, 23}, {148, 24}, {149, 25}, {150, 26}, {151, 22}, {152, 27}, {153, 22},
    {161, 14}, {165, 16}, {169, 10}, {170, 39}, {171, 29}, {172, 28}, {173, 39}, {175, 46}, {176, 38}, {177, 58},
    {178, 33}, {179, 34}, {185, 35}, {188, 36}, {189, 34}, {197, 36}, {199, 7},  {203, 54}, {206, 58}, {208, 41},
    {210, 44}, {211, 4},  {216, 46}, {217, 44}, {219, 56}, {223, 49}, {227, 58}, {228, 27}, {229, 52}, {235, 50},
    {236, 52}, {242, 58}, {243, 41}, {244, 44}, {255, 58}, {256, 0},
};

// The 257 entries, built once from the ranges.
const std::array<WORD, 257>& RawStatusCodeMap() {
  // Initialisation of a local static runs once even when several threads arrive together, so
  // readers need no lock.
  static const std::array<WORD, 257> map = [] {
    std::array<WORD, 257> m{};
    DWORD from = 0;
    for (const StatusRange& r : kRawStatusRanges) {
      for (DWORD i = from; i <= r.last; ++i) m[i] = r.status;
      from = r.last + 1u;
    }
    return m;
  }();
  return map;
}

// Codes 28 to 33 repeat the papers of codes 2, 6, 18, 20, 21 and 22 with the two sides exchanged
// and orientation 2. Codes 25 and 26 have no fixed size and carry -1.
constexpr TrayMediaRow kTrayMedia[] = {
    {1, 8, 24, 4200, 2970, 3},         {2, 9, 25, 2970, 2100, 3},         {3, 11, 26, 2100, 1480, 3},
    {4, 12, 85, 3640, 2570, 3},        {5, 13, 86, 2570, 1820, 3},        {6, 1, 1, 2794, 2159, 3},
    {7, 4, 10001, 4318, 2794, 3},      {8, 41, 10002, 3302, 2159, 3},     {9, 5, 2, 3556, 2159, 3},
    {10, 1234, 10012, 4530, 3280, 3},  {11, 58, 10009, 4572, 3048, 3},    {12, 1236, 10011, 4572, 3200, 3},
    {13, 7, 10014, 2667, 1842, 3},     {14, 34, 46, 2500, 1760, 3},       {15, 43, 10003, 1480, 1000, 3},
    {16, 69, 10015, 2000, 1480, 3},    {17, 20, 5, 2413, 1048, 3},        {18, 37, 12, 1905, 984, 3},
    {19, 28, 66, 2290, 1620, 3},       {20, 27, 70, 2200, 1100, 3},       {21, 31, 10015, 1620, 1140, 3},
    {22, 1237, 10015, 1480, 980, 3},   {23, 91, 10015, 2350, 1050, 3},    {24, 1239, 10015, 2350, 1200, 3},
    {25, 256, 10004, -1, -1, 1},       {26, 1238, 10015, -1, -1, 1},      {27, 73, 10015, 2350, 1200, 3},
    {28, 9, 25, 2100, 2970, 2},        {29, 1, 1, 2159, 2794, 2},         {30, 37, 12, 984, 1905, 2},
    {31, 27, 70, 1100, 2200, 2},       {32, 31, 10015, 1140, 1620, 2},    {33, 1237, 10015, 980, 1480, 2},
};
constexpr TrayMediaRow kTrayMediaEnd = {0, -1, 10000, -1, -1, 3};

// The media type equals the code except for code 2 (32) and code 21 (2), so it cannot be replaced
// by the code. All codes from 1 to 31 are present, which leaves 0 as the only 5-bit code without a
// row.
constexpr TrayPaperTypeRow kTrayPaperTypes[] = {
    {1, 0, 1},    {2, 42, 32},  {3, 6, 3},    {4, 1, 4},    {5, 39, 5},   {6, 4, 6},    {7, 5, 7},    {8, 23, 8},
    {9, 10, 9},   {10, 13, 10}, {11, 12, 11}, {12, 24, 12}, {13, 19, 13}, {14, 3, 14},  {15, 7, 15},  {16, 27, 16},
    {17, 29, 17}, {18, 25, 18}, {19, 26, 19}, {20, 33, 20}, {21, 2, 2},   {22, 31, 22}, {23, 35, 23}, {24, 32, 24},
    {25, 41, 25}, {26, 34, 26}, {27, 36, 27}, {28, 37, 28}, {29, 51, 29}, {30, 38, 30}, {31, 40, 31},
};
// The type byte is 15 because 0 already belongs to code 1.
constexpr TrayPaperTypeRow kTrayPaperTypeNone = {0, 15, 0};

constexpr BYTE kPeriodicCodes[5] = {1, 2, 10, 0, 16};

// The periodic-change code of a 3-bit value; values past the table's five
// entries have none (0).
BYTE PeriodicCode(unsigned v) { return v < 5 ? kPeriodicCodes[v] : 0; }

}  // namespace

// Works in groups of four characters, each giving three bytes. On failure `out` may hold the bytes
// of earlier groups; an empty value succeeds with no bytes.
bool DecodeBase64NoPad(std::string_view value, std::vector<BYTE>* out) {
  out->clear();
  out->reserve(value.size() / 4 * 3 + 3);
  size_t i = 0;
  while (i < value.size()) {
    const int first = Base64Value(value[i]);
    if (first < 0) {  // skipped at the start of a group
      ++i;
      continue;
    }
    // The -1 marks places the value does not reach; they count as zero bits below, and n decides
    // how many bytes are real.
    int v[4] = {first, -1, -1, -1};
    size_t n = 1;
    for (; n < 4 && i + n < value.size(); ++n) {
      v[n] = Base64Value(value[i + n]);
      if (v[n] < 0) return false;
    }
    // A group cut short by the end of the value carries n - 1 bytes; a lone
    // character carries none.
    if (n == 1) return false;
    // Four 6-bit values make 24 bits, sent out from the top. "QUI" is 16, 20 and 8, and with n = 3
    // gives the two bytes 0x41 and 0x42.
    const uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1] < 0 ? 0 : v[1]) << 12 |
                          uint32_t(v[2] < 0 ? 0 : v[2]) << 6 | uint32_t(v[3] < 0 ? 0 : v[3]);
    out->push_back(static_cast<BYTE>(bits >> 16));
    if (n > 2) out->push_back(static_cast<BYTE>(bits >> 8));
    if (n > 3) out->push_back(static_cast<BYTE>(bits));
    i += n;
  }
  return true;
}

bool DecodeStatusBlock(std::string_view value, DeviceStatusBlock* block) {
  if (!block) return false;
  // The cut is needed because a ';' at the start of a group would be skipped by the decoder and
  // the text after it taken for data.
  const size_t end = value.find(';');
  if (end != std::string_view::npos) value = value.substr(0, end);
  std::vector<BYTE> bytes;
  if (!DecodeBase64NoPad(value, &bytes)) return false;
  FieldReader r(bytes);
  // Filled as a local and copied out only after every field was found, so a failed decode leaves
  // the caller's block as it was.
  DeviceStatusBlock b{};
  b.rawStatus = r.U32(0);
  b.hwErrorClass = r.U16(4);
  b.hwErrorCode = r.U16(6);
  b.hwErrorDetail = r.U32(8);
  b.format = r.U8(12);
  b.jobState = r.U8(13);
  b.memory = r.U8(14);
  b.cover = r.U16(15);
  for (int i = 0; i < 4; ++i) b.toner[i] = r.U16(17 + 2 * i);
  for (int i = 0; i < 4; ++i) b.drum[i] = r.U16(25 + 2 * i);
  // The device sends a 16-bit word at 33; the state is its low byte.
  b.periodicState = static_cast<BYTE>(r.U16(33));
  b.periodicWord = r.U16(35);
  b.reserved37 = r.U32(37);
  for (int i = 0; i < 4; ++i) {
    // A tray takes six bytes, a word and a DWORD, so the four start at 42, 48, 54 and 60 and end
    // where currentFeeder begins. Bytes 41 and 76 are not read.
    b.trays[i].word = r.U16(42 + 6 * i);
    b.trays[i].extra = r.U32(44 + 6 * i);
  }
  b.currentFeeder = r.U16(66);
  b.options = r.U16(68);
  b.paperJam = r.U32(70);
  b.jamZone = r.U16(74);
  b.consumables = r.U8(77);
  b.blockSizeKb = r.U8(78);
  b.freeBlocks = r.U8(79);
  b.trayIndex = kNoTrayIndex;
  if (!r.ok()) return false;
  *block = b;
  return true;
}

// The bound must stay equal to the size of the map, since the index is not checked again.
DWORD MapRawStatus(DWORD raw) { return raw < 257 ? RawStatusCodeMap()[raw] : 0xFFFF; }

// Expects the code already masked out of the tray word. The returned row is static, so the
// reference stays valid.
const TrayMediaRow& FindTrayMedia(DWORD code) {
  for (const TrayMediaRow& row : kTrayMedia)
    if (row.code == code) return row;
  return kTrayMediaEnd;
}

const TrayPaperTypeRow& FindTrayPaperType(DWORD code) {
  for (const TrayPaperTypeRow& row : kTrayPaperTypes)
    if (row.code == code) return row;
  return kTrayPaperTypeNone;
}

BYTE SupplyRemain(WORD word, bool toner) {
  const BYTE v = static_cast<BYTE>((word >> 8) & 0x7F);
  if (toner && v == 119) return 254;
  if (v == 127) return 255;
  return v;
}

// The low two bits choose a base value, then the first flag set among 0x4, 0x8, 0x10 and 0x80 may
// replace it. 0x0009 starts at 10 and becomes 11; 0x000D stays 10, because 0x4 is tested first and
// leaves a 10 alone.
BYTE TonerSupplyError(WORD w) {
  static constexpr BYTE kBase[4] = {1, 10, 255, 0};
  BYTE v = kBase[w & 3];
  if (w & 0x4) {
    if (v != 10 && v != 2) v = 3;
  } else if (w & 0x8) {
    v = 11;
  } else if (w & 0x10) {
    v = 12;
  } else if (w & 0x80) {
    v = 7;
  }
  // Comes last so that it overrides the flags: a level of 119 (0x77) with low bits 3 gives 6, and
  // with low bits 1 gives 17.
  if ((w & 0x7F03) == 0x7703) v = 6;
  if ((w & 0x7F03) == 0x7701) v = 17;
  return v;
}

// The order of the steps matters, as each tests the value the previous one left. 0x0001 gives 2
// with a tray index and 10 without.
BYTE DrumSupplyError(WORD w, BYTE trayIndex) {
  BYTE v = (w & 3) == 3 ? 0 : static_cast<BYTE>((w & 3) + 1);
  if (trayIndex == kNoTrayIndex && v == 2) v = 10;
  if (w & 0x4) v = 16;
  if (v == 3) v = 255;
  // A value of 1 is kept whatever the flags say: 0x0010 stays 1, while 0x0011 becomes 11. Bit 0x4
  // has already turned 1 into 16, so 0x0014 also ends as 11.
  if (v != 1) {
    if (w & 0x10)
      v = 11;
    else if (w & 0x20)
      v = 12;
    else if (w & 0x40)
      v = 7;
    else if (w & 0x80)
      v = 5;
  }
  if ((w & 0x7F03) == 0x7703) v = 6;
  if ((w & 0x7F03) == 0x7701) v = 17;
  return v;
}

void PeriodicChangeBytes(BYTE state, WORD word, BYTE out[4]) {
  out[0] = 0;
  out[1] = PeriodicCode(state & 7);
  // The value 4 has code 16 in the state but none in the word, so state 2 with word 4 gives 0, 10,
  // 0, 0.
  out[2] = (word & 7) == 4 ? 0 : PeriodicCode(word & 7);
  out[3] = 0;
}

void ConsumablesBytes(BYTE consumables, BYTE out[4]) {
  static constexpr BYTE kCodes[4] = {1, 9, 3, 0};
  out[0] = kCodes[consumables & 3];
  out[1] = out[2] = out[3] = 255;
}

}  // namespace jobmon
