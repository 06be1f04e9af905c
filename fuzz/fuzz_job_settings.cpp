// kp-fuzz-link: renderhook_core
// Any bytes as the settings of a job, by DDM id, as a DEVMODE or an
// application hands them to the render plug-in: every id the model is
// asked for answers four bytes of the input (or, by the input, the default
// image), the device's capabilities, two feature options, the creep ranges
// and the job type come from the input too. The job settings and the
// layout are derived, the page direction computed at job and page start,
// the physical page's colour state and the page setting changes checked,
// and the paper-size values of a paper record made of input bytes read.
// Then the job-information comment: page entries of input sizes, colours
// and trays, a fax cover entry over input bytes, the job-level values, and
// its lines written into pieces of an input size: each piece at most that
// long, whole lines only, no control character but the line ends. Nothing
// may be read or written outside the buffers (AddressSanitizer), nothing
// may leak, and the derivations answer 0 or -1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "render/entry/device_data_records.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_info_comment.h"
#include "render/job/job_settings.h"
#include "render/job/page_control.h"
#include "render/testing/fake_ddm_model.h"

namespace {

using kpfuzz::Check;

// The input read from the front; past its end zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // A value near the small numbers the settings take, or any.
  int32_t Setting() {
    const uint8_t how = Byte();
    if (how < 200) return static_cast<int32_t>(how % 40) - 2;
    if (how < 240) return static_cast<int32_t>(Byte()) << 8 | Byte();
    return Int();
  }
  std::string Text(size_t most) {
    std::string text;
    const size_t n = Byte() % (most + 1);
    for (size_t i = 0; i < n; ++i) text += static_cast<char>(Byte());
    return text;
  }
  bool AtEnd() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The ids the job settings, the layout, the pages and the comment read.
constexpr WORD kIds[] = {7,    12,   13,   16,   18,   20,   262,  263,  264,  265,  267,  268,  269,  270,  294,
                         295,  296,  297,  299,  321,  322,  323,  324,  326,  332,  333,  336,  339,  344,  351,
                         352,  376,  381,  382,  383,  387,  404,  405,  406,  407,  408,  409,  437,  438,  441,
                         446,  457,  459,  460,  461,  465,  480,  481,  482,  1281, 1283, 1285, 1286, 1287, 1288,
                         1289, 1291, 1292, 1293, 1294, 1296, 1297, 1312, 1313, 1320, 1328, 1334, 1337, 1339, 1340,
                         1344, 1358, 1363, 1365, 1800, 1834, 1835, 4364, 4370, 4371, 5149, 8205, 8206, 29253};

constexpr const char* kCapabilities[] = {"*CapSupport_QJCL_BKTP:",
                                         "*CapSupport_COMBO_BKLT_FINISHING:",
                                         "*CapSupport_INTERPOSER_BY_PDL:",
                                         "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:",
                                         "*CapSupport_PCL_NEWSECTION_COMMAND:",
                                         "*CapSupport_CONST_BOXPRINT:",
                                         "*CapSupport_BOOKLET_ORDER_FACEUP:"};

struct Pdev {
  std::unique_ptr<render::RenderPdev> pdev = std::make_unique<render::RenderPdev>();
  std::unique_ptr<render::COemPdev> owner = std::make_unique<render::COemPdev>();
  render::testing::FakeDdmModel* model = new render::testing::FakeDdmModel();
  render::RenderJobBlock6148 jobBlock{};
  Pdev() {
    owner->Model = model;
    owner->JobDataReceiver = new render::CJobDataReceiver();
  }
  // A fresh PDEV of the same owner and model.
  render::RenderPdev* Fresh() {
    *pdev = render::RenderPdev{};
    pdev->LeadMarker = pdev->TrailMarker = render::kRenderPdevMarker;
    pdev->ColorDeviceKind = 2;
    pdev->Owner = owner.get();
    pdev->JobBlock = &jobBlock;
    return pdev.get();
  }
};

// The pieces of the comment's lines in buffers of `piece` bytes.
void CheckLines(render::KpJobInfoComment* record, DWORD piece) {
  std::vector<char> buffer(piece);
  int more = 0;
  for (int calls = 0; calls < 100000; ++calls) {
    const int bytes = render::WriteJobInfoLines(record, buffer.data(), piece, &more);
    if (bytes < 0) return;  // a line longer than a piece
    Check(static_cast<DWORD>(bytes) <= piece);
    if (bytes > 0) Check(buffer[static_cast<size_t>(bytes) - 1] == '\n');
    for (int i = 0; i < bytes; ++i) {
      const auto c = static_cast<unsigned char>(buffer[static_cast<size_t>(i)]);
      Check(c >= 0x20 || c == '\n');
      Check(c != 0x7F);
    }
    if (!more) return;
  }
  Check(false);  // the writer always ends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pdev* fixture = new Pdev();
  render::testing::FakeDdmModel& model = *fixture->model;
  Reader in(data, size);
  model.values.clear();
  model.texts.clear();
  model.globals.clear();
  model.current.clear();
  model.featureAttributes.clear();
  for (const WORD id : kIds) {
    if (in.Byte() & 1) model.values[id] = in.Setting();
  }
  for (const WORD id : {WORD{297}, WORD{299}, WORD{340}, WORD{1857}}) {
    const std::string text = in.Text(8);
    if (!text.empty()) model.texts[id] = std::u16string(text.begin(), text.end());
  }
  const uint8_t capabilities = in.Byte();
  for (size_t i = 0; i < std::size(kCapabilities); ++i)
    if (capabilities & (1u << i)) model.globals[kCapabilities[i]] = (in.Byte() & 1) ? "True" : "TRUE";
  model.current["TransparentProcessMethod"] = in.Text(6);
  model.current["pfsst_ManualDuplex"] = (in.Byte() & 1) ? "True" : "False";
  for (const char* feature : {"NormalPaperCreepSize", "ThickPaperCreepSize", "CreepSize", "CreepMarginSize"}) {
    if (!(in.Byte() & 1)) continue;
    model.featureAttributes[std::string(feature) + "/*MinValue:"] = {std::to_string(in.Setting())};
    model.featureAttributes[std::string(feature) + "/*MaxValue:"] = {std::to_string(in.Setting())};
  }
  fixture->owner->JobDataReceiver->JobInfo.SetString(17, in.Text(16).c_str());

  render::RenderPdev* p = fixture->Fresh();
  const DWORD protocol = 0x02000000u + static_cast<DWORD>(in.Byte() % 3) * 0x8000u;
  const int job = render::DeriveJobSettings(&p->JobSettings, p, protocol);
  Check(job == 0 || job == -1);
  const int layout = render::DeriveLayoutSettings(&p->PageLayout, p, p->JobSettings);
  Check(layout == 0 || layout == -1);
  render::JobSettings& s = p->JobSettings;
  Check(s.kpsrBit0 >= -1 && s.kpsrBit0 <= 1 && s.kpsrBit2 >= -1 && s.kpsrBit2 <= 1);
  if (layout == 0) {
    Check(p->PageLayout.zoomPercent >= 25 && p->PageLayout.zoomPercent <= 400);
    Check(p->PageLayout.nupColumns * p->PageLayout.nupRows == p->PageLayout.nupCount || s.poster);
  }
  for (const bool start : {true, false}) {
    render::ComputeDirectionCode(s, p->PageLayout, &p->JobPage.directionCode, start);
    Check(p->JobPage.directionCode >= 0 && p->JobPage.directionCode <= 4);
  }
  p->JobState.AppEscape.colourOverrideOn = in.Byte() & 1;
  p->JobState.AppEscape.colourModeOverride = in.Byte();
  const int physical = render::PreparePhysicalPageState(p);
  Check(physical == 0 || physical == -1);

  // The papers of the PDEV in 1/18432 inch and a paper record of input
  // sizes.
  render::DeviceDataPaperRecord record{};
  record.kind = 10;
  record.code = in.Byte();
  record.r = in.Byte();
  record.s = in.Byte();
  record.size.pair1.a = static_cast<WORD>(in.Setting());
  record.size.pair1.b = static_cast<WORD>(in.Setting());
  record.size.pair2.a = static_cast<WORD>(in.Setting());
  record.size.pair2.b = static_cast<WORD>(in.Setting());
  // Papers up to some 5 metres (1/18432 inch), as the paper selection
  // gives them.
  auto length = [&in] { return static_cast<int32_t>(static_cast<uint32_t>(in.Int()) % 4000000u); };
  for (render::PaperRecord* paper : {&p->FormPaper, &p->MediaPaper}) {
    paper->width = length();
    paper->height = length();
    paper->left = length() % 100000;
    paper->top = length() % 100000;
    paper->right = paper->width - length() % 100000;
    paper->bottom = paper->height - length() % 100000;
    paper->landscape = in.Byte() & 1;
    paper->paperRecord = (in.Byte() & 1) ? &record : nullptr;
  }
  int32_t landscape = 0;
  render::ReadFormPaper(p, &p->PageLayout.formPaper, &landscape, &p->JobPage.customPaperPage);
  render::ReadMediaPaper(p, &p->PageLayout.mediaPaper);
  int code = 0;
  int16_t width = 0, height = 0;
  if (render::GetPaperSizeValues(&p->PageLayout.mediaPaper, &record, &code, &width, &height) == 0) {
    Check(code >= 0 && code <= 0xFF);
    if (code != 0x51) Check(width == 0 && height == 0);
  }
  int newSheet = 0, automatic = 0;
  p->JobPage.physicalPageIndex = static_cast<WORD>(in.Byte());
  Check(render::DetectPageSettingChanges(p, &newSheet, &automatic) == 0);
  Check((newSheet == 0 || newSheet == 1) && (automatic == 0 || automatic == 1));
  p->FormPaper.paperRecord = p->MediaPaper.paperRecord = nullptr;

  // The job-information comment.
  Check(render::InitJobInfoComment(p) == 0);
  const int pages = in.Byte();
  for (int i = 0; i < pages && !in.AtEnd(); ++i) {
    p->PageLayout.mediaPaper.width = static_cast<int16_t>(in.Setting());
    p->PageLayout.mediaPaper.height = static_cast<int16_t>(in.Setting());
    p->JobPage.pageColourChosen = in.Byte() % 3;
    p->JobPage.pageValue = in.Setting();
    p->JobPage.mediaSourceOverride = static_cast<int16_t>(in.Setting());
    p->JobSettings.colorMode = in.Byte() % 4;
    Check(render::UpdateJobInfoPageEntry(p, in.Byte() & 1) == 0);
  }
  const std::string cover = in.Text(20);
  p->JobControl.CoverData = reinterpret_cast<const BYTE*>(cover.data());
  p->JobControl.CoverDataSize = static_cast<DWORD>(cover.size());
  Check(render::AddCoverPageEntry(p) == 0);
  p->JobControl.DirectFax = in.Byte() & 1;
  p->JobPage.physicalPageIndex = static_cast<WORD>(in.Setting());
  p->JobPage.logicalPageCount = static_cast<WORD>(in.Setting());
  p->JobPage.sheetIndex = in.Setting();
  p->JobPage.logicalCountValid = in.Byte() & 1;
  render::FillJobInfoComment(p);
  CheckLines(p->JobResources.JobInfoComment, in.Byte() * 3u);
  CheckLines(p->JobResources.JobInfoComment, 513);
  render::ReleaseJobInfoComment(p);
  render::FreeEscapeBlobs(p->JobResources.EscapeBlobs);
  p->JobControl.CoverData = nullptr;
  return 0;
}
