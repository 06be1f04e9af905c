// The XML job ticket of a job's special pages (covers, inserted sheets and
// page exceptions), which PJL cannot carry. For a device whose description
// turns "pfsst_QPIF_SpecialPages" to "ON" it is written in front of the PJL
// job header, and so in front of the header's universal exit: an IPP-style
// attribute document in the QPIF format, built from the job's
// "SpecialPagesSummary" value (the record list the UI plug-in writes,
// framework/settings/special_page_records.h) with every media value turned
// into the device's keyword by the "*QPIFSyntax:" and "*QPIFValue:" texts
// of the description.
//
// The text, narrow (UTF-8), element by element:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <qpif version="1.0" cpss-version="2.06" xml:lang="en-US">
//   <TAB><job-template-attributes>
//   <TAB><TAB><cover-front syntax="collection">
//   <TAB><TAB><TAB><cover-type syntax="keyword">print-front</cover-type>
//   <TAB><TAB><TAB><media-col syntax="collection">
//   ...
//   <TAB></job-template-attributes>
//   </qpif>
//
// Lines end with CR LF; an element starts a new line indented by one tab
// per level of nesting, and a value element's closing tag follows its
// value on the same line; no line end follows the last closing tag. Every
// element below job-template-attributes carries "syntax", its only
// attribute: a "collection" or "1setOf" holds elements, any other syntax a
// value.
//
// Groups, in record order: one cover-front or cover-back ("collection") per
// cover; consecutive inserts share one insert-sheet ("1setOf") and
// consecutive exceptions one page-overrides ("1setOf"), each of their
// records a "value" collection in it. In booklet mode a back cover right
// after a record is left out (a booklet has no back cover of its own).
//
// The ticket is whole or not at all: a record list that does not parse, a
// cover printing, sides, paper type or paper colour value without its
// translation, or a record count that the entries do not match drops the
// ticket, and the PJL header is written without it. Only a paper size
// without translation is left out alone (its media-size element).
//
// Texts from the description are escaped (&, <, >, ", '), so that a ticket
// is well-formed XML whatever they hold; a text XML cannot carry at all (a
// control character, a byte sequence that is not UTF-8) counts as missing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "compat/win_types.h"
#include "framework/settings/special_page_records.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace render {

// The features the ticket reads.
inline constexpr char kQpifSpecialPagesFeature[] = "pfsst_QPIF_SpecialPages";
inline constexpr char kSpecialPagesSummaryFeature[] = "SpecialPagesSummary";

// One translation: the IPP syntax of a value and its text, as the
// description gives them.
struct QpifSyntaxValue {
  std::string syntax;
  std::string value;
  bool operator==(const QpifSyntaxValue&) const = default;
};
// Translations by the "*Value:" number of an option (16 bits).
using QpifSyntaxValueTable = std::map<uint16_t, QpifSyntaxValue>;
// Option names by their "*Value:" number.
using QpifOptionNameTable = std::map<uint16_t, std::string>;

// What a ticket is built from: the model, the parsed records with their
// read position, the number of records, the booklet flag and the seven
// tables, loaded from the model when the ticket text is built.
struct QpifTicketData {
  Kppf::IDeviceModelMgr* model = nullptr;
  Kppf::SpecialPageRecordList entries;
  int32_t recordCount = 0;
  bool booklet = false;
  // (syntax, value) by the number of the option of the record's feature:
  // PaperType's texts by SPPaperType's numbers, PaperColor's by
  // SPPaperColor's, Duplex's and CoverPrintingOptions' by their own.
  QpifSyntaxValueTable paperTypes;
  QpifSyntaxValueTable paperColors;
  QpifSyntaxValueTable sides;
  QpifSyntaxValueTable coverPrinting;
  // Option names of SPPaperSize, SPTray8Inserter and InsertOptions.
  QpifOptionNameTable paperSizes;
  QpifOptionNameTable inserterTrays;
  QpifOptionNameTable insertPositions;
};

// The builder of one ticket.
class QpifTicketWriter {
 public:
  explicit QpifTicketWriter(Kppf::IDeviceModelMgr* model);

  // Parses the record list (`length` bytes) when it is longer than 4 bytes
  // and keeps the record count; shorter, the entries are emptied. True
  // only when the list parsed with at least one record (and for a length
  // of 0).
  bool LoadSpecialPageEntries(const BYTE* list, DWORD length, bool booklet);
  // Appends the ticket to `out`: nothing, with success, when no record was
  // loaded; otherwise the whole document, or nothing and false when any
  // part of it fails.
  bool BuildQpifTicketText(std::string& out);

  const QpifTicketData& Data() const { return data_; }
  // The text of the last build (whole or not) and whether it was whole.
  const std::string& Text() const { return text_; }
  bool Done() const { return done_; }

 private:
  bool WriteQpifDocument(std::string& out);
  void LoadTranslationTables();
  void LoadSyntaxValueTable(const char* textFeature, const char* valueFeature, QpifSyntaxValueTable& table);
  void LoadOptionNameTable(const char* feature, QpifOptionNameTable& table);
  bool WriteSpecialPageAttributes(std::string& out, int level);
  bool WriteCover(std::string& out, const Kppf::SpecialPageEntry& entry, int level);
  bool WriteInsert(std::string& out, const Kppf::SpecialPageEntry& entry, int level);
  bool WriteException(std::string& out, const Kppf::SpecialPageEntry& entry, int level);
  bool WriteMediaCol(std::string& out, const Kppf::SpecialPageEntry& entry, int level);
  void WriteMediaSize(std::string& out, const Kppf::SpecialPageEntry& entry, int level);

  QpifTicketData data_;
  std::string text_;
  bool done_ = false;
};

// True when the option of "pfsst_QPIF_SpecialPages" reads exactly "ON";
// false when the feature cannot be read.
bool IsQpifSpecialPagesOn(Kppf::IDeviceModelMgr* model);

// Appends the job's ticket to `text`, which the PJL job header follows:
// reads the size of "SpecialPagesSummary", then its value, and when both
// reads give bytes builds the ticket over them (BuildSpecialPagesTicket).
// Always true: the header is written whether or not a ticket was added.
bool AppendSpecialPagesTicket(Kppf::IDeviceModelMgr* model, std::string& text);

// Builds the ticket of the record list `list` (`length` bytes) with a new
// writer; booklet mode when "BookletLayout" reads "On" or
// "BookletFinishing" "FoldAndStaple" or "Fold". True, with the ticket
// appended to `out`, when a ticket was written; false, `out` unchanged,
// otherwise.
bool BuildSpecialPagesTicket(Kppf::IDeviceModelMgr* model, std::string& out, DWORD length, const BYTE* list);

// The element writers. `prefix` is what an element starts with: CR LF and
// one tab per level (QpifIndent), or nothing.
std::string QpifIndent(int level);
// prefix, "<", the name (with what follows it in the tag), ">".
void OpenQpifElement(std::string& out, std::string_view nameAndAttributes, std::string_view prefix);
// prefix, "<", the name, ` syntax="`, the syntax escaped, `">`.
void OpenQpifSyntaxElement(std::string& out, std::string_view name, std::string_view syntax, std::string_view prefix);
// prefix, "</", the name, ">".
void CloseQpifElement(std::string& out, std::string_view name, std::string_view prefix);
// The element opened with its syntax, the value escaped, the element
// closed on the same line.
void WriteQpifValueElement(std::string& out, std::string_view name, std::string_view syntax, std::string_view value,
                           std::string_view prefix);

// `text` with &, <, >, " and ' written as character entities.
std::string EscapeQpifText(std::string_view text);
// Whether `text` can stand in the ticket: UTF-8 of characters XML allows,
// no control character (tabs and line ends included).
bool IsQpifText(std::string_view text);

// The translation of `key`; false, the outputs unchanged, when the table
// has none.
bool LookupSyntaxValue(const QpifSyntaxValueTable& table, uint16_t key, std::string& syntax, std::string& value);
bool FindOptionByValue(const QpifOptionNameTable& table, uint16_t key, std::string& name);
// Syntax "integer" and the unsigned decimal text of `value`.
QpifSyntaxValue FormatQpifInteger(uint32_t value);

}  // namespace render
