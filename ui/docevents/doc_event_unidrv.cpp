// CDocEventPCLQWL: the job object under the Unidrv core driver.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "compat/printer_dc.h"
#include "compat/window_state.h"
#include "compat/winddiui.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_description_plugin.h"
#include "framework/platform/resource_handler.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/docevents/job_time_drawing.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/vlk_handler.h"
#include "ui/entry/data_mgr.h"

namespace sheetui {

namespace {

constexpr size_t kMaxDocumentNameLength = 260;

// The sign is tested before the cast, since a negative size would become a huge unsigned one.
// Accepted are 1 up to and including kMaxStoredBlockSize.
bool StoredBlockSize(int32_t size) { return size > 0 && static_cast<uint32_t>(size) <= kMaxStoredBlockSize; }
bool AttributeBlockSize(int32_t size) { return size == static_cast<int32_t>(kAttributeBlockSize); }

// Keeps the last backslash, so a file name can be appended directly: `a\b\c` gives `a\b\`. A path
// without a backslash gives an empty string.
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

CDocEventPCLQWL::~CDocEventPCLQWL() = default;

// The size is the WORD at offset 8 of the private part, read only when that part has at least 11
// bytes; a shorter one gives 0.
DWORD CDocEventPCLQWL::GetCorePrivateSize(const DEVMODEW* devmode) { return CorePrivateSizeWord(devmode, 8, 11); }

void CDocEventPCLQWL::FindPluginDevmode() { section_ = SectionBehind(GetCorePrivateSize(devmode())); }

int32_t CDocEventPCLQWL::GetDevmodeSelector() { return kRenderStateUnidrvDevmode; }

// Creates the context at the first call and sets its pointers anew at each one, because a reset
// may have replaced the DEVMODE since. The record and the document name stay from call to call, so
// OnStartDoc can store a name that the job data uses later.
HeaderFooterContext& CDocEventPCLQWL::Context() {
  if (!headerFooter_) headerFooter_ = std::make_unique<HeaderFooterContext>();
  headerFooter_->settings = &model_;
  headerFooter_->description = description_;
  headerFooter_->devmode = devmode();
  headerFooter_->printer = printer_;
  return *headerFooter_;
}

// The base class runs first, so the context is filled from the state after the reset. Sending the
// record again needs a started job and an existing context; a refused escape turns the answer into
// a failure.
int CDocEventPCLQWL::OnResetDCPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const int answer = CDocEvent::OnResetDCPost(inputSize, input, outputSize, output);
  if (jobStarted_ && headerFooter_) {
    HeaderFooterRecord& record = Context().record;
    if (Escape(kEscSetHeaderFooter, sizeof record.bytes, record.bytes, 0, nullptr) < 1) return DOCUMENTEVENT_FAILURE;
  }
  return answer;
}

int CDocEventPCLQWL::OnStartDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const int answer = CDocEvent::OnStartDoc(inputSize, input, outputSize, output);
  HeaderFooterContext& context = Context();
  // Cleared before the input is looked at, so a document without a name does not inherit the one
  // before it.
  context.documentName.clear();
  if (input && inputSize >= sizeof(DOCINFOW)) {
    const auto* info = static_cast<const DOCINFOW*>(input);
    if (info->lpszDocName) {
      const auto* name = reinterpret_cast<const char16_t*>(info->lpszDocName);
      // Stops at the terminator or at 260 characters, whichever comes first, so a name of 300
      // characters is cut to 260 and nothing behind the limit is read.
      size_t length = 0;
      while (length < kMaxDocumentNameLength && name[length]) ++length;
      context.documentName.assign(name, length);
    }
  }
  // The marks are read into a local buffer, and pageMarks_ is overwritten only when the escape
  // succeeded.
  BYTE marks[kPageMarksSize] = {};
  if (Escape(kEscGetPageMarks, 0, nullptr, sizeof marks, marks) > 0) std::memcpy(pageMarks_, marks, sizeof marks);
  return answer;
}

// Asks twice with the same code: phase 0 for the size, phase 1 for the bytes. `accepts` judges the
// size before anything is allocated, so a negative or oversized answer ends here without a second
// escape.
bool CDocEventPCLQWL::ReadBlock(ULONG code, std::vector<BYTE>& block, bool (*accepts)(int32_t size)) {
  WORD phase = 0;
  int32_t size = 0;
  if (Escape(code, sizeof phase, &phase, sizeof size, &size) <= 0 || !accepts(size)) return false;
  std::vector<BYTE> read(static_cast<size_t>(size));
  phase = 1;
  if (Escape(code, sizeof phase, &phase, static_cast<ULONG>(size), read.data()) <= 0) return false;
  // The latest read replaces what an earlier document left: each document
  // sends its own blocks.
  block.swap(read);
  return true;
}

// Without a description, or when the resource handler cannot be built, the message is still shown
// with a null handler. `resources` is declared before `dataMgr` and therefore outlives it and the
// message.
void CDocEventPCLQWL::ShowRefusalMessage() {
  std::u16string dlls;
  Kppf::GetDefaultResourceDllList(description_, u"String", dlls);
  std::unique_ptr<Kppf::CResourceHandler> resources;
  try {
    if (description_) resources = std::make_unique<Kppf::CResourceHandler>(FolderOf(description_->GetBaseDirectory()));
  } catch (const std::exception&) {
    resources.reset();
  }
  CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&model_);
  dataMgr.SetDeviceDescription(description_);
  dataMgr.SetResourceHandler(resources.get());
  Kppf::CCstMessage_111(&dataMgr, dlls, GetActiveWindow()).Show();
}

// Both blocks are read before the base step, because that step sends the job data they go into.
// Only afterwards is it known whether the render plug-in confirmed the job, which is what the
// refusal depends on.
int CDocEventPCLQWL::OnStartDocPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  ReadBlock(kEscQueryStoredBlock, storedBlock_, StoredBlockSize);
  ReadBlock(kEscGetAttributeBlock, attributeBlock_, AttributeBlockSize);
  const int answer = CDocEvent::OnStartDocPost(inputSize, input, outputSize, output);
  // Refuses only in the splwow process and only when the phase is not 3, that is, when the render
  // side did not confirm the job data.
  if (answer != DOCUMENTEVENT_FAILURE && IsSplwowProcess() && phase_ != 3) {
    bool drawsOnPages = false;
    try {
      drawsOnPages = Kppf::IsAnyHeaderFooterItemOn(model_) || Kppf::IsWatermarkSelected(model_);
    } catch (const std::exception&) {
      // A model that cannot be asked counts as drawing nothing, so the document is let through.
      drawsOnPages = false;
    }
    if (drawsOnPages) {
      ShowRefusalMessage();
      return DOCUMENTEVENT_FAILURE;
    }
  }
  return answer;
}

// The base class's answer is dropped; what the driver gets is the result of the page output.
int CDocEventPCLQWL::OnEndPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  CDocEvent::OnEndPage(inputSize, input, outputSize, output);
  SetUpDocument();
  return RunPageOutput(kPageOutputPageEnd);
}

int CDocEventPCLQWL::OnEndDoc(ULONG, PVOID, ULONG, PVOID) {
  // Without a started document there is nothing to draw, and not even the query escape is sent.
  if (!documentStarted_) return DOCUMENTEVENT_SUCCESS;
  return RunPageOutput(kPageOutputDocumentEnd);
}

// The items are added in the order in which they are sent. The header/footer texts are filled in
// before their record is added, and the attribute item is left out when no block was read. A
// failed sealmark step does not stop the sending; it is reported only afterwards.
int CDocEventPCLQWL::BuildAndSendJobData() {
  CRenderSendData data;
  AddJobInfoItem(data);
  AddFeatureOptionsItem(data);
  AddCoverSheetItem(data);
  HeaderFooterContext& context = Context();
  FillHeaderFooterTexts(context);
  data.AddItem(kJobDataHeaderFooter, sizeof context.record.bytes, context.record.bytes);
  const int sealmark = RunSealmarkStep(printer_, model_, storedBlock_, data);
  data.AddItem(kJobDataPageMarks, sizeof pageMarks_, pageMarks_);
  if (!attributeBlock_.empty())
    data.AddItem(kJobDataAttributes, static_cast<uint32_t>(attributeBlock_.size()), attributeBlock_.data());
  SendJobData(data);
  return sealmark == DOCUMENTEVENT_FAILURE ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
}

// The page must be open before the render plug-in is told about it; its answer decides whether
// anything may be drawn there.
bool CDocEventPCLQWL::OpenExtraPage() {
  StartPage(dc_);
  const int32_t begin = 1;
  return Escape(kEscExtraPage, sizeof begin, &begin, 0, nullptr) > 0;
}

// Ends the page before the closing escape. This EndPage raises a page-end event of its own, so
// RunPageOutput runs again inside the outer call, with the page-end argument, and cannot open
// another extra page.
void CDocEventPCLQWL::CloseExtraPage() {
  EndPage(dc_);
  const int32_t end = 0;
  Escape(kEscExtraPage, sizeof end, &end, 0, nullptr);
}

int CDocEventPCLQWL::RunWatermark(const PageOutputState& state) {
  const int32_t begin = 1, end = 0;
  int32_t ignored = 0;
  bool drawn = false;
  if (Escape(kEscWatermarkBracket, sizeof begin, &begin, sizeof ignored, &ignored) > 0) {
    WatermarkDrawContext context;
    context.settings = &model_;
    context.devmode = devmode();
    context.dc = dc_;
    drawn = RunJobTimeWatermark(context, dc_, state);
  }
  // The end is sent even when the begin was refused. Success needs both the drawing and an
  // accepted end.
  const bool closed = Escape(kEscWatermarkBracket, sizeof end, &end, sizeof ignored, &ignored) > 0;
  return drawn && closed ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

// Asks the render plug-in what is due and draws it. A refused query means nothing to do and is a
// success, while a missing DC is a failure. At the document end no page is open, so an extra one
// is opened for the first thing to draw and shared by the second.
int CDocEventPCLQWL::RunPageOutput(int32_t argument) {
  if (!dc_) return DOCUMENTEVENT_FAILURE;
  PageOutputState state;
  if (Escape(kEscQueryPageOutput, sizeof argument, &argument, sizeof state, &state) < 1) return DOCUMENTEVENT_SUCCESS;
  const bool documentEnd = argument == kPageOutputDocumentEnd;
  int answer = DOCUMENTEVENT_SUCCESS;
  bool extraPage = false;
  bool watermark = false;
  try {
    watermark = Kppf::IsWatermarkSelected(model_);
  } catch (const std::exception&) {
    watermark = false;
  }
  if (watermark) {
    if (state.watermarkDueOnPage) answer = RunWatermark(state);
    if (state.watermarkDue) {
      if (documentEnd) {
        extraPage = true;
        // A refused extra page is still closed, because StartPage has already run.
        if (!OpenExtraPage()) {
          CloseExtraPage();
          return answer;
        }
      }
      answer = RunWatermark(state);
    }
  }
  if (state.headerFooterDue) {
    HeaderFooterContext& context = Context();
    // Skipped when the watermark has already opened the page.
    if (documentEnd && !extraPage) {
      extraPage = true;
      if (!OpenExtraPage()) {
        CloseExtraPage();
        return answer;
      }
    }
    answer = RunHeaderFooter(context, dc_, state, argument);
  }
  if (extraPage) CloseExtraPage();
  return answer;
}

}  // namespace sheetui
