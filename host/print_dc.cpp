/*
 * Carries the driver's side of a print job for a printer device context and logs what happens.
 * HostPrintDriver passes document events to the user-interface plug-in and, when a device is
 * enabled, makes a numbered render part: one over the Unidrv driver object, or one over the
 * PostScript device when it was built for that core. The render parts forward pages, drawing calls
 * and escapes to their core, and turn each private escape they know into readable lines. All of
 * them write into one PrintDcLog owned elsewhere, which must outlive them. The job-data block has
 * a single walker, used both for listing its items and for pulling out the fax cover sheet.
 */
#include "host/print_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "compat/codepage.h"
#include "compat/winddiui.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/pscript/ps_injection.h"
#include "host/sample_model.h"
#include "host/unidrv/printer_dc_drawing.h"

namespace kphost {
namespace {

constexpr ULONG kEscJobData = 0x4B51446A;          // "KQDj"
constexpr ULONG kEscEnableJobData = 0x4B51446C;    // "KQDl"
constexpr ULONG kEscQueryRenderState = 0x4B51446D; // "KQDm"
constexpr ULONG kEscOpenJobDataFile = 0x4B51446E;  // "KQDn"

// The Unidrv job object's escapes of the job-time watermark, header and
// footer.
constexpr ULONG kEscQueryPageOutput = 0x5001;
constexpr ULONG kEscWatermarkBracket = 0x5003;
constexpr ULONG kEscSetHeaderFooter = 0x5007;
constexpr ULONG kEscGetPageMarks = 0x5028;
constexpr ULONG kEscQueryStoredBlock = 0x502E;
constexpr ULONG kEscGetAttributeBlock = 0x5034;
constexpr ULONG kEscExtraPage = 0x5044;

// Item ids inside a job-data block. Items with other ids are still listed with their length;
// kItemEnd closes the block and is never handed to a visitor.
constexpr uint32_t kItemJobInfo = 4098;
constexpr uint32_t kItemPairs = 8193;
constexpr uint32_t kItemCoverSheet = 8195;
constexpr uint32_t kItemEnd = 0xFFFFFFFFu;

// Copies the bytes because an address inside a block need not be aligned for a uint32_t. The
// caller must have checked that four bytes are there.
uint32_t U32(const BYTE* at) {
  uint32_t v = 0;
  std::memcpy(&v, at, 4);
  return v;
}

// The signed cast makes error answers readable: 0xFFFFFFFF is listed as -1, not 4294967295.
std::string Answer(ULONG answer) { return std::to_string(static_cast<LONG>(answer)); }

// The NUL-terminated UTF-16 name at the start of `input`, inside its size.
std::string WideName(const BYTE* input, ULONG size) {
  std::u16string name;
  // Only whole two-byte units are read: a size of 5 gives the units at 0 and 2 and leaves the last
  // byte out. A size of 0 reads nothing, which is what allows a null input.
  for (ULONG i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(input[i] | input[i + 1] << 8);
    if (!c) break;
    name.push_back(c);
  }
  return compat::Utf16ToUtf8(name);
}

// A text of the job information as --show lists it: quoted, control
// characters as \r, \n or \xNN.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass the test for
    // control characters below; as unsigned char it goes through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Lists the job information in two parts: the table's single texts, then one line for the account
// record if there is one. Empty values are left out, and a value marked secret appears only as
// ***, so the line shows that it is set but not what it is.
void JobInfoLines(const BYTE* data, size_t size, std::vector<std::string>& lines) {
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
  if (!table.Parse(data, size)) {
    lines.push_back("    (the job information does not parse)");
    return;
  }
  struct Entry {
    int id;
    const char* name;
    bool secret;
  };
  static constexpr Entry kEntries[] = {
      {Kppf::kJobInfoDocumentName, "document", false},  {Kppf::kJobInfoUserName, "user", false},
      {Kppf::kJobInfoJobType, "job type", false},       {Kppf::kJobInfoSecureUserId, "secure-print user ID", false},
      {Kppf::kJobInfoSecurePasscode, "secure-print passcode", true}, {Kppf::kJobInfoOwnerName, "owner", false},
      {Kppf::kJobInfoOwnerPassword, "owner password", true}, {Kppf::kJobInfoStorageTarget, "destination", false},
      {Kppf::kJobInfoOutputMethod, "mailbox tray's output method", false},
  };
  for (const Entry& entry : kEntries) {
    std::string text = table.GetString(entry.id);
    if (text.empty()) continue;
    lines.push_back(std::string("    ") + entry.name + ": " + (entry.secret ? std::string("***") : Quoted(text)));
    // The local copy may hold a password or passcode, so it is overwritten before the string is
    // released.
    std::fill(text.begin(), text.end(), '\0');
  }
  Kppf::JobAccountRecord record;
  // The account record is optional; without it the texts listed so far are the whole result.
  if (!table.GetAccountRecord(record)) return;
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%08X", static_cast<uint32_t>(record.flags));
  std::string line = std::string("    account record: flags ") + flags;
  // A field that fills its whole length has no NUL: read to its end only.
  const auto field = [&line](const char* name, const auto& text, bool secret) {
    // The field is taken by reference to its array, so its length is still known here and bounds
    // the read when there is no NUL.
    std::u16string value = Kppf::AccountFieldText(text);
    if (value.empty()) return;
    line += std::string(", ") + name + " " + (secret ? std::string("***") : Quoted(Kppf::WideToUtf8(value)));
    std::fill(value.begin(), value.end(), u'\0');
  };
  field("owner", record.ownerName, false);
  field("account ID", record.accountId, false);
  field("owner password", record.ownerPassword, true);
  field("billing ID", record.billingId, false);
  field("billing password", record.billingPassword, true);
  // The answers of the job's prompt.
  field("prompt owner", record.promptOwnerName, false);
  field("prompt account ID", record.promptAccountId, false);
  field("prompt owner password", record.promptOwnerPassword, true);
  field("prompt billing ID", record.promptBillingId, false);
  field("prompt billing password", record.promptBillingPassword, true);
  lines.push_back(line);
  // Clears the whole record, because it also holds the passwords that were listed as ***.
  std::fill(reinterpret_cast<BYTE*>(&record), reinterpret_cast<BYTE*>(&record) + sizeof record, BYTE{0});
}

// Reads NUL-terminated texts two by two, name then value, until an empty name or the end of the
// data. The bytes A, NUL, B, NUL, NUL give "A=B". A text cut off by the end of the data is kept as
// far as it goes, and a name with nothing after it gives "A=".
void PairLines(const BYTE* data, size_t size, std::vector<std::string>& lines) {
  size_t at = 0;
  while (at < size && data[at] != 0) {
    std::string texts[2];
    for (std::string& text : texts) {
      while (at < size && data[at] != 0) text.push_back(static_cast<char>(data[at++]));
      if (at < size) ++at;
    }
    lines.push_back("    " + texts[0] + "=" + texts[1]);
  }
}

// How a walk over the items of a job-data block ended.
enum class BlockWalk { kNotABlock, kEndItem, kRunsPast, kNoEndItem, kStopped };

// Walks the items of the job-data block `block` in order, calling
// `visit(id, data, length)` for each whole item until it answers false; `id`
// is left at the last item's id read.
template <typename Visit>
BlockWalk WalkJobDataBlock(const BYTE* block, size_t size, uint32_t& id, Visit visit) {
  // The size test must come before the two reads of the header. The items start at byte 20; the
  // header bytes from 8 to 19 are not examined.
  if (!block || size < 20 || U32(block) != 0xFFFFFFFEu || U32(block + 4) != 12) return BlockWalk::kNotABlock;
  size_t at = 20;
  while (at + 8 <= size) {
    id = U32(block + at);
    const uint32_t length = U32(block + at + 4);
    if (id == kItemEnd) return BlockWalk::kEndItem;
    // The loop condition guarantees that at + 8 does not exceed size, so the subtraction cannot
    // wrap, whereas adding a huge length to the position could.
    if (length > size - at - 8) return BlockWalk::kRunsPast;
    if (!visit(id, block + at + 8, length)) return BlockWalk::kStopped;
    // Items are padded to a multiple of four bytes, and the length does not count the padding. A
    // length of 5 takes 8 data bytes, so the next item starts 16 bytes on. Missing padding after
    // the last item only moves the position past the end and stops the loop.
    at += 8 + (static_cast<size_t>(length) + 3) / 4 * 4;
  }
  // Fewer than 8 bytes are left. The end item needs its full 8 bytes too, although its length is
  // not used.
  return BlockWalk::kNoEndItem;
}

// Lists every whole item, and under the two kinds it can decode, their contents. The visitor
// always answers true, so the walk ends only at the end item, which adds no line, or for one of
// the three reasons reported below. Items listed before a damaged one stay in the list.
void BlockLines(const BYTE* block, ULONG size, std::vector<std::string>& lines) {
  uint32_t id = 0;
  const BlockWalk walk = WalkJobDataBlock(block, size, id, [&lines](uint32_t item, const BYTE* data, uint32_t length) {
    const char* what = item == kItemJobInfo        ? " (job information)"
                       : item == kItemPairs        ? " (feature/option pairs)"
                       : item == kItemCoverSheet   ? " (fax cover sheet)"
                                                   : "";
    lines.push_back("  item " + std::to_string(item) + what + ", " + std::to_string(length) + " bytes");
    if (item == kItemJobInfo) JobInfoLines(data, length, lines);
    if (item == kItemPairs) PairLines(data, length, lines);
    return true;
  });
  if (walk == BlockWalk::kNotABlock) lines.push_back("  (not a job-data block)");
  if (walk == BlockWalk::kRunsPast) lines.push_back("  item " + std::to_string(id) + " runs past the block");
  if (walk == BlockWalk::kNoEndItem) lines.push_back("  (no end item)");
}

}  // namespace

std::vector<std::string> JobDataBlockLines(const BYTE* block, size_t size) {
  std::vector<std::string> lines;
  if (!block) size = 0;
  // BlockLines takes a 32-bit size, so a larger one is capped first; a plain cast would turn
  // 0x100000010 into 16.
  BlockLines(block, static_cast<ULONG>(std::min<size_t>(size, 0xFFFFFFFFu)), lines);
  return lines;
}

// Finds the first item with this id: the visitor copies it and answers false, so kStopped means
// found. On any other ending `data` keeps its old content. An item ahead of a damaged part is
// still found, but asking for kItemEnd never succeeds.
bool FindJobDataItem(const BYTE* block, size_t size, uint32_t id, std::vector<BYTE>& data) {
  uint32_t last = 0;
  return WalkJobDataBlock(block, size, last, [id, &data](uint32_t item, const BYTE* bytes, uint32_t length) {
           if (item != id) return true;
           data.assign(bytes, bytes + length);
           return false;
         }) == BlockWalk::kStopped;
}

std::string DocumentEventName(int event) {
  static constexpr const char* kNames[] = {
      nullptr,     "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE", "RESETDCPOST", "STARTDOC", "STARTPAGE", "ENDPAGE",
      "ENDDOC",    "ABORTDOC",    "DELETEDC",     "ESCAPE",     "ENDDOCPOST",  "STARTDOCPOST", "QUERYFILTER"};
  // The table is indexed by the event number, so the order of the names matters: 5 gives
  // DOCUMENTEVENT_STARTDOC. The lower bound keeps the null entry at 0 from being used.
  if (event >= 1 && event <= DOCUMENTEVENT_QUERYFILTER) return std::string("DOCUMENTEVENT_") + kNames[event];
  return "event " + std::to_string(event);
}

// Describes a private escape after it was answered, since both the answer and the output may go
// into the text. The first line is the call itself, and only a job-data block adds more lines
// below it. A code not known here gives an empty list, which callers must check before touching
// the first line.
std::vector<std::string> PrivateEscapeLines(ULONG code, ULONG inputSize, const void* input, ULONG answer,
                                            ULONG outputSize, const void* output) {
  const auto* in = static_cast<const BYTE*>(input);
  std::vector<std::string> lines;
  // With a null input the size becomes 0, and the size checks below then keep it from being read.
  if (!in) inputSize = 0;
  // The first int32 (or WORD) of the input, when it has one.
  const auto first = [in, inputSize](size_t bytes) -> std::optional<int32_t> {
    if (inputSize < bytes) return std::nullopt;
    // A WORD is widened without sign, so it lies between 0 and 65535, while the four-byte form can
    // be negative.
    if (bytes == 2) return static_cast<int32_t>(in[0] | in[1] << 8);
    return static_cast<int32_t>(U32(in));
  };
  const auto named = [](std::optional<int32_t> value, const char* zero, const char* one) {
    if (!value) return std::string(" (no argument)");
    if (*value == 0) return std::string(" ") + zero;
    if (*value == 1) return std::string(" ") + one;
    return " " + std::to_string(*value);
  };
  switch (code) {
    case kEscQueryPageOutput: {
      std::string line = "0x5001" + named(first(4), "page end", "document end") + ": " + Answer(answer);
      // The three output values are read only after a positive answer and when the buffer has room
      // for all of them; otherwise they may never have been filled in.
      if (static_cast<LONG>(answer) >= 1 && output && outputSize >= 12) {
        const auto* o = static_cast<const BYTE*>(output);
        line += " (watermark due " + std::to_string(static_cast<int32_t>(U32(o))) + ", on the page " +
                std::to_string(static_cast<int32_t>(U32(o + 4))) + ", header/footer due " +
                std::to_string(static_cast<int32_t>(U32(o + 8))) + ")";
      }
      lines.push_back(line);
      break;
    }
    case kEscWatermarkBracket:
      lines.push_back("0x5003" + named(first(4), "end", "begin") + ": " + Answer(answer));
      break;
    case kEscExtraPage:
      lines.push_back("0x5044 extra page" + named(first(4), "end", "start") + ": " + Answer(answer));
      break;
    case kEscSetHeaderFooter:
      lines.push_back("0x5007 header/footer record, " + std::to_string(inputSize) + " bytes: " + Answer(answer));
      break;
    case kEscGetPageMarks:
      lines.push_back("0x5028 page marks: " + Answer(answer));
      break;
    case kEscQueryStoredBlock:
      lines.push_back("0x502E stored block" + named(first(2), "size", "read") + ": " + Answer(answer));
      break;
    case kEscGetAttributeBlock:
      lines.push_back("0x5034 attribute block" + named(first(2), "size", "read") + ": " + Answer(answer));
      break;
    case kEscEnableJobData:
      lines.push_back("KQDl: " + Answer(answer));
      break;
    case kEscQueryRenderState:
      lines.push_back("KQDm" + (inputSize >= 4 ? " selector " + std::to_string(U32(in)) : std::string()) + ": " +
                      Answer(answer));
      break;
    case kEscOpenJobDataFile:
      lines.push_back("KQDn " + WideName(in, inputSize) + ": " + Answer(answer));
      break;
    case kEscPostScriptWatermark: {
      WatermarkBlock block;
      std::string error;
      // A block that cannot be read still gets its line, with the reason in place of the point,
      // page and text length, so the escape does not vanish from the list.
      if (ReadWatermarkBlock(in, inputSize, block, error)) {
        lines.push_back("KQDo point " + std::to_string(block.point) + " page " + std::to_string(block.page) +
                        (block.continued ? " continued, " : ", ") + std::to_string(block.text.size()) +
                        " bytes of text: " + Answer(answer));
      } else {
        lines.push_back("KQDo (" + error + "): " + Answer(answer));
      }
      break;
    }
    case kEscJobData:
      lines.push_back("KQDj, a block of " + std::to_string(inputSize) + " bytes: " + Answer(answer));
      BlockLines(in, inputSize, lines);
      break;
    default:
      break;
  }
  return lines;
}

// --- The render part ------------------------------------------------------------

HostRenderDevice::HostRenderDevice(HANDLE printer, const std::vector<BYTE>& devmode, const CoreTables& tables,
                                   const std::u16string& renderFile, int number, PrintDcLog& log)
    : log_(log), number_(number), helper_(std::make_unique<StandInCoreHelperUni>(tables)) {
  // The helper gets the sample printer's data before the driver object is built on it and starts
  // asking for it.
  GiveSamplePrinter(*helper_);
  driver_ = std::make_unique<UnidrvCoreDriver>(kSamplePrinter, printer, *helper_);
  UnidrvCoreDriver& d = *driver_;
  // The steps depend on each other, and the chain stops at the first one that fails. An empty
  // `devmode` keeps the one BuildDevmode made. The hooks are queried both before and after
  // EnablePdev. A failure does not throw: the object exists with ready_ false, and the caller has
  // to test ready().
  ready_ = d.Load(renderFile) && d.CreatePlugin() == S_OK && d.QueryInfo() == S_OK && d.Publish() == S_OK &&
           d.BuildDevmode() == S_OK && (devmode.empty() || d.UseDevmode(devmode) == S_OK) &&
           d.EnableDriver() == S_OK && d.QueryHooks() == S_OK && d.EnablePdev() == S_OK && d.QueryHooks() == S_OK;
  // The chain stopped at its failure, so the last step recorded is taken as the reason.
  if (!ready_ && !d.Steps().empty()) log_.refused = d.Steps().back();
  Flush();
}

HostRenderDevice::~HostRenderDevice() {
  // Only a part on which a document was started adds its routes, so one made just for information
  // adds none. They must be copied while driver_ still exists.
  if (printed_) log_.routes.insert(log_.routes.end(), driver_->Routes().begin(), driver_->Routes().end());
  // Teardown can record steps of its own, so Flush follows it and comes before the reset. driver_
  // is released here explicitly because it was built on *helper_, which must still be there.
  driver_->Teardown();
  Flush();
  driver_.reset();
}

// Copies the driver's new steps to the shared log. shownSteps_ remembers how many were already
// copied: with 3 shown and 5 recorded, only the steps at 3 and 4 are added. The methods here call
// it after each driver call, so steps of several render parts land in the log in the order they
// happened.
void HostRenderDevice::Flush() {
  const std::vector<std::string>& steps = driver_->Steps();
  for (; shownSteps_ < steps.size(); ++shownSteps_)
    log_.steps.push_back("render part " + std::to_string(number_) + ": " + steps[shownSteps_]);
}

bool HostRenderDevice::StartDoc(const std::u16string& document, DWORD jobId) {
  // Set before the call, so a document that fails to start still has its routes logged.
  printed_ = true;
  const bool ok = driver_->StartDcDocument(document, jobId);
  Flush();
  return ok;
}

bool HostRenderDevice::StartPage() {
  const bool ok = driver_->StartPage();
  Flush();
  return ok;
}

bool HostRenderDevice::SendPage() {
  const bool ok = driver_->SendPage();
  Flush();
  return ok;
}

bool HostRenderDevice::EndDoc(bool aborted) {
  const bool ok = driver_->EndDoc(aborted ? ED_ABORTDOC : 0);
  Flush();
  return ok;
}

ULONG HostRenderDevice::Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  // The driver runs first, because the lines need its answer and whatever it wrote to `output`.
  const ULONG answer = driver_->Escape(code, inputSize, input, outputSize, output);
  Flush();
  std::vector<std::string> lines = PrivateEscapeLines(code, inputSize, input, answer, outputSize, output);
  // Keeps the cover sheet whatever the driver answered. A later block without such an item leaves
  // the one already in the log.
  if (code == kEscJobData)
    FindJobDataItem(static_cast<const BYTE*>(input), input ? inputSize : 0, kItemCoverSheet, log_.coverSheet);
  // Only the first line names the render part; the others are indented items that belong to it.
  if (!lines.empty()) lines.front() = "render part " + std::to_string(number_) + ": " + lines.front();
  log_.lines.insert(log_.lines.end(), lines.begin(), lines.end());
  return answer;
}

bool HostRenderDevice::Reset(const std::vector<BYTE>& devmode) {
  // The device is reset only if the driver took the new DEVMODE; otherwise ResetPdev is not
  // called.
  const bool ok = driver_->UseDevmode(devmode) == S_OK && driver_->ResetPdev() == S_OK;
  Flush();
  return ok;
}

bool HostRenderDevice::GdiCall(const compat::PrinterDcCall& call) {
  const bool ok = DrawPrinterDcCall(*driver_, call);
  Flush();
  return ok;
}

// --- The render part under the PostScript core -----------------------------------

HostPostScriptDevice::HostPostScriptDevice(HANDLE printer, PostScriptPaper paper, std::vector<BYTE> devmode,
                                           int number, PrintDcLog& log)
    : PostScriptDevice(printer, std::move(paper), std::move(devmode)), log_(log), number_(number) {}

// Lists the escape the same way as the Unidrv render part, but without passing `output` on for the
// listing, and with no driver steps to copy.
ULONG HostPostScriptDevice::Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const ULONG answer = PostScriptDevice::Escape(code, inputSize, input, outputSize, output);
  std::vector<std::string> lines = PrivateEscapeLines(code, inputSize, input, answer);
  if (code == kEscJobData)
    FindJobDataItem(static_cast<const BYTE*>(input), input ? inputSize : 0, kItemCoverSheet, log_.coverSheet);
  if (!lines.empty()) lines.front() = "render part " + std::to_string(number_) + ": " + lines.front();
  log_.lines.insert(log_.lines.end(), lines.begin(), lines.end());
  return answer;
}

// --- The driver -----------------------------------------------------------------

HostPrintDriver::HostPrintDriver(IPrintOemUI2* ui, const CoreTables& tables, std::u16string renderFile,
                                 PrintDcLog& log)
    : ui_(ui), tables_(tables), renderFile_(std::move(renderFile)), log_(log) {}

// For the PostScript core: no render file is given, and postScript_ makes EnableDevice choose the
// PostScript device.
HostPrintDriver::HostPrintDriver(IPrintOemUI2* ui, const CoreTables& tables, PrintDcLog& log)
    : ui_(ui), tables_(tables), log_(log), postScript_(true) {}

int HostPrintDriver::DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input,
                                   ULONG outputSize, PVOID output) {
  // The event's line goes first, so that what the plug-in does meanwhile
  // follows it; its answer is added once it is known.
  const size_t line = log_.lines.size();
  log_.lines.push_back(DocumentEventName(event));
  // The answer if the plug-in returns without setting one.
  INT answer = DOCUMENTEVENT_UNSUPPORTED;
  const HRESULT hr = ui_->DocumentEvent(printer, dc, event, inputSize, input, outputSize, output, &answer);
  // A failed call counts as unsupported, even if the plug-in had already written an answer.
  if (hr != S_OK) answer = DOCUMENTEVENT_UNSUPPORTED;
  log_.events.push_back({event, answer});
  // The line is reached by index, since lines added during the call may have moved the vector's
  // storage. A failure is shown after the answer, as in "DOCUMENTEVENT_STARTDOC: -1 (...)".
  log_.lines[line] += ": " + std::to_string(answer) + (hr == S_OK ? "" : " (" + HresultText(hr) + ")");
  return answer;
}

std::unique_ptr<compat::PrinterDcDevice> HostPrintDriver::EnableDevice(HANDLE printer,
                                                                       const std::vector<BYTE>& devmode,
                                                                       bool information) {
  // The number is taken before anything can fail, so a part that does not come up uses one too and
  // no two parts share a label in the log.
  const int number = ++devices_;
  log_.lines.push_back("render part " + std::to_string(number) + " made" +
                       (information ? " for an information context" : ""));
  if (postScript_) {
    PostScriptPaper paper;
    std::string error;
    // The paper has to be known before the device is built. This branch records the refusal
    // itself; for Unidrv the device's constructor does so.
    if (!PostScriptPaperOf(devmode, tables_, paper, error)) {
      log_.refused = error;
      log_.lines.push_back("render part " + std::to_string(number) + " did not come up: " + error);
      return nullptr;
    }
    return std::make_unique<HostPostScriptDevice>(printer, std::move(paper), devmode, number, log_);
  }
  auto device = std::make_unique<HostRenderDevice>(printer, devmode, tables_, renderFile_, number, log_);
  // Returning null destroys the device, and its destructor still tears down the half-started
  // driver and logs those steps.
  if (!device->ready()) {
    log_.lines.push_back("render part " + std::to_string(number) + " did not come up");
    return nullptr;
  }
  return device;
}

}  // namespace kphost
