// DDM adapters of image quality and colour: toner saving, colour
// temperature, gamma, negative image, the colour-matching mode, the
// per-colour density balance and gradation enhancement.
//
// Options are read from the DEVMODE of the call (null with size 0: the
// manager's current settings) and written with the manager's
// SetOptionToDevmode; other DDM ids are read through the manager.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// "TonerSave": 1320 on or off, 29199 the level (1 Light, 2 Lighter, 3
// Lightest; "On" reads 2). Devices without levels ("pfsst_TonerSave" Off)
// know only "On" and "Off".
class CDdmAdpt_TonerSave : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 1320 non-zero turns saving on (Lighter on devices with levels) and
  // keeps a level already chosen; 29199 changes the level only on devices
  // with levels. A performed write reports S_OK whatever it returned.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // Any other id: an empty list, true.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 287: 0 5000K, 1 6500K, 2 9300K, of "RGBColorTemperature" under PDL kind
// PS and "ProColorTemperature" otherwise ("PDLKind" of the same DEVMODE).
class CDdmAdpt_ColorTemperature : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 288: 0 Lightest to 4 Darkest, of "RGBGammaCorrection" under PDL kind PS
// and "ProGammaCorrection" otherwise.
class CDdmAdpt_GammaCorrection : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 29215, "NegativeImage" True; served only by monochrome models (current
// "pfsst_ImagerType" Mono).
class CDdmAdpt_NegativeImage : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 1 True, anything else False.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 293: 2 "GraphicsMode" General; under Expert the "ImageAdjustmentMode": 1
// CMSAdjustment, 3 ICMAdjustment, 4 ComplementaryColorConversion.
class CDdmAdpt_ICMMode : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  // An option outside those succeeds and leaves *value as it was.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 1, 3, 4 write Expert and then the adjustment (the result is the
  // second write's); any other value writes General.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 392 to 403: the low, middle and high density of cyan, magenta, yellow and
// black. Each feature holds a level "-3" to "3"; the value is one bit, 0x01
// for -3 up to 0x40 for 3, in the byte of the density (bits 0-7 low, 8-15
// middle, 16-23 high).
class CDdmAdpt_FixedQuality : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  // A level outside -3..3 reads as the bit of level 0.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // Anything but a single level bit in the density's byte writes "0".
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  // The feature and shift of an id; false for an id without a row.
  static bool LookupFixedQualityEntry(WORD id, const char*& feature, int& shift);
};

// 1366, "GradationCorrection" On; the inverted model families store 0 for
// On.
class CDdmAdpt_GradationEnhance : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  // Whether the model (id 5137, 0 when unreadable) stores the value
  // inverted.
  bool Inverted(const DEVMODEW* devmode, DWORD devmodeSize);
};

}  // namespace Kppf
