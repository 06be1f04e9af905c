/*
 * Translates numeric position codes for punching, stapling and the margin edge, and a tab paper
 * flag, into feature options or other ids and back. The punch and staple adapters look codes up in
 * shared Position tables and both keep a position in the "2Staple" feature, so moving one can move
 * the other. When reading, they ask the manager for the mixed-size ids 343 and 342 first, since
 * these replace an ordinary position. The margin adapter has no option of its own and works
 * through id 267, with page orientation and pages per sheet choosing the code. The tab paper flag
 * is derived from the punch option.
 */
#include "framework/ddm/ddm_adpt_finishing_position.h"

#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"

namespace Kppf {
namespace {

constexpr WORD kIdOrientation = 7;
constexpr WORD kIdMarginCode = 267;
constexpr WORD kIdPagesPerSheet = 295;
constexpr WORD kIdMarginEdge = 325;
constexpr WORD kIdStapleEdge = 326;
constexpr WORD kIdMixStaple = 342;
constexpr WORD kIdMixPunch = 343;
constexpr WORD kIdPunchEdge = 344;
constexpr WORD kIdTabCoatPaper = 1360;

constexpr char kPunchHoleInMenu[] = "PunchHoleInMenu";
constexpr char kStapleInMenu[] = "StapleInMenu";
// "1Staple" and "2Staple" are features that hold a position. They are not to be confused with
// "Staple1" and "Staple2", which are options of "StapleInMenu" and hold the number of staples.
constexpr char kOneStaple[] = "1Staple";
constexpr char kTwoStaple[] = "2Staple";

// Neither mixed-size code occurs in the position tables, so they can be tested before any lookup.
constexpr int32_t kMixedSizes = 1542;        // 0x0606
constexpr int32_t kMixedSizesStaple2 = 1799;  // 0x0707

struct Position {
  const char* option;
  int32_t code;
};

// Two points (also the punch positions), in the order of the code table.
const Position kTwoPoint[] = {
    {"P_T_L_R", 257},
    {"P_B_L_L", 514},
    {"P_L_L_T", 771},
    {"P_R_L_B", 1028},
};
// No code appears in more than one of the three tables. CDdmAdpt_StapleEdge::SetValue depends on
// that, as it derives the number of staples from the table in which a code is found.
const Position kOnePoint[] = {
    {"P_TL_L_TR", 259}, {"P_TR_L_BR", 260}, {"P_BL_L_TL", 515}, {"P_BR_L_BL", 516}, {"P_TL_L_TL", 774},
};
// Four staples along the edge of the two-point option.
const Position kFourPoint[] = {
    {"P_T_L_R", 2313},
    {"P_B_L_L", 2570},
    {"P_L_L_T", 2827},
    {"P_R_L_B", 3084},
};

// The array size is deduced from the argument, so the tables need no end row. The output is
// written only on a match, and false means that the name is not in this table.
template <size_t N>
bool CodeOf(const Position (&table)[N], const std::string& option, int32_t& code) {
  for (const Position& p : table) {
    if (option == p.option) {
      code = p.code;
      return true;
    }
  }
  return false;
}

// The reverse of CodeOf. The result points to a string literal and stays valid for the whole run;
// null means that the table lacks the code.
template <size_t N>
const char* OptionOf(const Position (&table)[N], int32_t code) {
  for (const Position& p : table) {
    if (p.code == code) return p.option;
  }
  return nullptr;
}

}  // namespace

// ---- CDdmAdpt_PunchEdge

HRESULT CDdmAdpt_PunchEdge::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdPunchEdge || value == nullptr) return E_FAIL;
  std::string punch;
  // Only an option that was read as "None" ends here. If the feature cannot be read, the search
  // goes on with the mixed-size id and the position.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, punch) == S_OK && punch == "None") {
    *value = 0;
    return S_OK;
  }
  int32_t mixed = 0;
  if (m_manager->GetValue(devmode, devmodeSize, kIdMixPunch, &mixed) == S_OK && mixed == 1) {
    *value = kMixedSizes;
    return S_OK;
  }
  std::string position;
  // Punching has no position feature of its own and uses that of two staples: "P_L_L_T" gives 771.
  // An unknown name fails here, whereas the staple adapter falls back to a fixed code.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position) != S_OK) return E_FAIL;
  int32_t code = 0;
  if (!CodeOf(kTwoPoint, position, code)) return E_FAIL;
  *value = code;
  return S_OK;
}

HRESULT CDdmAdpt_PunchEdge::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdPunchEdge) return E_FAIL;
  // Only the hole option changes; the position in "2Staple" survives and applies again once holes
  // are chosen.
  if (value == 0) return WriteDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, "None");
  if (value == kMixedSizes) return m_manager->SetValue(devmode, devmodeSize, kIdMixPunch, 1);
  const char* position = OptionOf(kTwoPoint, value);
  if (position == nullptr) return E_FAIL;
  // This moves the position but does not choose a hole pattern, which is the task of 445. While
  // "PunchHoleInMenu" is "None", the id still reads 0. Two or four staples move along, as they use
  // the same feature.
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position);
}

void CDdmAdpt_PunchEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdPunchEdge); }

bool CDdmAdpt_PunchEdge::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdPunchEdge) return false;
  values.insert(values.end(), {0, 257, 514, 771, 1028, kMixedSizes});
  return true;
}

// ---- CDdmAdpt_StapleEdge

HRESULT CDdmAdpt_StapleEdge::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdStapleEdge || value == nullptr) return E_FAIL;
  *value = 0;
  int32_t mixed = 0;
  // A mixed-size job takes precedence over the stored position. A failed read of 342, or a 0,
  // leads on to the ordinary staple options.
  if (m_manager->GetValue(devmode, devmodeSize, kIdMixStaple, &mixed) == S_OK) {
    if (mixed == 1) {
      *value = kMixedSizes;
      return S_OK;
    }
    if (mixed == 2) {
      *value = kMixedSizesStaple2;
      return S_OK;
    }
  }
  std::string staple;
  // An unreadable staple option counts as no staples and succeeds with the preset 0. Further down,
  // a staple option whose position cannot be read is an error.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, staple) != S_OK) return S_OK;
  std::string position;
  int32_t code = 0;
  // The staple option selects the position feature and the table. A position name unknown to the
  // table gives a fixed code from that table: 516, 1028 or 3084. "Off" and other options leave the
  // 0.
  if (staple == "Staple1") {
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kOneStaple, position) != S_OK) return E_FAIL;
    *value = CodeOf(kOnePoint, position, code) ? code : 516;
  } else if (staple == "Staple2") {
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position) != S_OK) return E_FAIL;
    *value = CodeOf(kTwoPoint, position, code) ? code : 1028;
  } else if (staple == "Staple4") {
    // Four staples share the position names with two, but each code is 2056 higher: "P_T_L_R" is
    // 257 for two staples and 2313 for four.
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position) != S_OK) return E_FAIL;
    *value = CodeOf(kFourPoint, position, code) ? code : 3084;
  }
  return S_OK;
}

HRESULT CDdmAdpt_StapleEdge::SetFourStaple(DEVMODEW* devmode, DWORD devmodeSize, const char* position) {
  // This has to come first. Where CDdmAdpt_MixStaple serves 342, setting it to 0 writes "Off" to
  // "StapleInMenu", which would wipe out the "Staple4" written next.
  const HRESULT mixed = m_manager->SetValue(devmode, devmodeSize, kIdMixStaple, 0);
  const HRESULT staple = WriteDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, "Staple4");
  const HRESULT where = WriteDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position);
  // All three writes are tried even if one fails. The position's error is reported first, then the
  // staple option's, then that of 342.
  if (where != S_OK) return where;
  if (staple != S_OK) return staple;
  return mixed;
}

HRESULT CDdmAdpt_StapleEdge::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdStapleEdge) return E_FAIL;
  if (value == 0) return WriteDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, "Off");
  if (value == kMixedSizes) return m_manager->SetValue(devmode, devmodeSize, kIdMixStaple, 1);
  if (value == kMixedSizesStaple2) return m_manager->SetValue(devmode, devmodeSize, kIdMixStaple, 2);
  // The tables are tried in turn. 514 is not a one-staple code but is found in kTwoPoint as
  // "P_B_L_L", so "Staple2" and that position are written.
  if (const char* position = OptionOf(kOnePoint, value)) {
    WriteDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, "Staple1");
    return WriteDdmOption(*m_manager, devmode, devmodeSize, kOneStaple, position);
  }
  if (const char* position = OptionOf(kTwoPoint, value)) {
    // The staple count goes to one feature and the place to another. The result returned is that
    // of the position write, which also moves the punch position.
    WriteDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, "Staple2");
    return WriteDdmOption(*m_manager, devmode, devmodeSize, kTwoStaple, position);
  }
  if (const char* position = OptionOf(kFourPoint, value)) return SetFourStaple(devmode, devmodeSize, position);
  return E_FAIL;
}

void CDdmAdpt_StapleEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdStapleEdge); }

bool CDdmAdpt_StapleEdge::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdStapleEdge) return false;
  values.insert(values.end(), {0, 774, 259, 260, 516, 515, 257, 514, 771, 1028});
  // Four-staple codes are offered only when the feature has such an option. The mixed-size codes
  // stay at the end of the list either way.
  if (HasOption(kStapleInMenu, "Staple4")) values.insert(values.end(), {2313, 2570, 2827, 3084});
  values.insert(values.end(), {kMixedSizes, kMixedSizesStaple2});
  return true;
}

// ---- CDdmAdpt_MarginEdge

namespace {

// 1 for 1, 4, 9 and 16 pages per sheet, 2 for 2, 8 and 32, else 0.
int PagesPerSheetClass(int32_t pages) {
  switch (pages) {
    case 1: case 4: case 9: case 16: return 1;
    case 2: case 8: case 32: return 2;
    // Class 0 has no row in kMarginEdgeRows, so a layout such as 6 pages per sheet makes the
    // lookup fail.
    default: return 0;
  }
}

struct MarginEdgeRow {
  int32_t orientation;
  int32_t pagesClass;  // 99 ends the table
  int32_t codes[4];    // the id-267 code of the edges 1 to 4
};
// Class 2 swaps the two orientations: orientation 1 with 2 pages uses the same codes as
// orientation 2 with 1 page. New rows must go before the one with 99, which stops the search.
const MarginEdgeRow kMarginEdgeRows[] = {
    {1, 1, {6, 8, 1, 2}},
    {1, 2, {5, 4, 3, 7}},
    {2, 1, {5, 4, 3, 7}},
    {2, 2, {6, 8, 1, 2}},
    {0, 99, {0, 0, 0, 0}},
};

}  // namespace

bool CDdmAdpt_MarginEdge::FindMarginEdgeCode(int32_t edge, int32_t orientation, int32_t pagesPerSheet,
                                             int32_t& code) {
  // The edge is used as an index below, so this check keeps codes[edge - 1] inside its four
  // entries.
  if (edge < 1 || edge > 4) return false;
  const int pagesClass = PagesPerSheetClass(pagesPerSheet);
  for (const MarginEdgeRow* row = kMarginEdgeRows; row->pagesClass != 99; ++row) {
    if (row->orientation == orientation && row->pagesClass == pagesClass) {
      // Edge 3 with orientation 1 and 2 pages per sheet takes the second row and its third entry,
      // code 3. The output is untouched when no row fits.
      code = row->codes[edge - 1];
      return true;
    }
  }
  return false;
}

HRESULT CDdmAdpt_MarginEdge::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdMarginEdge || value == nullptr) return E_FAIL;
  int32_t code = 0;
  if (m_manager->GetValue(devmode, devmodeSize, kIdMarginCode, &code) != S_OK) return E_FAIL;
  // The inverse of kMarginEdgeRows. A code belongs to the same edge in whichever row it stands, so
  // reading needs neither orientation nor page count. New codes in the table must be added here
  // too.
  switch (code) {
    case 0: *value = 0; break;
    case 1: case 3: *value = 3; break;
    case 2: case 7: *value = 4; break;
    case 4: case 8: *value = 2; break;
    case 5: case 6: *value = 1; break;
    default: return E_FAIL;
  }
  return S_OK;
}

HRESULT CDdmAdpt_MarginEdge::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdMarginEdge) return E_FAIL;
  int32_t pages = 1;
  // An unreadable page count or orientation counts as 1. Assigning it again keeps that default
  // even if the failed call has changed the variable.
  if (m_manager->GetValue(devmode, devmodeSize, kIdPagesPerSheet, &pages) != S_OK) pages = 1;
  int32_t orientation = 1;
  if (m_manager->GetValue(devmode, devmodeSize, kIdOrientation, &orientation) != S_OK) orientation = 1;
  // The edge is a 16-bit value: higher bits are ignored, never sign-extended.
  const int32_t edge = static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu);
  int32_t code = 0;
  // Edge 0 skips the lookup and stores code 0 for any layout. Other edges get the code for the
  // layout of this moment; nothing here recomputes it when 7 or 295 changes later.
  if (edge != 0 && !FindMarginEdgeCode(edge, orientation, pages, code)) return E_FAIL;
  return m_manager->SetValue(devmode, devmodeSize, kIdMarginCode, code);
}

void CDdmAdpt_MarginEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdMarginEdge); }

bool CDdmAdpt_MarginEdge::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdMarginEdge) return false;
  values.insert(values.end(), {0, 1, 2, 3, 4});
  return true;
}

// ---- CDdmAdpt_UseTabCoatPaper

HRESULT CDdmAdpt_UseTabCoatPaper::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdTabCoatPaper || value == nullptr) return E_FAIL;
  std::string punch;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, punch) != S_OK) return E_FAIL;
  *value = punch == "CoilPunchTab" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_UseTabCoatPaper::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdTabCoatPaper) return E_FAIL;
  // Value 1 replaces whatever hole pattern was set, "None" included, by coil punch with tabs.
  if (value == 1) return WriteDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, "CoilPunchTab");
  int32_t tabs = 0;
  // Any other value means no tabs. The current state is asked first so that only "CoilPunchTab"
  // turns into "CoilPunch", and a pattern such as "3Hole" is not overwritten.
  if (m_manager->GetValue(devmode, devmodeSize, kIdTabCoatPaper, &tabs) != S_OK) return E_FAIL;
  if (tabs == 1) return WriteDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, "CoilPunch");
  return S_OK;
}

void CDdmAdpt_UseTabCoatPaper::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdTabCoatPaper); }

bool CDdmAdpt_UseTabCoatPaper::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdTabCoatPaper) return false;
  values.insert(values.end(), {0, 1});
  return true;
}

// ---- factories

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PunchEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The result is handed over as a CDdmAdapter, so users reach the adapter through the virtual
  // methods of that base only.
  return std::make_unique<CDdmAdpt_PunchEdge>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StapleEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_StapleEdge>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MarginEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_MarginEdge>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_UseTabCoatPaper(CDeviceModelMgrDdm* manager, int32_t kind,
                                                           DWORD size) {
  return std::make_unique<CDdmAdpt_UseTabCoatPaper>(manager, kind, size);
}

}  // namespace Kppf
