// Device capabilities: the answers of the Windows DeviceCapabilities query
// that the plug-in gives in place of the core driver's.
//
// Each group of capability indices is answered by one object of the
// CDevCaps family, made by the dispatcher CDevCaps_Handler at the first
// query of one of its indices and kept for the plug-in object's life. The
// answers that need the device model are also kept for a few seconds per
// user and printer in the registry (CDevCapsCache), so that the usual pair
// of calls of an application (the count with no buffer, then the same
// capability with a buffer) and repeated queries need not load the model
// every time.
//
// A query runs in two modes: mode 0 before any model is loaded for the
// call (a capability with a cache answers only from a valid registry
// entry; one without a cache is computed at once, since it needs no model),
// then, when mode 0 gave nothing, mode 1 on the loaded model (computed, and
// the registry entry refreshed). A cached answer is whatever was computed
// for the printer last, whichever DEVMODE the query came with: the short
// validity of the entries is the only guard.
//
// This file holds the dispatcher, the base class and the capabilities with
// a single value; the lists (papers, bins, resolutions, extents) are in
// dev_caps_lists.h. Nothing here takes a lock; the registry cache throws
// nothing, and the model's own errors reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_oem_ui.h"
#include "compat/windows.h"

namespace Kppf {
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

class CDevCapsCache;

// Modes of getCapability.
constexpr int kCapabilityFromCache = 0;
constexpr int kCapabilityComputed = 1;

// The status of an answer whose output replaces the core driver's (lists).
constexpr HRESULT kDevCapsFullReplacement = S_DEVCAP_OUTPUT_FULL_REPLACEMENT;

// The base of every capability object.
class CDevCaps {
 public:
  // `manager` and `cache` are borrowed (the cache may be null: no cache);
  // `status` is what the plug-in answers the core driver for this object.
  CDevCaps(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HRESULT status)
      : manager_(manager), cache_(cache), status_(status) {}
  virtual ~CDevCaps() = default;
  CDevCaps(const CDevCaps&) = delete;
  CDevCaps& operator=(const CDevCaps&) = delete;

  // The answer in `mode`. When canUseCache(mode): the registry entry when
  // it is valid (readCache), else false; nothing is computed. Otherwise
  // compute, and on success, with a cache, updateCache with the result
  // computed. `output` may be null (a count query); `old` is the core
  // driver's own answer.
  virtual bool getCapability(WORD capability, int mode, PVOID output, DWORD old, DWORD* result);
  // True for exactly the indices of the class.
  virtual bool isHandled(WORD capability) = 0;
  virtual HRESULT getStatus() { return status_; }
  // Computes the answer on the device model: fills `output` when given and
  // sets `*result` (the count, or the value). False when it cannot.
  virtual bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) = 0;
  // The registry entry name ("DC_PAPERS" ...); false without one (here).
  virtual bool getCacheKeyName(WORD capability, std::u16string& name);
  // The bytes of "Data" for `count` entries; 0 here (no list).
  virtual uint64_t getDataSize(WORD capability, DWORD count);
  // The answer from the registry entry: "Result" alone without an output;
  // with one, "Data" must hold exactly getDataSize(capability, "Result")
  // bytes, which go to `output`. An entry of another type or size is not
  // read (false). False without a cache or an entry name.
  virtual bool readCache(WORD capability, PVOID output, DWORD old, DWORD* result);
  // Stores a computed answer. Without an entry name nothing; with an
  // output and a data size of 0 a warning goes to the debugger and
  // nothing is stored; else "Data" (with an output), "Result" and, when an
  // output was given or the status is not kDevCapsFullReplacement,
  // "UpdateTime". So a count query of a list stores "Result" alone and
  // leaves the time as it was.
  virtual void updateCache(WORD capability, PVOID output, DWORD result);
  // Mode 0 with a cache attached.
  virtual bool canUseCache(int mode);

  CDevCapsCache* cache() const { return cache_; }

 protected:
  // The current value of a model item (a feature or a model variable) as
  // the model reads it without a DEVMODE; false when it cannot be read.
  bool CurrentValue(const char* item, std::string& value);

  Kppf::IDeviceModelMgr* manager_;
  CDevCapsCache* cache_;
  HRESULT status_;
};

// DC_DUPLEX: 1 when "DuplexOption" (the duplex unit) is "True", else 0;
// fails when it cannot be read.
class CDevCap_Duplex : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_DUPLEX; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
};

// DC_STAPLE: 1 when "Finisher" is not "None", else 0; fails when it cannot
// be read (no answer is better than a guessed one that would be cached).
class CDevCap_Staple : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_STAPLE; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
};

// DC_COLORDEVICE: 1 when "pfsst_ImagerType" is not "Mono", else 0; fails
// when it cannot be read. Has a cache but no entry name, so it is never
// answered from the registry and never stored there.
class CDevCap_ColorDevice : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_COLORDEVICE; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// DC_TRUETYPE: 7 (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV).
class CDevCap_TrueType : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_TRUETYPE; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// DC_ORIENTATION: 90 (landscape turns the page counterclockwise).
class CDevCap_OrientationCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_ORIENTATION; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// DC_NUP: the one entry 1 (a 32-bit value, when a buffer is given); the
// count 1.
class CDevCap_NupCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_NUP; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// DC_COLLATE under Unidrv: 1.
class CDevCap_CollateCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool isHandled(WORD capability) override { return capability == DC_COLLATE; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// DC_COLLATE under PostScript, which needs the model: never answered in
// mode 0. 0 or 1 by the collate rule:
//   M = "%MetafileSpooling" ("False" when unreadable); H, R, I, J = the
//   current options of "HardDisk", "RamDisk", "InstalledMemory", "JobType"
//   (empty when unreadable); L = the options of the macro
//   "@CM_InstalledMemory_NotEnough_forCollate"; E = "ElectronicSort"
//   ("Off" when unreadable).
//   P = "True"; when L holds I: with H "False", P is "False" when R is
//   "False", and also when R is "True" and J is neither "SecurePrint" nor
//   "SamplePrint".
//   Answer: M not "False" gives 1; else 0 when P is "False" or E is "Off",
//   else 1.
class CDevCap_CollateCaps_PS : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool getCapability(WORD capability, int mode, PVOID output, DWORD old, DWORD* result) override;
  bool isHandled(WORD capability) override { return capability == DC_COLLATE; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
};

// The dispatcher: owned by the plug-in object, made at its first accepted
// query, with the registry cache of the printer of that query.
class CDevCaps_Handler {
 public:
  // `manager` is borrowed; `printer` is not owned and must stay open while
  // the handler answers. `postScript` chooses the PostScript classes (and
  // leaves DC_COLORDEVICE unanswered) for the handler's life.
  CDevCaps_Handler(Kppf::IDeviceModelMgr* manager, bool postScript, HANDLE printer);
  // Deletes the capability objects, then the cache.
  virtual ~CDevCaps_Handler();
  CDevCaps_Handler(const CDevCaps_Handler&) = delete;
  CDevCaps_Handler& operator=(const CDevCaps_Handler&) = delete;

  // The answer of `capability` in `mode` (CDevCaps::getCapability of its
  // object); false when no object answers it.
  virtual bool getCapability(int mode, WORD capability, PVOID output, DWORD old, DWORD* result);
  // The object that answers `capability`: the first made one that handles
  // it, else a new one from createCapability (kept); null when the index is
  // not answered.
  CDevCaps* findCapability(WORD capability);

  // The objects made so far, in order; the cache.
  const std::vector<std::unique_ptr<CDevCaps>>& capabilities() const { return capabilities_; }
  CDevCapsCache* cache() const { return cache_.get(); }
  bool postScript() const { return postScript_; }

 private:
  // The object for the index, or null for one not answered (any index not
  // listed, and DC_COLORDEVICE under PostScript).
  std::unique_ptr<CDevCaps> createCapability(WORD capability);

  Kppf::IDeviceModelMgr* manager_;
  std::vector<std::unique_ptr<CDevCaps>> capabilities_;
  bool postScript_;
  HANDLE printer_;
  std::unique_ptr<CDevCapsCache> cache_;
};

}  // namespace sheetui
