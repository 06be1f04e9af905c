// kp-fuzz-link: sheetui_core
// Any job-information entries, settings and fax data through the fill steps
// of the document-monitor job record (FillFromJobInfo, FillFromSettings,
// FillFaxDestinations). The input is split at zero bytes into the texts of
// entries 2, 3, 4, 7, 11, 17, 22, 23 and 24, the "StapleInMenu" option and
// the "DelayedPrintTime" value (an empty piece leaves its entry or setting
// out). The record keeps its fixed header values and sizes, every text
// field holds its entry's text cut to the field and zeros after it, the kind
// code is one of the table's and, for a fax job, follows the fax data read
// only inside its text (AddressSanitizer).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/jobheader/job_info_table.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/paper/doc_monitor_job.h"

namespace {

using kpfuzz::Check;
using kpfuzz::U32;

// The field holds `text` cut to `width`, zeros after it.
bool Holds(const BYTE* field, size_t width, const std::string& text) {
  const size_t n = text.size() < width ? text.size() : width;
  if (std::memcmp(field, text.data(), n) != 0) return false;
  for (size_t i = n; i < width; ++i) {
    if (field[i] != 0) return false;
  }
  return true;
}

// Answers the two settings the record reads.
class SettingsModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::map<std::string, std::string> current;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    value = static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("docmon");
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  pieces.resize(11);
  const int ids[] = {2, 3, 4, 7, 11, 17, 22, 23, 24};
  Kppf::CJobInfoTable table;
  table.BuildIndex();
  // BuildIndex writes the user name; an empty piece takes it out of play.
  for (size_t i = 0; i < 9; ++i) {
    if (!pieces[i].empty()) table.SetString(ids[i], pieces[i].c_str());
  }
  SettingsModel model;
  if (!pieces[9].empty()) model.current["StapleInMenu"] = pieces[9];
  if (!pieces[10].empty()) model.current["DelayedPrintTime"] = pieces[10];

  sheetui::CDocumentMonitorJob job;
  job.FillFromJobInfo(table);
  job.FillFromSettings(model);
  const bool fax = table.GetString(17) == "Fax";
  if (fax) job.FillFaxDestinations(table);

  const BYTE* h = job.Record();
  const BYTE* e = h + 608;
  Check(U32(h) == 608 && U32(h + 4) == 1 && U32(h + 8) == 3 && U32(h + 12) == 11 && U32(h + 596) == 0);
  Check(U32(e) == 812);
  Check(Holds(h + 16, 260, table.GetString(7)) && Holds(e + 12, 260, table.GetString(7)));
  Check(Holds(h + 276, 256, table.GetString(4)));
  Check(Holds(h + 532, 64, table.GetString(3)));
  Check(Holds(e + 336, 260, table.GetString(2)));
  Check(Holds(e + 732, 80, table.GetString(11)));
  Check(Holds(e + 596, 32, fax ? table.GetString(23) : "") && Holds(e + 628, 32, fax ? table.GetString(24) : ""));
  const uint32_t kind = U32(e + 4);
  if (fax) {
    const std::string faxData = "\n" + table.GetString(22);
    Check(kind == (faxData.find("\n@PJL SET JOBATTR=\"@DESE") != std::string::npos ? 6u : 1u));
  } else {
    Check(kind == sheetui::DocumentMonitorJobKind(table.GetString(17).c_str()));
    Check(kind == 0 || kind == 3 || kind == 4 || kind == 5 || kind == 8 || kind == 9);
  }
  Check(U32(e + 660) == (model.current.count("StapleInMenu") && model.current["StapleInMenu"] == "Off" ? 0u : 1u));
  for (size_t i = 0; i < 64; ++i) Check(e[668 + i] == 0);
  return 0;
}
