// The stand-in core drivers' helpers: StandInCoreHelperUni (the Unidrv core's
// IPrintCoreHelperUni) and StandInCoreHelperPS (the PostScript core's
// IPrintCoreHelperPS), answering from CoreTables. Tests script them (tables,
// faults) and watch them (call counts, references); the host hands them to
// the plug-ins as the core drivers would.
//
// Current options live in DEVMODEs, in the core driver's private part that
// starts at dmSize (the plug-ins' own sections may follow it inside
// dmDriverExtra). The part the stand-ins write:
//
//   offset 0   4 bytes   "KPCU" (Unidrv) or "KPCP" (PostScript)
//   offset 4   WORD      number of features of the table
//   offset 10  DWORD     FNV-1a hash of the feature and option keywords
//   Unidrv:     offset 8   WORD  length of the private part; header 14 bytes
//   PostScript: offset 114 WORD  length of the private part; header 116 bytes
//   header     WORD per feature, in table order: the index of its option
//
// (the length WORDs sit where the plug-ins look for the core's length).
// Everything else in the header is 0; all numbers are little-endian. A
// DEVMODE is refused (E_INVALIDARG) when the given size does not cover
// dmSize + dmDriverExtra, dmDriverExtra is shorter than the part's length,
// or the signature, count, hash or length do not match this table; an
// option index out of range is refused for that feature.
//
// The public part is kept in step with the options (core_public.h): a new
// DEVMODE has the public fields of the defaults, SetOptions writes the
// fields of the features it set (also to the option they had) or changed,
// and a merge takes the fields an application set into the options.
//
// The "current settings" (calls with a null DEVMODE) are a DEVMODE the
// helper owns, made with the defaults at construction, or the DEVMODE the
// core driver works on (BindCurrentDevmode).
//
// The core driver owns its helper object: AddRef and Release only count (a
// test can see that a plug-in gave back what it took), the object is
// destroyed by its owner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/print_core.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"

namespace kphost {

// The helper calls, for call counts and faults.
enum class CoreCall : size_t {
  kGetOption,
  kSetOptions,
  kEnumFeatures,
  kEnumOptions,
  kGetFontSubstitution,
  kSetFontSubstitution,
  kCreateInstanceOfMSXMLObject,
  kGetGlobalAttribute,
  kGetFeatureAttribute,
  kGetOptionAttribute,
  kCount
};

// The part both stand-ins share; `Interface` is IPrintCoreHelperUni or
// IPrintCoreHelperPS.
template <class Interface>
class StandInCoreHelper : public Interface {
 public:
  StandInCoreHelper(const StandInCoreHelper&) = delete;
  StandInCoreHelper& operator=(const StandInCoreHelper&) = delete;
  virtual ~StandInCoreHelper() = default;

  // IUnknown. QueryInterface answers IUnknown and the ids of the helper.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return references_ == 0 ? 0 : --references_; }

  // IPrintCoreHelper, as the interface documents it.
  HRESULT GetOption(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;
  HRESULT EnumFeatures(const char*** features, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override;
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  // The stand-in's XML classes (compat/testing/msxml.h), or the failure
  // SetXmlObjectFailure set.
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      void** object) override;

  // A new DEVMODE with this table's defaults: the 220-byte public part
  // (dmSize 220, dmSpecVersion 0x0401, dmDriverExtra the private part's
  // length, the device name, dmFields and the fields of the defaults, the
  // rest 0) and the private part, followed by `extra` zero bytes (counted in
  // dmDriverExtra) for the plug-ins. std::length_error when dmDriverExtra
  // cannot hold that.
  std::vector<BYTE> MakeDevmode(size_t extra = 0) const;
  // The DEVMODE of the current settings (a null DEVMODE in the calls) when
  // none is bound.
  std::vector<BYTE>& CurrentDevmode() { return current_; }
  // Makes `devmode` (`size` bytes, not owned; null: the helper's own) the
  // current settings, as the core driver does with the DEVMODE it works on.
  void BindCurrentDevmode(DEVMODEW* devmode, DWORD size);
  // The forms database the paper sizes are looked up in (core_public.h) and
  // the name new DEVMODEs carry; both make the helper's own current settings
  // again.
  void SetForms(std::vector<CoreForm> forms);
  void SetDeviceName(std::u16string name);

  // The core driver's merge of the DEVMODE `in` (`inSize` bytes; null:
  // nothing to merge) into `out` (a DEVMODE of this core driver, its plug-in
  // bytes left alone): the options of `in`'s private part, then the public
  // fields `in` sets (its dmFields) taken into the options (conflicts
  // resolved for the features they changed), copies, scale and TrueType
  // option copied, and the public fields written from the options. `in` is
  // refused when `inSize` does not cover dmSize + dmDriverExtra, dmSize is
  // not 220, dmDriverExtra does not hold the private part, or the private
  // part does not match this table (signature, count, hash, length, an
  // option index out of range): then `out` gets the defaults (public part
  // and options) and the answer is FALSE with ERROR_INVALID_PARAMETER. FALSE
  // with ERROR_INVALID_PARAMETER and nothing written when `out` is not a
  // full DEVMODE of this core driver.
  BOOL MergeDevmode(const DEVMODEW* in, DWORD inSize, DEVMODEW* out, DWORD outSize);
  // The core driver's convert: the public fields from dmFields on and the
  // options of `in` copied into `out` as they are (out keeps its name,
  // versions, dmSize and dmDriverExtra). Refused as MergeDevmode refuses.
  BOOL ConvertDevmode(const DEVMODEW* in, DWORD inSize, DEVMODEW* out, DWORD outSize);

  // Length of the private part and where its length WORD sits.
  size_t PrivateLength() const { return headerSize_ + 2 * tables_.features.size(); }
  size_t LengthOffset() const { return lengthOffset_; }

  // While `failure` is a failure, CreateInstanceOfMSXMLObject answers it
  // and makes nothing (S_OK: it makes the objects again).
  void SetXmlObjectFailure(HRESULT failure) { xmlFailure_ = failure; }

  // While `on`, `call` raises compat::AccessViolation (after it is counted)
  // instead of answering.
  void RaiseAccessViolation(CoreCall call, bool on = true) { faults_[Index(call)] = on; }
  // How often `call` was made since construction or the last reset.
  int Calls(CoreCall call) const { return calls_[Index(call)]; }
  int TotalCalls() const;
  void ResetCalls() { calls_.fill(0); }
  ULONG References() const { return references_; }
  const CoreTables& Tables() const { return tables_; }

 protected:
  // `signature` 4 bytes; see the layout above.
  StandInCoreHelper(CoreTables tables, CoreKind kind, const char* signature, size_t lengthOffset, size_t headerSize);
  static size_t Index(CoreCall call) { return static_cast<size_t>(call); }
  // Counts the call and raises the fault when it is switched on.
  void Enter(CoreCall call);
  virtual bool AnswersInterface(REFIID iid) const = 0;

  CoreTables tables_;

 private:
  // The option indices of a DEVMODE (null: the current settings); null when
  // the DEVMODE is refused.
  BYTE* LocateOptions(const DEVMODEW* devmode, DWORD size);
  // The core record of a DEVMODE given for output, or null when it is no
  // DEVMODE of this size or holds no record.
  BYTE* OutputOptions(DEVMODEW* out, DWORD outSize);
  void WriteIndex(BYTE* options, size_t feature, size_t option) const;
  size_t ReadIndex(const BYTE* options, size_t feature) const;
  // Resolves (or reports) the conflicts after `touched` features were set.
  DWORD CheckConstraints(BYTE* options, BOOL resolve, const std::vector<size_t>& touched);
  // The options of a merge's input, every index in range; false when the
  // DEVMODE is refused.
  bool ReadInput(const DEVMODEW* devmode, DWORD size, std::vector<size_t>& options);
  std::vector<size_t> ReadAll(const BYTE* options) const;
  // Writes the public fields of `features` from `options` into the public
  // part of `devmode` (its first min(dmSize, 220) bytes).
  void WritePublic(DEVMODEW* devmode, const BYTE* options, const std::vector<size_t>& features) const;
  // Puts the defaults into `out` (validated: a full public part and this
  // table's private part at `options`).
  void ResetToDefaults(DEVMODEW* out, BYTE* options) const;
  // The helper's own current settings made again with the defaults.
  void Rebuild();

  CoreKind kind_;
  CorePublicFields public_;
  std::u16string deviceName_;
  DEVMODEW* bound_ = nullptr;
  DWORD boundSize_ = 0;
  char signature_[4];
  size_t lengthOffset_;
  size_t headerSize_;
  uint32_t hash_;
  std::vector<BYTE> current_;
  std::vector<std::vector<const char*>> optionLists_;  // per feature
  std::vector<const char*> featureList_;
  std::array<int, static_cast<size_t>(CoreCall::kCount)> calls_{};
  std::array<bool, static_cast<size_t>(CoreCall::kCount)> faults_{};
  HRESULT xmlFailure_ = S_OK;
  ULONG references_ = 1;  // the owner's
};

class StandInCoreHelperUni final : public StandInCoreHelper<IPrintCoreHelperUni> {
 public:
  explicit StandInCoreHelperUni(CoreTables tables);

 protected:
  bool AnswersInterface(REFIID iid) const override;
};

class StandInCoreHelperPS final : public StandInCoreHelper<IPrintCoreHelperPS> {
 public:
  explicit StandInCoreHelperPS(CoreTables tables);

  // IPrintCoreHelperPS: the attributes of the tables.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override;

 protected:
  bool AnswersInterface(REFIID iid) const override;
};

extern template class StandInCoreHelper<IPrintCoreHelperUni>;
extern template class StandInCoreHelper<IPrintCoreHelperPS>;

}  // namespace kphost
