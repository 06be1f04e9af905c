// What the special-pages list model asks of the special-page constraint
// manager: whether an element uses an option that the constraint rules
// disable now (the list model refuses an Undo that would bring such an
// element back). The manager itself is process-wide and is reached through
// a lookup that tests may install (ui/testing/fake_sp_constraint_mgr.h);
// without one it is the process-wide CSPConstraintMgr, once
// CSPConstraintMgr::GetInstance has made it. Until then there is no
// manager and no element uses a disabled option.
//
// CSPConstraintMgr: the process-wide manager. Each time the special-pages
// tab becomes active it records, with the three Add dialogs marked open
// ("IsOpenAddCoversDialog", "IsOpenAddInsertsDialog",
// "IsOpenAddExceptionsDialog" "True" for the time of the refresh, then
// back to what they held), the options of "CoverOptions",
// "CoverPrintingOptions", "ExceptionDuplex", "SPPaperSize" and
// "SPPaperType" that the constraint engine dims out (state 8) or hides
// (state 9) in those dialogs; an element that uses one of them is
// disabled. The lists describe the settings of the last refresh; before
// the first every element answers false. Used on the UI thread only; the
// first-use construction takes no lock.
#pragma once

#include <string>
#include <vector>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CSPElement;

class ISPConstraintMgr {
 public:
  virtual ~ISPConstraintMgr() = default;
  // True when one of the element's option texts is among the options that
  // the constraints disable: for a cover its CoverOptions text, its
  // printing option, its paper size or its paper type; for an insert its
  // paper size or paper type; for an exception its duplex option, paper
  // size or paper type; false for any other element and for null.
  virtual bool UsesDisabledOption(Kppf::IDataMgr* dataMgr, const CSPElement* element) = 0;
};

// The process-wide manager for `dataMgr`, or null when there is none.
using SPConstraintMgrLookup = ISPConstraintMgr* (*)(Kppf::IDataMgr* dataMgr);

// Installs `lookup` (null: none) and answers the one it replaces. Called
// on the UI thread, before the first list model asks.
SPConstraintMgrLookup SetSPConstraintMgrLookup(SPConstraintMgrLookup lookup);

// The manager the installed lookup answers for `dataMgr`; without a lookup
// the process-wide manager, null before it is made.
ISPConstraintMgr* GetSPConstraintMgr(Kppf::IDataMgr* dataMgr);

class CSPConstraintMgr : public ISPConstraintMgr {
 public:
  // The process-wide manager: the first call makes it with five empty
  // lists (it is released at process exit); later calls answer it.
  static CSPConstraintMgr* GetInstance();
  // Deletes the process-wide manager (the exit's work; tests call it to
  // start again from an unrefreshed manager); the next GetInstance makes a
  // new one.
  static void ReleaseInstance();

  CSPConstraintMgr() = default;
  CSPConstraintMgr(const CSPConstraintMgr&) = delete;
  CSPConstraintMgr& operator=(const CSPConstraintMgr&) = delete;

  // True when a value of the element tested for its kind stands in its
  // list, in this order: a cover (kind 1 or 2) its cover option, printing
  // option, paper size, paper type; an insert its paper size and type; an
  // exception its duplex option, paper size and type. False for another
  // kind and for null.
  virtual bool IsElementDisabled(const CSPElement* element);
  // Empties the lists when the manager goes.
  virtual ~CSPConstraintMgr();
  // CollectDisabledOptions of "CoverOptions" into the cover options, then
  // of "CoverPrintingOptions" into the cover printing options.
  virtual void CollectCoverOptions(Kppf::IDataMgr* dataMgr);
  // Nothing: inserts have no options of their own to collect.
  virtual void CollectInsertOptions(Kppf::IDataMgr* dataMgr);
  // "ExceptionDuplex" into the exception duplex list.
  virtual void CollectExceptionOptions(Kppf::IDataMgr* dataMgr);
  // "SPPaperSize" into the paper sizes, then "SPPaperType" into the paper
  // types.
  virtual void CollectPaperOptions(Kppf::IDataMgr* dataMgr);
  // Appends to `target` the option of every entry of the engine's answer
  // for `feature` (IDataMgr::GetConstrainedOptions with two zeros) whose
  // state is 8 or 9, in the engine's order.
  virtual void CollectDisabledOptions(Kppf::IDataMgr* dataMgr, const std::string& feature,
                                      std::vector<std::string>& target);

  // Empties the five lists; reads each of the three dialog marks (a value
  // that cannot be read counts as the empty text) and sets it "True"; runs
  // the four collectors in order; writes the three values read back, in
  // the same order.
  void Refresh(Kppf::IDataMgr* dataMgr);

  // IsElementDisabled: the list model's question.
  bool UsesDisabledOption(Kppf::IDataMgr* dataMgr, const CSPElement* element) override;

  const std::vector<std::string>& CoverOptions() const { return m_coverOptions; }
  const std::vector<std::string>& CoverPrintingOptions() const { return m_coverPrintingOptions; }
  const std::vector<std::string>& ExceptionDuplex() const { return m_exceptionDuplex; }
  const std::vector<std::string>& PaperSizes() const { return m_paperSizes; }
  const std::vector<std::string>& PaperTypes() const { return m_paperTypes; }

 private:
  std::vector<std::string> m_coverOptions;
  std::vector<std::string> m_coverPrintingOptions;
  std::vector<std::string> m_exceptionDuplex;
  std::vector<std::string> m_paperSizes;
  std::vector<std::string> m_paperTypes;
};

}  // namespace sheetui
