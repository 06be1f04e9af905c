// CDeviceModel_public: eighteen fields of the public DEVMODE offered as
// features with text options (model kind 2). The model works directly on the
// DEVMODE it is given, borrowed, and keeps no copy of any field.
//
// Texts cross between the DEVMODE's UTF-16 and the model's narrow strings
// byte for byte: a byte becomes the UTF-16 unit of the same value, and a
// unit up to 0xFF becomes that byte; a unit above 0xFF cannot be narrowed
// and the read that meets it fails.
//
// Feature names are compared exactly (case-sensitive).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/settings/device_model.h"

namespace Kppf {

// How a feature's field is held in the DEVMODE.
enum class PublicValueKind {
  kNumber16,  // signed 16-bit number, written and read as decimal text
  kNumber32,  // 32-bit number, read as signed decimal text
  kText,      // UTF-16 text of `size` units including its NUL
  kOption,    // the value of one of the row's options, 2 or 4 bytes
};

// One option of an option-kind feature: its name and the field's value.
struct PublicDevmodeOption {
  const char* name;  // "" ends a table
  int32_t value;
};

// One row of the feature table.
struct PublicDevmodeFeature {
  const char* name;
  const char** optionNames;  // option-kind rows: the option names, in table order; else null
  DWORD optionCount;
  const char* defaultOption;  // the "DefaultOption" text
  PublicValueKind kind;
  DWORD offset;  // byte offset of the field in DEVMODEW
  DWORD size;    // bytes for numbers and options, UTF-16 units for text
  const PublicDevmodeOption* options;  // option-kind rows; else null
};

inline constexpr DWORD kPublicDevmodeFeatureCount = 18;

// The features, in the order EnumFeatures lists them: DMFields, dmPaperSize,
// PaperLength, PaperWidth, dmFormName, InputBin, AppZoomValue, Copies,
// ColorMode, TTOption, ICMMethod, ICMIntent, Orientation, Duplex, Collate,
// PaperType, PrintQuality, YResolution.
extern const PublicDevmodeFeature PublicDevmodeFeatureTable[kPublicDevmodeFeatureCount];

// The row of `feature`; null for an unknown or null name.
const PublicDevmodeFeature* FindPublicDevmodeFeature(const char* feature);

class CDeviceModel_public : public CDeviceModel {
 public:
  // `devmode` (borrowed, may be null) is the DEVMODE that GetOption and
  // SetOption work on, until SetPublicDevmode replaces it.
  explicit CDeviceModel_public(DEVMODEW* devmode) : devmode_(devmode) {}
  ~CDeviceModel_public() override;

  // The 18 feature names in table order; S_OK. Null outputs: E_INVALIDARG.
  HRESULT EnumFeatures(const char*** features, DWORD* count) override;
  // An option-kind feature: its option names and their number; S_OK. Any
  // other feature, or an unknown one: the list set to null, the count to 0,
  // E_FAIL. Null outputs: E_INVALIDARG.
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override;

  // GetOptionFromDevmode on the model's own DEVMODE.
  HRESULT GetOption(const char* feature, const char** option) override;
  // The feature's value in `devmode`, or in the model's own DEVMODE when
  // `devmode` is null. `size` is the DEVMODE's byte count: 0 when unknown
  // (the whole 220-byte record is assumed); a nonzero size that ends before
  // the field is refused. Answers:
  //   E_INVALIDARG  no DEVMODE at all, a null `option`, a size short of the field;
  //   E_FAIL        an unknown feature, a form name with a unit above 0xFF;
  //   S_OK          `option` set, or left untouched when there is no text:
  //                 an option value that matches no option, an empty form name.
  // Numbers are decimal ("%d", signed for both widths). Option names point
  // into the table; number and form-name texts point into the model's cache,
  // valid until the same feature is read again or the model is destroyed.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;

  // SetOptionInDevmode on the model's own DEVMODE.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // Writes one feature's field, in `devmode` or the model's own DEVMODE
  // (same `size` rule as the read). Only that field changes; dmFields is a
  // feature of its own and is not updated.
  //   numbers: leading blanks, an optional sign, then the digits up to the
  //     first other character ("12ab" is 12; a text without digits is 0).
  //     The value must fit the field read either way (signed or unsigned:
  //     -32768..65535 for 16 bits, -2^31..2^32-1 for 32 bits), else E_FAIL
  //     and the field keeps its value;
  //   text: must fit the field's 32 units with its NUL, else E_FAIL and the
  //     field is unchanged; the rest of the field is zeroed;
  //   option: the named option's value; a name that is not an option of the
  //     feature writes nothing and still succeeds.
  // On success `result` (may be null) is set to 0 and the answer is S_OK.
  // No DEVMODE, a null pair or a null option text: E_INVALIDARG; an unknown
  // feature: E_FAIL.
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                             DWORD* result) override;
  // With `resolve` set, only a single pair is accepted (E_FAIL otherwise).
  // The first pair is written with SetOptionInDevmode; its failure is the
  // answer; on success `result` is 0, `written` 1 and the answer S_OK. No
  // pairs (null or a count of 0): E_INVALIDARG.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;

  // Attributes of a feature (type and size are written when not null):
  //   "DisplayName"   the feature name as UTF-16 (kADT_UNICODE), size (length + 1) * 2;
  //   "DefaultOption" the row's default text (kADT_ASCII), size length + 1;
  //   "OpenGroupType" an empty text (kADT_ASCII), size 2.
  // A null feature, attribute or data, or an unknown feature: E_INVALIDARG;
  // any other attribute: E_FAIL. UTF-16 buffers belong to the model.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override;
  // E_FAIL: the public DEVMODE has no global attributes.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  // Only "DisplayName" of an option in the feature's option table: the
  // option name as UTF-16 (kADT_UNICODE), size (length + 1) * 2. Anything
  // else, null feature, option, attribute or data included: E_INVALIDARG.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override;

  // The model works on `devmode` (borrowed, null too) from now on.
  void SetPublicDevmode(DEVMODEW* devmode) override;

  // With a printer and a non-empty name: below the printer's per-user key,
  // sub key MakeFavoriteSubKey(name), one REG_SZ per feature named by the
  // feature, holding its option text (widened byte for byte). A feature
  // without a text (GetOption answers no text or fails) has its value
  // removed, so that a favorite saved again does not keep an older text.
  // Failed writes are not reported.
  void SaveFavorite(HANDLE printer, std::u16string favoriteName) override;
  // For each feature with a stored value that narrows byte for byte, the
  // value is written with SetOption; results are not checked. Features
  // without a value keep theirs.
  void LoadFavorite(HANDLE printer, std::u16string favoriteName) override;

  DEVMODEW* GetPublicDevmode() const { return devmode_; }

  // Byte-for-byte widening of narrow text to UTF-16 (never fails), and the
  // reverse, which fails (false, `out` unchanged) when a unit is above 0xFF.
  static std::u16string WidenBytes(const std::string& text);
  static bool NarrowBytes(const std::u16string& text, std::string& out);

 private:
  // A UTF-16 copy of `text` that lives as long as the model; the same text
  // gets the same buffer.
  const std::u16string& KeepWide(const char* text);

  DEVMODEW* devmode_;
  // Feature name -> the last text produced for it.
  std::map<std::string, std::string> optionTexts_;
  // Narrow text -> its UTF-16 display-name buffer.
  std::map<std::string, std::u16string> wideTexts_;
};

}  // namespace Kppf
