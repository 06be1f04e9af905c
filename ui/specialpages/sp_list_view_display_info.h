// CSP_ListViewDisplayInfo: the model behind the special-pages list of the
// special-pages tab. This file holds its record side: the ordered element
// list, the undo snapshot that a rebuild empties, the copy of the last
// "SpecialPagesSummary" value, the parsed record list, and the nine maps
// from "*Value:" numbers to option names through which elements become
// records and records elements (the byte layout is in
// framework/settings/special_page_records.h).
//
// Option values. A record's enumerated field holds the number of the
// option's "*Value:" attribute. Each map is filled from one feature, or
// from a feature and then its back-cover twin:
//   cover options     8-bit   "CoverOptions"
//   paper size        16-bit  "SPPaperSize", "SPPaperSize2nd" (signed)
//   paper colour      8-bit   "SPPaperColor", "SPPaperColor2nd"
//   paper type        8-bit   "SPPaperType", "SPPaperType2nd"
//   printing options  8-bit   "CoverPrintingOptions", "BackCoverPrintingOptions"
//   insert options    8-bit   "InsertOptions"
//   exception duplex  8-bit   "ExceptionDuplex"
//   tray              8-bit   "SPTray8Inserter", "SPTray8Inserter2nd"
//   units             8-bit   "Units"
// Writing takes the smallest number whose option name equals the element's
// text (0 when none does); reading the name stored under the number (an
// empty text when none is).
//
// Callers own the road around it: after every change of the list they call
// BuildSummary and write the 8283 bytes to "SpecialPagesSummary"; when the
// stored value may have changed they hand it to ParseSummary. One model is
// used on the UI thread; it has no lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/settings/special_page_records.h"
#include "ui/specialpages/sp_element.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The element list's type: owned elements in print order.
using SPElementList = std::list<std::unique_ptr<CSPElement>>;

class CSP_ListViewDisplayInfo {
 public:
  // The nine value maps.
  enum ValueMap {
    kCoverOptionsMap,
    kPaperSizeMap,  // the one 16-bit map
    kPaperColorMap,
    kPaperTypeMap,
    kPrintingOptionsMap,
    kInsertOptionsMap,
    kExceptionDuplexMap,
    kTrayMap,
    kUnitsMap,
  };

  // Empty: no elements, no value held, empty maps and record list.
  CSP_ListViewDisplayInfo();
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;
  virtual ~CSP_ListViewDisplayInfo();

  // The element list. The list view, the dialogs and the constraint checker
  // walk it and read its size; the placement rules change it.
  SPElementList& Elements() { return m_elements; }
  const SPElementList& Elements() const { return m_elements; }
  // The list as it was before the last change.
  SPElementList& UndoSnapshot() { return m_undo; }
  // The records of the last value parsed.
  const Kppf::SpecialPageRecordList& Records() const { return m_records; }
  // The copy of the last value parsed or built (empty before the first).
  const std::vector<BYTE>& HeldValue() const { return m_value; }

  // Writes the list as the value of "SpecialPagesSummary" into the held
  // copy, cleared to 8283 zero bytes first: the number of elements, one
  // record per element in list order (type 1 for a front cover, 2 for a
  // back cover, 3 an insert, 4 an exception), a 0 byte. Options become
  // numbers through the maps, numbers are cut to their low 16 bits. Returns
  // the bytes, valid until the model next changes its held copy, and their
  // number in `size` (always 8283). The list is kept within two covers, 250
  // inserts and 250 exceptions, which fill the buffer exactly; an element
  // whose record would not fit before the terminator is left out (and not
  // counted), so the value never holds more than it can.
  virtual const BYTE* BuildSummary(DWORD& size);
  // Each writes one record of `element` at `at` and returns its length (14,
  // 17, 16).
  virtual size_t WriteCoverRecord(const CSPElement& element, BYTE* at);
  virtual size_t WriteInsertRecord(const CSPElement& element, BYTE* at);
  virtual size_t WriteExceptionRecord(const CSPElement& element, BYTE* at);

  // Rebuilds the list from `value` (the stored bytes of
  // "SpecialPagesSummary") when it differs from the held copy (another
  // length is a difference; with no copy held every value is new): the
  // copy takes the bytes, the maps are filled again, the undo snapshot and
  // the list are emptied, and for more than 4 bytes the records are parsed
  // and turned into elements in value order, none selected. A malformed
  // value gives an empty list. True when the value was new and the list
  // rebuilt; false, everything kept, when it was the held copy.
  virtual bool ParseSummary(Kppf::IDataMgr* dataMgr, std::vector<BYTE> value);
  // Each makes an element from the entry at the record list's cursor,
  // moves the cursor on and appends the element to the list; false only
  // when the cursor is at the end already. A cover takes its kind from the
  // entry's type; an exception its duplex and pages after it is made.
  virtual bool CreateCoverFromEntry();
  virtual bool CreateInsertFromEntry();
  virtual bool CreateExceptionFromEntry();

  // Fills the nine maps from the features above (adding entries and
  // replacing the names of numbers already held, never removing one).
  virtual void LoadOptionValueMaps(Kppf::IDataMgr* dataMgr);
  // One feature into one 8-bit or the 16-bit map: for each option in list
  // order, its "*Value:" text read as a decimal number and cut to the key's
  // width; an option without one (or whose text is no number) is skipped.
  // A later option of the same number replaces the earlier name.
  virtual void LoadByteValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature, ValueMap map);
  virtual void LoadShortValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature);
  // Name to number: the smallest key whose name is `option` exactly, 0 for
  // none. For the 8-bit maps (kPaperSizeMap is the 16-bit one).
  virtual uint8_t ValueOfOption8(ValueMap map, const std::string& option) const;
  virtual int16_t ValueOfOption16(const std::string& option) const;
  // Number to name: an empty text for a number the map does not hold.
  virtual std::string OptionOfValue8(ValueMap map, uint8_t value) const;
  virtual std::string OptionOfValue16(int16_t value) const;

 private:
  // The entry at the cursor, moved past; null at the end.
  const Kppf::SpecialPageEntry* TakeEntry();

  SPElementList m_elements;
  SPElementList m_undo;
  std::vector<BYTE> m_value;
  bool m_valueHeld = false;  // a value was parsed or built (it may be empty)
  Kppf::SpecialPageRecordList m_records;
  std::map<uint8_t, std::string> m_byteMaps[kUnitsMap + 1];  // kPaperSizeMap's stays empty
  std::map<int16_t, std::string> m_paperSizes;
};

}  // namespace sheetui
