// The data of a fax job at STARTDOC and its cover page at job-data time.
//
// A job whose JobType is "Fax" takes its destinations either from a file
// another program left for this one job in the user's temporary folder (the
// model variable FileNameOneTime names it) or from the fax library's
// dialogs (CQFaxHandlerProxy); the text goes into the job information.
// When the library also answered with the data of a cover sheet, the cover
// page is drawn through the drawing layer on a memory DC compatible with
// the printer's (the text laid out by LayoutFaxCoverText,
// fax_cover_layout.h), wrapped for the page language (PostScript or PCL XL)
// and sent to the render plug-in as job-data item 8195: the whole
// XDriverBuffer record, capacity + 12 bytes from its used-length field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/windows.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/model/fax_library.h"
#include "ui/watermark/x_driver.h"

namespace Kppf {
class CSystemUIInfo;
class GDIInfo;
class IDataMgr;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

// Entry 22 holds at most this many bytes of fax text, then its NUL.
inline constexpr size_t kFaxDataTextLimit = 25711;
// Entries 23 and 24: the first two lines of the fax text for the document
// monitor, when the model reads fax texts that way.
inline constexpr int kJobInfoFaxLine1 = 23;
inline constexpr int kJobInfoFaxLine2 = 24;

// Paper kinds of the fax library's record.
inline constexpr BYTE kFaxPaperA4 = 0;
inline constexpr BYTE kFaxPaperLetter = 1;
// Destination kinds.
inline constexpr BYTE kFaxDestinationList = 1;
inline constexpr BYTE kFaxDestinationSingle = 2;

// The texts of the record, in their order after the destination list.
enum FaxRecordText : int {
  kFaxSingleDestination = 0,
  kFaxComment = 1,
  kFaxSenderLine1 = 2,
  kFaxSenderLine2 = 3,
  kFaxLabelledLineB = 4,
  kFaxLabelledLineA = 5,
  kFaxSenderLine3 = 6,
};

// The fax library's flattened result as the cover page reads it: the block
// and its size. Every text is read inside the block only, each up to its
// NUL or the block's end; a pointer that leads outside the block (or into
// the record itself) reads as an empty text.
class FaxCoverRecord {
 public:
  FaxCoverRecord() = default;
  FaxCoverRecord(const BYTE* block, size_t size) : block_(block), size_(size) {}
  explicit FaxCoverRecord(const Kppf::FaxResultHolder& holder)
      : block_(reinterpret_cast<const BYTE*>(holder.record)), size_(holder.record ? holder.size : 0) {}

  // Whole record in the block and its first int32 not 0.
  bool IsPresent() const;
  BYTE PaperKind() const { return Byte(4); }
  BYTE DestinationKind() const { return Byte(5); }
  BYTE SenderFlag() const { return Byte(6); }
  std::u16string Text(FaxRecordText which) const;
  // The destinations of the list up to its empty string (or the block's
  // end); empty without a list.
  std::vector<std::u16string> Destinations() const;

 private:
  bool HasRecord() const { return block_ && size_ >= sizeof(Kppf::FaxResultRecord); }
  BYTE Byte(size_t at) const { return HasRecord() ? block_[at] : 0; }
  // Where the pointer stored at `field` leads inside the block, after the
  // record; 0 for none.
  size_t OffsetOf(size_t field) const;
  // The UTF-16 text at `offset` up to its NUL or the block's end; `next`
  // the offset after its NUL (the block's size when none).
  std::u16string TextAt(size_t offset, size_t* next = nullptr) const;

  const BYTE* block_ = nullptr;
  size_t size_ = 0;
};

// The file FileNameOneTime names (a plain file name in the user's temporary
// folder) as entry 22 with a NUL: 1 to 25,711 bytes read whole, then the
// file is closed and deleted; true. False, the file left as it is, when the
// variable is missing or empty, names anything but a plain file name, or
// the file is missing, empty, larger or cannot be read whole.
bool ReadOneTimeFaxFile(Kppf::IDeviceModelMgr& model, Kppf::CJobInfoTable& jobInfo);

// The fax library's text as entries: with `jobLens` the part before the
// first line feed goes into entry 23, the part before the next one into
// entry 24, and what remains into entry 22; otherwise all of it into 22.
void StoreFaxText(const std::string& text, bool jobLens, Kppf::CJobInfoTable& jobInfo);

// The fax prompt of a job: the fax library (bound for `dataMgr`, its help
// file from `uiInfo`) asks for the destinations: "CapSupport_AIO" runs
// StartDocFaxAio, else "CapSupport_ENABLE_FAX_COVER_SHEET" StartDocFaxEx,
// which also fills `faxData`, else StartDocFax. The device-address callback
// is registered first when the library offers "SetupGDPCallbackAio". On the
// library's 1 the text is stored (StoreFaxText, "CapSupport_JOBLENS") and
// the answer is true; anything else is false, `cancelled` set when the
// library's dialog was cancelled.
bool RunFaxPrompt(Kppf::CSystemUIInfo* uiInfo, Kppf::IDataMgr* dataMgr, HWND owner,
                  const std::function<bool(const std::string&)>& capSupported, Kppf::CJobInfoTable& jobInfo,
                  Kppf::FaxResultHolder& faxData, bool* cancelled);

// "A4" for paper kind 0, "Letter" for 1, else empty.
std::string GetCoverPaperName(const FaxCoverRecord& fax);

// The paper's size and imageable area in micrometres from the option of
// PaperSize that the paper name names: ImageableArea's four numbers in
// stored order give left = the fourth, top = the second, right = the third,
// bottom = the first; PaperDimension width and height. Values that cannot
// be read stay 0.
void GetCoverPaperGeometry(Kppf::IDeviceModelMgr* settings, const FaxCoverRecord& fax, SIZE& paper, RECT& area);

// The page-language wrapper of the cover page's drawing.
class IQFaxCoverSheetInjection {
 public:
  virtual ~IQFaxCoverSheetInjection() = default;
  // `paperMicrons` the paper's size, `resolution` the drawing driver's
  // (dots per inch); appends the page's start to `out`.
  virtual bool Begin(const std::string& paperName, SIZE paperMicrons, SIZE resolution,
                     Kppf::XDriverBufferPtr& out) = 0;
  virtual bool End(Kppf::XDriverBufferPtr& out) = 0;
};

// PostScript: "%%QFax Cover Sheet", "save", the page size in points by
// setpagedevice, the origin moved to the top with y turned down and the
// drawing's pixels scaled to points; after the drawing "showpage" and
// "restore". Every line ends in CR LF.
class CQFaxCoverSheetInjection_PS : public IQFaxCoverSheetInjection {
 public:
  bool Begin(const std::string& paperName, SIZE paperMicrons, SIZE resolution, Kppf::XDriverBufferPtr& out) override;
  bool End(Kppf::XDriverBufferPtr& out) override;
};

// PCL XL: portrait orientation; for "A4" and "Letter" the media size and
// source and BeginPage, PushGS; after the drawing PopGS, EndPage.
class CQFaxCoverSheetInjection_PCL : public IQFaxCoverSheetInjection {
 public:
  bool Begin(const std::string& paperName, SIZE paperMicrons, SIZE resolution, Kppf::XDriverBufferPtr& out) override;
  bool End(Kppf::XDriverBufferPtr& out) override;
};

// The injection for a PDLKind: "PS", "PCL", else none.
std::unique_ptr<IQFaxCoverSheetInjection> MakeCoverSheetInjection(const std::string& pdlKind);

// Draws a fax job's cover page. The layout's resolution is the screen's
// (its GDIInfo, read when the generator is made).
class CFaxCoverSheetJobGenerator {
 public:
  // Takes `resolution` (not null).
  explicit CFaxCoverSheetJobGenerator(std::unique_ptr<Kppf::GDIInfo> resolution);
  CFaxCoverSheetJobGenerator(const CFaxCoverSheetJobGenerator&) = delete;
  CFaxCoverSheetJobGenerator& operator=(const CFaxCoverSheetJobGenerator&) = delete;
  virtual ~CFaxCoverSheetJobGenerator();

  // What Generate made.
  enum Result { kNoBuffer = -1, kNoCoverPage = 0, kMade = 1 };
  // The cover page of `fax` on a memory DC compatible with a DC of
  // `printer` (its name and default DEVMODE), drawn through the drawing
  // layer's driver for `devmode` and the data manager's settings model:
  // `output` becomes a new buffer holding the page's bytes (kMade). The
  // buffer is empty when the settings model, the printer or the DEVMODE is
  // missing or a DC cannot be made. kNoCoverPage, no buffer, when PDLKind
  // is neither "PS" nor "PCL" or a PCL XL page would be for a paper kind
  // other than A4 and Letter (a page it could not begin); kNoBuffer when no
  // buffer can be had.
  Result Generate(Kppf::XDriverBufferPtr& output, Kppf::IDataMgr* dataMgr, HANDLE printer, const FaxCoverRecord& fax,
                  const DEVMODEW* devmode) const;

  const Kppf::GDIInfo& resolution() const { return *m_resolution; }

 private:
  std::unique_ptr<Kppf::GDIInfo> m_resolution;
};

}  // namespace sheetui
