/*
 * Turns the device model's binary list of special pages (covers, inserts, page exceptions) into a
 * QPIF XML ticket and appends it to a job's text. AppendSpecialPagesTicket fetches the bytes,
 * BuildSpecialPagesTicket works out whether the job is a booklet, and a QpifTicketWriter parses
 * the records and then writes them. The records must be loaded before the text is built, because
 * both steps share the writer's data_. Lookup tables are filled from the model's option attributes
 * before the records are walked, so record numbers become QPIF names and values. The document
 * grows in a buffer of the writer's own and reaches the caller's text only when complete.
 */
#include "render/job/special_pages_ticket.h"

#include <string>
#include <vector>

#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"

namespace render {
namespace {

using Kppf::SpecialPageEntry;

// A "1setOf" element holds its members as nested "value" elements, while a "collection" holds
// named members directly. The writers below nest their output to match the syntax they announce.
constexpr char kSyntaxCollection[] = "collection";
constexpr char kSyntaxSetOf[] = "1setOf";
constexpr char kSyntaxRange[] = "rangeOfInteger";

// A tray value at or above this is no tray byte (an exception's).
constexpr uint16_t kNoTray = 256;

// The first text of an option's keyword; false when there is none.
bool OptionText(Kppf::IDeviceModelMgr* model, const std::string& feature, const std::string& option,
                const char* keyword, std::string& text) {
  std::vector<std::string> values;
  // An attribute that exists but has no values counts as missing, so front() is never called on an
  // empty vector.
  if (model->GetOptionAttribute(feature, option, keyword, values) != S_OK || values.empty()) return false;
  text = values.front();
  return true;
}

// The "*Value:" number of an option, as a 16-bit key.
bool OptionNumber(Kppf::IDeviceModelMgr* model, const std::string& feature, const std::string& option,
                  uint16_t& key) {
  std::string text;
  int32_t number = 0;
  if (!OptionText(model, feature, option, "*Value:", text) || !Kppf::ParseSignedDecimal(text.c_str(), number))
    return false;
  // The cast keeps the low 16 bits, so a "*Value:" of -1 becomes key 65535. Record fields are
  // looked up under the same 16-bit form.
  key = static_cast<uint16_t>(number);
  return true;
}

// The comparison is exact and case-sensitive, and a feature that can't be read counts as not
// having the option.
bool CurrentOptionIs(Kppf::IDeviceModelMgr* model, const char* feature, const char* option) {
  std::string current;
  return model->GetCurrentOption(feature, current) == S_OK && current == option;
}

// "(x,y)": x after the opening parenthesis up to the first comma, y after
// it up to the next closing parenthesis. False for a text of another form.
bool SplitQpifPair(const std::string& text, std::string& x, std::string& y) {
  // Each search starts after the previous hit, so the order is enforced. For "(21000,29700)" the
  // hits are at 0, 6 and 12, giving x "21000" and y "29700". Blanks inside the parentheses are
  // kept, and x and y stay untouched on failure.
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  x = text.substr(open + 1, comma - open - 1);
  y = text.substr(comma + 1, close - comma - 1);
  return true;
}

// The group element of a record type; `shared` when records of the type
// that follow each other are values of one group.
struct QpifGroup {
  uint8_t type;
  const char* name;
  const char* syntax;
  bool shared;
};
// Types absent from this table have no group, and one such record makes the whole ticket fail. A
// new record type needs a row here as well as a case in WriteSpecialPageAttributes, whose default
// treats it as a cover.
constexpr QpifGroup kGroups[] = {
    {Kppf::kSPRecordFrontCover, "cover-front", kSyntaxCollection, false},
    {Kppf::kSPRecordBackCover, "cover-back", kSyntaxCollection, false},
    {Kppf::kSPRecordInsert, "insert-sheet", kSyntaxSetOf, true},
    {Kppf::kSPRecordException, "page-overrides", kSyntaxSetOf, true},
};

const QpifGroup* GroupOf(uint8_t type) {
  for (const QpifGroup& group : kGroups)
    if (group.type == type) return &group;
  return nullptr;
}

// A "rangeOfInteger" value from `lower` to `upper` inside a "1setOf"
// element `name`.
void WriteRangeSet(std::string& out, const char* name, uint32_t lower, uint32_t upper, int level) {
  // Pages 3 to 5 become a "pages" set with one "value" whose lower-bound is 3 and upper-bound is
  // 5. A single page is a range with equal bounds. The bounds are written as given, without an
  // order check.
  OpenQpifSyntaxElement(out, name, kSyntaxSetOf, QpifIndent(level));
  OpenQpifSyntaxElement(out, "value", kSyntaxRange, QpifIndent(level + 1));
  const QpifSyntaxValue low = FormatQpifInteger(lower), high = FormatQpifInteger(upper);
  WriteQpifValueElement(out, "lower-bound", low.syntax, low.value, QpifIndent(level + 2));
  WriteQpifValueElement(out, "upper-bound", high.syntax, high.value, QpifIndent(level + 2));
  CloseQpifElement(out, "value", QpifIndent(level + 1));
  CloseQpifElement(out, name, QpifIndent(level));
}

void WriteInteger(std::string& out, const char* name, uint32_t value, int level) {
  const QpifSyntaxValue v = FormatQpifInteger(value);
  WriteQpifValueElement(out, name, v.syntax, v.value, QpifIndent(level));
}

}  // namespace

// ---------------------------------------------------------------------------
// Element writers and texts

std::string QpifIndent(int level) {
  std::string prefix = "\r\n";
  if (level > 0) prefix.append(static_cast<size_t>(level), '\t');
  return prefix;
}

// The text goes in unescaped because it may carry attributes with their quotes. Callers must pass
// well-formed markup, not text from the model.
void OpenQpifElement(std::string& out, std::string_view nameAndAttributes, std::string_view prefix) {
  out += prefix;
  out += '<';
  out += nameAndAttributes;
  out += '>';
}

void OpenQpifSyntaxElement(std::string& out, std::string_view name, std::string_view syntax,
                           std::string_view prefix) {
  out += prefix;
  out += '<';
  out += name;
  out += " syntax=\"";
  // Only the syntax is escaped, since it can come from an option attribute. The name must already
  // be a valid element name.
  out += EscapeQpifText(syntax);
  out += "\">";
}

void CloseQpifElement(std::string& out, std::string_view name, std::string_view prefix) {
  out += prefix;
  out += "</";
  out += name;
  out += '>';
}

void WriteQpifValueElement(std::string& out, std::string_view name, std::string_view syntax, std::string_view value,
                           std::string_view prefix) {
  OpenQpifSyntaxElement(out, name, syntax, prefix);
  out += EscapeQpifText(value);
  // The empty prefix keeps the closing tag right behind the value. A line break or tab here would
  // become part of the element's text.
  CloseQpifElement(out, name, "");
}

// Working byte by byte is correct for UTF-8: the bytes of a multi-byte character are all 0x80 or
// above and can't match one of the five ASCII characters. Characters that XML forbids pass
// through, so model texts go through IsQpifText first.
std::string EscapeQpifText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

// Checks that a text is well-formed UTF-8 that may stand in the ticket. An empty text passes, and
// control characters below 0x20 are refused, including tab and line breaks.
bool IsQpifText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, so starting at 0xC2 spares
    // two-byte characters a range check later.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;  // a continuation byte, or a lead byte UTF-8 never uses
    }
    // The loop guarantees i < size, so the subtraction can't wrap. It must come before the
    // continuation bytes are read, or a truncated character would be read past the end.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC the code goes 0x2, 0x82, 0x20AC, which
      // is the euro sign.
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, and the two code points
    // XML leaves out.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
      return false;
    i += length;
  }
  return true;
}

// On a missing key, syntax and value keep what they held, so callers must test the result before
// using them.
bool LookupSyntaxValue(const QpifSyntaxValueTable& table, uint16_t key, std::string& syntax, std::string& value) {
  const auto it = table.find(key);
  if (it == table.end()) return false;
  syntax = it->second.syntax;
  value = it->second.value;
  return true;
}

bool FindOptionByValue(const QpifOptionNameTable& table, uint16_t key, std::string& name) {
  const auto it = table.find(key);
  if (it == table.end()) return false;
  name = it->second;
  return true;
}

QpifSyntaxValue FormatQpifInteger(uint32_t value) { return {"integer", std::to_string(value)}; }

// ---------------------------------------------------------------------------
// The writer

QpifTicketWriter::QpifTicketWriter(Kppf::IDeviceModelMgr* model) { data_.model = model; }

// A list no longer than the header offset is not read at all, which lets an empty list come with a
// null pointer. Length 0 succeeds with no records, but a non-empty list that yields no records is
// a failure.
bool QpifTicketWriter::LoadSpecialPageEntries(const BYTE* list, DWORD length, bool booklet) {
  data_.booklet = booklet;
  if (length > Kppf::kSPRecordsOffset) {
    data_.recordCount = Kppf::ParseSpecialPageRecords(data_.entries, list, length);
  } else {
    data_.entries = Kppf::SpecialPageRecordList{};
    data_.recordCount = 0;
  }
  return length == 0 || data_.recordCount > 0;
}

bool QpifTicketWriter::BuildQpifTicketText(std::string& out) {
  text_.clear();
  done_ = false;
  if (data_.recordCount == 0) {
    done_ = true;
    return true;
  }
  // A failure leaves half a document with open elements in text_. Because out is only extended
  // after success, the caller's text never receives it.
  if (!WriteQpifDocument(text_)) return false;
  done_ = true;
  out += text_;
  return true;
}

bool QpifTicketWriter::WriteQpifDocument(std::string& out) {
  if (data_.model == nullptr) return false;
  out += "<?xml ";
  out += "version=\"1.0\" encoding=\"UTF-8\"";
  out += "?>";
  OpenQpifElement(out, "qpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\"", QpifIndent(0));
  OpenQpifElement(out, "job-template-attributes", QpifIndent(1));
  // The tables must be filled before the records are written, since each record writer looks its
  // numbers up in them. The null check above has to come first, because the loaders use the model
  // without testing it.
  LoadTranslationTables();
  if (!WriteSpecialPageAttributes(out, 2)) return false;
  CloseQpifElement(out, "job-template-attributes", QpifIndent(1));
  CloseQpifElement(out, "qpif", QpifIndent(0));
  return true;
}

void QpifTicketWriter::LoadTranslationTables() {
  LoadSyntaxValueTable("PaperType", "SPPaperType", data_.paperTypes);
  LoadSyntaxValueTable("PaperColor", "SPPaperColor", data_.paperColors);
  LoadSyntaxValueTable("Duplex", "Duplex", data_.sides);
  LoadSyntaxValueTable("CoverPrintingOptions", "CoverPrintingOptions", data_.coverPrinting);
  LoadOptionNameTable("SPPaperSize", data_.paperSizes);
  LoadOptionNameTable("SPTray8Inserter", data_.inserterTrays);
  LoadOptionNameTable("InsertOptions", data_.insertPositions);
}

// Options are listed from textFeature, which supplies the QPIF texts, while the number comes from
// the option of the same name under valueFeature. Paper types, for example, take texts from
// PaperType and keys from SPPaperType.
void QpifTicketWriter::LoadSyntaxValueTable(const char* textFeature, const char* valueFeature,
                                            QpifSyntaxValueTable& table) {
  table.clear();
  std::vector<std::string> options;
  if (data_.model->EnumOptions(textFeature, options, 0) != S_OK) return;
  for (const std::string& option : options) {
    uint16_t key = 0;
    QpifSyntaxValue entry;
    // An option lacking a number or a usable text is skipped and does not spoil the table. The
    // ticket fails only if a record later needs that key and the lookup is mandatory. When two
    // options share a number, the later one wins.
    if (!OptionNumber(data_.model, valueFeature, option, key) ||
        !OptionText(data_.model, textFeature, option, "*QPIFSyntax:", entry.syntax) ||
        !OptionText(data_.model, textFeature, option, "*QPIFValue:", entry.value) || !IsQpifText(entry.syntax) ||
        !IsQpifText(entry.value))
      continue;
    table[key] = std::move(entry);
  }
}

void QpifTicketWriter::LoadOptionNameTable(const char* feature, QpifOptionNameTable& table) {
  table.clear();
  std::vector<std::string> options;
  if (data_.model->EnumOptions(feature, options, 0) != S_OK) return;
  for (const std::string& option : options) {
    uint16_t key = 0;
    if (OptionNumber(data_.model, feature, option, key)) table[key] = option;
  }
}

// Walks the records in list order and opens or closes group elements as the type changes. Front
// cover, insert, insert, back cover gives three groups: cover-front, one insert-sheet with two
// values, and cover-back.
bool QpifTicketWriter::WriteSpecialPageAttributes(std::string& out, int level) {
  const std::vector<SpecialPageEntry>& entries = data_.entries.entries;
  // This is a reference to the cursor stored with the record list, so the walk moves the shared
  // cursor. Resetting it lets the same list be written again.
  size_t& at = data_.entries.cursor;
  at = 0;
  if (entries.empty() || entries.front().type == Kppf::kSPRecordEnd) return false;
  int32_t passed = 0;
  const QpifGroup* group = nullptr;
  while (at < entries.size() && entries[at].type != Kppf::kSPRecordEnd) {
    const SpecialPageEntry& entry = entries[at];
    // Covers are not shared, so each opens an element of its own even after one of the same type.
    // The old group must be closed before group is replaced, as its name is needed for the closing
    // tag.
    if (group == nullptr || !group->shared || entry.type != group->type) {
      if (group != nullptr) CloseQpifElement(out, group->name, QpifIndent(level));
      group = GroupOf(entry.type);
      if (group == nullptr) return false;
      OpenQpifSyntaxElement(out, group->name, group->syntax, QpifIndent(level));
    }
    bool written = false;
    switch (entry.type) {
      case Kppf::kSPRecordInsert:
        written = WriteInsert(out, entry, level + 1);
        break;
      case Kppf::kSPRecordException:
        written = WriteException(out, entry, level + 1);
        break;
      // Only the two cover types get here, because GroupOf has already refused types outside its
      // table.
      default:
        written = WriteCover(out, entry, level + 1);
        break;
    }
    if (!written) return false;
    ++passed;
    ++at;
    // A booklet has no back cover of its own: one that follows is passed.
    if (data_.booklet && at < entries.size() && entries[at].type == Kppf::kSPRecordBackCover) {
      ++passed;
      ++at;
    }
  }
  if (group != nullptr) CloseQpifElement(out, group->name, QpifIndent(level));
  // The walk must account for exactly as many records as the parser reported. An early end record
  // would otherwise yield a ticket that silently lacks some of them.
  return passed == data_.recordCount;
}

bool QpifTicketWriter::WriteCover(std::string& out, const SpecialPageEntry& entry, int level) {
  std::string syntax, value;
  if (!LookupSyntaxValue(data_.coverPrinting, entry.printingOptions, syntax, value)) return false;
  WriteQpifValueElement(out, "cover-type", syntax, value, QpifIndent(level));
  return WriteMediaCol(out, entry, level);
}

bool QpifTicketWriter::WriteInsert(std::string& out, const SpecialPageEntry& entry, int level) {
  OpenQpifSyntaxElement(out, "value", kSyntaxCollection, QpifIndent(level));
  std::string position;
  // A position number that the table doesn't know is no error here. It counts as not "Before", and
  // the record's own page number is written.
  const bool before = FindOptionByValue(data_.insertPositions, entry.insertOptions, position) && position == "Before";
  WriteInteger(out, "insert-after-page-number", before ? 0 : entry.page, level + 1);
  WriteInteger(out, "insert-count", entry.quantity, level + 1);
  if (!WriteMediaCol(out, entry, level + 1)) return false;
  CloseQpifElement(out, "value", QpifIndent(level));
  return true;
}

bool QpifTicketWriter::WriteException(std::string& out, const SpecialPageEntry& entry, int level) {
  OpenQpifSyntaxElement(out, "value", kSyntaxCollection, QpifIndent(level));
  // The range 1 to 1 is fixed, so an exception's page numbers refer to the first input document.
  WriteRangeSet(out, "input-documents", 1, 1, level + 1);
  WriteRangeSet(out, "pages", entry.firstPage, entry.lastPage, level + 1);
  std::string syntax, value;
  if (!LookupSyntaxValue(data_.sides, entry.exceptionDuplex, syntax, value)) return false;
  WriteQpifValueElement(out, "sides", syntax, value, QpifIndent(level + 1));
  if (!WriteMediaCol(out, entry, level + 1)) return false;
  CloseQpifElement(out, "value", QpifIndent(level));
  return true;
}

// Shared by covers, inserts and exceptions. Paper type and colour are mandatory outside the
// inserter, and an unknown number for either fails the ticket, whereas an unknown size merely
// leaves media-size out.
bool QpifTicketWriter::WriteMediaCol(std::string& out, const SpecialPageEntry& entry, int level) {
  OpenQpifSyntaxElement(out, "media-col", kSyntaxCollection, QpifIndent(level));
  std::string tray;
  // The range test comes first so that a value of 256 or more is never looked up as a tray. Such
  // records go straight to the paper type and colour.
  if (entry.tray < kNoTray && FindOptionByValue(data_.inserterTrays, entry.tray, tray) && tray == "On") {
    // A sheet from the inserter is printed on by nothing: its kind says
    // all.
    WriteQpifValueElement(out, "media-type", "name", "interposer", QpifIndent(level + 1));
  } else {
    std::string syntax, value;
    if (!LookupSyntaxValue(data_.paperTypes, entry.paperType, syntax, value)) return false;
    WriteQpifValueElement(out, "media-type", syntax, value, QpifIndent(level + 1));
    if (!LookupSyntaxValue(data_.paperColors, entry.paperColor, syntax, value)) return false;
    WriteQpifValueElement(out, "media-color", syntax, value, QpifIndent(level + 1));
    WriteMediaSize(out, entry, level + 1);
  }
  CloseQpifElement(out, "media-col", QpifIndent(level));
  return true;
}

// Returns nothing because the size is optional. Name, syntax and both dimensions are settled
// before the element is opened, so an early return leaves no half-written media-size behind.
void QpifTicketWriter::WriteMediaSize(std::string& out, const SpecialPageEntry& entry, int level) {
  std::string name;
  if (!FindOptionByValue(data_.paperSizes, static_cast<uint16_t>(entry.paperSize), name)) return;
  std::string syntax, x, y;
  if (name == "SpecifySize") {
    // Custom sizes are tenths of a millimetre, the ticket's hundredths.
    const QpifSyntaxValue width = FormatQpifInteger(uint32_t{entry.customWidth} * 10);
    const QpifSyntaxValue length = FormatQpifInteger(uint32_t{entry.customLength} * 10);
    syntax = width.syntax, x = width.value, y = length.value;
  } else {
    std::string pair;
    if (!OptionText(data_.model, "SPPaperSize", name, "*QPIFSyntax:", syntax) ||
        !OptionText(data_.model, "SPPaperSize", name, "*QPIFValue:", pair) || !IsQpifText(syntax) ||
        !IsQpifText(pair) || !SplitQpifPair(pair, x, y))
      return;
  }
  OpenQpifSyntaxElement(out, "media-size", kSyntaxCollection, QpifIndent(level));
  WriteQpifValueElement(out, "x-dimension", syntax, x, QpifIndent(level + 1));
  WriteQpifValueElement(out, "y-dimension", syntax, y, QpifIndent(level + 1));
  CloseQpifElement(out, "media-size", QpifIndent(level));
}

// ---------------------------------------------------------------------------
// The job header's part

bool IsQpifSpecialPagesOn(Kppf::IDeviceModelMgr* model) {
  // The option name here is "ON" in capitals, unlike the "On" of the booklet options, and the
  // comparison respects case.
  return model != nullptr && CurrentOptionIs(model, kQpifSpecialPagesFeature, "ON");
}

bool AppendSpecialPagesTicket(Kppf::IDeviceModelMgr* model, std::string& text) {
  if (model == nullptr) return true;
  // The size first (a read into no buffer answers it), then the value.
  DWORD size = 0;
  model->GetBinaryValue(kSpecialPagesSummaryFeature, nullptr, &size);
  // size starts at 0, so a feature that reports no size is treated as having no special pages, and
  // the text stays as it was.
  if (size == 0) return true;
  std::vector<BYTE> value(size);
  DWORD read = size;
  // read goes in as the buffer's capacity and comes back as the byte count. A count of 0 or one
  // above the buffer is refused, since it is passed on as the length of the list.
  if (model->GetBinaryValue(kSpecialPagesSummaryFeature, value.data(), &read) != S_OK || read == 0 || read > size)
    return true;
  // The result is dropped on purpose of the return rule here: a list that gives no ticket leaves
  // text unchanged, and this function still answers true.
  BuildSpecialPagesTicket(model, text, read, value.data());
  return true;
}

bool BuildSpecialPagesTicket(Kppf::IDeviceModelMgr* model, std::string& out, DWORD length, const BYTE* list) {
  if (model == nullptr) return false;
  // Either a booklet layout or one of the two folding finishes makes the job a booklet, which
  // decides how back covers are treated in the walk.
  const bool booklet = CurrentOptionIs(model, "BookletLayout", "On") ||
                       CurrentOptionIs(model, "BookletFinishing", "FoldAndStaple") ||
                       CurrentOptionIs(model, "BookletFinishing", "Fold");
  auto writer = std::make_unique<QpifTicketWriter>(model);
  if (!writer->LoadSpecialPageEntries(list, length, booklet)) return false;
  const size_t before = out.size();
  if (!writer->BuildQpifTicketText(out)) return false;
  // True means that ticket text was really added. An empty list passes both steps above without
  // writing anything, so only the comparison of sizes tells it apart.
  return out.size() > before;
}

}  // namespace render
