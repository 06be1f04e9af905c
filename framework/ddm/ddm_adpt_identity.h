// DDM adapters of the DEVMODE's identity (device name, specification
// version), the document-server mailbox number and the job's passwords and
// passcodes.
#pragma once

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// Id 1: dmDeviceName of the call's DEVMODE (else the manager's public
// DEVMODE; E_FAIL without either), up to its terminator and at most its 32
// units. Read only.
class CDdmAdpt_DeviceName : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// Id 2: dmSpecVersion (unsigned 16 bits) of the same DEVMODE. Read only.
class CDdmAdpt_SpecVersion : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 435: the option text of "MailboxNumber", both ways.
class CDdmAdpt_LorecaseNo : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// Ids 29185 to 29192: eight password features, write-only. A read answers
// the empty text with success; a write stores the plain text as the
// feature's option (the settings store that keeps the feature protects it
// at rest); an empty text writes nothing. The text holds "*MaxLength:" n
// characters and a terminator: n + 1 characters, 2 x (n + 1) bytes, 0
// without the attribute.
class CDdmAdpt_PasswordWithEncrypting : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  DWORD GetValueSize(WORD id, int32_t* typeCode) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
  bool GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) override;

  // The feature of an id; empty for any other id.
  static std::string GetPasswordFeatureName(WORD id);
};

}  // namespace Kppf
