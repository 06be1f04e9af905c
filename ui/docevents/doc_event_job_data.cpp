// CDocEvent's job data: the block's items, its send on the DC or through the
// job-information file or the separate job, and the choice between them.
#include <exception>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/debugapi.h"
#include "compat/spooler.h"
#include "compat/winddiui.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/job_info_file_name.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/temp_folder.h"
#include "ui/docevents/data_job.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/job_info_file.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/secret_memory.h"

namespace sheetui {

// Gathers a job's data into one block and hands it to the render plug-in. The items are added
// first and sent once; one with nothing to give is left out and the rest still goes, so the
// adders' answers are not looked at. The send picks the road: the escape on the DC, or, in splwow
// at phase 3, the job-information file with the separate job as its fallback. Those two need
// jobId_ to be set, and unreadJobInfoFile_ remembers the file written last.
int CDocEvent::BuildAndSendJobData() {
  CRenderSendData data;
  AddJobInfoItem(data);
  AddFeatureOptionsItem(data);
  AddCoverSheetItem(data);
  SendJobData(data);
  return DOCUMENTEVENT_SUCCESS;
}

int CDocEvent::AddJobInfoItem(CRenderSendData& data) {
  const size_t size = jobInfo_.GetSerializedLength();
  // The table can hold a secure-print passcode, so its serialised copy lives in a buffer that is
  // wiped when released.
  WipedBytes block(size);
  const size_t written = jobInfo_.Serialize(block.data(), block.size());
  if (written > 0) data.AddItem(kJobDataJobInfo, static_cast<uint32_t>(written), block.data());
  return DOCUMENTEVENT_SUCCESS;
}

int CDocEvent::AddFeatureOptionsItem(CRenderSendData& data) {
  std::vector<BYTE> list;
  if (!CollectFeatureOptions(list)) return DOCUMENTEVENT_FAILURE;
  data.AddItem(kJobDataFeatureOptions, static_cast<uint32_t>(list.size()), list.data());
  // The wipe comes before the block is built, so this relies on AddItem having copied the bytes.
  WipeForRelease(list.data(), list.size());
  return DOCUMENTEVENT_SUCCESS;
}

// Walks the model's features and keeps those of type OEMDM, or EXTERNAL_PRINTERDATA with the
// property DEVICE_OPTIONS. Finisher set to None becomes "Finisher", NUL, "None", NUL.
bool CDocEvent::CollectFeatureOptions(std::vector<BYTE>& list) {
  list.clear();
  std::vector<std::string> features;
  try {
    if (model_.EnumFeatures(features) != S_OK) features.clear();
    for (const std::string& feature : features) {
      std::vector<std::string> type;
      if (model_.GetFeatureAttribute(feature, "*OEMDataType:", type) != S_OK || type.empty()) continue;
      bool qualifies = type.front() == "OEMDM";
      if (!qualifies && type.front() == "EXTERNAL_PRINTERDATA") {
        std::vector<std::string> property;
        qualifies = model_.GetFeatureAttribute(feature, "*FeatureProperty:", property) == S_OK && !property.empty() &&
                    property.front() == "DEVICE_OPTIONS";
      }
      if (!qualifies) continue;
      std::string option;
      if (model_.GetCurrentOption(feature, option) != S_OK) continue;
      list.insert(list.end(), feature.begin(), feature.end());
      list.push_back(0);
      list.insert(list.end(), option.begin(), option.end());
      list.push_back(0);
    }
  } catch (const std::exception&) {
  }
  // After an exception the list holds what was gathered until then. An empty one returns false, so
  // that no item consists of the closing NUL alone.
  if (list.empty()) return false;
  list.push_back(0);
  return true;
}

int CDocEvent::SendJobData(CRenderSendData& data) {
  uint32_t size = 0;
  const BYTE* block = nullptr;
  if (data.Build(&size, &block) == 0) return DOCUMENTEVENT_SUCCESS;
  if (IsSplwowProcess() && phase_ == 3) {
    // If the name, the temp folder or the write fails, the job data still goes, by the separate
    // job.
    if (CanWriteJobInfoFile() && WriteJobInfoFile(size, block)) return DOCUMENTEVENT_SUCCESS;
    DataJobInput job;
    job.printer = printer_;
    job.kind = kind_;
    job.jobId = static_cast<DWORD>(jobId_);
    job.devmode = devmode();
    PrintDataJob(job, size, block);
    return DOCUMENTEVENT_SUCCESS;
  }
  Escape(kEscJobData, size, block, 0, nullptr);
  return DOCUMENTEVENT_SUCCESS;
}

bool CDocEvent::CanWriteJobInfoFile() {
  if (phase_ != 3) return true;
  Kppf::CPrinterInfoBuffer info(printer_, 5);
  if (info.Refresh() && info.As<PRINTER_INFO_5W>()) {
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    const DWORD sharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    // Both bits must be set for the stricter checks below; a printer that is just shared, or just
    // a network one, takes the file.
    if ((attributes & sharedNetwork) != sharedNetwork) return true;
  }
  if (!Kppf::IsWindowsVistaOrLater()) return false;
  DWORD despooling = 0;
  if (Kppf::GetPrinterDataDword(printer_, u"", u"EMFDespoolingSetting", despooling) && despooling != 0) return false;
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    bool found = false;
    if (IsServerFeaturePresent(found) == S_OK) return !found;
  }
  OutputDebugStringA("WMI interface called failed.");
  return false;
}

bool CDocEvent::WriteJobInfoFile(uint32_t size, const BYTE* block) {
  std::u16string name;
  if (GetJobInfoFileName(printer_, static_cast<DWORD>(jobId_), name) != S_OK) return false;
  std::u16string folder;
  if (!Kppf::GetUserTempFolder(folder)) return false;
  // unreadJobInfoFile_ holds a single path, so the earlier file must go before a new path replaces
  // it, or nothing would remember to delete it.
  DeleteUnreadJobInfoFile();
  if (!WriteOwnerOnlyFile(folder + name, block, size)) return false;
  unreadJobInfoFile_ = folder + name;
  return true;
}

}  // namespace sheetui
