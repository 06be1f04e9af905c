#include "render/entry/ddm_tables.h"

#include <cstdlib>
#include <string_view>

#include "compat/devmode.h"

namespace render {

namespace {

// ---- How the item lists are written ---------------------------------------
//
// Each block of ids is a list of runs of consecutive ids that share a type;
// LayOut turns the runs into the block's items and gives each id the next
// free place in its kind's default table (numbers aligned to their size, up
// to 4; texts to 2 with `limit` bytes each; a flag run one 32-bit word per
// 32 ids, every id of a word sharing its place).
//
// Where the types come from:
//   - ids served by a coded adapter of the framework (Kppf::GetDdmIdTable,
//     framework/ddm/ddm_id_table.h): its value kind, an integer as a
//     32-bit value (type 4, what CDeviceModelMgrDdm::GetValue answers), a
//     text as a text (type 6) whose limit is the table's text length in
//     UTF-16 units, two bytes each;
//   - ids the coded adapters read through the manager (the inputs of
//     CDdmAdpt_AdjustObject, CDdmAdpt_StampNameList, CDdmAdpt_StampColor,
//     CDdmAdpt_FoldingType, ...): the kind they read them as;
//   - ids only a description's "*DdmMap:" serves (CDdmAdapter_SimpleMap):
//     its integer, a 32-bit value; the texts among them (file, form and
//     profile names, stamp texts, account names) are texts of 32 units, or
//     of 260 units for paths, their default being the empty text;
//   - the type override holds the width the DDM access itself fixes for an
//     id: the type of its row in the override cache, or the width of its
//     zero when it is not applicable (GetDdmQueryFallbackSize);
//   - ids 1 to 25: the type of their DEVMODEW field, WORD fields unsigned
//     as CDdmAdpt_SpecVersion and CDdmAdpt_PaperWidthLength read them;
//   - bit-flag ids: a 32-bit integer (type 1).

struct Run {
  WORD first;
  WORD last;
  WORD type;
  WORD typeOverride;
  WORD limit;  // texts: bytes
  bool flags;
};

constexpr Run Num(WORD first, WORD last) { return {first, last, kDdmValue32, 0, 0, false}; }
constexpr Run Num(WORD id) { return Num(id, id); }
// A 32-bit value that the access reads in `width`'s type.
constexpr Run Narrow(WORD first, WORD last, WORD width) { return {first, last, kDdmValue32, width, 0, false}; }
constexpr Run Text(WORD first, WORD last, WORD limit) { return {first, last, kDdmText, 0, limit, false}; }
constexpr Run Text(WORD id, WORD limit) { return Text(id, id, limit); }
constexpr Run Flags(WORD first, WORD last) { return {first, last, kDdmInt32, 0, 0, true}; }

constexpr WORD kName = 64;   // 32 UTF-16 units
constexpr WORD kPath = 520;  // 260 UTF-16 units
// A write-only text (a password): its default is the empty text.
constexpr WORD kWriteOnly = 2;

// A table that breaks its own rules stops the build: this is not constexpr,
// so a constant evaluation that reaches it fails.
[[noreturn]] inline void BadDdmTable() { std::abort(); }
constexpr void Require(bool ok) {
  if (!ok) BadDdmTable();
}

constexpr WORD EffectiveType(const DdmItem& item) { return item.typeOverride ? item.typeOverride : item.type; }
constexpr size_t AlignUp(size_t at, size_t to) { return (at + to - 1) / to * to; }

constexpr size_t CountIds(std::span<const Run> runs) {
  size_t count = 0;
  for (const Run& run : runs) count += static_cast<size_t>(run.last - run.first) + 1;
  return count;
}

template <size_t N>
struct ItemList {
  DdmItem items[N + 1];  // ended by id 0
  size_t end;            // the first byte after the block's defaults
};

template <size_t N>
constexpr ItemList<N> LayOut(std::span<const Run> runs, size_t start) {
  ItemList<N> list{};
  size_t n = 0;
  size_t at = start;
  for (const Run& run : runs) {
    Require(run.first != 0 && run.first <= run.last);
    if (n > 0) Require(list.items[n - 1].id < run.first);
    if (run.flags) {
      at = AlignUp(at, 4);
      for (size_t id = run.first; id <= run.last; ++id) {
        const size_t word = at + (id - run.first) / 32 * 4;
        list.items[n++] = {static_cast<WORD>(id), run.type, 0, static_cast<WORD>(word), 0};
      }
      at += ((run.last - run.first) / 32 + 1) * 4;
      continue;
    }
    const WORD type = run.typeOverride ? run.typeOverride : run.type;
    const size_t size = type == kDdmText ? run.limit : DdmTypeSize(type);
    Require(size != 0 && DdmTypeSize(run.type) != 0);
    const size_t align = type == kDdmText ? 2 : (size < 4 ? size : 4);
    for (size_t id = run.first; id <= run.last; ++id) {
      at = AlignUp(at, align);
      list.items[n++] = {static_cast<WORD>(id), run.type, run.typeOverride, static_cast<WORD>(at),
                         type == kDdmText ? run.limit : WORD{0}};
      at += size;
    }
  }
  Require(n == N && at <= 0xFFFF);
  list.items[n] = {0, 0, 0, 0, 0};
  list.end = at;
  return list;
}

#define KP_DDM_BLOCK(name, runs, start) constexpr auto name = LayOut<CountIds(runs)>(runs, start)

// ---- Kind 0: the default DEVMODE ------------------------------------------

// Ids 1 to 25: the public DEVMODEW at its field offsets. Id 14 is the
// 32-bit pair of dmPrintQuality and dmYResolution that CDdmAdpt_PrintQuality
// packs; it has no default.
constexpr DdmItem kPublicDevmodeItems[] = {
    {1, kDdmText, 0, offsetof(DEVMODEW, dmDeviceName), sizeof(DEVMODEW::dmDeviceName)},
    {2, kDdmUInt16, 0, offsetof(DEVMODEW, dmSpecVersion), 0},
    {3, kDdmUInt16, 0, offsetof(DEVMODEW, dmDriverVersion), 0},
    {4, kDdmUInt16, 0, offsetof(DEVMODEW, dmSize), 0},
    {5, kDdmUInt16, 0, offsetof(DEVMODEW, dmDriverExtra), 0},
    {6, kDdmFlags32, 0, offsetof(DEVMODEW, dmFields), 0},
    {7, kDdmInt16, 0, offsetof(DEVMODEW, dmOrientation), 0},
    {8, kDdmInt16, 0, offsetof(DEVMODEW, dmPaperSize), 0},
    {9, kDdmUInt16, 0, offsetof(DEVMODEW, dmPaperLength), 0},
    {10, kDdmUInt16, 0, offsetof(DEVMODEW, dmPaperWidth), 0},
    {11, kDdmInt16, 0, offsetof(DEVMODEW, dmScale), 0},
    {12, kDdmInt16, 0, offsetof(DEVMODEW, dmCopies), 0},
    {13, kDdmInt16, 0, offsetof(DEVMODEW, dmDefaultSource), 0},
    {14, kDdmValue32, 0, offsetof(DEVMODEW, dmPrintQuality), 0},
    {15, kDdmInt16, 0, offsetof(DEVMODEW, dmColor), 0},
    {16, kDdmInt16, 0, offsetof(DEVMODEW, dmDuplex), 0},
    {17, kDdmInt16, 0, offsetof(DEVMODEW, dmTTOption), 0},
    {18, kDdmInt16, 0, offsetof(DEVMODEW, dmCollate), 0},
    {19, kDdmText, 0, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName)},
    {20, kDdmInt16, 0, offsetof(DEVMODEW, dmPrintQuality), 0},
    {21, kDdmInt16, 0, offsetof(DEVMODEW, dmYResolution), 0},
    {22, kDdmValue32, 0, offsetof(DEVMODEW, dmICMMethod), 0},
    {23, kDdmValue32, 0, offsetof(DEVMODEW, dmICMIntent), 0},
    {24, kDdmValue32, 0, offsetof(DEVMODEW, dmMediaType), 0},
    {25, kDdmValue32, 0, offsetof(DEVMODEW, dmDitherType), 0},
    {0, 0, 0, 0, 0},
};

// 257-303. Coded adapters: 257 and 258 (the driver's version code), 259 (the
// printer's driver name, 32 units), 262, 264, 270, 271, 273, 287, 288, 293,
// 298 (a text of 32 units) and 301; 274-285 are the integers that
// CDdmAdpt_AdjustObject reads, 297 the text CDdmAdpt_StampNameList reads.
// 270 and 292 are cached as bytes; 274-288 and 291 fall back to 16 bits.
constexpr Run kRuns257[] = {
    Num(257, 258),  Text(259, kName), Num(260, 269), Narrow(270, 270, kDdmUInt8), Num(271, 273),
    Narrow(274, 288, kDdmInt16), Narrow(291, 291, kDdmInt16), Narrow(292, 292, kDdmUInt8), Num(293, 296),
    Text(297, 299, kName), Num(300, 303),
};
KP_DDM_BLOCK(kItems257, kRuns257, kDdmPublicDevmodeSize);

// 304-351. Coded adapters: 321, 325, 326, 328, 331, 334, 336, 342, 343, 344.
// 338 and 340 are form file names; 346 is cached as a byte.
constexpr Run kRuns304[] = {
    Num(304, 336), Text(338, kName), Num(339), Text(340, kName), Num(341, 345), Narrow(346, 346, kDdmUInt8),
    Num(348, 351),
};
KP_DDM_BLOCK(kItems304, kRuns304, kItems257.end);

// 352-399. Coded adapters: 359, 383, 385, 392-399 (CDdmAdpt_FixedQuality).
// 375 is the name of the fax send-list file.
constexpr Run kRuns352[] = {Num(352, 374), Text(375, kName), Num(376, 377), Num(379, 399)};
KP_DDM_BLOCK(kItems352, kRuns352, kItems304.end);

// 400-447. Coded adapters: 400-403 (CDdmAdpt_FixedQuality), 435 (the
// mailbox number, a text of 5 units), 441, 445.
constexpr Run kRuns400[] = {Num(400, 414), Text(435, 10), Num(436, 447)};
KP_DDM_BLOCK(kItems400, kRuns400, kItems352.end);

// 448-483. Coded adapters: 448, 450, 451, 452, 474; 465 is an integer
// CDdmAdpt_FoldingType reads. 454, 455 and 467 are cached as bytes.
constexpr Run kRuns448[] = {
    Num(448, 453), Narrow(454, 455, kDdmUInt8), Num(456, 466), Narrow(467, 467, kDdmUInt8), Num(468, 483),
};
KP_DDM_BLOCK(kItems448, kRuns448, kItems400.end);

// 1281-1376: three flag words.
constexpr Run kRuns1281[] = {Flags(1281, 1376)};
KP_DDM_BLOCK(kItems1281, kRuns1281, kItems448.end);
static_assert(kItems1281.end <= kDdmDevmodeTableSize, "the private part holds every kind-0 default");

// ---- Kind 1: one table for both models ------------------------------------

// 1793-1880. Coded adapters: 1793 (the version code), 1856, 1858 (a
// write-only password); 1855 is the integer CDdmAdpt_StampColor reads. The
// texts 1806 and 1857 are fax and stamp texts, 1829 the form folder, 1830
// the document's path, 1832 and 1833 colour-profile paths.
constexpr Run kRuns1793[] = {
    Num(1793, 1805), Text(1806, kName), Num(1807, 1828), Text(1829, 1830, kPath), Num(1831),
    Text(1832, 1833, kPath), Num(1834, 1856), Text(1857, kName), Text(1858, kWriteOnly), Num(1859, 1880),
};
KP_DDM_BLOCK(kItems1793, kRuns1793, 0);

// 2305-2560: eight flag words.
constexpr Run kRuns2305[] = {Flags(2305, 2560)};
KP_DDM_BLOCK(kItems2305, kRuns2305, kItems1793.end);

// ---- Kind 2: one table per model ------------------------------------------

// 4097-4160 (two flag words) and 4353-4371. Coded adapters: 4355, 4357.
constexpr Run kRuns4097[] = {Flags(4097, 4160), Num(4353, 4371)};
KP_DDM_BLOCK(kItems4097, kRuns4097, 0);

// 4609-4640: one flag word.
constexpr Run kRuns4609[] = {Flags(4609, 4640)};
KP_DDM_BLOCK(kItems4609, kRuns4609, kItems4097.end);

// 5121-5209. Coded adapters: 5126, 5137, 5153, 5186, 5199, 5203 and the
// write-only passwords 5159-5161, 5175, 5181, 5182, 5185. 5121, 5150 and
// 5174 are account user names.
constexpr Run kRuns5121[] = {
    Text(5121, kName), Num(5123),       Num(5126, 5127),       Num(5129, 5132),       Num(5134, 5138),
    Num(5141, 5149),   Text(5150, kName), Num(5152, 5153),     Num(5155, 5157),       Text(5159, 5161, kWriteOnly),
    Num(5162, 5173),   Text(5174, kName), Text(5175, kWriteOnly), Num(5176, 5180),   Text(5181, 5182, kWriteOnly),
    Num(5183, 5184),   Text(5185, kWriteOnly), Num(5186, 5209),
};
KP_DDM_BLOCK(kItems5121, kRuns5121, kItems4609.end);

// 5633-8215. Coded adapters: 5889-5928 (user form sizes), 5929-5948 (user
// form names, 32 units), 6145-6314 (the trays' paper, an integer per id),
// 8204 (the version code), 8209 and 8213 (the network address, 42 units).
constexpr Run kRuns5633[] = {
    Num(5633, 5654), Num(5889, 5928), Text(5929, 5948, kName), Num(6145, 6324), Num(6401, 6420),
    Num(8201, 8208), Text(8209, 84),  Num(8210, 8212),        Text(8213, 84),  Num(8214, 8215),
};
KP_DDM_BLOCK(kItems5633, kRuns5633, kItems5121.end);

#undef KP_DDM_BLOCK

constexpr DdmRange kRanges[] = {
    {kDdmKindDevmode, 257, 303, kItems257.items},   {kDdmKindDevmode, 304, 351, kItems304.items},
    {kDdmKindDevmode, 352, 399, kItems352.items},   {kDdmKindDevmode, 400, 447, kItems400.items},
    {kDdmKindDevmode, 448, 483, kItems448.items},   {kDdmKindDevmode, 1281, 1376, kItems1281.items},
    {kDdmKindCommon, 1793, 1887, kItems1793.items}, {kDdmKindCommon, 2305, 2560, kItems2305.items},
    {kDdmKindModel, 4097, 4371, kItems4097.items},  {kDdmKindModel, 4609, 4640, kItems4609.items},
    {kDdmKindModel, 5121, 5209, kItems5121.items},  {kDdmKindModel, 5633, 8215, kItems5633.items},
    {kDdmKindDevmode, 1, 25, kPublicDevmodeItems},  {0, 0, 0, nullptr},
};

// ---- The default image ----------------------------------------------------

// The first id of each run of flag words.
struct FlagRun {
  WORD first;
  WORD last;
};
constexpr FlagRun kFlagRuns[] = {{1281, 1376}, {2305, 2560}, {4097, 4160}, {4609, 4640}};

constexpr const FlagRun* FindFlagRun(WORD id) {
  for (const FlagRun& run : kFlagRuns) {
    if (run.first <= id && id <= run.last) return &run;
  }
  return nullptr;
}

template <size_t N>
struct Image {
  alignas(8) BYTE bytes[N];
};

// The item of `id`, which must be in a row of `kind`.
constexpr const DdmItem& ItemOf(WORD id, int16_t kind) {
  for (const DdmRange* range = kRanges; range->items != nullptr; ++range) {
    if (id < range->lowest || id > range->highest) continue;
    Require(range->kind == kind);
    for (const DdmItem* item = range->items; item->id != 0; ++item) {
      if (item->id == id) return *item;
    }
    break;
  }
  BadDdmTable();
}

template <size_t N>
constexpr void PutNumber(Image<N>& image, int16_t kind, WORD id, int64_t value) {
  const DdmItem& item = ItemOf(id, kind);
  const WORD type = EffectiveType(item);
  Require(type != kDdmText && type != kDdmZero64 && FindFlagRun(id) == nullptr);
  const size_t size = DdmTypeSize(type);
  Require(item.offset + size <= N);
  for (size_t i = 0; i < size; ++i) {
    image.bytes[item.offset + i] = static_cast<BYTE>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  }
}

// UTF-16, low byte first, with room for the NUL (already zero) inside the
// item's limit.
template <size_t N>
constexpr void PutText(Image<N>& image, int16_t kind, WORD id, std::u16string_view text) {
  const DdmItem& item = ItemOf(id, kind);
  Require(EffectiveType(item) == kDdmText && (text.size() + 1) * 2 <= item.lengthLimit);
  Require(item.offset + item.lengthLimit <= N);
  for (size_t i = 0; i < text.size(); ++i) {
    image.bytes[item.offset + 2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    image.bytes[item.offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

// Every bit of the flag words of `kind` is set: each id's default is its
// own bit.
template <size_t N>
constexpr void PutFlagWords(Image<N>& image, int16_t kind) {
  for (const DdmRange* range = kRanges; range->items != nullptr; ++range) {
    if (range->kind != kind) continue;
    for (const DdmItem* item = range->items; item->id != 0; ++item) {
      if (FindFlagRun(item->id) == nullptr) continue;
      Require(item->offset + 4u <= N);
      for (size_t i = 0; i < 4; ++i) image.bytes[item->offset + i] = 0xFF;
    }
  }
}

// The driver's version code of release 6.4.5.1 as Kppf::PackDriverVersionCode
// packs it: major in bits 12-15, minor in 6-11, build in 0-5.
constexpr int64_t kDriverVersionCode = (6 << 12) | (4 << 6) | 5;

// Kind 0. The public part and 270 are the models' own; the private
// settings hold the factory defaults the framework gives a model that maps
// none of them: the version code (257, 258), an output paper size the same
// as the paper size (262: 267), the image quality 1 of CDdmAdpt_RequisiteFeatures
// (271), one page per sheet (295). 270 is 0, automatic colour, on the
// colour model and 1, black and white, on the mono model. Everything else
// is 0 or the empty text.
constexpr Image<kDdmDevmodeTableSize> BuildDevmodeTable(DdmDefaultModel model) {
  const bool mono = model == DdmDefaultModel::kMono;
  const int16_t k = kDdmKindDevmode;
  Image<kDdmDevmodeTableSize> image{};
  PutText(image, k, 1, mono ? u"KP Valmora 3" : u"KP Valmora Color 1");
  PutNumber(image, k, 2, 0x401);
  PutNumber(image, k, 3, 0x5230);
  PutNumber(image, k, 4, kDdmPublicDevmodeSize);
  PutNumber(image, k, 5, kDdmPrivateDevmodeSize);
  PutNumber(image, k, 6, 0x781FF13);
  PutNumber(image, k, 7, DMORIENT_PORTRAIT);
  PutNumber(image, k, 8, DMPAPER_A4);
  PutNumber(image, k, 9, 2970);
  PutNumber(image, k, 10, 2100);
  PutNumber(image, k, 11, 100);
  PutNumber(image, k, 12, 1);
  PutNumber(image, k, 13, DMBIN_FORMSOURCE);
  PutNumber(image, k, 20, mono ? 600 : 300);
  PutNumber(image, k, 21, mono ? 600 : 300);
  PutNumber(image, k, 15, mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
  PutNumber(image, k, 16, DMDUP_SIMPLEX);
  PutNumber(image, k, 17, DMTT_SUBDEV);
  PutNumber(image, k, 18, DMCOLLATE_TRUE);
  PutText(image, k, 19, u"A4");
  PutNumber(image, k, 257, kDriverVersionCode);
  PutNumber(image, k, 258, kDriverVersionCode);
  PutNumber(image, k, 262, 267);
  PutNumber(image, k, 270, mono ? 1 : 0);
  PutNumber(image, k, 271, 1);
  PutNumber(image, k, 295, 1);
  PutFlagWords(image, k);
  return image;
}

constexpr size_t kCommonTableSize = AlignUp(kItems2305.end, 8);
constexpr size_t kModelTableSize = AlignUp(kItems5633.end, 8);

// Kind 1: the version code (1793); everything else 0 or the empty text.
constexpr Image<kCommonTableSize> BuildCommonTable() {
  Image<kCommonTableSize> image{};
  PutNumber(image, kDdmKindCommon, 1793, kDriverVersionCode);
  PutFlagWords(image, kDdmKindCommon);
  return image;
}

// Kind 2, the same factory defaults on both models: the answers of
// CDdmAdpt_FewColorPrint outside PCL and TRNL (5126: 516, 5153: 1), the
// version code (8204) and PCL XL protocol 2.0 (8205, major << 24 | minor
// << 16), which every device that reads PCL XL 2.x reads; everything else
// 0 or the empty text.
constexpr Image<kModelTableSize> BuildModelTable(DdmDefaultModel) {
  const int16_t k = kDdmKindModel;
  Image<kModelTableSize> image{};
  PutNumber(image, k, 5126, 516);
  PutNumber(image, k, 5153, 1);
  PutNumber(image, k, 8204, kDriverVersionCode);
  PutNumber(image, k, 8205, 0x02000000);
  PutFlagWords(image, k);
  return image;
}

constexpr Image<kDdmDevmodeTableSize> kColorDevmodeTable = BuildDevmodeTable(DdmDefaultModel::kColor);
constexpr Image<kDdmDevmodeTableSize> kMonoDevmodeTable = BuildDevmodeTable(DdmDefaultModel::kMono);
constexpr Image<kCommonTableSize> kCommonTable = BuildCommonTable();
constexpr Image<kModelTableSize> kColorModelTable = BuildModelTable(DdmDefaultModel::kColor);
constexpr Image<kModelTableSize> kMonoModelTable = BuildModelTable(DdmDefaultModel::kMono);

// ---- Applicability, fallbacks, the cache template -------------------------

struct ColorRuleRow {
  WORD first;
  WORD last;
  DdmColorRule rule;
};
constexpr ColorRuleRow kColorRules[] = {
    {273, 277, DdmColorRule::kAdjustMode},        {278, 281, DdmColorRule::kColorAndAdjustMode},
    {282, 288, DdmColorRule::kAdjustMode},        {291, 291, DdmColorRule::kColorAndAdjustMode},
    {392, 400, DdmColorRule::kColorOnly},         {454, 454, DdmColorRule::kMonochromeOnly},
    {1303, 1304, DdmColorRule::kAdjustMode},      {1307, 1307, DdmColorRule::kQuality8},
    {1308, 1308, DdmColorRule::kMonochromeOnly},  {1311, 1311, DdmColorRule::kMonochromeOnly},
    {1317, 1317, DdmColorRule::kColorOnly},       {1318, 1318, DdmColorRule::kMonochromeOnly},
    {1832, 1833, DdmColorRule::kAdjustMode},
};

struct FallbackRow {
  WORD first;
  WORD last;
  WORD size;
};
constexpr FallbackRow kQueryFallbacks[] = {
    {273, 273, 4},   {274, 288, 2},   {291, 291, 2},   {392, 400, 4},   {454, 454, 1},
    {1303, 1304, 4}, {1307, 1308, 4}, {1311, 1311, 4}, {1317, 1318, 4}, {1832, 1833, 8},
};

constexpr DdmOverrideSeed kOverrideTemplate[kDdmOverrideSeedRows] = {
    {455, kDdmUInt8, 3},   {270, kDdmUInt8, 0}, {454, kDdmUInt8, 0},  {1335, kDdmInt32, 0},
    {346, kDdmUInt8, 11},  {20, kDdmInt16, 600}, {21, kDdmInt16, 600}, {292, kDdmUInt8, 2},
    {17, kDdmInt16, 3},    {1307, kDdmInt32, 0}, {467, kDdmUInt8, 0},  {0, 0, 0},
};

}  // namespace

const DdmRange* GetDdmRangeTable() { return kRanges; }

std::span<const BYTE> GetDdmDefaultTable(int16_t kind, DdmDefaultModel model) {
  const bool mono = model == DdmDefaultModel::kMono;
  switch (kind) {
    case kDdmKindDevmode: return mono ? kMonoDevmodeTable.bytes : kColorDevmodeTable.bytes;
    case kDdmKindCommon: return kCommonTable.bytes;
    case kDdmKindModel: return mono ? kMonoModelTable.bytes : kColorModelTable.bytes;
    default: return {};
  }
}

bool GetDdmBitFlagDefault(WORD id, DWORD* bit) {
  const FlagRun* run = FindFlagRun(id);
  if (run == nullptr) return false;
  if (bit != nullptr) *bit = DWORD{1} << ((id - run->first) % 32);
  return true;
}

DdmColorRule GetDdmColorRule(WORD id) {
  for (const ColorRuleRow& row : kColorRules) {
    if (row.first <= id && id <= row.last) return row.rule;
  }
  return DdmColorRule::kAlways;
}

WORD GetDdmQueryFallbackSize(WORD id) {
  for (const FallbackRow& row : kQueryFallbacks) {
    if (row.first <= id && id <= row.last) return row.size;
  }
  return 0;
}

std::span<const DdmOverrideSeed, kDdmOverrideSeedRows> GetDdmOverrideTemplate() { return kOverrideTemplate; }

}  // namespace render
