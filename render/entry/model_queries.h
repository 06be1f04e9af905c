// The questions the render plug-in asks its device model, as plain
// functions: current options, device and feature keywords, the paper sizes,
// codes, margins and dimensions of the PDEV's papers, the device-font name
// table, the job names of the job information and the PJL job header.
//
// Texts go into caller buffers of a stated size; a text that does not fit
// with its NUL is a failure and leaves the buffer empty (a NUL in its first
// element when it has one). Every function answers false (or 0) without an
// owner or a model. Nothing here keeps state or traces.
#pragma once

#include <cstdint>
#include <string>

#include "compat/win_types.h"

namespace Kppf {
class IDeviceModelMgr;
class CJobInfoTable;
struct JobPageCounts;
}  // namespace Kppf

namespace render {

class COemPdev;
class CJobDataReceiverBase;

// The model's print margins, tenths of a millimetre.
struct PrintMarginRecord {
  int16_t dmPaperSize;  // the DEVMODE paper code they are for
  int16_t paperCode;    // the paper-size option's code; 256 a user-defined size
  int16_t left;
  int16_t right;
  int16_t top;
  int16_t bottom;
};
static_assert(sizeof(PrintMarginRecord) == 12);

// The paper code of a user-defined size, and the code the model's output
// paper has while it follows the job's paper.
inline constexpr int32_t kUserPaperCode = 256;
inline constexpr int32_t kFollowPaperCode = 267;

// Bytes of the paper option buffers (NUL included) and UTF-16 units of a
// paper's form name.
inline constexpr DWORD kPaperOptionBufferBytes = 32;
inline constexpr DWORD kPaperFormNameUnits = 32;

// The paper questions, asked through one model (borrowed).
class CPaperQuery {
 public:
  explicit CPaperQuery(Kppf::IDeviceModelMgr* model) : model_(model) {}
  virtual ~CPaperQuery() = default;
  CPaperQuery(const CPaperQuery&) = delete;
  CPaperQuery& operator=(const CPaperQuery&) = delete;

  // "SpecifyMargins" is "On".
  bool IsSpecifyMarginsOn() const;
  // The code of the current "PaperSize" option: 256 for "SpecifySize" and
  // for an option without "*DdmMap:"; else the "*DdmMap:" value
  // (hexadecimal after "0x" or "0X", else decimal; 0 when it does not parse
  // or does not fit 32 bits). 0 when "PaperSize" cannot be read.
  int32_t GetPaperSizeCode() const;
  // 267 while "OutputPaperSize" is "INITIAL"; else the code of that option
  // as a "PaperSize" option (as GetPaperSizeCode). 0 when it cannot be read.
  int32_t GetOutputPaperSizeCode() const;
  // The "PaperSize" option named by the feature's "*DefaultOption:" and its
  // "*DdmMap:" as a decimal number. False when either is missing.
  bool GetDefaultPaperSize(std::string& option, int32_t& code) const;
  // "FormName" of a "PaperSize" option whose binary "FormType" is 0 or 1;
  // empty otherwise.
  std::u16string GetFormName(const std::string& option) const;
  // The margins the model specifies (see GetSpecifiedMargins); false, with
  // the record cleared, when one cannot be read.
  bool GetPaperMargins(PrintMarginRecord& margins) const;
  // "PaperDimension" of a "PaperSize" option: width, then height
  // (micrometres).
  bool GetPaperDimension(const std::string& option, int32_t& width, int32_t& height) const;
  // "ImageableArea" of a "PaperSize" option as left, top, right, bottom
  // (the model gives its four values as top, bottom, right, left).
  bool GetImageableArea(const std::string& option, int32_t& left, int32_t& top, int32_t& right,
                        int32_t& bottom) const;
  // "PaperDimension" of an "OutputPaperSize" option, else of the
  // "PaperSize" option of that name.
  bool GetOutputPaperDimension(const std::string& option, int32_t& width, int32_t& height) const;

 private:
  int32_t CodeOfPaperOption(const std::string& option) const;
  Kppf::IDeviceModelMgr* model_;
};

// The model of a PDEV's owner; null without one.
Kppf::IDeviceModelMgr* ModelOf(COemPdev* owner);

// Feature and keyword queries.
// The current option of `feature`.
bool GetFeatureOption(COemPdev* owner, const char* feature, DWORD size, char* buffer);
// A device keyword ("*RMColorDevice:", "*CapSupport_...:").
bool GetDeviceKeyword(COemPdev* owner, const char* keyword, DWORD size, char* buffer);
// The first value of a feature's keyword ("*MinValue:", "*MaxValue:").
bool GetFeatureKeyword(COemPdev* owner, const char* feature, const char* keyword, DWORD size, char* buffer);
// "*MaxLength:" of option `item` (JOAU, DAID, ACID, LUNA, ACNA) of
// "PJLInfo", a decimal number.
bool GetPjlMaxLength(COemPdev* owner, const char* item, int32_t* length);
// The paper type can be chosen with two-sided printing: the options the
// constraint macro "@CM_PaperType_CanSelectWhen_Duplex" gives for
// "BypassPaperType" hold `paperType`.
bool IsPaperTypeSelectableWithDuplex(COemPdev* owner, const char* paperType);
// True when the printer's preconfiguration file enforces an option of
// "OutputColor".
bool IsOutputColorPreconfigured(HANDLE printer);
// `text` scrambled and Base64 encoded (Kppf::EncodeSecureValue), at most
// 16 characters, into a 17-byte buffer. False for null arguments or when
// the encoding fails. The text is a secret: nothing of it is logged.
inline constexpr size_t kAccountFieldBytes = 17;
bool EncodeAccountField(const char* text, char* buffer);
// The file name of the package's string resource module: the text after
// the last "," of the description's default "String" module list, into
// `buffer` of kStringResourceDllChars units.
inline constexpr DWORD kStringResourceDllChars = 260;
bool GetStringResourceDllName(COemPdev* owner, WCHAR* buffer);

// One row of the model's device-font name table; a row of three empty
// fields ends it.
struct ModelFontNameRow {
  WCHAR displayName[32];
  WCHAR familyName[32];
  WCHAR xfmName[32];
};
// The table of the model's device fonts: "DisplayName", "*FamilyName:" and
// "*XFMName:" of each (cut to 31 units), then the end row; GlobalAlloc, the
// caller's. False, *table null, when a read fails or memory runs out.
bool GetDeviceFontNames(COemPdev* owner, ModelFontNameRow** table);
// The row whose "*XFMName:" is `name` (code page 932, else UTF-8), looked
// for up to the end row; null when none is.
const ModelFontNameRow* FindDeviceFontByXfmName(const ModelFontNameRow* table, const char* name);

// Job information.
// Entry 17 (the job type) of `table` into a 256-byte buffer, "" when it is
// absent. Always 1 (0 only for a null buffer).
inline constexpr DWORD kJobTypeNameBytes = 256;
int GetJobTypeName(char* buffer, const Kppf::CJobInfoTable* table);
// The names of the job, UTF-16.
struct JobNamesRecord {
  WCHAR hostName[261];      // entry 5
  WCHAR documentName[261];  // entry 2
  WCHAR hostAddress[16];    // entry 6
  WCHAR userName[257];      // entry 3
  WCHAR printerName[261];   // entry 4
};
// Copies the entries present of the receiver's table into `names` (an
// entry that does not fit its field is left out). 0 without a receiver or
// a record, else 1.
int StoreJobNames(COemPdev* owner, JobNamesRecord* names);
// The job-output rules of the model for the job: nothing for a PostScript
// job ("PDLKind" "PS" or unreadable); else the mailbox rule with entry 25
// of `table` (a change prepares the model for the job again), and
// "OffsetStacking" "None" while "OutputMethod" is a mailbox. True when the
// mailbox rule changed the settings.
bool ApplyJobOutputRules(Kppf::IDeviceModelMgr* model, Kppf::CJobInfoTable* table);
// The PJL job header (mode not 0) or trailer (mode 0) of the job, made by
// the shared generator over the owner's model and the receiver's table,
// with `counts` for the generator (may be null); in front of the header
// the special pages' XML job ticket when the model turns it on
// (render/job/special_pages_ticket.h). A new GlobalAlloc
// copy (NUL-terminated) and its length without the NUL; false, nothing
// handed out, without a receiver or a model, when the generator fails or
// gives nothing.
bool BuildPjlJobHeader(COemPdev* owner, char** header, DWORD* length, int mode, const Kppf::JobPageCounts* counts);

// Paper queries.
// The current "PaperSize" option into a 32-byte buffer.
bool GetPaperSizeName(COemPdev* owner, char* buffer);
// The current "OutputPaperSize" option; "PaperSize" while it is "INITIAL".
bool GetOutputPaperSizeName(COemPdev* owner, char* buffer);
// The code of the default paper (CPaperQuery::GetDefaultPaperSize, else A4
// and 9), its option copied into `buffer` when it is shorter than `size`.
// Without a model "A4" (when the buffer holds more than 2 bytes) and 9.
int32_t GetDefaultPaper(COemPdev* owner, char* buffer, DWORD size);
// The margins the model specifies for the current paper (tenths of a
// millimetre): with "SpecifyMargins" "On", from the first of six entry
// rows whose paper-size feature names the current paper while
// "SpecifyMarginsPaperSize" is "On", else from the default row (and then
// the paper code is 256). False, record cleared (when a margin cannot be
// read) or untouched (when margins are not specified), otherwise.
bool GetSpecifiedMargins(Kppf::IDeviceModelMgr* model, PrintMarginRecord* margins);
// "FormName" of a paper option into 32 units; false when it is empty or
// does not fit.
bool GetPaperFormName(COemPdev* owner, const char* option, WCHAR* buffer);
bool GetPaperDimensionByName(COemPdev* owner, const char* option, int32_t* width, int32_t* height);
bool GetImageableAreaByName(COemPdev* owner, const char* option, int32_t* left, int32_t* top, int32_t* right,
                            int32_t* bottom);
bool GetOutputPaperDimensionByName(COemPdev* owner, const char* option, int32_t* width, int32_t* height);

}  // namespace render
