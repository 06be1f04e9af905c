// kp-fuzz-link: sheetui_core kphost_core_ui kphost_standin
// Any bytes as a DEVMODE from outside, handed to the user-interface
// plug-in object under the PostScript core driver in three ways: as the
// printer's stored DEVMODE that QueryJobAttributes reads its section from
// (the core driver's length word at byte 114 of the driver-extra area), as
// the public DEVMODE and private section of DeviceCapabilities (every
// capability the plug-in accepts), and as the input DEVMODE and section of
// DevMode CONVERT and MERGE into a sound default DEVMODE. The buffer is as
// long as the DEVMODE's own dmSize and dmDriverExtra claim (the input, cut
// or filled up with zeros to that length). Nothing may be read or written
// outside the buffers (AddressSanitizer), nothing may leak, and the output
// DEVMODE keeps its size and signature.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/print_oem_ui.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/settings/plugin_devmode_section.h"
#include "fuzz/fuzz_sample_plugin.h"
#include "fuzz/fuzz_support.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace {

using kpfuzz::Check;

// The sample printer on the run's System, the plug-in's module state and
// one plug-in object published to the PostScript core, made once for the
// run.
using Plugin = kpfuzz::SamplePlugin<kphost::StandInCoreHelperPS>;

Plugin& Setup() {
  static Plugin* plugin = [] {
    auto* p = new Plugin;
    kpfuzz::LoadSamplePlugin(*p, "ui-devmode", "KPSAMPLE_PSCRIPT.features");
    return p;
  }();
  return *plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin& p = Setup();

  // The DEVMODE as long as it says it is (at least the 72 bytes that hold
  // its size fields), the input cut or filled up with zeros to that length.
  auto Word = [&](size_t at) -> DWORD { return at + 1 < size ? data[at] | (data[at + 1] << 8) : 0; };
  const size_t claimed =
      static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + Word(offsetof(DEVMODEW, dmDriverExtra));
  std::vector<BYTE> devmode(std::max<size_t>(claimed, 72), 0);
  std::memcpy(devmode.data(), data, std::min(size, devmode.size()));
  // The section where the PostScript core driver puts it.
  const DWORD corePart = Kppf::CoreDriverPrivateLength(devmode.data(), devmode.size(), Kppf::kCorePostScript);
  const size_t sectionAt = static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + corePart;
  void* section = sectionAt < claimed && sectionAt < devmode.size() ? devmode.data() + sectionAt : nullptr;
  auto* publicDevmode = reinterpret_cast<DEVMODEW*>(devmode.data());

  // 1. The printer's stored DEVMODE.
  Check(p.system->spooler().EditPrinter(u"KP Sample", [&](compat::SpoolerPrinter& printer) {
    printer.devMode = claimed >= 72 ? devmode : std::vector<BYTE>();
  }));
  std::vector<BYTE> job = p.defaultDevmode;
  ATTRIBUTE_INFO attributes{};
  attributes.dwDrvNumberOfCopies = 2;
  p.plugin->QueryJobAttributes(p.printer, reinterpret_cast<DEVMODEW*>(job.data()), 1,
                               reinterpret_cast<LPBYTE>(&attributes));
  Check(attributes.dwDrvNumberOfCopies == 1 || attributes.dwDrvNumberOfCopies == 2);

  // 2. The capabilities of the DEVMODE.
  std::u16string name = u"KP Sample";
  for (WORD capability : {DC_PAPERS, DC_PAPERSIZE, DC_DUPLEX, DC_PAPERNAMES, DC_COLLATE, DC_STAPLE}) {
    DWORD result = 0;
    p.plugin->DeviceCapabilities(nullptr, p.printer, name.data(), capability, nullptr, publicDevmode, section, 0,
                                 &result);
  }

  // 3. Convert and merge it into the default DEVMODE.
  for (DWORD mode : {OEMDM_CONVERT, OEMDM_MERGE}) {
    std::vector<BYTE> out = p.defaultDevmode;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = p.printer;
    param.pPublicDMIn = publicDevmode;
    param.pOEMDMIn = section;
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(out.data());
    param.pOEMDMOut = out.data() + p.sectionAt;
    param.cbBufSize = static_cast<DWORD>(out.size() - p.sectionAt);
    p.plugin->DevMode(mode, &param);
    Kppf::PluginDevmodeHeader header{};
    std::memcpy(&header, out.data() + p.sectionAt, sizeof header);
    Check(header.signature == Kppf::kPluginDevmodeSignature);
    Check(header.size == param.cbBufSize);
  }
  return 0;
}
