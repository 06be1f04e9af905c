/*
 * Turns what the device model answers, largely option names and attribute texts, into numbers,
 * caller buffers and GlobalAlloc blocks. The small helpers at the top do the checked reading,
 * parsing and copying, and CPaperQuery builds the paper answers on them. The free functions take
 * the model from the PDEV through ModelOf, check their arguments and then delegate to CPaperQuery
 * or copy the text out. Two paths do more than read: ApplyJobOutputRules changes model settings,
 * and BuildPjlJobHeader calls it after making sure the job table is filled and before the
 * generator runs.
 */
#include "render/entry/model_queries.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_resources.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_data_receiver.h"
#include "render/job/special_pages_ticket.h"

namespace render {
namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kOutputPaperSize[] = "OutputPaperSize";

// Copies `text` and its NUL into `buffer` of `size` bytes; false, with an
// empty buffer, when it does not fit.
bool CopyText(const std::string& text, DWORD size, char* buffer) {
  // With no buffer or no room there is not even a place for the NUL, so this failure writes
  // nothing.
  if (!buffer || size == 0) return false;
  // `size` counts the NUL: a 32-byte buffer takes 31 characters, and a text of 32 is refused whole
  // instead of being cut.
  if (text.size() + 1 > size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The UTF-16 counterpart of CopyText; `units` counts WCHARs with the NUL, not bytes, so callers
// must not pass a sizeof.
bool CopyWide(const std::u16string& text, DWORD units, WCHAR* buffer) {
  if (!buffer || units == 0) return false;
  if (text.size() + 1 > units) {
    buffer[0] = u'\0';
    return false;
  }
  std::copy_n(text.c_str(), text.size() + 1, buffer);
  return true;
}

// A whole decimal number (an optional sign, digits, nothing after them but
// blanks) that fits 32 bits.
bool ParseDecimal(const std::string& text, int32_t& value) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  // An empty or blank text is a failure, not zero, so a caller can tell a missing number from a
  // real 0.
  if (*begin == '\0') return false;
  // strtoll leaves errno alone on success, so an ERANGE left from an earlier call would otherwise
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(begin, &end, 10);
  // The parse is done in 64 bits so that the 32-bit limits can be tested before the cast:
  // 2147483647 passes, 2147483648 is refused. `end == begin` means that no digit was found.
  if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing blanks are accepted but other text is not: "210 " gives 210, "210mm" fails. `value`
  // is written after this check, so a failed parse leaves it unchanged.
  if (*end != '\0') return false;
  value = static_cast<int32_t>(v);
  return true;
}

// "*DdmMap:" text: hexadecimal after "0x"/"0X", else decimal; 0 when it
// does not parse.
int32_t ParseDdmMap(const std::string& text) {
  int32_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str() + 2, &end, 16);
    // The limit keeps the result a non-negative int32_t: "0x100" gives 256, while "0x80000000"
    // gives 0. A bare "0x" has size 2, misses the hexadecimal branch and ends as 0 through
    // ParseDecimal.
    if (end == text.c_str() + 2 || *end != '\0' || errno == ERANGE || v > 0x7FFFFFFF) return 0;
    return static_cast<int32_t>(v);
  }
  return ParseDecimal(text, value) ? value : 0;
}

// The null check on the model is made here, so the callers may pass a null model and get the same
// false as for an unreadable feature.
bool CurrentOption(Kppf::IDeviceModelMgr* model, const std::string& feature, std::string& option) {
  return model && model->GetCurrentOption(feature, option) == S_OK;
}

// An unreadable feature counts as not being at `option`. The comparison is exact, case included:
// "ON" is not "On".
bool IsCurrentOption(Kppf::IDeviceModelMgr* model, const std::string& feature, const char* option) {
  std::string current;
  return CurrentOption(model, feature, current) && current == option;
}

// The values of an option attribute as decimal numbers; false unless at
// least `count` parse.
bool OptionNumbers(Kppf::IDeviceModelMgr* model, const std::string& feature, const std::string& option,
                   const char* attribute, size_t count, std::vector<int32_t>& numbers) {
  std::vector<std::string> values;
  // Fewer than `count` values is a failure; surplus values are ignored.
  if (!model || model->GetOptionAttribute(feature, option, attribute, values) != S_OK || values.size() < count) {
    return false;
  }
  numbers.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    // A failure here can leave `numbers` partly filled, which is why the callers read into a local
    // vector and set their outputs after success.
    if (!ParseDecimal(values[i], numbers[i])) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPaperQuery

bool CPaperQuery::IsSpecifyMarginsOn() const { return IsCurrentOption(model_, "SpecifyMargins", "On"); }

// Uses `model_` without a null check: both callers first read an option through CurrentOption,
// which fails for a null model. "SpecifySize" is answered before the lookup, so a "*DdmMap:" it
// may carry has no effect.
int32_t CPaperQuery::CodeOfPaperOption(const std::string& option) const {
  if (option == "SpecifySize") return kUserPaperCode;
  std::vector<std::string> values;
  if (model_->GetOptionAttribute(kPaperSize, option, "*DdmMap:", values) != S_OK || values.empty()) {
    return kUserPaperCode;
  }
  return ParseDdmMap(values[0]);
}

int32_t CPaperQuery::GetPaperSizeCode() const {
  std::string option;
  if (!CurrentOption(model_, kPaperSize, option)) return 0;
  return CodeOfPaperOption(option);
}

int32_t CPaperQuery::GetOutputPaperSizeCode() const {
  std::string option;
  if (!CurrentOption(model_, kOutputPaperSize, option)) return 0;
  // Must come before CodeOfPaperOption, which would look "INITIAL" up as a paper size and not
  // report that the output follows the job's paper.
  if (option == "INITIAL") return kFollowPaperCode;
  return CodeOfPaperOption(option);
}

// The map is read with ParseDecimal, unlike in CodeOfPaperOption: "9" gives 9, but "0x9" stops at
// the "x" and fails. `option` and `code` are set together at the end, so a failure changes
// neither.
bool CPaperQuery::GetDefaultPaperSize(std::string& option, int32_t& code) const {
  if (!model_) return false;
  std::vector<std::string> defaults;
  if (model_->GetFeatureAttribute(kPaperSize, "*DefaultOption:", defaults) != S_OK || defaults.empty() ||
      defaults[0].empty()) {
    return false;
  }
  std::vector<std::string> map;
  int32_t value = 0;
  if (model_->GetOptionAttribute(kPaperSize, defaults[0], "*DdmMap:", map) != S_OK || map.empty() ||
      !ParseDecimal(map[0], value)) {
    return false;
  }
  option = defaults[0];
  code = value;
  return true;
}

std::u16string CPaperQuery::GetFormName(const std::string& option) const {
  if (!model_) return {};
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (model_->GetOptionAttributeA(kPaperSize, option.c_str(), "FormType", &type, &data, &size) != S_OK || !data ||
      size < 1) {
    return {};
  }
  // The form type is a small number, stored in the first byte (or a wider
  // little-endian integer whose first byte holds it).
  DWORD formType = 0;
  // `formType` starts at 0 and at most `size` bytes are copied, so a one-byte value 01 reads as 1
  // with the upper bytes zero, and nothing past the data is read.
  std::memcpy(&formType, data, std::min<DWORD>(size, sizeof formType));
  if (formType > 1) return {};
  if (model_->GetOptionAttributeA(kPaperSize, option.c_str(), "FormName", &type, &data, &size) != S_OK || !data) {
    return {};
  }
  // A UTF-16 text of `size` bytes, ended at its first NUL.
  const auto* text = static_cast<const char16_t*>(data);
  // The division drops an odd last byte, and the search stays within `units`, so the data needs no
  // NUL: 6 bytes holding "A4" and a NUL are 3 units and give a name of 2.
  size_t units = size / sizeof(char16_t);
  units = std::find(text, text + units, u'\0') - text;
  return std::u16string(text, units);
}

// The sides are read under names made of a prefix and a side. The prefix is "Margins_" unless a
// row matches the current paper; with row 2 matching, the left margin comes from
// "MarginsEntry2_Left".
bool CPaperQuery::GetPaperMargins(PrintMarginRecord& margins) const {
  margins = PrintMarginRecord{};
  if (!model_) return false;
  int32_t dmPaperSize = 0;
  // An unreadable "dmPaperSize" is recorded as 0 and does not fail the query, unlike an unreadable
  // margin below.
  if (model_->GetCurrentOptionInt("dmPaperSize", dmPaperSize) != S_OK) dmPaperSize = 0;
  margins.dmPaperSize = static_cast<int16_t>(dmPaperSize);
  margins.paperCode = static_cast<int16_t>(GetPaperSizeCode());

  std::string prefix = "Margins_";
  bool entry = false;
  if (IsCurrentOption(model_, "SpecifyMarginsPaperSize", "On")) {
    std::string paper;
    const bool havePaper = CurrentOption(model_, kPaperSize, paper);
    // The first matching row wins, since `entry` ends the loop. Without a readable current paper
    // no row is tried and the default prefix stays.
    for (int row = 1; row <= 6 && havePaper && !entry; ++row) {
      const std::string rowPrefix = "MarginsEntry" + std::to_string(row) + "_";
      std::string option;
      if (CurrentOption(model_, rowPrefix + "PaperSize", option) && !option.empty() && option != "NotDefined" &&
          option == paper) {
        prefix = rowPrefix;
        entry = true;
      }
    }
  }
  // Replaces the code read above: the default margins are not tied to a listed paper, so they are
  // reported under the user-defined code 256.
  if (!entry) margins.paperCode = static_cast<int16_t>(kUserPaperCode);

  // The two arrays run in parallel: entry i of `kSides` names the feature whose value goes to
  // entry i of `fields`, so they must keep the same order.
  static constexpr const char* kSides[] = {"Left", "Right", "Top", "Bottom"};
  int16_t* fields[] = {&margins.left, &margins.right, &margins.top, &margins.bottom};
  for (int i = 0; i < 4; ++i) {
    int32_t value = 0;
    if (model_->GetCurrentOptionInt(prefix + kSides[i], value) != S_OK) {
      // Clears the sides already stored as well as the codes, so a caller does not see a
      // half-filled record.
      margins = PrintMarginRecord{};
      return false;
    }
    *fields[i] = static_cast<int16_t>(value);
  }
  return true;
}

bool CPaperQuery::GetPaperDimension(const std::string& option, int32_t& width, int32_t& height) const {
  std::vector<int32_t> n;
  if (!OptionNumbers(model_, kPaperSize, option, "PaperDimension", 2, n)) return false;
  width = n[0];
  height = n[1];
  return true;
}

// The values are reordered, not just copied: 10, 20, 30, 40 from the model become top 10, bottom
// 20, right 30, left 40. The outputs stay unchanged on failure.
bool CPaperQuery::GetImageableArea(const std::string& option, int32_t& left, int32_t& top, int32_t& right,
                                   int32_t& bottom) const {
  std::vector<int32_t> n;
  if (!OptionNumbers(model_, kPaperSize, option, "ImageableArea", 4, n)) return false;
  // The model's order: top, bottom, right, left.
  top = n[0];
  bottom = n[1];
  right = n[2];
  left = n[3];
  return true;
}

// An output paper without its own readable dimension pair falls back to the "PaperSize" option of
// the same name; the result is false when that fails too.
bool CPaperQuery::GetOutputPaperDimension(const std::string& option, int32_t& width, int32_t& height) const {
  std::vector<int32_t> n;
  if (OptionNumbers(model_, kOutputPaperSize, option, "PaperDimension", 2, n)) {
    width = n[0];
    height = n[1];
    return true;
  }
  return GetPaperDimension(option, width, height);
}

// ---------------------------------------------------------------------------
// Feature and keyword queries

Kppf::IDeviceModelMgr* ModelOf(COemPdev* owner) { return owner ? owner->Model : nullptr; }

// A feature that cannot be read leaves `buffer` untouched, while an option that is too long
// empties it, so callers must go by the result and not by the buffer.
bool GetFeatureOption(COemPdev* owner, const char* feature, DWORD size, char* buffer) {
  std::string option;
  if (!feature || !CurrentOption(ModelOf(owner), feature, option)) return false;
  return CopyText(option, size, buffer);
}

bool GetDeviceKeyword(COemPdev* owner, const char* keyword, DWORD size, char* buffer) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  std::string value;
  if (!model || !keyword || model->GetGlobalAttribute(keyword, value) != S_OK) return false;
  return CopyText(value, size, buffer);
}

bool GetFeatureKeyword(COemPdev* owner, const char* feature, const char* keyword, DWORD size, char* buffer) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  std::vector<std::string> values;
  if (!model || !feature || !keyword || model->GetFeatureAttribute(feature, keyword, values) != S_OK ||
      values.empty()) {
    return false;
  }
  return CopyText(values[0], size, buffer);
}

bool GetPjlMaxLength(COemPdev* owner, const char* item, int32_t* length) {
  if (!item || !length) return false;
  std::vector<int32_t> n;
  if (!OptionNumbers(ModelOf(owner), "PJLInfo", item, "*MaxLength:", 1, n)) return false;
  *length = n[0];
  return true;
}

bool IsPaperTypeSelectableWithDuplex(COemPdev* owner, const char* paperType) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (!model || !paperType) return false;
  std::vector<std::string> options;
  // The macro is evaluated against the model's current state, so the answer can change with the
  // settings.
  if (!Kppf::EvaluateConstraintMacro(model->GetDeviceDescription(), model, "@CM_PaperType_CanSelectWhen_Duplex",
                                     "BypassPaperType", options)) {
    return false;
  }
  return std::find(options.begin(), options.end(), paperType) != options.end();
}

bool IsOutputColorPreconfigured(HANDLE printer) {
  if (!printer) return false;
  Kppf::CPreConfigInfo preconfig(printer);
  std::string option;
  // Just the presence of an enforced option matters; its text is dropped.
  return preconfig.GetEnforcedOption("OutputColor", option);
}

bool EncodeAccountField(const char* text, char* buffer) {
  if (!text || !buffer) return false;
  // Zeroing all 17 bytes first gives the copy below its NUL and leaves an empty field when the
  // encoding fails.
  std::memset(buffer, 0, kAccountFieldBytes);
  std::string encoded = Kppf::EncodeSecureValue(text);
  // An empty encoding is a failure just for a non-empty text; an empty text succeeds with a zeroed
  // field.
  if (encoded.empty() && *text != '\0') return false;
  // A longer encoding is cut, not refused: of 24 characters the first 16 are stored and byte 17
  // stays NUL.
  const size_t n = std::min(encoded.size(), kAccountFieldBytes - 1);
  std::memcpy(buffer, encoded.data(), n);
  // The encoded secret lives no longer than it must.
  std::fill(encoded.begin(), encoded.end(), '\0');
  return true;
}

bool GetStringResourceDllName(COemPdev* owner, WCHAR* buffer) {
  if (!buffer) return false;
  buffer[0] = u'\0';
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (!model) return false;
  // The owner's own description takes precedence over the model's. `owner` is not null here,
  // because ModelOf gave a model.
  Kppf::CDeviceDescription_PlugIn* description = owner->Description ? owner->Description : model->GetDeviceDescription();
  std::u16string list;
  if (!description || !Kppf::GetDefaultResourceDllList(description, u"String", list)) return false;
  // "a.dll,b.dll" gives "b.dll", and a list without a comma is taken whole. A list ending in a
  // comma gives an empty name, which is refused below.
  const size_t comma = list.rfind(u',');
  std::u16string name = comma == std::u16string::npos ? list : list.substr(comma + 1);
  if (name.empty()) return false;
  return CopyWide(name, kStringResourceDllChars, buffer);
}

bool GetDeviceFontNames(COemPdev* owner, ModelFontNameRow** table) {
  if (!table) return false;
  *table = nullptr;
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  std::vector<std::string> fonts;
  if (!model || model->EnumDeviceFonts(fonts) != S_OK) return false;
  // One row more than there are fonts: GPTR zero-fills the block, so the extra row is already the
  // empty end row, and a model without fonts yields a table of that row alone.
  auto* rows = static_cast<ModelFontNameRow*>(GlobalAlloc(GPTR, (fonts.size() + 1) * sizeof(ModelFontNameRow)));
  if (!rows) return false;
  auto copy = [](const std::u16string& text, WCHAR (&field)[32]) {
    const size_t n = std::min<size_t>(text.size(), 31);
    std::copy_n(text.data(), n, field);
    field[n] = u'\0';
  };
  for (size_t i = 0; i < fonts.size(); ++i) {
    std::vector<std::string> display, family, xfm;
    // Each attribute contributes its first value. One font lacking any of the three fails the
    // whole table, and the rows are freed before `*table` was ever set.
    if (model->GetDeviceFontAttribute(fonts[i], "DisplayName", display) != S_OK || display.empty() ||
        model->GetDeviceFontAttribute(fonts[i], "*FamilyName:", family) != S_OK || family.empty() ||
        model->GetDeviceFontAttribute(fonts[i], "*XFMName:", xfm) != S_OK || xfm.empty()) {
      GlobalFree(rows);
      return false;
    }
    copy(Kppf::Utf8ToWide(display[0]), rows[i].displayName);
    copy(Kppf::Utf8ToWide(family[0]), rows[i].familyName);
    copy(Kppf::Utf8ToWide(xfm[0]), rows[i].xfmName);
  }
  *table = rows;
  return true;
}

const ModelFontNameRow* FindDeviceFontByXfmName(const ModelFontNameRow* table, const char* name) {
  if (!table) return nullptr;
  WCHAR wide[32] = {};
  // A null or empty name leaves `wide` empty and finds nothing, since the loop below stops at a
  // row whose xfmName is empty.
  if (name && *name) {
    const int length = static_cast<int>(std::strlen(name));
    // MB_ERR_INVALID_CHARS makes bytes that are not valid in code page 932 fail instead of being
    // replaced, which is what lets the UTF-8 attempt run. The limit of 31 units keeps the last one
    // for the NUL.
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, name, length, wide, 31);
    if (n <= 0) n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, wide, 31);
    wide[n > 0 ? n : 0] = u'\0';
  }
  for (const ModelFontNameRow* row = table; row->xfmName[0] != u'\0'; ++row) {
    // Compares all 32 units, including those after the NUL, and so relies on the zero-filled rows
    // that GetDeviceFontNames makes.
    if (std::char_traits<char16_t>::compare(row->xfmName, wide, 32) == 0) return row;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Job information

int GetJobTypeName(char* buffer, const Kppf::CJobInfoTable* table) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  // The copy's result is ignored: a job type too long for the buffer leaves "" and the function
  // still answers 1.
  if (table) CopyText(table->GetString(17), kJobTypeNameBytes, buffer);
  return 1;
}

int StoreJobNames(COemPdev* owner, JobNamesRecord* names) {
  if (!owner || !owner->JobDataReceiver || !names) return 0;
  const Kppf::CJobInfoTable& table = owner->JobDataReceiver->JobInfo;
  struct Field {
    int id;
    WCHAR* buffer;
    size_t units;
  };
  // Pairs entry ids with fields and their sizes in WCHARs; a new field of the record needs a row
  // here to be filled.
  const Field fields[] = {{5, names->hostName, std::size(names->hostName)},
                          {6, names->hostAddress, std::size(names->hostAddress)},
                          {2, names->documentName, std::size(names->documentName)},
                          {3, names->userName, std::size(names->userName)},
                          {4, names->printerName, std::size(names->printerName)}};
  for (const Field& f : fields) {
    if (!table.IsPresent(f.id)) continue;
    // GetStringW refuses a non-text entry and one that does not fit.
    std::vector<WCHAR> text(f.units, u'\0');
    // Reads into a scratch buffer first, so a refused entry leaves the caller's field as it was. A
    // success overwrites the whole field, its tail included.
    if (table.GetStringW(f.id, text.data(), f.units * sizeof(WCHAR))) std::copy(text.begin(), text.end(), f.buffer);
  }
  return 1;
}

bool ApplyJobOutputRules(Kppf::IDeviceModelMgr* model, Kppf::CJobInfoTable* table) {
  std::string pdl;
  // CurrentOption also fails for a null model, so the dereferences below are reached with a valid
  // one.
  if (!CurrentOption(model, "PDLKind", pdl) || pdl == "PS") return false;
  bool changed = false;
  if (table && Kppf::ApplyMailboxBinRule(*model, table->GetString(25))) {
    // Prepares the model for the job: the printer's stored settings and
    // the models refreshed (its result is not looked at).
    model->LoadSettings(model->GetPrinter(), 4, false);
    model->Initialize(false);
    changed = true;
  }
  std::string method;
  // Read after the refresh above, so the test sees the output method the mailbox rule left. Any
  // option containing "MailBin" counts. This change does not make the result true.
  if (CurrentOption(model, "OutputMethod", method) && method.find("MailBin") != std::string::npos) {
    model->SetCurrentOption("OffsetStacking", "None");
  }
  return changed;
}

bool BuildPjlJobHeader(COemPdev* owner, char** header, DWORD* length, int mode, const Kppf::JobPageCounts* counts) {
  if (!header || !length) return false;
  *header = nullptr;
  *length = 0;
  if (!owner || !owner->Model || !owner->JobDataReceiver) return false;
  CJobDataReceiver* receiver = owner->JobDataReceiver;
  Kppf::CJobInfoTable& table = receiver->JobInfo;
  // Job information already received is kept; otherwise the table is filled from the printer.
  // Either way this comes before the output rules, which read entry 25 of the table.
  if (!receiver->JobInfoReceived()) {
    table.SetModel(owner->Model);
    table.Fill(owner->Printer);
  }
  // Runs before the generator is built so that the header describes the settings after the rules.
  // It applies to the trailer as well, and its result is not needed.
  ApplyJobOutputRules(owner->Model, &table);
  Kppf::CJobHeaderGenerator generator(owner->Model, &table, counts);
  std::string text;
  // The special pages' job ticket goes in front of the header.
  if (mode != 0 && IsQpifSpecialPagesOn(owner->Model)) AppendSpecialPagesTicket(owner->Model, text);
  // `text` may already hold the ticket when BuildHeader gets it, so the ticket survives only as
  // long as the generator appends to the string.
  const bool built = mode != 0 ? generator.BuildHeader(text) : generator.BuildTrailer(text);
  if (!built || text.empty()) return false;
  // The extra byte is for the NUL, which `*length` leaves out: a header of 100 characters takes
  // 101 bytes and reports 100. The caller owns the block.
  auto* copy = static_cast<char*>(GlobalAlloc(GPTR, text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *header = copy;
  *length = static_cast<DWORD>(text.size());
  return true;
}

// ---------------------------------------------------------------------------
// Paper queries

bool GetPaperSizeName(COemPdev* owner, char* buffer) {
  return GetFeatureOption(owner, kPaperSize, kPaperOptionBufferBytes, buffer);
}

bool GetOutputPaperSizeName(COemPdev* owner, char* buffer) {
  std::string option;
  if (!CurrentOption(ModelOf(owner), kOutputPaperSize, option)) return false;
  // The output paper follows the job's paper here, so the buffer gets that paper's name and not
  // the word "INITIAL".
  if (option == "INITIAL") return GetPaperSizeName(owner, buffer);
  return CopyText(option, kPaperOptionBufferBytes, buffer);
}

int32_t GetDefaultPaper(COemPdev* owner, char* buffer, DWORD size) {
  std::string option = "A4";
  int32_t code = 9;
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (model) {
    std::string o;
    int32_t c = 0;
    // Name and code are replaced as a pair, so the fallback "A4" is not combined with another
    // paper's code.
    if (CPaperQuery(model).GetDefaultPaperSize(o, c)) {
      option = o;
      code = c;
    }
  }
  // The strict comparison leaves room for the NUL: "A4" needs a `size` of at least 3. A name that
  // does not fit leaves the buffer as it was, without the NUL that CopyText would write, and the
  // code is returned all the same.
  if (buffer && option.size() < size) std::memcpy(buffer, option.c_str(), option.size() + 1);
  return code;
}

bool GetSpecifiedMargins(Kppf::IDeviceModelMgr* model, PrintMarginRecord* margins) {
  if (!model || !margins) return false;
  CPaperQuery query(model);
  // Returns before GetPaperMargins, whose first step clears the record, so unspecified margins
  // leave the caller's values in place.
  if (!query.IsSpecifyMarginsOn()) return false;
  return query.GetPaperMargins(*margins);
}

bool GetPaperFormName(COemPdev* owner, const char* option, WCHAR* buffer) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (!model || !option || !buffer) return false;
  const std::u16string name = CPaperQuery(model).GetFormName(option);
  // GetFormName gives an empty string for its failures, so they end here with an emptied buffer;
  // the null arguments refused above leave it untouched.
  if (name.empty()) {
    buffer[0] = u'\0';
    return false;
  }
  return CopyWide(name, kPaperFormNameUnits, buffer);
}

bool GetPaperDimensionByName(COemPdev* owner, const char* option, int32_t* width, int32_t* height) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  // The outputs are checked here because they are passed on as references, which must not come
  // from null pointers.
  if (!model || !option || !width || !height) return false;
  return CPaperQuery(model).GetPaperDimension(option, *width, *height);
}

bool GetImageableAreaByName(COemPdev* owner, const char* option, int32_t* left, int32_t* top, int32_t* right,
                            int32_t* bottom) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (!model || !option || !left || !top || !right || !bottom) return false;
  return CPaperQuery(model).GetImageableArea(option, *left, *top, *right, *bottom);
}

bool GetOutputPaperDimensionByName(COemPdev* owner, const char* option, int32_t* width, int32_t* height) {
  Kppf::IDeviceModelMgr* model = ModelOf(owner);
  if (!model || !option || !width || !height) return false;
  return CPaperQuery(model).GetOutputPaperDimension(option, *width, *height);
}

}  // namespace render
