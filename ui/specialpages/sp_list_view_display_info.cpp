#include "ui/specialpages/sp_list_view_display_info.h"

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

using Kppf::SpecialPageEntry;
namespace cover_field = Kppf::sp_cover;
namespace insert_field = Kppf::sp_insert;
namespace exception_field = Kppf::sp_exception;

// Little-endian 16-bit fields at any offset; a number is cut to its low 16
// bits (a negative one wraps).
void Put16(BYTE* p, int32_t value) {
  const auto v = static_cast<uint16_t>(value);
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>(v >> 8);
}

// The record a kind of element writes, and its length.
size_t RecordSize(int32_t kind) {
  switch (kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover:
      return Kppf::kSPCoverRecordSize;
    case kSPKindInsert:
      return Kppf::kSPInsertRecordSize;
    case kSPKindException:
      return Kppf::kSPExceptionRecordSize;
    default:
      return 0;
  }
}

}  // namespace

CSP_ListViewDisplayInfo::CSP_ListViewDisplayInfo() = default;
CSP_ListViewDisplayInfo::~CSP_ListViewDisplayInfo() = default;

// ---- writing

const BYTE* CSP_ListViewDisplayInfo::BuildSummary(DWORD& size) {
  m_value.assign(Kppf::kSpecialPagesSummarySize, 0);
  m_valueHeld = true;
  size = Kppf::kSpecialPagesSummarySize;
  BYTE* const data = m_value.data();
  size_t at = Kppf::kSPRecordsOffset;
  uint32_t count = 0;
  for (const std::unique_ptr<CSPElement>& element : m_elements) {
    const size_t length = RecordSize(element->GetKind());
    // An element of no known kind, or one whose record and the terminator
    // after it would not fit, is not written.
    if (length == 0 || at + length + 1 > m_value.size()) continue;
    switch (element->GetKind()) {
      case kSPKindInsert:
        at += WriteInsertRecord(*element, data + at);
        break;
      case kSPKindException:
        at += WriteExceptionRecord(*element, data + at);
        break;
      default:
        at += WriteCoverRecord(*element, data + at);
        break;
    }
    ++count;
  }
  data[0] = static_cast<BYTE>(count & 0xFF);
  data[1] = static_cast<BYTE>(count >> 8 & 0xFF);
  data[2] = static_cast<BYTE>(count >> 16 & 0xFF);
  data[3] = static_cast<BYTE>(count >> 24 & 0xFF);
  data[at] = Kppf::kSPRecordEnd;
  return data;
}

size_t CSP_ListViewDisplayInfo::WriteCoverRecord(const CSPElement& element, BYTE* r) {
  r[0] = element.GetKind() == kSPKindFrontCover ? Kppf::kSPRecordFrontCover : Kppf::kSPRecordBackCover;
  r[1] = static_cast<BYTE>(Kppf::kSPCoverRecordSize);
  r[cover_field::kCoverOptions] = ValueOfOption8(kCoverOptionsMap, element.GetCoverOptions());
  Put16(r + cover_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[cover_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[cover_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[cover_field::kPrintingOption] = ValueOfOption8(kPrintingOptionsMap, element.GetPrintingOptions());
  r[cover_field::kTray] = ValueOfOption8(kTrayMap, element.GetTray8Inserter());
  r[cover_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + cover_field::kCustomLength, element.GetCustomLength());
  Put16(r + cover_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPCoverRecordSize;
}

size_t CSP_ListViewDisplayInfo::WriteInsertRecord(const CSPElement& element, BYTE* r) {
  r[0] = Kppf::kSPRecordInsert;
  r[1] = static_cast<BYTE>(Kppf::kSPInsertRecordSize);
  r[insert_field::kInsertOptions] = ValueOfOption8(kInsertOptionsMap, element.GetInsertOptions());
  Put16(r + insert_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[insert_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[insert_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[insert_field::kTray] = ValueOfOption8(kTrayMap, element.GetTray8Inserter());
  r[insert_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + insert_field::kQuantity, element.GetInsertQuantity());
  Put16(r + insert_field::kPage, element.GetInsertPage());
  Put16(r + insert_field::kCustomLength, element.GetCustomLength());
  Put16(r + insert_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPInsertRecordSize;
}

size_t CSP_ListViewDisplayInfo::WriteExceptionRecord(const CSPElement& element, BYTE* r) {
  r[0] = Kppf::kSPRecordException;
  r[1] = static_cast<BYTE>(Kppf::kSPExceptionRecordSize);
  Put16(r + exception_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[exception_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[exception_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[exception_field::kDuplex] = ValueOfOption8(kExceptionDuplexMap, element.GetExceptionDuplex());
  r[exception_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + exception_field::kFirstPage, element.GetFirstPage());
  Put16(r + exception_field::kLastPage, element.GetLastPage());
  Put16(r + exception_field::kCustomLength, element.GetCustomLength());
  Put16(r + exception_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPExceptionRecordSize;
}

// ---- reading

bool CSP_ListViewDisplayInfo::ParseSummary(Kppf::IDataMgr* dataMgr, std::vector<BYTE> value) {
  if (m_valueHeld && value == m_value) return false;
  m_value = std::move(value);
  m_valueHeld = true;
  LoadOptionValueMaps(dataMgr);
  m_undo.clear();
  m_elements.clear();
  if (m_value.size() > Kppf::kSPRecordsOffset) {
    Kppf::ParseSpecialPageRecords(m_records, m_value.data(), static_cast<uint32_t>(m_value.size()));
  } else {
    m_records = {};
  }
  if (m_records.count == 0) return true;
  while (m_records.cursor < m_records.entries.size()) {
    bool made = false;
    switch (m_records.entries[m_records.cursor].type) {
      case Kppf::kSPRecordFrontCover:
      case Kppf::kSPRecordBackCover:
        made = CreateCoverFromEntry();
        break;
      case Kppf::kSPRecordInsert:
        made = CreateInsertFromEntry();
        break;
      case Kppf::kSPRecordException:
        made = CreateExceptionFromEntry();
        break;
      default:  // the terminator
        break;
    }
    if (!made) break;
  }
  return true;
}

const SpecialPageEntry* CSP_ListViewDisplayInfo::TakeEntry() {
  if (m_records.cursor >= m_records.entries.size()) return nullptr;
  return &m_records.entries[m_records.cursor++];
}

bool CSP_ListViewDisplayInfo::CreateCoverFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  const int32_t kind = e->type == Kppf::kSPRecordBackCover ? kSPKindBackCover : kSPKindFrontCover;
  m_elements.push_back(std::make_unique<CSP_CoverElement>(
      OptionOfValue8(kCoverOptionsMap, e->coverOptions), OptionOfValue16(e->paperSize),
      OptionOfValue8(kPaperColorMap, e->paperColor), OptionOfValue8(kPaperTypeMap, e->paperType),
      OptionOfValue8(kPrintingOptionsMap, e->printingOptions),
      OptionOfValue8(kTrayMap, static_cast<uint8_t>(e->tray)), OptionOfValue8(kUnitsMap, e->units),
      e->customLength, e->customWidth, kind, kSPNotSelected));
  return true;
}

bool CSP_ListViewDisplayInfo::CreateInsertFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  m_elements.push_back(std::make_unique<CSP_InsertElement>(
      OptionOfValue8(kInsertOptionsMap, e->insertOptions), OptionOfValue16(e->paperSize),
      OptionOfValue8(kPaperColorMap, e->paperColor), OptionOfValue8(kPaperTypeMap, e->paperType),
      OptionOfValue8(kTrayMap, static_cast<uint8_t>(e->tray)), OptionOfValue8(kUnitsMap, e->units), e->quantity,
      e->page, e->customLength, e->customWidth, kSPNotSelected));
  return true;
}

bool CSP_ListViewDisplayInfo::CreateExceptionFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  auto element = std::make_unique<CSP_ExceptionElement>(
      OptionOfValue16(e->paperSize), OptionOfValue8(kPaperColorMap, e->paperColor),
      OptionOfValue8(kPaperTypeMap, e->paperType), OptionOfValue8(kUnitsMap, e->units), e->customLength,
      e->customWidth, kSPNotSelected);
  element->SetExceptionDuplex(OptionOfValue8(kExceptionDuplexMap, e->exceptionDuplex));
  element->SetFirstPage(e->firstPage);
  element->SetLastPage(e->lastPage);
  m_elements.push_back(std::move(element));
  return true;
}

// ---- the value maps

void CSP_ListViewDisplayInfo::LoadOptionValueMaps(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return;
  LoadByteValueMap(dataMgr, "CoverOptions", kCoverOptionsMap);
  LoadShortValueMap(dataMgr, "SPPaperSize");
  LoadShortValueMap(dataMgr, "SPPaperSize2nd");
  LoadByteValueMap(dataMgr, "SPPaperColor", kPaperColorMap);
  LoadByteValueMap(dataMgr, "SPPaperColor2nd", kPaperColorMap);
  LoadByteValueMap(dataMgr, "SPPaperType", kPaperTypeMap);
  LoadByteValueMap(dataMgr, "SPPaperType2nd", kPaperTypeMap);
  LoadByteValueMap(dataMgr, "CoverPrintingOptions", kPrintingOptionsMap);
  LoadByteValueMap(dataMgr, "BackCoverPrintingOptions", kPrintingOptionsMap);
  LoadByteValueMap(dataMgr, "InsertOptions", kInsertOptionsMap);
  LoadByteValueMap(dataMgr, "ExceptionDuplex", kExceptionDuplexMap);
  LoadByteValueMap(dataMgr, "SPTray8Inserter", kTrayMap);
  LoadByteValueMap(dataMgr, "SPTray8Inserter2nd", kTrayMap);
  LoadByteValueMap(dataMgr, "Units", kUnitsMap);
}

namespace {

// Each option of `feature` with its "*Value:" number, in option order.
template <class Store>
void ForEachOptionValue(Kppf::IDataMgr* dataMgr, const std::string& feature, Store store) {
  std::vector<std::string> options;
  if (!dataMgr || FAILED(dataMgr->EnumOptions(feature, options, 0))) return;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (dataMgr->GetOptionAttribute(feature, option, "*Value:", values) != S_OK || values.empty()) continue;
    int32_t number = 0;
    if (!Kppf::ParseSignedDecimal(values.front().c_str(), number)) continue;
    store(number, option);
  }
}

}  // namespace

void CSP_ListViewDisplayInfo::LoadByteValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature, ValueMap map) {
  if (map == kPaperSizeMap) return;
  ForEachOptionValue(dataMgr, feature, [this, map](int32_t number, const std::string& option) {
    m_byteMaps[map][static_cast<uint8_t>(number)] = option;
  });
}

void CSP_ListViewDisplayInfo::LoadShortValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  ForEachOptionValue(dataMgr, feature, [this](int32_t number, const std::string& option) {
    m_paperSizes[static_cast<int16_t>(number)] = option;
  });
}

uint8_t CSP_ListViewDisplayInfo::ValueOfOption8(ValueMap map, const std::string& option) const {
  // The map is ordered by number: the first match is the smallest.
  for (const auto& [number, name] : m_byteMaps[map])
    if (name == option) return number;
  return 0;
}

int16_t CSP_ListViewDisplayInfo::ValueOfOption16(const std::string& option) const {
  for (const auto& [number, name] : m_paperSizes)
    if (name == option) return number;
  return 0;
}

std::string CSP_ListViewDisplayInfo::OptionOfValue8(ValueMap map, uint8_t value) const {
  const auto it = m_byteMaps[map].find(value);
  return it != m_byteMaps[map].end() ? it->second : std::string();
}

std::string CSP_ListViewDisplayInfo::OptionOfValue16(int16_t value) const {
  const auto it = m_paperSizes.find(value);
  return it != m_paperSizes.end() ? it->second : std::string();
}

}  // namespace sheetui
