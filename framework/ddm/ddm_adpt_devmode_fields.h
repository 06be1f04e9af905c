// DDM adapters of values that are no feature options: fields of the public
// DEVMODE, the driver's version code, the printer's driver name, the model
// number of the description and the device's network address.
//
// The DEVMODE adapters work on the public part of the DEVMODE of the call;
// without one (null, size 0) on the manager's public DEVMODE of the current
// call, and fail with E_FAIL when there is none. A DEVMODE of the call must
// be large enough to hold the field (its size is the caller's count of
// bytes). "Read only" writes succeed and change nothing. None of these
// adapters has a value list.
#pragma once

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// Id 6: dmFields, read and written whole.
class CDdmAdpt_DMFields : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Ids 9 (dmPaperLength) and 10 (dmPaperWidth): read as unsigned 16-bit
// numbers, written with the value's low 16 bits.
class CDdmAdpt_PaperWidthLength : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Ids 20 (dmPrintQuality) and 21 (dmYResolution): read sign-extended (a
// negative print quality is a draft-quality code), written with the value's
// low 16 bits.
class CDdmAdpt_ResolutionPQYR : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 14: dmPrintQuality x 65536 + dmYResolution (both sign-extended, the sum
// taken modulo 2^32). A write sets only dmPrintQuality, to the value shifted
// right by 16 bits (arithmetic); dmYResolution is kept.
class CDdmAdpt_PrintQuality : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 3: dmDriverVersion; read only.
class CDdmAdpt_DMDriverVersion : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 19: dmFormName as text. The read stops at the terminator or after the
// field's 32 units; a write takes at most 31 characters, stores them with
// the terminator and clears the rest of the field. A longer text fails and
// leaves the field as it was.
class CDdmAdpt_FormName : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// Id 258: the driver's version code; read only.
class CDdmAdpt_DriverVersion : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Ids 257, 8204 and 1793: the low 16 bits of id 258, read through the
// manager (its failure gives E_FAIL); read only.
class CDdmAdpt_DMStructVersion : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 259: the driver name of the manager's printer (PRINTER_INFO_2), when
// it has at most 32 characters; read only.
class CDdmAdpt_ModelName : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// Id 5137: the number of the global "*ModelID:" (decimal, or hexadecimal
// after "0x"); read only.
class CDdmAdpt_ModelID : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Ids 8209 and 8213: the option text of "NetworkAddress". 8213 shows it only
// when it holds a colon (an IPv6 address), 8209 only when it holds none;
// the other id reads the empty text. Either id writes the option; an empty
// text keeps the address.
class CDdmAdpt_NetworkAddress : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// The driver's version code: the first three numbers of a dotted version
// text packed as major (bits 12-15), minor (6-11) and build (0-5); a
// missing number counts as 0. "6.4.5.1" gives 24837 (0x6105).
WORD PackDriverVersionCode(const char* versionText);

}  // namespace Kppf
