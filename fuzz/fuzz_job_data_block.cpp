// kp-fuzz-link: renderhook_core
// Any bytes as a job-data block of the UI plug-in: byte 0 chooses the road
// (even: the private escape KQDj on the DC, odd: the job-information file a
// document start reads back, made for its owner alone as the UI plug-in
// and the separate job's KQDn make it), byte 1 what the render escape handler answers
// for the records the block hands on; the rest is the block. The walk stays
// inside the block (AddressSanitizer), every record handed on lies inside
// it, nothing leaks; the escape answers 1 or -1, a parse its size or -1,
// and the file is gone once read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "compat/print_oem.h"
#include "fuzz/fuzz_support.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/temp_folder.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_data_receiver.h"
#include "render/job/private_escape_filter.h"
#include "render/testing/fake_ddm_model.h"

namespace {

using kpfuzz::Check;

const uint8_t* g_blockBegin = nullptr;
const uint8_t* g_blockEnd = nullptr;
uint8_t g_answers = 0;

// The render escape handler: each record lies inside the block it came in
// (the receiver's copy or the replay copy, of the block's size at most).
ULONG AnswerEscape(SURFOBJ*, ULONG code, ULONG inputSize, PVOID input, ULONG, PVOID) {
  Check(code == 0x5007 || code == 0x5029 || code == 0x5033);
  Check(inputSize == 0 || input != nullptr);
  if (inputSize) {
    // Every byte of the record is readable.
    volatile uint8_t sum = 0;
    for (ULONG i = 0; i < inputSize; ++i) sum = static_cast<uint8_t>(sum + static_cast<const uint8_t*>(input)[i]);
    (void)sum;
    Check(inputSize <= static_cast<size_t>(g_blockEnd - g_blockBegin));
  }
  const int shift = code == 0x5007 ? 0 : code == 0x5029 ? 2 : 4;
  switch ((g_answers >> shift) & 3) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 0xFFFFFFFF;
    default: return 2;
  }
}

struct Fixture {
  render::testing::FakeDdmModel* model = new render::testing::FakeDdmModel();
  render::COemPdev owner;
  DEVOBJ devobj{};
  SURFOBJ surface{};
  std::u16string file;
  Fixture() {
    kpfuzz::RunSystem("job-data");
    std::u16string folder;
    Check(Kppf::GetUserTempFolder(folder));
    std::filesystem::create_directories(compat::System::Current().MapPath(folder));
    file = folder + u"job.fif";
    owner.Model = model;
    devobj.dwSize = sizeof devobj;
    devobj.pdevOEM = &owner;
    surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
    render::SetJobDataEscapeHandler(AnswerEscape);
  }
};

Fixture& TheFixture() {
  static Fixture* f = new Fixture;
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Fixture& f = TheFixture();
  const bool throughFile = data[0] & 1;
  g_answers = data[1];
  const uint8_t* block = data + 2;
  const size_t blockSize = size - 2;
  g_blockBegin = block;
  g_blockEnd = block + blockSize;

  delete f.owner.JobDataReceiver;
  f.owner.JobDataReceiver = new render::CJobDataReceiver();
  render::CJobDataReceiver& receiver = *f.owner.JobDataReceiver;
  if (!throughFile) {
    render::CPrivateEscapeFilter filter;
    BYTE out[16] = {};
    const ULONG result = filter.Dispatch(&f.surface, render::kEscJobData, static_cast<ULONG>(blockSize),
                                         const_cast<uint8_t*>(block), sizeof out, out);
    Check(result == 1 || result == 0xFFFFFFFF);
    if (result == 1) Check(!receiver.ReplayPending());
  } else {
    {
      Kppf::CKpFile file;
      Check(file.CreateOwnerOnly(reinterpret_cast<LPCWSTR>(f.file.c_str())));
      Check(file.Write(block, static_cast<DWORD>(blockSize)) == blockSize);
    }
    render::CJobDataFileWriter writer;
    const int32_t result = writer.ReadJobDataFile(f.model, &receiver, f.file, &f.surface);
    Check(result == -1 || result == static_cast<int32_t>(blockSize));
    Check(!std::filesystem::exists(compat::System::Current().MapPath(f.file)));
  }
  // What the block left in the work buffers came from it.
  for (int n = 1; n <= 4; ++n) Check(receiver.WorkBuffer(n).length <= blockSize);
  Check(receiver.replayLength <= blockSize);
  return 0;
}
