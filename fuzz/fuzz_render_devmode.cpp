// kp-fuzz-link: renderhook_core kphost_standin
// Any bytes as the public DEVMODE a core driver hands the render plug-in's
// EnablePDEV: the buffer is as long as the DEVMODE's own dmSize and
// dmDriverExtra claim (the input, cut or filled up with zeros to that
// length), and the plug-in's section is where the core driver puts it,
// after the core's part (the Unidrv length word). The sample printer's
// PDEV is built on it (the section copied by StorePrivateDevmode, bounded by
// the DEVMODE), the settings of ids 1 to 25 are read by DDM id, the section
// is offered to ValidatePrivateDevmode, and the PDEV is handed to a second
// one by ResetPDEV with the input as its Devmode block (whose text at byte
// 693 is read only inside the block) in the middle of a job, then both are
// disabled. Nothing may be read or written outside the buffers
// (AddressSanitizer), nothing may leak, and both PDEVs keep their markers.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "fuzz/fuzz_render_plugin.h"
#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/dll_entry.h"
#include "render/entry/oem_uni3.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"

namespace {

using kpfuzz::Check;

using Plugin = kpfuzz::RenderPlugin;

// The sample printer on the run's System, the plug-in's module state and
// one plug-in object, made once for the run.
Plugin& Setup() { return kpfuzz::SampleRenderPlugin("render-devmode"); }

// A PDEV of the core driver over `devmode`.
struct CorePdev {
  DEVOBJ devobj{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[6]{};
  DRVENABLEDATA coreTable{};
};

render::RenderPdev* Enable(Plugin& p, CorePdev& pdev, std::vector<BYTE>& devmode, void* section) {
  pdev.devobj.dwSize = sizeof(DEVOBJ);
  pdev.devobj.hEngine = &pdev;
  pdev.devobj.hPrinter = p.printer;
  pdev.devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  pdev.devobj.pOEMDM = section;
  std::u16string name = u"KP Sample";
  PDEVOEM oem = nullptr;
  Check(p.object->EnablePDEV(&pdev.devobj, name.data(), 6, pdev.patterns, sizeof pdev.gdiInfo, &pdev.gdiInfo,
                             sizeof pdev.devInfo, &pdev.devInfo, &pdev.coreTable, &oem) == S_OK);
  Check(oem != nullptr);
  pdev.devobj.pdevOEM = oem;
  return render::OemPdevOf(&pdev.devobj)->RenderPdev;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin& p = Setup();

  // The DEVMODE as long as it says it is (at least the 72 bytes that hold
  // its size fields), the input cut or filled up with zeros to that length.
  auto Word = [&](size_t at) -> DWORD { return at + 1 < size ? data[at] | (data[at + 1] << 8) : 0; };
  const size_t claimed = static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + Word(offsetof(DEVMODEW, dmDriverExtra));
  std::vector<BYTE> devmode(std::max<size_t>(claimed, 72), 0);
  std::memcpy(devmode.data(), data, std::min(size, devmode.size()));
  // The section where the Unidrv core driver puts it.
  const DWORD corePart = Kppf::CoreDriverPrivateLength(devmode.data(), devmode.size(), Kppf::kCoreUnidrv);
  const size_t sectionAt = static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + corePart;
  void* section = sectionAt < claimed && sectionAt < devmode.size() ? devmode.data() + sectionAt : nullptr;

  CorePdev first;
  render::RenderPdev* oldPdev = Enable(p, first, devmode, section);
  render::COemPdev* oldOwner = render::OemPdevOf(&first.devobj);
  if (oldPdev) {
    Check(render::IsValidRenderPdev(oldPdev));
    for (WORD id = 1; id <= 25; ++id) {
      BYTE value[16] = {};
      WORD type = 0, bytes = 0;
      render::GetDdmValue(id, oldPdev, &type, &bytes, value);
      render::QueryDdmValue(oldPdev, id, 0, 0);
    }
    render::GetDdmFlags(oldPdev);
  }
  if (section) oldOwner->ValidatePrivateDevmode(section, Kppf::SectionBytesInside(first.devobj.pPublicDM, section));

  // A second PDEV takes over in the middle of a job whose Devmode block is
  // the input's bytes.
  CorePdev second;
  render::RenderPdev* newPdev = Enable(p, second, devmode, section);
  if (oldPdev) {
    for (size_t i = 0; i < render::kDevmodeBlockSize; ++i) oldPdev->Devmode.bytes[i] = size ? data[i % size] : 0;
    oldPdev->PdevFlags |= render::kPdevDocumentStarted;
    oldPdev->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    // A channel of the real size, as the job's release reads all of it.
    oldPdev->Output =
        static_cast<render::PclXlOutputChannel*>(GlobalAlloc(GPTR, sizeof(render::PclXlOutputChannel)));
    oldPdev->JobResources.Images = static_cast<render::ImageStore*>(GlobalAlloc(GPTR, 64));
  }
  oldOwner->JobDataReceiver = new render::CJobDataReceiver();
  // The text the hand-over carries: the one inside the old block, else none.
  std::string text;
  if (oldPdev) {
    const BYTE* at = oldPdev->Devmode.bytes + render::kDevmodeBlockTextOffset;
    text.assign(reinterpret_cast<const char*>(at),
                render::BoundedTextLength(oldPdev->Devmode.bytes, render::kDevmodeBlockSize,
                                          render::kDevmodeBlockTextOffset));
  }
  const HRESULT reset = p.object->ResetPDEV(&first.devobj, &second.devobj);
  if (newPdev) Check(render::IsValidRenderPdev(newPdev));
  if (oldPdev) Check(render::IsValidRenderPdev(oldPdev));
  if (reset == S_OK && oldPdev && newPdev) {
    const BYTE* at = newPdev->Devmode.bytes + render::kDevmodeBlockTextOffset;
    Check(render::BoundedTextLength(newPdev->Devmode.bytes, render::kDevmodeBlockSize,
                                    render::kDevmodeBlockTextOffset) == text.size());
    Check(std::memcmp(at, text.data(), text.size()) == 0);
    // The job went to the new PDEV, once.
    Check(oldPdev->Output == nullptr && newPdev->Output != nullptr);
    Check(oldPdev->JobResources.Images == nullptr && newPdev->JobResources.Images != nullptr);
  }
  Check(p.object->DisablePDEV(&first.devobj) == S_OK);
  Check(p.object->DisablePDEV(&second.devobj) == S_OK);
  return 0;
}
