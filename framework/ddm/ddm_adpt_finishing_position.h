// DDM adapters of the finishing positions: where holes are punched, where
// staples go, which edge keeps the binding margin, and coil punching with
// tabs.
//
// Punch and staple positions share one vocabulary, the options of
// "1Staple" (one staple) and "2Staple" (two or four staples or holes). A
// position code is 16 bits: two-point and four-point positions have equal
// bytes (0x0303 two staples left, 0x0B0B four staples left), one-point
// positions do not (0x0103 top left). The mixed-size punch and staple
// choices are ids 343 and 342 of their own adapters, reached through the
// manager. No adapter here undoes a first write when a second one fails.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// 344, the punch position: 0 no punching ("PunchHoleInMenu" None), 257,
// 514, 771, 1028 the two-point positions of "2Staple", 1542 the punching of
// a mixed-size job (id 343).
class CDdmAdpt_PunchEdge : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 0 writes "PunchHoleInMenu" None; a two-point code writes only
  // "2Staple"; 1542 sets id 343 to 1. Anything else: E_FAIL.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 326, the staple position: 0 off, the one-point codes of "1Staple", the
// two- and four-point codes of "2Staple", and 1542 / 1799 for the staple of
// a mixed-size job (id 342 at 1 / 2).
class CDdmAdpt_StapleEdge : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  // Never fails on an unreadable "StapleInMenu" (reads 0); fails when the
  // position feature that the staple count names cannot be read.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // One- and two-point codes write "StapleInMenu" and then the position
  // (the result is the position's write); four-point codes go through
  // SetFourStaple; 1542 / 1799 set id 342. Anything else: E_FAIL.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // The four-point codes only when "StapleInMenu" offers "Staple4".
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  // Id 342 to 0, "StapleInMenu" Staple4, then "2Staple" `position`; the
  // first failure of the "2Staple", "StapleInMenu" and 342 writes, in that
  // precedence, else S_OK.
  HRESULT SetFourStaple(DEVMODEW* devmode, DWORD devmodeSize, const char* position);
};

// 325, the margin edge 0 to 4, kept as the code 0 to 8 of id 267; the code
// depends on the orientation (id 7: 1 portrait, 2 landscape) and on the
// pages-per-sheet class (id 295: class 1 for 1, 4, 9, 16; class 2 for 2, 8,
// 32).
class CDdmAdpt_MarginEdge : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // Only the low 16 bits of `value` count. A value above 4, an orientation
  // other than 1 and 2, or a page count in neither class: E_FAIL, nothing
  // written.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  // The id-267 code of an edge 1 to 4; false when no row fits.
  static bool FindMarginEdgeCode(int32_t edge, int32_t orientation, int32_t pagesPerSheet, int32_t& code);
};

// 1360, coil punching with tabs ("PunchHoleInMenu" CoilPunchTab).
class CDdmAdpt_UseTabCoatPaper : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 1 writes CoilPunchTab; any other value turns CoilPunchTab back into
  // CoilPunch and leaves every other option alone (S_OK).
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

}  // namespace Kppf
