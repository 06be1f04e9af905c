/*
 * Converts between numeric DDM ids and the option texts behind them for page composition, mixed
 * orientation, delayed printing and stamp scale. A read takes the text from the DEVMODE of the
 * call through ReadDdmOption and turns it into a number; a write does the reverse through
 * WriteDdmOption. The adapters here add no state of their own and reach settings through
 * m_manager. Each method that takes an id rejects foreign ones first. Orientation also depends on
 * the model number, and composition on the page language.
 */
#include "framework/ddm/ddm_adpt_page_layout_job.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr WORD kIdPageCompose = 321;
constexpr WORD kIdMixPageOrientation = 328;
constexpr WORD kIdDelayHigh = 451;
constexpr WORD kIdDelayLow = 452;
constexpr WORD kIdStampScale = 1856;
// Not served by an adapter here; it is read through the manager to learn the model number.
constexpr WORD kIdModelId = 5137;

constexpr char kPageLayout[] = "PageLayout";
constexpr char kBookletLayout[] = "BookletLayout";
constexpr char kMixPageOrientation[] = "MixPageOrientation";
constexpr char kDelayedPrintTime[] = "DelayedPrintTime";
constexpr char kWmScale[] = "wmScale";

// The model's current "PDLKind"; false when it cannot be read.
bool ModelPdlKind(IDeviceModelMgr& manager, std::string& pdl) {
  const char* text = nullptr;
  // A null text counts as a failure even with S_OK, since assigning null to a std::string is
  // undefined.
  if (manager.GetCurrentOptionA("PDLKind", &text) != S_OK || text == nullptr) return false;
  pdl = text;
  return true;
}

bool IsInvertedModel(int32_t model) {
  // Clears the low four bits and everything above bit 15, so sixteen neighbouring models share one
  // family: 0x1234 and 0x123F both become 0x1230. The cast to unsigned keeps the masking well
  // defined for negative numbers.
  return IsInvertedDdmModelFamily(static_cast<WORD>(static_cast<uint32_t>(model) & 0xFFF0u));
}

}  // namespace

// ---- CDdmAdpt_PageComposeType

HRESULT CDdmAdpt_PageComposeType::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdPageCompose || value == nullptr) return E_FAIL;
  std::string layout;
  // Any result other than S_OK becomes E_FAIL. Once read, a layout other than Booklet or Poster
  // counts as 0.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kPageLayout, layout) != S_OK) return E_FAIL;
  *value = layout == "Booklet" ? 2 : layout == "Poster" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_PageComposeType::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdPageCompose) return E_FAIL;
  // These defaults also serve values outside 0 to 2: writing 7 stores the same as writing 0. A
  // poster keeps "Off" here, so it ends booklet printing.
  const char* booklet = "Off";
  const char* layout = "None";
  if (value == 1) {
    // PostScript output has no posters.
    std::string pdl;
    // Stands before both writes, so a refusal leaves the settings as they were. A language that
    // cannot be read is refused like PS.
    if (!ModelPdlKind(*m_manager, pdl) || pdl == "PS") return E_FAIL;
    layout = "Poster";
  } else if (value == 2) {
    booklet = "On";
    layout = "Booklet";
  }
  // The result is not looked at; the layout is written even if this write fails.
  WriteDdmOption(*m_manager, devmode, devmodeSize, kBookletLayout, booklet);
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kPageLayout, layout);
}

void CDdmAdpt_PageComposeType::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdPageCompose); }

bool CDdmAdpt_PageComposeType::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdPageCompose) return false;
  // Values are appended, and what the caller's vector already holds stays. The list is narrower
  // than what SetValue takes: a poster is listed for QWL alone, while writing 1 is also let
  // through for other readable languages except PS.
  values.insert(values.end(), {0, 2});
  std::string pdl;
  if (ModelPdlKind(*m_manager, pdl) && pdl == "QWL") values.push_back(1);
  return true;
}

// ---- CDdmAdpt_MixPageOrientation

bool CDdmAdpt_MixPageOrientation::Inverted(const DEVMODEW* devmode, DWORD devmodeSize) {
  int32_t model = 0;
  // If the model number cannot be read, model 0 stands in and the family test decides on that, so
  // the callers never fail for this reason.
  if (m_manager->GetValue(devmode, devmodeSize, kIdModelId, &model) != S_OK) model = 0;
  return IsInvertedModel(model);
}

HRESULT CDdmAdpt_MixPageOrientation::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                              int32_t* value) {
  if (id != kIdMixPageOrientation || value == nullptr) return E_FAIL;
  // Landscape becomes 0 for an inverted family and 2 otherwise. Any other text reads as 1,
  // whatever the model.
  const bool inverted = Inverted(devmode, devmodeSize);
  std::string orientation;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kMixPageOrientation, orientation) != S_OK) return E_FAIL;
  *value = orientation != "Landscape" ? 1 : inverted ? 0 : 2;
  return S_OK;
}

HRESULT CDdmAdpt_MixPageOrientation::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdMixPageOrientation) return E_FAIL;
  // Only the landscape code of the model's own family matches. Writing 2 to an inverted model, or
  // 0 to another, stores Portrait, as does any other number.
  const bool landscape = value == (Inverted(devmode, devmodeSize) ? 0 : 2);
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kMixPageOrientation,
                        landscape ? "Landscape" : "Portrait");
}

void CDdmAdpt_MixPageOrientation::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdMixPageOrientation); }

bool CDdmAdpt_MixPageOrientation::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdMixPageOrientation) return false;
  std::string text;
  // There is no DEVMODE in this call, so the family comes from the global attribute and not from
  // id 5137 as in Inverted.
  if (m_manager->GetGlobalAttribute("*ModelID:", text) != S_OK) return true;
  if (IsInvertedModel(ParseIntAutoBase(text))) {
    values.insert(values.end(), {0, 1});
  } else {
    values.insert(values.end(), {2, 1});
  }
  return true;
}

// ---- CDdmAdpt_DelayedPrintTime

HRESULT CDdmAdpt_DelayedPrintTime::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if ((id != kIdDelayHigh && id != kIdDelayLow) || value == nullptr) return E_FAIL;
  std::string text;
  const HRESULT hr = ReadDdmOption(*m_manager, devmode, devmodeSize, kDelayedPrintTime, text);
  // Passes the reader's own result on, whereas SetValue below turns any failure into E_FAIL.
  if (hr != S_OK) return hr;
  // Both ids are cut from the same number. A stored 5678 is 0x162E, so 451 reads 22 and 452 reads
  // 46.
  const uint32_t n = static_cast<uint32_t>(ParseIntAutoBase(text));
  *value = static_cast<int32_t>(id == kIdDelayHigh ? (n >> 8) & 0xFFu : n & 0xFFu);
  return S_OK;
}

HRESULT CDdmAdpt_DelayedPrintTime::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdDelayHigh && id != kIdDelayLow) return E_FAIL;
  std::string text;
  // The old number is needed because a write replaces only one of its bytes; without it the other
  // would be lost, so a failed read ends the write.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kDelayedPrintTime, text) != S_OK) return E_FAIL;
  const uint32_t n = static_cast<uint32_t>(ParseIntAutoBase(text));
  // Only the low eight bits of the value count: 300 is stored as 44.
  const uint32_t byte = static_cast<uint32_t>(value) & 0xFFu;
  // With 5678 stored, writing 8 to 451 gives 8 * 256 + 46 = 2094, and writing 0 to 452 gives 5632.
  // As each write keeps the other byte, the two ids can be set in either order.
  const uint32_t next = id == kIdDelayHigh ? (byte << 8) | (n & 0xFFu) : (n & 0xFF00u) | byte;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kDelayedPrintTime,
                        IntToString(static_cast<int32_t>(next)).c_str());
}

void CDdmAdpt_DelayedPrintTime::GetIds(std::vector<WORD>& ids) {
  ids.insert(ids.end(), {kIdDelayHigh, kIdDelayLow});
}

// ---- CDdmAdpt_StampScale

HRESULT CDdmAdpt_StampScale::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdStampScale || value == nullptr) return E_FAIL;
  std::string text;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kWmScale, text) != S_OK) return E_FAIL;
  // Multiplied in 64 bits so that the range check sees the true product: 300000000 gives
  // 3000000000, which is above the 32-bit limit of 2147483647 and is refused.
  const int64_t scaled = static_cast<int64_t>(ParseIntAutoBase(text)) * 10;
  if (scaled > std::numeric_limits<int32_t>::max() || scaled < std::numeric_limits<int32_t>::min()) return E_FAIL;
  *value = static_cast<int32_t>(scaled);
  return S_OK;
}

HRESULT CDdmAdpt_StampScale::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdStampScale) return E_FAIL;
  // Integer division drops the last digit towards zero: 1239 is stored as 123 and reads back as
  // 1230, and -15 is stored as -1.
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kWmScale, IntToString(value / 10).c_str());
}

void CDdmAdpt_StampScale::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdStampScale); }

// ---- factories

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PageComposeType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The caller owns the adapter that is returned. The manager must not be null, because the
  // adapter's methods use it without checking. The same holds for the three factories below.
  return std::make_unique<CDdmAdpt_PageComposeType>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixPageOrientation(CDeviceModelMgrDdm* manager, int32_t kind,
                                                              DWORD size) {
  return std::make_unique<CDdmAdpt_MixPageOrientation>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DelayedPrintTime(CDeviceModelMgrDdm* manager, int32_t kind,
                                                            DWORD size) {
  return std::make_unique<CDdmAdpt_DelayedPrintTime>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampScale(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_StampScale>(manager, kind, size);
}

}  // namespace Kppf
