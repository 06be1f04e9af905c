/*
 * Answers printer capability queries from a short-lived registry entry or by computing them on the
 * device model. The dispatcher picks or creates the object for an index, and the base class then
 * decides between cache and computation by mode and by whether a cache is attached. Derived
 * classes supply the computation and, where the answer may be stored, an entry name and data size.
 * Objects borrow the model manager and the cache as raw pointers, so both must outlive them.
 * Callers try mode 0 first and turn to mode 1 when that yields nothing.
 */
#include "ui/entry/dev_caps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/constraints/cst_handler.h"
#include "framework/model/device_model_mgr.h"
#include "ui/entry/dev_caps_cache.h"
#include "ui/entry/dev_caps_lists.h"

namespace sheetui {

// ---- CDevCaps

bool CDevCaps::getCapability(WORD capability, int mode, PVOID output, DWORD old, DWORD* result) {
  if (!result) return false;
  if (canUseCache(mode)) {
    std::u16string name;
    // The return value can be ignored because the base version leaves the name empty, and an empty
    // name ends the query as a miss.
    getCacheKeyName(capability, name);
    return !name.empty() && cache_->isValid(name) && readCache(capability, output, old, result);
  }
  // Also reached in mode 0 when no cache is attached, which is how constant answers come back
  // without a cache lookup.
  if (!compute(capability, output, old, result)) return false;
  if (cache_) updateCache(capability, output, *result);
  return true;
}

bool CDevCaps::getCacheKeyName(WORD, std::u16string&) { return false; }

uint64_t CDevCaps::getDataSize(WORD, DWORD) { return 0; }

bool CDevCaps::readCache(WORD capability, PVOID output, DWORD, DWORD* result) {
  std::u16string name;
  if (!cache_ || !result || !getCacheKeyName(capability, name)) return false;
  DWORD count = 0;
  // The count is read alone first, because the expected size of the data depends on it.
  if (!cache_->read(name, nullptr, nullptr, &count)) return false;
  if (!output) {
    *result = count;
    return true;
  }
  // The caller's buffer holds the entries of the count it was told; a
  // "Data" of any other size is a damaged entry.
  const uint64_t bytes = getDataSize(capability, count);
  // The size is computed in 64 bits, so a huge stored count is refused here instead of wrapping to
  // a small size in the cast below.
  if (bytes > UINT32_MAX) return false;
  const DWORD size = static_cast<DWORD>(bytes);
  DWORD again = 0;
  // The entry can be rewritten between the two reads, so a changed count rejects it. The buffer
  // may already be filled by then, but *result is still untouched.
  if (!cache_->read(name, output, &size, &again) || again != count) return false;
  *result = count;
  return true;
}

void CDevCaps::updateCache(WORD capability, PVOID output, DWORD result) {
  std::u16string name;
  if (!cache_ || !getCacheKeyName(capability, name)) return;
  const uint64_t size = getDataSize(capability, result);
  // With the base getDataSize, this also catches a single-value query that arrives with a buffer,
  // as well as a list computed with no entries.
  if (output && size == 0) {
    OutputDebugStringA("CDevCaps::updateCache() warning!!\n");
    return;
  }
  if (size > UINT32_MAX) return;
  // A count query on a list writes no data, so renewing the time would make old data look current.
  // Single values carry S_OK and are complete without data, so they do renew it.
  const bool refresh = output != nullptr || status_ != kDevCapsFullReplacement;
  // The outcome is ignored: a failed registry write costs a later recomputation, not the present
  // answer.
  cache_->write(name, output, static_cast<DWORD>(size), result, refresh);
}

bool CDevCaps::canUseCache(int mode) { return mode == kCapabilityFromCache && cache_ != nullptr; }

bool CDevCaps::CurrentValue(const char* item, std::string& value) {
  if (!manager_) return false;
  const char* option = nullptr;
  if (FAILED(manager_->GetOptionFromDevmode(nullptr, 0, item, &option)) || !option) return false;
  value = option;
  return true;
}

// ---- Single values

bool CDevCap_Duplex::compute(WORD, PVOID, DWORD, DWORD* result) {
  std::string duplex;
  if (!CurrentValue("DuplexOption", duplex)) return false;
  *result = duplex == "True" ? 1 : 0;
  return true;
}

bool CDevCap_Duplex::getCacheKeyName(WORD, std::u16string& name) {
  name = u"DC_DUPLEX";
  return true;
}

bool CDevCap_Staple::compute(WORD, PVOID, DWORD, DWORD* result) {
  std::string finisher;
  if (!CurrentValue("Finisher", finisher)) return false;
  *result = finisher != "None" ? 1 : 0;
  return true;
}

bool CDevCap_Staple::getCacheKeyName(WORD, std::u16string& name) {
  name = u"DC_STAPLE";
  return true;
}

bool CDevCap_ColorDevice::compute(WORD, PVOID, DWORD, DWORD* result) {
  std::string imager;
  if (!CurrentValue("pfsst_ImagerType", imager)) return false;
  *result = imager != "Mono" ? 1 : 0;
  return true;
}

bool CDevCap_TrueType::compute(WORD, PVOID, DWORD, DWORD* result) {
  *result = DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV;
  return true;
}

bool CDevCap_OrientationCaps::compute(WORD, PVOID, DWORD, DWORD* result) {
  *result = 90;
  return true;
}

bool CDevCap_NupCaps::compute(WORD, PVOID output, DWORD, DWORD* result) {
  if (output) {
    const DWORD one = 1;
    // Copied bytewise, so the caller's buffer need not be aligned for a DWORD.
    std::memcpy(output, &one, sizeof one);
  }
  *result = 1;
  return true;
}

bool CDevCap_CollateCaps::compute(WORD, PVOID, DWORD, DWORD* result) {
  *result = 1;
  return true;
}

bool CDevCap_CollateCaps_PS::getCapability(WORD capability, int mode, PVOID output, DWORD old, DWORD* result) {
  // This object is created without a cache, so the base class would compute at once in mode 0.
  // Refusing here defers the work until the model is loaded.
  if (mode == kCapabilityFromCache) return false;
  return CDevCaps::getCapability(capability, mode, output, old, result);
}

bool CDevCap_CollateCaps_PS::compute(WORD, PVOID, DWORD, DWORD* result) {
  std::string spooling;
  if (!CurrentValue("%MetafileSpooling", spooling)) spooling = "False";
  const auto current = [&](const char* feature) {
    std::string option;
    // Clearing on failure ensures that no partly written option reaches the comparisons below.
    if (!manager_ || FAILED(manager_->GetCurrentOption(feature, option))) option.clear();
    return option;
  };
  const std::string hardDisk = current("HardDisk");
  const std::string ramDisk = current("RamDisk");
  const std::string memory = current("InstalledMemory");
  const std::string jobType = current("JobType");
  std::vector<std::string> notEnough;
  if (manager_) {
    Kppf::EvaluateConstraintMacro(manager_->GetDeviceDescription(), manager_,
                                  "@CM_InstalledMemory_NotEnough_forCollate", "", notEnough);
  }
  bool possible = true;
  // Example: memory listed, HardDisk "False", RamDisk "True" and JobType "SecurePrint" leave
  // collating possible, while any job type other than the two named makes it impossible. An
  // unreadable RamDisk is empty, matches neither test and also leaves it possible.
  if (std::find(notEnough.begin(), notEnough.end(), memory) != notEnough.end() && hardDisk == "False") {
    possible = ramDisk != "False";
    if (ramDisk == "True" && jobType != "SecurePrint" && jobType != "SamplePrint") possible = false;
  }
  std::string sort;
  if (!CurrentValue("ElectronicSort", sort)) sort = "Off";
  // Metafile spooling overrides the disk, memory and sort settings. Without a manager the
  // fallbacks "False" and "Off" give 0.
  if (spooling != "False") {
    *result = 1;
  } else {
    *result = possible && sort != "Off" ? 1 : 0;
  }
  return true;
}

// ---- CDevCaps_Handler

CDevCaps_Handler::CDevCaps_Handler(Kppf::IDeviceModelMgr* manager, bool postScript, HANDLE printer)
    : manager_(manager), postScript_(postScript), printer_(printer), cache_(new CDevCapsCache(printer)) {}

CDevCaps_Handler::~CDevCaps_Handler() {
  // The objects hold raw pointers to the cache, so they go first. Default member destruction would
  // run in reverse declaration order and delete the cache before them.
  capabilities_.clear();
  cache_.reset();
}

bool CDevCaps_Handler::getCapability(int mode, WORD capability, PVOID output, DWORD old, DWORD* result) {
  CDevCaps* caps = findCapability(capability);
  // The two functions take mode and capability in opposite order. Both are integers, so a swap
  // would compile silently.
  return caps && caps->getCapability(capability, mode, output, old, result);
}

CDevCaps* CDevCaps_Handler::findCapability(WORD capability) {
  for (const auto& caps : capabilities_) {
    // One object can serve several indices: after DC_PAPERS, a query for DC_PAPERNAMES finds the
    // same paper object.
    if (caps->isHandled(capability)) return caps.get();
  }
  std::unique_ptr<CDevCaps> made = createCapability(capability);
  // A refusal is not remembered, so an unanswered index comes through here on every query.
  if (!made) return nullptr;
  capabilities_.push_back(std::move(made));
  // The pointer stays valid as the vector grows, since only the owning unique_ptrs move.
  return capabilities_.back().get();
}

std::unique_ptr<CDevCaps> CDevCaps_Handler::createCapability(WORD capability) {
  CDevCapsCache* cache = cache_.get();
  // Each case must agree with isHandled of the class it creates; otherwise findCapability would
  // miss the kept object and add another on every query.
  switch (capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      if (postScript_) return std::make_unique<CDevCap_PaperCaps_PS>(manager_, cache, printer_);
      return std::make_unique<CDevCap_PaperCaps_Uni>(manager_, cache, printer_);
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return std::make_unique<CDevCap_xxxExtentCaps>(manager_, cache);
    case DC_BINS:
    case DC_BINNAMES:
      return std::make_unique<CDevCap_InputBinCaps>(manager_, cache);
    case DC_DUPLEX:
      return std::make_unique<CDevCap_Duplex>(manager_, cache, S_OK);
    case DC_ENUMRESOLUTIONS:
      return std::make_unique<CDevCap_EnumResolutions>(manager_, cache);
    case DC_TRUETYPE:
      // A null cache makes mode 0 compute immediately, which suits a constant that never touches
      // the model.
      return std::make_unique<CDevCap_TrueType>(manager_, nullptr, S_OK);
    case DC_ORIENTATION:
      return std::make_unique<CDevCap_OrientationCaps>(manager_, nullptr, S_OK);
    case DC_COLLATE:
      if (postScript_) return std::make_unique<CDevCap_CollateCaps_PS>(manager_, nullptr, S_OK);
      return std::make_unique<CDevCap_CollateCaps>(manager_, nullptr, S_OK);
    case DC_STAPLE:
      return std::make_unique<CDevCap_Staple>(manager_, cache, S_OK);
    case DC_COLORDEVICE:
      if (postScript_) return nullptr;
      return std::make_unique<CDevCap_ColorDevice>(manager_, cache, S_OK);
    case DC_NUP:
      // Unlike the other cacheless answers, this one fills the output buffer, hence the
      // full-replacement status.
      return std::make_unique<CDevCap_NupCaps>(manager_, nullptr, kDevCapsFullReplacement);
    default:
      return nullptr;
  }
}

}  // namespace sheetui
