// The device capabilities whose answer is a list or an extent: papers
// (DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES), input bins (DC_BINS,
// DC_BINNAMES), resolutions (DC_ENUMRESOLUTIONS) and the smallest and
// largest paper (DC_MINEXTENT, DC_MAXEXTENT). They come from the model's
// "PaperSize", "InputBin" and "Resolution" options, the spooler's forms and
// the DEVMODE-emulation section of the driver's ".cfg" file.
//
// Each object builds its list at its first computation and keeps it for
// the plug-in object's life (a failed build leaves it empty, and the next
// computation tries again); later computations copy the list into the
// caller's buffer and count it. A list query without a buffer counts.
//
// Output elements and their bytes per entry ("Data" of the cache holds the
// same):
//   DC_PAPERS           16-bit paper id                                 2
//   DC_PAPERSIZE        width, height: signed 32-bit, tenths of a mm    8
//   DC_PAPERNAMES       64 UTF-16 units, NUL-terminated (63 kept)     128
//   DC_BINS             16-bit bin id                                   2
//   DC_BINNAMES         24 UTF-16 units, NUL-terminated (23 kept)      48
//   DC_ENUMRESOLUTIONS  x, y dots per inch: signed 32-bit               8
//   DC_MIN/MAXEXTENT    none: the result is height * 65536 + width      4
// Longer names are cut; the rest of each name field is zeroed. Buffers are
// written unaligned, little-endian as the platform's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/model/form_record.h"
#include "ui/entry/dev_caps.h"

namespace sheetui {

// Bytes per entry of the outputs.
constexpr DWORD kPaperIdBytes = 2;
constexpr DWORD kPaperSizeBytes = 8;
constexpr DWORD kPaperNameUnits = 64;
constexpr DWORD kPaperNameBytes = kPaperNameUnits * sizeof(WCHAR);
constexpr DWORD kBinIdBytes = 2;
constexpr DWORD kBinNameUnits = 24;
constexpr DWORD kBinNameBytes = kBinNameUnits * sizeof(WCHAR);
constexpr DWORD kResolutionBytes = 8;
constexpr DWORD kExtentBytes = 4;

// The paper id of the custom size, and its option.
constexpr uint32_t kCustomPaperId = 256;
inline constexpr char kSpecifySize[] = "SpecifySize";

// Papers. The list's FormRecords hold: FormID (the paper id), PaperDimension
// (here in tenths of a millimetre), FormType, OptionName (the "PaperSize"
// option), FormName and DisplayText (the display name).
class CDevCap_PaperCaps : public CDevCaps {
 public:
  // Status kDevCapsFullReplacement. `printer` is the dispatcher's.
  CDevCap_PaperCaps(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer, bool postScript);
  ~CDevCap_PaperCaps() override;

  bool isHandled(WORD capability) override;
  // loadPaperList, fillOutput, the entry count.
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
  // count x 2, 8 or 128.
  uint64_t getDataSize(WORD capability, DWORD count) override;

  // 10. Builds the list unless it has entries. False when it cannot.
  virtual bool loadPaperList() = 0;
  // 11. addOptionForm for each option in order (results not looked at).
  virtual void addOptionForms(const std::vector<std::string>& options, std::vector<Kppf::FormRecord>& list);
  // 12. Appends the entry of "PaperSize" option `option`: getFormId,
  // getDisplayName, getFormName and getPaperDimension must all succeed;
  // getFormType may fail (0). False, nothing added, otherwise.
  virtual bool addOptionForm(const std::string& option, std::vector<Kppf::FormRecord>& list);
  // 13. Unidrv: the spooler form that the DEVMODE of the call names by
  // dmPaperSize when no entry has that id (see the .cpp).
  virtual void addDevmodeForm(std::vector<Kppf::FormRecord>& list);
  // 14. Nothing without an output; DC_PAPERS fillPaperIds, DC_PAPERNAMES
  // fillPaperNames, any other fillPaperSizes.
  virtual void fillOutput(WORD capability, PVOID output);
  // 15-17.
  virtual void fillPaperIds(PVOID output);
  virtual void fillPaperNames(PVOID output);
  virtual void fillPaperSizes(PVOID output);
  // 18. Micrometres to tenths of a millimetre (each / 100, toward zero).
  virtual Kppf::FormSize toTenthsMm(Kppf::FormSize size);
  // 19. The option's "FormName" (UTF-16).
  virtual bool getFormName(const std::string& option, std::u16string& name);
  // 20. The option's display name.
  virtual bool getDisplayName(const std::string& option, std::u16string& name);
  // 21. The name DC_PAPERNAMES lists for an entry.
  virtual const std::u16string& getListedName(const Kppf::FormRecord& entry) = 0;
  // 22. The option's "PaperDimension", exactly 8 bytes (width, height in
  // micrometres), through toTenthsMm.
  virtual bool getPaperDimension(const std::string& option, Kppf::FormSize& size);
  // 23. The first value of the option's "FormID", unsigned decimal.
  virtual bool getFormId(const std::string& option, uint32_t& id);
  // 24. The option's "FormType" (32-bit).
  virtual bool getFormType(const std::string& option, uint32_t& type);

  const std::vector<Kppf::FormRecord>& paperList() const { return papers_; }
  bool isPostScript() const { return postScript_; }

 protected:
  // The steps both cores share: the "PaperSize" options (listing mode 23),
  // addOptionForms, addDevmodeForm. False when the options cannot be
  // listed.
  bool loadOptionPapers();
  // EnumFormsW level 1 of the printer into `buffer` (FORM_INFO_1W records
  // first); the count, 0 when there are none or the query fails.
  DWORD EnumSpoolerForms(std::vector<BYTE>& buffer);

  std::vector<Kppf::FormRecord> papers_;
  bool postScript_;
  HANDLE printer_;
  // Unidrv: the spooler's forms, loaded once (FORM_INFO_1W records at the
  // start of the buffer, their names after them).
  std::vector<BYTE> spoolerForms_;
  DWORD spoolerFormCount_ = 0;
  bool spoolerFormsLoaded_ = false;
};

// Papers under Unidrv: the options' entries, then the DEVMODE's form;
// DC_PAPERNAMES lists the display names.
class CDevCap_PaperCaps_Uni : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_Uni(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer)
      : CDevCap_PaperCaps(manager, cache, printer, false) {}
  // Reuses a list with entries; else loads the spooler's forms (once),
  // then the options' entries and the DEVMODE's form.
  bool loadPaperList() override;
  const std::u16string& getListedName(const Kppf::FormRecord& entry) override { return entry.DisplayText; }
  // 25. getPaperDimension; for "SpecifySize" while it is the current
  // paper, the current "PaperWidth" and "PaperLength" as they are.
  virtual bool getOptionPaperSize(const std::string& option, Kppf::FormSize& size);
};

// Papers under PostScript: the options' entries, each followed by the
// spooler form its "*dmPaperSize:" names when that differs, then the
// custom size 256; DC_PAPERNAMES lists the form names.
class CDevCap_PaperCaps_PS : public CDevCap_PaperCaps {
 public:
  // Reads the spooler's form list (names and sizes) at once.
  CDevCap_PaperCaps_PS(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer);

  bool loadPaperList() override;
  // The base entry; then, when it is of form type 0, the spooler form that
  // the option's "*dmPaperSize:" N names when N is not the entry's id
  // (addSpoolerForm's answer).
  bool addOptionForm(const std::string& option, std::vector<Kppf::FormRecord>& list) override;
  // Nothing: the DEVMODE's form is Unidrv's.
  void addDevmodeForm(std::vector<Kppf::FormRecord>& list) override;
  const std::u16string& getListedName(const Kppf::FormRecord& entry) override { return entry.FormName; }
  // With 1 <= number <= the forms listed: appends {number, that form's size
  // in tenths of a mm, its name, and display name, option and form type of
  // `like`}; true. Otherwise false, nothing added.
  bool addSpoolerForm(uint32_t number, const Kppf::FormRecord& like, std::vector<Kppf::FormRecord>& list);
  // {256, the dimension of the "PaperSize" default option, the display
  // name of "SpecifySize" as form and display name, "SpecifySize"}; false,
  // nothing added, when any of these cannot be read.
  bool addCustomSize(std::vector<Kppf::FormRecord>& list);

  struct SpoolerForm {
    std::u16string name;
    Kppf::FormSize size;  // micrometres, as the spooler gives it
  };
  const std::vector<SpoolerForm>& spoolerFormList() const { return spoolerFormList_; }

 private:
  std::vector<SpoolerForm> spoolerFormList_;
};

// Input bins. The first entry is DMBIN_FORMSOURCE (15) unless
// "PaperTraySelectionMethod" is "Application" (or cannot be read); then the
// "InputBin" options by their "*DdmMap:" numbers, as the DEVMODE-emulation
// bin map reports them; options that the constraints hide are taken out.
class CDevCap_InputBinCaps : public CDevCaps {
 public:
  struct BinEntry {
    uint16_t id = 0;
    std::u16string name;  // at most 23 units
  };
  // One pair of the emulation's bin map.
  struct BinPair {
    int32_t deviceId = 0;
    int32_t reportedId = 0;
  };

  // Status kDevCapsFullReplacement.
  CDevCap_InputBinCaps(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache)
      : CDevCaps(manager, cache, kDevCapsFullReplacement) {}

  bool isHandled(WORD capability) override { return capability == DC_BINS || capability == DC_BINNAMES; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
  // count x 2 or 48.
  uint64_t getDataSize(WORD capability, DWORD count) override;

  // 10. Reuses a list with entries; else the "InputBin" options (listing
  // mode 0; false when they cannot be listed) through buildBinList.
  virtual bool loadBins();
  // 11. The list of `options` as the class comment says.
  virtual void buildBinList(const std::vector<std::string>& options, std::vector<BinEntry>& bins);
  // 12-14.
  virtual void fillOutput(WORD capability, PVOID output);
  virtual void fillBinIds(PVOID output);
  virtual void fillBinNames(PVOID output);

  // The first value of the option's "*DdmMap:", decimal or "0x" hex, kept
  // as 16 bits; false without one.
  bool getBinId(const std::string& option, uint16_t& id);
  // The "bin" pairs of the ".cfg" file's DEVMODE emulation, when the
  // driver has one and "DevmodeEmulation" is "On"; true when at least one
  // pair came.
  bool loadDmeBinMap(std::vector<BinPair>& map);
  // The bins whose id no pair reports, in order; then, per pair, the first
  // bin of the pair's device id under the reported id (low 16 bits).
  void mergeDmeBins(const std::vector<BinPair>& map, const std::vector<BinEntry>& bins, std::vector<BinEntry>& out);
  // Removes every entry whose id is the getBinId of an "InputBin" option
  // that the constraints put in state HIDE (9).
  void removeHiddenBins(std::vector<BinEntry>& bins);

  const std::vector<BinEntry>& binList() const { return bins_; }

 private:
  std::vector<BinEntry> bins_;
};

// Resolutions: one pair per "Resolution" option: "DPI600", "DPI1200",
// "DPI300", "DPI400" and "DPI200" their numbers; any other name the pair
// of the option before it (0 x 0 for the first).
class CDevCap_EnumResolutions : public CDevCaps {
 public:
  struct Resolution {
    int32_t x = 0;
    int32_t y = 0;
  };
  // Status kDevCapsFullReplacement.
  CDevCap_EnumResolutions(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache)
      : CDevCaps(manager, cache, kDevCapsFullReplacement) {}

  bool isHandled(WORD capability) override { return capability == DC_ENUMRESOLUTIONS; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
  // count x 8.
  uint64_t getDataSize(WORD capability, DWORD count) override;

  // 10. Reuses a list with entries; else the options (listing mode 0).
  virtual bool loadResolutions();
  // 11.
  virtual void fillResolutions(PVOID output);

  const std::vector<Resolution>& resolutionList() const { return resolutions_; }

 private:
  std::vector<Resolution> resolutions_;
};

// The smallest and the largest paper: the result is height * 65536 +
// width (a packed POINTS, tenths of a millimetre); nothing goes to the
// output.
class CDevCap_xxxExtentCaps : public CDevCaps {
 public:
  // Status S_OK.
  CDevCap_xxxExtentCaps(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache) : CDevCaps(manager, cache, S_OK) {}

  bool isHandled(WORD capability) override { return capability == DC_MINEXTENT || capability == DC_MAXEXTENT; }
  bool compute(WORD capability, PVOID output, DWORD old, DWORD* result) override;
  bool getCacheKeyName(WORD capability, std::u16string& name) override;
  // 4, whatever the count.
  uint64_t getDataSize(WORD capability, DWORD count) override;

  // 10. Reuses a list with entries; else the "PaperSize" options (listing
  // mode 1; false when they cannot be listed) through addOptionSizes.
  virtual bool loadSizes();
  // 11. The getPaperSize of every option for which it succeeds.
  virtual void addOptionSizes(const std::vector<std::string>& options, std::vector<Kppf::FormSize>& sizes);
  // 12. The option's "PaperDimension", exactly 8 bytes, each value / 100.
  virtual bool getPaperSize(const std::string& option, Kppf::FormSize& size);
  // 13, 14. From 0 x 0 (maximum) or 65535 x 65535 (minimum), each width
  // and height taken when larger (smaller), compared as signed 32-bit
  // numbers and kept as 16 bits. No sizes: 0 and 0xFFFFFFFF.
  virtual DWORD maxExtent();
  virtual DWORD minExtent();

  const std::vector<Kppf::FormSize>& sizeList() const { return sizes_; }

 private:
  std::vector<Kppf::FormSize> sizes_;
};

}  // namespace sheetui
