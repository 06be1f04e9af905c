/*
 * Collects the settings and pages of a print job and writes them as PJL comment lines.
 * InitJobInfoComment creates the record on the PDEV, FillJobInfoComment fills the job-wide fields,
 * and UpdateJobInfoPageEntry and AddCoverPageEntry append one entry per page. WriteJobInfoLines
 * then turns the record into text, in pieces if the buffer is small, and keeps its place in the
 * record between calls. A flag in present decides whether a numbered line or page field is
 * written, so a value that is set without its flag stays out. ReleaseJobInfoComment frees
 * everything.
 */
#include "render/job/job_info_comment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "compat/memory.h"
#include "render/entry/ansi_text.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// A chunk starts with 100 entries and is enlarged by 100 at a time up to 1600; after that a new
// chunk of 100 is linked behind it. The 1601st page is thus the first entry of the second chunk.
constexpr DWORD kFirstChunkEntries = 100;
constexpr DWORD kChunkGrowth = 100;
constexpr DWORD kLargestChunk = 1600;

// Begins each written line. Its length is taken as sizeof minus 1, which leaves out the
// terminating NUL.
constexpr char kPrefix[] = "@PJL COMMENT KPJOBINFO ";
constexpr WORD kDdmFaxCover = 376;
constexpr WORD kDdmFaxDirect = 381;
constexpr WORD kDdmFaxDelayed = 1800;
constexpr WORD kDdmPassThrough = 1358;

// A value table: rows of {index, text}.
struct Row {
  // Must equal the row's position in its table, because Lookup goes straight to that position and
  // refuses a row whose index differs.
  int32_t index;
  const char* text;
};
constexpr Row kPdlTable[] = {{0, "UNKNOWN"}, {1, "MUNDA"}, {2, "POSTSCRIPT"}, {3, "PCLXL"}, {4, "TRNL"}};
constexpr Row kJobTypeTable[] = {{0, "PRINT"}, {1, "DIRECTFAX"}, {2, "INTERNETFAX"}, {3, "FORMREGISTRATION"}};
constexpr Row kStoredJobTable[] = {{0, "IMMEDIATE"}, {1, "SECURITY"},   {2, "PROOF"},          {3, "DELAY"},
                                   {4, "QUICKCOPY"}, {5, "PERSONALBOX"}, {6, "PRIVATEMAILBOX"}, {7, "PUBLICMAILBOX"}};
constexpr Row kDuplexTable[] = {{0, "SIMPLEX"}, {1, "DUPLEX"}, {2, "TUMBLE"}};
constexpr Row kBookletTable[] = {{0, "NOBOOKLET"}, {1, "NONEDIVIDE"}, {2, "AUTODIVIDE"}, {3, "MANUALDIVIDE"}};
constexpr Row kOutTrayTable[] = {
    {0, "MAINTRAY"}, {1, "SIDETRAY"}, {2, "OUTBIN"}, {3, "BOOKLETTRAY"}, {4, "FOLDERTRAY"}};
constexpr Row kPageOrderTable[] = {{0, "1TON"}, {1, "NTO1"}};
constexpr Row kStapleTable[] = {{0, "NOSTAPLE"},   {1, "TOPLEFT"},    {2, "TOPDUAL"},     {3, "TOPRIGHT"},
                                {4, "RIGHTDUAL"},  {5, "BOTTOMRIGHT"}, {6, "BOTTOMDUAL"}, {7, "BOTTOMLEFT"},
                                {8, "LEFTDUAL"},   {9, "SADDLE"}};
constexpr Row kPunchTable[] = {{0, "NOPUNCH"}, {1, "UNKNOWN"}, {2, "TWO"}, {3, "THREE"}, {4, "FOUR"}};
constexpr Row kPunchPositionTable[] = {{0, "TOP"}, {1, "LEFT"}, {2, "RIGHT"}, {3, "BOTTOM"}};
constexpr Row kFoldTable[] = {{0, "NOFOLD"},         {1, "BIFOLDINSIDE"},    {2, "BIFOLDOUTSIDE"},
                              {3, "ZFOLDLEFT"},      {4, "ZFOLDRIGHT"},      {5, "TRIZFOLDINSIDE"},
                              {6, "TRIZFOLDOUTSIDE"}, {7, "TRICFOLDINSIDE"}, {8, "TRICFOLDOUTSIDE"}};
constexpr Row kSlipSheetTable[] = {{0, "NOSLIPSHEET"}, {1, "EMPTY"}, {2, "COPY"}};
constexpr Row kTonerSaveTable[] = {{0, "OFF"}, {1, "ON"}};
constexpr Row kModeTable[] = {{0, "UNKNOWN"}, {1, "COLOR"}, {2, "MONOCHROME"}, {3, "EMPTY"}};
constexpr Row kOrientationTable[] = {
    {0, "UNKNOWN"}, {1, "PORTRAIT"}, {2, "LANDSCAPE"}, {3, "REVPORTRAIT"}, {4, "REVLANDSCAPE"}};

// Indices of the tables that the fill and the page entries use.
constexpr int32_t kPdlPclXl = 3;
// These must stay in step with the rows above: changing a table row without its constant would
// write the wrong word with no error.
constexpr int32_t kJobPrint = 0, kJobDirectFax = 1, kJobFormRegistration = 3;
constexpr int32_t kStoredImmediate = 0, kStoredDelay = 3;
constexpr int32_t kDuplexSimplex = 0, kDuplexDuplex = 1, kDuplexTumble = 2;
constexpr int32_t kBookletNone = 0, kBookletNoDivide = 1, kBookletAutoDivide = 2, kBookletManualDivide = 3;
constexpr int32_t kModeUnknown = 0, kModeColour = 1, kModeMonochrome = 2, kModeEmpty = 3;

// The text of `index`: only an index within the table whose row carries
// it; null otherwise.
template <size_t N>
const char* Lookup(const Row (&table)[N], int32_t index) {
  // The sign is tested before the cast, since a negative index would otherwise become a huge
  // unsigned number. The row is read only after both range tests.
  if (index < 0 || static_cast<size_t>(index) >= N || table[index].index != index) return nullptr;
  return table[index].text;
}

// `text` without CR, LF and the other control characters.
std::string Clean(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) out += *p;
  }
  return out;
}

std::string Number(long long value) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 leaves room for the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  return text;
}

// "NAME[value]".
std::string Bracketed(const char* name, const std::string& value) {
  std::string text(name);
  text.append("[").append(value).append("]");
  return text;
}

// "NAME=" and the table text of `index`; false when the index has none.
template <size_t N>
bool Named(const char* name, const Row (&table)[N], int32_t index, std::string& line) {
  const char* text = Lookup(table, index);
  if (!text) return false;
  line.append(name).append("=").append(Clean(text));
  return true;
}

// "NAME=<n>" when `value` is greater than 0.
bool Positive(const char* name, int32_t value, std::string& line) {
  if (value <= 0) return false;
  line.append(name).append("=").append(Number(value));
  return true;
}

// The sub-fields of a PAGEINFO line.
std::string PageInfo(const KpJobInfoComment& r, const JobInfoPageEntry& e) {
  std::string line = "PAGEINFO=";
  bool written = false;
  auto field = [&](const std::string& text) {
    if (written) line += ':';
    line += text;
    written = true;
  };
  // One byte larger than the field and zeroed, so the text is terminated even when the field is
  // full.
  char size[sizeof e.size + 1] = {};
  std::memcpy(size, e.size, sizeof e.size);
  if (r.present[27] && size[0]) field(Bracketed("SIZE", Clean(size)));
  if (r.present[28]) {
    // MODE counts as written even without a text.
    const char* mode = Lookup(kModeTable, e.mode);
    if (written) line += ':';
    if (mode) line.append("MODE[").append(mode).append("]");
    written = true;
  }
  // The colour count means something only for a colour page, so other modes leave it out even when
  // its flag is set.
  if (r.present[29] && e.mode == kModeColour && e.colors >= 0) field(Bracketed("COLORS", Number(e.colors)));
  if (r.present[30]) field(Bracketed("INTRAY", Number(e.inTray)));
  if (const char* duplex = Lookup(kDuplexTable, e.duplex); r.present[31] && duplex)
    field(Bracketed("DUPLEX", duplex));
  if (const char* orientation = Lookup(kOrientationTable, e.orientation); r.present[32] && orientation)
    field(Bracketed("ORIENTATION", orientation));
  if (r.present[33]) field(Bracketed("POS", Number(e.position)));
  return line;
}

// The text of line `n` after the prefix; false when it is not written.
bool LineText(KpJobInfoComment& r, int n, std::string& line) {
  switch (n) {
    case 1: line = "VERSION=1.2.0"; return true;
    case 2: line = "BEGIN"; return true;
    case 3: {
      const char* pdl = Lookup(kPdlTable, r.pdlType);
      if (!pdl) return false;
      char version[sizeof r.pdlVersion + 1] = {};
      std::memcpy(version, r.pdlVersion, sizeof r.pdlVersion);
      line = "PDLTYPE=";
      line.append(Bracketed("PDL", pdl)).append(":").append(Bracketed("VERSION", Clean(version)));
      return true;
    }
    case 4: return Named("JOBTYPE", kJobTypeTable, r.jobType, line);
    case 5: return Named("STOREDJOBTYPE", kStoredJobTable, r.storedJobType, line);
    case 6: return Positive("JOBCOPIES", r.jobCopies, line);
    case 7: return Positive("PAGECOPIES", r.pageCopies, line);
    case 8: return Named("DUPLEXTYPE", kDuplexTable, r.duplexType, line);
    case 9: return Positive("NUP", r.nup, line);
    case 10: return Positive("POSTER", r.poster, line);
    case 11: {
      const char* type = Lookup(kBookletTable, r.bookletType);
      if (!type) return false;
      line = "BOOKLETTYPE=";
      line.append(Bracketed("TYPE", type));
      // The threshold belongs only to the two dividing types: AUTODIVIDE with 5 gives
      // BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5].
      const bool divided = r.bookletType == kBookletAutoDivide || r.bookletType == kBookletManualDivide;
      if (divided && r.bookletThreshold > 0)
        line.append(":").append(Bracketed("THRESHOLD", Number(r.bookletThreshold)));
      return true;
    }
    case 12:
      if (!Named("OUTTRAY", kOutTrayTable, r.outTray, line)) return false;
      // The bin number is joined directly to the word, so bin 3 gives OUTTRAY=OUTBIN3.
      if (r.outTray == 2 && r.outTrayNumber > 0) line += Number(r.outTrayNumber);
      return true;
    case 13: return Named("PAGEORDER", kPageOrderTable, r.pageOrder, line);
    case 14: return Named("STAPLE", kStapleTable, r.staple, line);
    case 15: {
      const char* holes = Lookup(kPunchTable, r.punch);
      if (!holes) return false;
      line = "PUNCH=";
      line.append(Bracketed("HOLES", holes));
      // NOPUNCH needs no position. With holes, a position that has no text drops the whole line,
      // not just that part.
      if (r.punch == 0) return true;
      const char* position = Lookup(kPunchPositionTable, r.punchPosition);
      if (!position) return false;
      line.append(":").append(Bracketed("POSITION", position));
      return true;
    }
    case 16: return Named("FOLD", kFoldTable, r.fold, line);
    case 17: return Named("SLIPSHEET", kSlipSheetTable, r.slipSheet, line);
    case 18: return Named("TONERSAVE", kTonerSaveTable, r.tonerSave, line);
    case 19:
      // The page and sheet counts are written even when they are 0, unlike the values that go
      // through Positive.
      line = "PHYSICALPAGES=";
      line.append(Number(r.physicalPages));
      return true;
    case 20:
      line = "LOGICALPAGES=";
      line.append(Number(r.logicalPages));
      return true;
    case 21:
      line = "ESTIMATEDSHEETS=";
      line.append(Number(r.estimatedSheets));
      return true;
    case 22: line = r.passThrough ? "PASSTHROUGH=ON" : "PASSTHROUGH=OFF"; return true;
    case 23: line = "PAGEINFOBEGIN"; return true;
    case 24: {
      // currentPage counts from 1 and is advanced by WriteJobInfoLines, so this one line number
      // yields a different page on each pass.
      const JobInfoPageEntry* entry = SeekJobInfoPage(r.pages, static_cast<DWORD>(r.currentPage));
      if (!entry) return false;
      line = PageInfo(r, *entry);
      return true;
    }
    case 25: line = "PAGEINFOEND"; return true;
    case 26: line = "END"; return true;
    default: return false;
  }
}

// The INTRAY number of a tray code; 32768 for a code not listed.
DWORD TrayNumber(int32_t tray) {
  struct TrayRow {
    int32_t codes[4];
    DWORD number;
  };
  static constexpr TrayRow kTrays[] = {
      {{7}, 0},        {{1, 272}, 1},  {{3, 271}, 2},   {{2, 261}, 3},
      {{257, 262}, 4}, {{4, 260, 277}, 5}, {{273, 274, 275, 283}, 6}, {{268, 276}, 7},
      {{264}, 8},      {{265}, 201},   {{266}, 202},    {{267}, 203},
  };
  for (const TrayRow& row : kTrays)
    for (const int32_t code : row.codes)
      if (code != 0 && code == tray) return row.number;
  return 32768;
}

int32_t DuplexOf(const RenderPdev* pdev) {
  // A booklet counts as tumble whatever the binding says, so this test must come first.
  if (pdev->JobSettings.booklet) return kDuplexTumble;
  switch (pdev->PageLayout.duplexBinding) {
    case 1: return kDuplexTumble;
    case 2: return kDuplexDuplex;
    default: return kDuplexSimplex;
  }
}

JobInfoPageChunk* NewChunk(DWORD capacity) {
  // GPTR zeroes the memory, which is what gives the chunk its count of 0 and its null next
  // pointer.
  auto* chunk = static_cast<JobInfoPageChunk*>(GlobalAlloc(GPTR, sizeof(JobInfoPageChunk)));
  if (!chunk) return nullptr;
  chunk->entries = static_cast<JobInfoPageEntry*>(GlobalAlloc(GPTR, capacity * sizeof(JobInfoPageEntry)));
  if (!chunk->entries) {
    GlobalFree(chunk);
    return nullptr;
  }
  chunk->capacity = capacity;
  return chunk;
}

}  // namespace

JobInfoPageList* NewJobInfoPageList() {
  auto* list = static_cast<JobInfoPageList*>(GlobalAlloc(GPTR, sizeof(JobInfoPageList)));
  if (!list) return nullptr;
  // A list always has at least one chunk, so appending never has to deal with an empty chain.
  list->first = list->last = NewChunk(kFirstChunkEntries);
  if (!list->first) {
    GlobalFree(list);
    return nullptr;
  }
  return list;
}

void FreeJobInfoPageList(JobInfoPageList* list) {
  if (!list) return;
  for (JobInfoPageChunk* chunk = list->first; chunk;) {
    // The link is read before the chunk that holds it is freed.
    JobInfoPageChunk* next = chunk->next;
    GlobalFree(chunk->entries);
    GlobalFree(chunk);
    chunk = next;
  }
  GlobalFree(list);
}

// Adds a zeroed entry and makes it the current one. The pointer is good only until the next
// append, because growing a chunk moves its entries to new memory. On null the list is unchanged.
JobInfoPageEntry* AppendJobInfoPage(JobInfoPageList* list) {
  if (!list || !list->last || list->count == 0xFFFFFFFF) return nullptr;
  JobInfoPageChunk* last = list->last;
  if (last->count == last->capacity) {
    if (last->capacity < kLargestChunk) {
      const DWORD capacity = last->capacity + kChunkGrowth;
      auto* entries = static_cast<JobInfoPageEntry*>(GlobalAlloc(GPTR, capacity * sizeof(JobInfoPageEntry)));
      // The old array is still in place here, so a failed allocation loses no pages.
      if (!entries) return nullptr;
      std::memcpy(entries, last->entries, last->count * sizeof(JobInfoPageEntry));
      GlobalFree(last->entries);
      last->entries = entries;
      last->capacity = capacity;
    } else {
      JobInfoPageChunk* chunk = NewChunk(kChunkGrowth);
      if (!chunk) return nullptr;
      last->next = chunk;
      list->last = last = chunk;
    }
  }
  JobInfoPageEntry* entry = &last->entries[last->count++];
  list->current = ++list->count;
  return entry;
}

// Positions count from 1. With 1600 entries in the first chunk, position 1650 skips that chunk and
// returns index 49 of the second. The current position moves only when the entry is found.
JobInfoPageEntry* SeekJobInfoPage(JobInfoPageList* list, DWORD position) {
  if (!list || position == 0 || position > list->count) return nullptr;
  DWORD skipped = 0;
  for (JobInfoPageChunk* chunk = list->first; chunk; chunk = chunk->next) {
    if (position - skipped <= chunk->count) {
      list->current = position;
      return &chunk->entries[position - skipped - 1];
    }
    skipped += chunk->count;
  }
  return nullptr;
}

// May be called again: an existing record keeps its data and only its line ending is set afresh.
// Returns 0 on success and -1 when there is no PDEV or no memory.
int InitJobInfoComment(RenderPdev* pdev) {
  if (!pdev) return -1;
  KpJobInfoComment*& record = pdev->JobResources.JobInfoComment;
  if (!record) {
    auto* made = static_cast<KpJobInfoComment*>(GlobalAlloc(GPTR, sizeof(KpJobInfoComment)));
    if (!made) return -1;
    made->pages = NewJobInfoPageList();
    if (!made->pages) {
      GlobalFree(made);
      return -1;
    }
    // VERSION, BEGIN and END are wanted in any record. The pointer is stored on the PDEV only
    // afterwards, so a half-made record is never visible there.
    made->present[1] = made->present[2] = made->present[26] = 1;
    record = made;
  }
  record->lineEnd[0] = '\n';
  record->lineEndLength = 1;
  return 0;
}

// Does nothing until InitJobInfoComment has made the record. It reads the page counters as they
// stand, so the sheet estimate covers only the pages counted by the time of the call.
void FillJobInfoComment(RenderPdev* pdev) {
  if (!pdev || !pdev->JobResources.JobInfoComment) return;
  KpJobInfoComment& r = *pdev->JobResources.JobInfoComment;
  const JobSettings& s = pdev->JobSettings;
  const PageLayoutState& layout = pdev->PageLayout;
  const JobPageFlags& job = pdev->JobPage;
  const bool directFax = pdev->JobControl.DirectFax != 0;
  const int32_t faxDirect = directFax ? GetDdmInt(pdev, kDdmFaxDirect) : 0;

  r.pdlType = kPdlPclXl;
  const DWORD v = s.protocolVersion;
  // One byte per part, highest first: 0x020100 gives 2.1.0.
  std::snprintf(r.pdlVersion, sizeof r.pdlVersion, "%u.%u.%u", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);

  if (s.noJobFraming) {
    r.jobType = kJobFormRegistration;
  } else if ((directFax && faxDirect != 1) || s.jobType == kJobTypeFax) {
    r.jobType = kJobDirectFax;
  } else {
    r.jobType = kJobPrint;
  }
  // The delayed fax setting wins over the job type, which is looked at only when this does not
  // apply.
  if (directFax && GetDdmInt(pdev, kDdmFaxDelayed) == 1) {
    r.storedJobType = kStoredDelay;
  } else {
    // The job types of the settings are numbered differently from kStoredJobTable: 3 becomes row
    // 5, PERSONALBOX. Values not listed fall back to IMMEDIATE.
    switch (s.jobType) {
      case 1: r.storedJobType = 1; break;  // SECURITY
      case 2: r.storedJobType = 2; break;  // PROOF
      case 3: r.storedJobType = 5; break;  // PERSONALBOX
      case 4: r.storedJobType = 6; break;  // PRIVATEMAILBOX
      case 5: r.storedJobType = 7; break;  // PUBLICMAILBOX
      case 7: r.storedJobType = kStoredDelay; break;
      default: r.storedJobType = kStoredImmediate; break;
    }
  }
  // The copies go to the job or to the page, never to both. For 5 copies, JOBCOPIES and PAGECOPIES
  // become 1 and 1 when the driver collates, 5 and 1 when collation is requested or for a sample
  // print, and otherwise 1 and 5.
  if (s.driverCollate) {
    r.jobCopies = r.pageCopies = 1;
  } else if (s.collateRequested || s.jobType == kJobTypeSamplePrint) {
    r.jobCopies = s.copies;
    r.pageCopies = 1;
  } else {
    r.jobCopies = 1;
    r.pageCopies = s.copies;
  }
  r.duplexType = DuplexOf(pdev);
  r.nup = layout.nupCount;
  // A 2 by 3 poster gives 6; without a poster the value is 1, which still writes the line.
  r.poster = s.poster ? s.posterColumns * s.posterRows : 1;
  r.bookletType = kBookletNone;
  r.bookletThreshold = 1;
  if (s.booklet) {
    switch (s.bookletType) {
      case 0: r.bookletType = kBookletNoDivide; break;
      case 1:
        r.bookletType = kBookletAutoDivide;
        r.bookletThreshold = s.bookletSheetsPerSet;
        break;
      case 2:
        r.bookletType = kBookletManualDivide;
        r.bookletThreshold = s.bookletSheetsPerSet;
        break;
      default: break;
    }
  }
  r.pageOrder = s.reverseOrder != 0 ? 1 : 0;
  r.slipSheet = s.slipSheetMode == 1 || s.slipSheetMode == 2 ? s.slipSheetMode : 0;
  r.tonerSave = s.tonerSaveOn ? 1 : 0;
  // Cleared first, so a second fill does not go on writing a logical count that is no longer
  // valid.
  r.present[20] = 0;
  if (job.logicalCountValid) {
    r.logicalPages = job.logicalPageCount;
    r.present[20] = 1;
  }

  const DWORD sheets = static_cast<DWORD>(job.sheetIndex), sides = job.physicalPageIndex;
  if (s.booklet) {
    // Four page sides fit on one booklet sheet, rounded up before the copies are applied: 10 sides
    // in 2 copies give 3 * 2 = 6 sheets. Multiplying first would round over all copies together.
    r.estimatedSheets = (sides + 3) / 4 * s.copies;
  } else if (s.poster) {
    // Each sheet is spread over all tiles of the poster: 2 by 2 tiles, 3 copies and 5 sheets give
    // 60.
    r.estimatedSheets = static_cast<DWORD>(s.posterColumns) * s.posterRows * s.copies * sheets;
  } else if (s.noJobFraming) {
    r.estimatedSheets = 0;
  } else if (directFax && GetDdmInt(pdev, kDdmFaxCover) == 1 && faxDirect != 1) {
    r.estimatedSheets = sheets + 1;
  } else {
    r.estimatedSheets = s.copies * sheets;
  }
  r.passThrough = static_cast<int32_t>(GetDdmValueTyped(pdev, kDdmPassThrough, kDdmInt32)) != 0 ? 1 : 0;
  for (const int line : {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 21, 22}) r.present[line] = 1;
}

// Returns 0 when there is no record, so callers need not check whether the comment is in use; -1
// means no PDEV or a failed append.
int UpdateJobInfoPageEntry(RenderPdev* pdev, int customSize) {
  if (!pdev) return -1;
  KpJobInfoComment* r = pdev->JobResources.JobInfoComment;
  if (!r) return 0;
  const JobSettings& s = pdev->JobSettings;
  const JobPageFlags& job = pdev->JobPage;
  // A job without framing keeps just its first page entry. The test must come before the append,
  // which would already raise the count.
  if (s.noJobFraming && r->pages && r->pages->count > 0) return 0;
  JobInfoPageEntry* entry = AppendJobInfoPage(r->pages);
  if (!entry) return -1;

  int a = pdev->PageLayout.mediaPaper.width, b = pdev->PageLayout.mediaPaper.height;
  // The smaller side goes first, so both orientations of a paper give the same text. The sizes are
  // in tenths: 2100 and 2970 become 210.0X297.0, with a star in front for a custom size.
  if (b < a) std::swap(a, b);
  std::snprintf(entry->size, sizeof entry->size, customSize ? "*%d.%dX%d.%d" : "%d.%dX%d.%d", a / 10,
                std::abs(a % 10), b / 10, std::abs(b % 10));
  r->present[27] = 1;

  // EMPTY pages keep their PAGEINFO line but are left out of the PHYSICALPAGES count.
  if (job.pageColourChosen == 0) {
    entry->mode = kModeEmpty;
  } else {
    switch (s.colorMode) {
      // With colour mode 0 the page decides: it is colour only when pageColourChosen is not 1 and
      // pageValue is 2.
      case 0: entry->mode = job.pageColourChosen == 1 || job.pageValue != 2 ? kModeMonochrome : kModeColour; break;
      case 1: entry->mode = kModeMonochrome; break;
      case 2: entry->mode = kModeColour; break;
      default: entry->mode = kModeUnknown; break;
    }
  }
  entry->colors = 0;
  r->present[28] = r->present[29] = 1;
  entry->inTray = TrayNumber(job.mediaSourceOverride);
  r->present[30] = 1;
  entry->duplex = DuplexOf(pdev);
  // The page line is switched on together with the first entry, so a job with no pages writes
  // none.
  r->present[kJobInfoLinePageInfo] = r->present[31] = 1;
  return 0;
}

int AddCoverPageEntry(RenderPdev* pdev) {
  if (!pdev) return -1;
  KpJobInfoComment* r = pdev->JobResources.JobInfoComment;
  if (!r) return 0;
  JobInfoPageEntry* entry = AppendJobInfoPage(r->pages);
  if (!entry) return -1;
  // The cover data's paper: byte 13, read only inside the data.
  const BYTE* data = pdev->JobControl.CoverData;
  const int paper = data && pdev->JobControl.CoverDataSize > 13 ? data[13] : -1;
  // Any other paper, or data too short to hold the byte, gives an empty size, and PageInfo then
  // leaves SIZE out.
  const char* size = paper == 2 ? "210.0X297.0" : paper == 0 ? "215.9X279.4" : "";
  std::snprintf(entry->size, sizeof entry->size, "%s", size);
  entry->mode = kModeMonochrome;
  entry->colors = 0;
  entry->inTray = 0;
  entry->duplex = kDuplexSimplex;
  r->present[kJobInfoLinePageInfo] = 1;
  for (int field = 27; field <= 31; ++field) r->present[field] = 1;
  // Counts the cover as a sheet in the same counter that FillJobInfoComment uses for its estimate,
  // so the order of the two calls matters.
  ++pdev->JobPage.sheetIndex;
  return 0;
}

// Returns the number of bytes written, without a terminating NUL. When *more is 1 the caller sends
// this piece and calls again with the same record, which goes on at the line that did not fit. -1
// means a null argument or a line longer than the whole buffer.
int WriteJobInfoLines(KpJobInfoComment* record, char* buffer, DWORD size, int* more) {
  if (!record || !buffer || !more) return -1;
  KpJobInfoComment& r = *record;
  *more = 0;
  if (r.currentLine == 0) {
    const DWORD entries = r.pages ? r.pages->count : 0;
    r.pageCount = static_cast<int32_t>(entries);
    DWORD counted = 0;
    for (DWORD i = 1; i <= entries; ++i) {
      const JobInfoPageEntry* entry = SeekJobInfoPage(r.pages, i);
      if (entry && entry->mode != kModeEmpty) ++counted;
    }
    r.physicalPages = counted;
    if (entries > 0) r.present[19] = r.present[23] = r.present[25] = 1;
    r.currentLine = r.currentPage = 1;
  }
  // A length outside 1 to 4 counts as no line ending at all.
  const DWORD endLength = r.lineEndLength > 0 && r.lineEndLength <= 4 ? static_cast<DWORD>(r.lineEndLength) : 0;
  DWORD used = 0;
  while (r.currentLine >= 1 && r.currentLine <= kJobInfoLineEnd) {
    const int n = r.currentLine;
    std::string text;
    if (r.present[n] && LineText(r, n, text)) {
      const DWORD length = static_cast<DWORD>(sizeof kPrefix - 1 + text.size()) + endLength;
      // Since used never exceeds size, the subtraction cannot wrap. With a 100-byte buffer and 80
      // used, a line of 30 is put off and 80 is returned.
      if (length > size - used) {
        // The line goes whole into the next piece; one that fits no piece
        // cannot be written.
        if (used == 0) return -1;
        *more = 1;
        return static_cast<int>(used);
      }
      std::memcpy(buffer + used, kPrefix, sizeof kPrefix - 1);
      used += sizeof kPrefix - 1;
      std::memcpy(buffer + used, text.data(), text.size());
      used += static_cast<DWORD>(text.size());
      std::memcpy(buffer + used, r.lineEnd, endLength);
      used += endLength;
    }
    // Stays on the page line until each entry had its turn: with 3 entries it runs for pages 1, 2
    // and 3 and only then moves on.
    if (n == kJobInfoLinePageInfo && r.currentPage < r.pageCount) {
      ++r.currentPage;
      continue;
    }
    ++r.currentLine;
  }
  // Set to 1 and not 0, so a further call writes the lines from the top again with the counts
  // already taken.
  r.currentLine = r.currentPage = 1;
  return static_cast<int>(used);
}

// Writes the PJL universal exit sequence. The buffer needs 10 bytes, 9 characters and the NUL; the
// answer leaves the NUL out.
int WriteUel(char* buffer) {
  if (!buffer) return -310;
  std::memcpy(buffer, "\x1b%-12345X", 10);
  return 9;
}

int CopyWideAsAnsi(const WCHAR* text, char* buffer, DWORD size) {
  if (!text || !buffer) return -310;
  CHAR* ansi = WideToAnsiAlloc(text);
  if (!ansi) return -340;
  // May be a negative code when the text does not fit; it is passed on after the converted text is
  // freed.
  const int length = CopyAnsiText(ansi, buffer, size);
  GlobalFree(ansi);
  return length;
}

int CopyAnsiText(const char* text, char* buffer, DWORD size) {
  if (!text || !buffer) return -310;
  const size_t length = std::strlen(text);
  if (length > 0x7FFFFFFF) return -320;
  // Equality fails too, because the NUL needs its own byte: a text of 5 characters needs a size of
  // at least 6. Nothing is cut short.
  if (length >= size) return -310;
  std::memcpy(buffer, text, length + 1);
  return static_cast<int>(length);
}

// The pages are freed before the record that points to them. Clearing the pointer makes a second
// call harmless and lets InitJobInfoComment build a new record.
void ReleaseJobInfoComment(RenderPdev* pdev) {
  if (!pdev) return;
  KpJobInfoComment*& record = pdev->JobResources.JobInfoComment;
  if (record) {
    FreeJobInfoPageList(record->pages);
    GlobalFree(record);
  }
  record = nullptr;
}

}  // namespace render
