// CSP_ListViewDisplayInfo: the model behind the special-pages list of the
// special-pages tab: the ordered list of the job's special-page elements
// (covers, inserts, exceptions), an undo snapshot of that list, the copy
// of the "SpecialPagesSummary" value it was last built from or wrote, the
// parsed record list, and the operations the tab's list view and buttons,
// the three Add dialogs, the special-page constraint checker and the
// defaults command call. The models live in the process-wide registry of
// sp_display_info_registry.h: key 0 the settings being edited, key 1 the
// saved setting the favorites tree shows.
//
// Record side. A record's enumerated field holds the number of the
// option's "*Value:" attribute (the byte layout is in
// framework/settings/special_page_records.h). Each of nine maps is filled
// from one feature, or from a feature and then its back-cover twin:
//   cover options     8-bit   "CoverOptions"
//   paper size        16-bit  "SPPaperSize", "SPPaperSize2nd" (signed)
//   paper colour      8-bit   "SPPaperColor", "SPPaperColor2nd"
//   paper type        8-bit   "SPPaperType", "SPPaperType2nd"
//   printing options  8-bit   "CoverPrintingOptions", "BackCoverPrintingOptions"
//   insert options    8-bit   "InsertOptions"
//   exception duplex  8-bit   "ExceptionDuplex"
//   tray              8-bit   "SPTray8Inserter", "SPTray8Inserter2nd"
//   units             8-bit   "Units"
// Writing takes the smallest number whose option name equals the element's
// text (0 when none does); reading the name stored under the number (an
// empty text when none is).
//
// List side. The element list is kept in print order at every step:
//   1. the front cover, if any, first;
//   2. then the Before inserts (page 0), in the order added;
//   3. then the After inserts and the exceptions by page: an After insert
//      at page P behind every exception whose first page is at most P and
//      in front of every exception whose first page is above P; After
//      inserts at one page in the order added (unless moved); exceptions
//      by first page;
//   4. the back cover, if any, last.
// A front cover and Before inserts exclude each other. No two exceptions
// share a page, and two whose settings texts are equal and whose ranges
// touch are one. At most 250 inserts and 250 exceptions, which is what
// makes the 8283 bytes of the value enough. (A value read from the setting
// is taken as it stands; the rules place what they add by the order above.)
//
// The model never writes "SpecialPagesSummary" itself. After every change
// its callers call BuildSummary, write the 8283 bytes with
// IDataMgr::SetStoredOption and post the page refresh; the tab reloads the
// value with LoadSummary when it is activated. Every operation that
// changes the element list sets the list-changed flag, which the list view
// clears once it has refilled its rows. The undo snapshot holds one step:
// clones of the list taken at the start of a change (the elements
// themselves after DeleteAll). The last-operation code and the dialog
// context are set by the callers (the tab's commands).
//
// One model is used on the UI thread; it has no lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/settings/special_page_records.h"
#include "ui/specialpages/sp_element.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The element list's type: owned elements in print order.
using SPElementList = std::list<std::unique_ptr<CSPElement>>;

// Last-operation codes: what Undo takes back.
constexpr int32_t kSPOperationNone = 0;
constexpr int32_t kSPOperationAddCovers = 1;
constexpr int32_t kSPOperationAddInserts = 2;
constexpr int32_t kSPOperationAddExceptions = 3;
constexpr int32_t kSPOperationEdit = 4;
constexpr int32_t kSPOperationDelete = 5;
constexpr int32_t kSPOperationDeleteAll = 6;
constexpr int32_t kSPOperationUndo = 7;
constexpr int32_t kSPOperationMove = 8;

// Dialog contexts: why an Add dialog is open.
constexpr int32_t kSPDialogNone = 0;
constexpr int32_t kSPDialogAddCovers = 1;
constexpr int32_t kSPDialogAddInserts = 2;
constexpr int32_t kSPDialogAddExceptions = 3;
constexpr int32_t kSPDialogEdit = 4;  // edit of the selected elements

// GetSelectionKind of no selection or of mixed kinds.
constexpr int32_t kSPSelectionMixed = 5;

// Result codes of the Add and Edit operations.
constexpr int32_t kSPPlaced = 0;
// The page list cannot be placed: "*MaxValue:" of the page feature below
// 0, or more than 250 inserts would result. The dialog names its page
// field.
constexpr int32_t kSPPageLimit = 1;
// MergeExceptionRanges only: the group holds other than exceptions of one
// settings text.
constexpr int32_t kSPMixedGroup = 2;
// More than 250 exceptions would result.
constexpr int32_t kSPTooManyExceptions = 3;
// EditExceptions with nothing selected.
constexpr int32_t kSPNothingSelected = 4;
// The selection is not of the kind the edit works on.
constexpr int32_t kSPWrongSelection = 5;
// The selected element the edit works on is not in the list.
constexpr int32_t kSPSelectedNotFound = 6;

// The limits the model keeps.
constexpr size_t kSPMaxInserts = 250;
constexpr size_t kSPMaxExceptions = 250;

// The settings a new insert or exception is made of (the placement rules'
// own).
struct SPElementSettings;

class CSP_ListViewDisplayInfo {
 public:
  // The nine value maps.
  enum ValueMap {
    kCoverOptionsMap,
    kPaperSizeMap,  // the one 16-bit map
    kPaperColorMap,
    kPaperTypeMap,
    kPrintingOptionsMap,
    kInsertOptionsMap,
    kExceptionDuplexMap,
    kTrayMap,
    kUnitsMap,
  };

  // Empty: no elements, no value held, empty maps and record list, last
  // operation and dialog context 0, the list not changed, the
  // "NumberInSequence" snapshot 1.
  CSP_ListViewDisplayInfo();
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;
  // Deletes the elements of both lists.
  virtual ~CSP_ListViewDisplayInfo();

  // The element list. The list view, the dialogs and the constraint checker
  // walk it and read its size; the list view writes the elements'
  // selection states; everything else changes it through the operations
  // below.
  SPElementList& Elements() { return m_elements; }
  const SPElementList& Elements() const { return m_elements; }
  // The list as it was before the last change.
  SPElementList& UndoSnapshot() { return m_undo; }
  const SPElementList& UndoSnapshot() const { return m_undo; }
  // The records of the last value parsed.
  const Kppf::SpecialPageRecordList& Records() const { return m_records; }
  // The copy of the last value parsed or built (empty before the first).
  const std::vector<BYTE>& HeldValue() const { return m_value; }
  // True once a value was parsed or built, until Reset.
  bool HoldsValue() const { return m_valueHeld; }
  // The "NumberInSequence" last read.
  int32_t NumberInSequenceSnapshot() const { return m_numberInSequence; }

  // ---- codes the callers keep here
  // The last-operation code (kSPOperation...).
  virtual int32_t GetLastOperation() const;
  // Sets it to `*operation` (nothing for null).
  virtual void SetLastOperation(const int32_t* operation);
  // The dialog context (kSPDialog...).
  virtual int32_t GetDialogContext() const;
  // Sets it to `*context` (nothing for null).
  virtual void SetDialogContext(const int32_t* context);
  // The list-changed flag (the two answer alike).
  virtual bool IsListChanged() const;
  virtual bool GetListChanged() const;
  virtual void SetListChanged(bool changed);

  // ---- the value
  // Reads "SpecialPagesSummary" into a zeroed 8283-byte buffer (a stored
  // value larger than that is read in full; one that cannot be read leaves
  // the zeros, an empty list) and hands it to ParseSummary. A value equal
  // to the held copy changes nothing: the list, its selection and the undo
  // snapshot stay (so a reload of the value the model has just built is no
  // change). A new value rebuilds the list; when records were parsed the
  // first element is selected, "CoverOptions" is synchronised
  // (SyncCoverOptions), the covers' selection linked and
  // "NumberInSequence" read; the list-changed flag is set. True.
  virtual bool LoadSummary(Kppf::IDataMgr* dataMgr);
  // Writes the list as the value of "SpecialPagesSummary" into the held
  // copy, cleared to 8283 zero bytes first: the number of elements, one
  // record per element in list order (type 1 for a front cover, 2 for a
  // back cover, 3 an insert, 4 an exception), a 0 byte. Options become
  // numbers through the maps, numbers are cut to their low 16 bits. Returns
  // the bytes, valid until the model next changes its held copy, and their
  // number in `size` (always 8283). The list is kept within two covers, 250
  // inserts and 250 exceptions, which fill the buffer exactly; an element
  // whose record would not fit before the terminator is left out (and not
  // counted), so the value never holds more than it can.
  virtual const BYTE* BuildSummary(DWORD& size);
  // Each writes one record of `element` at `at` and returns its length (14,
  // 17, 16).
  virtual size_t WriteCoverRecord(const CSPElement& element, BYTE* at);
  virtual size_t WriteInsertRecord(const CSPElement& element, BYTE* at);
  virtual size_t WriteExceptionRecord(const CSPElement& element, BYTE* at);

  // Rebuilds the list from `value` (the stored bytes of
  // "SpecialPagesSummary") when it differs from the held copy (another
  // length is a difference; with no copy held every value is new): the
  // copy takes the bytes, the maps are filled again, the undo snapshot and
  // the list are emptied (and the last operation becomes 0: there is
  // nothing left to undo), and for more than 4 bytes the records are
  // parsed and turned into elements in value order, none selected; the
  // list-changed flag is set. A malformed value gives an empty list. True
  // when the value was new and the list rebuilt; false, everything kept,
  // when it was the held copy.
  virtual bool ParseSummary(Kppf::IDataMgr* dataMgr, std::vector<BYTE> value);
  // Each makes an element from the entry at the record list's cursor,
  // moves the cursor on and appends the element to the list; false only
  // when the cursor is at the end already. A cover takes its kind from the
  // entry's type; an exception its duplex and pages after it is made.
  virtual bool CreateCoverFromEntry();
  virtual bool CreateInsertFromEntry();
  virtual bool CreateExceptionFromEntry();

  // Fills the nine maps from the features above (adding entries and
  // replacing the names of numbers already held, never removing one).
  virtual void LoadOptionValueMaps(Kppf::IDataMgr* dataMgr);
  // One feature into one 8-bit or the 16-bit map: for each option in list
  // order, its "*Value:" text read as a decimal number and cut to the key's
  // width; an option without one (or whose text is no number) is skipped.
  // A later option of the same number replaces the earlier name.
  virtual void LoadByteValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature, ValueMap map);
  virtual void LoadShortValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature);
  // Name to number: the smallest key whose name is `option` exactly, 0 for
  // none. For the 8-bit maps (kPaperSizeMap is the 16-bit one).
  virtual uint8_t ValueOfOption8(ValueMap map, const std::string& option) const;
  virtual int16_t ValueOfOption16(const std::string& option) const;
  // Number to name: an empty text for a number the map does not hold.
  virtual std::string OptionOfValue8(ValueMap map, uint8_t value) const;
  virtual std::string OptionOfValue16(int16_t value) const;

  // Frees the held value and the parsed records, deletes the elements of
  // both lists, and sets the last operation, the dialog context and the
  // list-changed flag to 0: the model holds no value until the next
  // LoadSummary or ParseSummary. (The list view calls it when it is
  // destroyed.)
  virtual void Reset();

  // ---- the tab's commands
  // DeleteSelected, then SyncCoverOptions (also when nothing was deleted);
  // DeleteSelected's answer.
  virtual bool DeleteSelectedCommand(Kppf::IDataMgr* dataMgr);
  // LoadSummary first when no value is held, then DeleteAll, then
  // SyncCoverOptions (so "CoverOptions" reads "None" afterwards, also for a
  // list that was empty); DeleteAll's answer.
  virtual bool DeleteAllCommand(Kppf::IDataMgr* dataMgr);
  // Deletes the selected elements: false, nothing changed, when none is
  // selected. Otherwise the undo snapshot is taken, each selected element
  // is deleted, and the first element that follows a deleted one and is
  // not selected itself becomes selected (once per call); when no element
  // became selected so and the list is not empty, its first element is.
  // True.
  virtual bool DeleteSelected();
  // Moves every element, in order and with its selection, into the undo
  // snapshot (whose old elements are deleted); the list is empty. False,
  // nothing changed, for an empty list.
  virtual bool DeleteAll();
  // Restores the undo snapshot: false, nothing changed, when the last
  // operation is 0 or 7. After Add Covers, Add Inserts or Add Exceptions
  // (1, 2, 3) the restored element selected is the one matching the last
  // current element before the first that was added (or the first
  // element); after any other operation the restored elements keep the
  // selection they had. The current elements are deleted, the snapshot's
  // move into the list and the snapshot is empty; then LinkCoverSelection,
  // the list-changed flag, SyncCoverOptions. True.
  virtual bool Undo(Kppf::IDataMgr* dataMgr);
  // Move the selected elements one place towards the head (MoveUp) or the
  // tail (MoveDown), after taking the undo snapshot. Callers run them only
  // when CanMoveUp or CanMoveDown answered true; a selected element at the
  // end it moves towards stays, and so do the selected elements next to
  // it. True.
  virtual bool MoveUp();
  virtual bool MoveDown();

  // ---- what the buttons may offer
  // Something is selected and of one kind (GetSelectionKind is not 5).
  virtual bool CanEdit() const;
  // Something is selected, the first element is not, and every element
  // from the one before the first selected up to the last selected is an
  // insert with the pages text of the first selected (only inserts at one
  // page can be reordered). CanMoveDown: the same towards the tail, from
  // the first selected to the one after the last selected.
  virtual bool CanMoveUp(Kppf::IDataMgr* dataMgr) const;
  virtual bool CanMoveDown(Kppf::IDataMgr* dataMgr) const;
  // The last operation is neither 0 nor 7 and IsUndoBlocked is false.
  virtual bool CanUndo(Kppf::IDataMgr* dataMgr) const;
  // At least one element is selected.
  virtual bool CanDelete() const;
  // The list is not empty.
  virtual bool CanDeleteAll() const;
  // Fewer than 250 inserts, fewer than 250 exceptions.
  virtual bool CanAddInserts() const;
  virtual bool CanAddExceptions() const;
  // True at the first element of the undo snapshot that the dialog which
  // would make it cannot open now: a cover while "OpenAddCovers" has the
  // constraint state 8 (disabled), an insert while "OpenAddInserts" has,
  // an exception while "OpenAddExceptions" has; or, failing those, one for
  // which the special-page constraint manager (sp_constraint_mgr.h)
  // reports an option the constraints disable. False for an empty
  // snapshot.
  virtual bool IsUndoBlocked(Kppf::IDataMgr* dataMgr) const;
  // The kind of the selection (a front and a back cover count as one kind:
  // the first selected cover's is answered) and in `count` the number of
  // selected elements; kSPSelectionMixed when nothing is selected or the
  // kinds differ.
  virtual int32_t GetSelectionKind(int32_t& count) const;

  // ---- the placement rules
  // Each reads the settings of its dialog through `dataMgr` and answers a
  // result code (kSPPlaced ...); any code but kSPPlaced leaves the list and
  // the undo snapshot exactly as they were.
  //
  // Replaces the covers of the list by those "CoverOptions" asks for
  // ("None", "FrontOnly", "BackOnly", "Both", "BothDifferent"; any other
  // text changes nothing), made from the front-cover settings
  // ("CoverPrintingOptions", "SPPaperSize", "SPPaperColor", "SPPaperType",
  // "SPTray8Inserter", "Units", "SPCustomPageLength", "SPCustomPageWidth")
  // and the back-cover ones ("BackCoverPrintingOptions" and the "2nd"
  // twins). A front cover removes the Before inserts that open the list. A
  // cover equal to the one it would replace changes nothing (no snapshot
  // either). Always kSPPlaced.
  virtual int32_t AddCovers(Kppf::IDataMgr* dataMgr);
  // Deletes a leading front cover whose CoverOptions text is "FrontOnly":
  // true; false, nothing changed, when there is none.
  virtual bool RemoveFrontOnlyCover();
  // Adds the inserts the Add Inserts settings describe ("InsertOptions",
  // "InsertPages" with the "*MaxValue:" attribute of "InsertPages" as the
  // largest page, "InsertQuantity", the paper settings of the front cover
  // with "Units"). "Before": one insert before the first page (none while
  // the list starts with a front cover). Otherwise one After insert for
  // each page of each range of the page list (an open start is page 1, an
  // open end the largest page, page 0 only a Before insert), each placed
  // by page; refused with kSPPageLimit when the largest page is below 0 or
  // more than 250 inserts would result. Pages are counted in 64 bits and a
  // range whose last page is below its first names no page. The cover
  // printing options are reset first (ResetCoverPrintingOptions).
  virtual int32_t AddInserts(Kppf::IDataMgr* dataMgr);
  // Applies the Add Inserts settings to the selected inserts: kSPWrongSelection
  // unless only inserts are selected. One selected insert whose page
  // IsInsertPageChanged says changed is taken out and added anew
  // (AddInserts, whose code is answered; Undo then gives the list as it was
  // before the edit). Otherwise every selected insert takes "InsertQuantity",
  // "SPTray8Inserter", the custom size and, where their "...NoChange"
  // setting is "Off", "SPPaperSize", "SPPaperColor" and "SPPaperType"; the
  // pages, insert options and units stay.
  virtual int32_t EditInserts(Kppf::IDataMgr* dataMgr);
  // Adds the exceptions the Add Exceptions settings describe (the paper
  // settings of the front cover, "ExceptionDuplex", "Units",
  // "ExceptionPages" with the "*MaxValue:" attribute of "ExceptionPages"):
  // one exception per range, joined with the exceptions of equal settings
  // text that it touches; the exceptions of other settings lose the pages
  // the new ones cover. kSPPageLimit when the largest page is below 0,
  // kSPTooManyExceptions when more than 250 exceptions would result.
  virtual int32_t AddExceptions(Kppf::IDataMgr* dataMgr);
  // Applies the Add Exceptions settings to the selected exceptions:
  // kSPNothingSelected when nothing is selected, kSPWrongSelection unless
  // only exceptions are. One selected exception is taken out and added
  // anew (AddExceptions with "ExceptionPages", whose code is answered;
  // Undo then gives the list as it was before the edit). Several keep
  // their pages and take "SPPaperSize", "SPPaperColor", "SPPaperType" and
  // "ExceptionDuplex" where their "...NoChange" setting is "Off", and the
  // custom size always; then each joins the exceptions whose settings text
  // now equals its own, and wins over the others.
  virtual int32_t EditExceptions(Kppf::IDataMgr* dataMgr);

  // ---- selection and texts
  // Keeps a front and back cover pair selected together: nothing unless
  // the last element is a back cover; a selected back cover selects a
  // leading front cover, a selected leading front cover the back cover.
  virtual void LinkCoverSelection();
  // Writes "CoverOptions" (IDataMgr::SetCurrentOption): the CoverOptions
  // text of a leading front cover, else that of a trailing back cover,
  // else "None".
  virtual void SyncCoverOptions(Kppf::IDataMgr* dataMgr);
  // Reads "NumberInSequence" into the snapshot; true when it differs from
  // the number read before (the list view then re-texts its tab-stock
  // rows). A setting that cannot be read changes nothing: false.
  virtual bool RefreshNumberInSequence(Kppf::IDataMgr* dataMgr);
  // False only when "InsertPages" parses into exactly one range whose
  // first page is the insert's page ("3" and "3-5" for an insert at 3).
  virtual bool IsInsertPageChanged(Kppf::IDataMgr* dataMgr, const CSPElement* insert) const;
  // An exception's first page in decimal, or its first and last pages
  // joined by "-" when they differ; empty for other kinds and for null.
  virtual std::string GetExceptionPagesText(const CSPElement* element) const;

  // ---- steps of the operations
  // Deletes the elements of the undo snapshot and fills it with clones of
  // the element list in order, each keeping its selection.
  void SaveUndoSnapshot();
  void ClearUndoSnapshot();
  // Deletes the elements of `list` and empties it.
  static void ClearElements(SPElementList& list);
  // True when no element is selected (also for an empty list).
  bool HasNoSelection() const;
  // The dialog context is 4 and the selection is of several inserts or
  // several exceptions: the Add dialogs then offer the no-change choices
  // and leave the page fields alone.
  bool IsEditingSeveral() const;
  // Steps of AddExceptions and EditExceptions, on lists the caller holds.
  // MergeExceptionRanges sorts the group by first page (equal first pages
  // keep their order) and joins the members whose ranges overlap or touch
  // into the earlier one, deleting the later; kSPMixedGroup, nothing
  // changed, unless every member is an exception with the first member's
  // settings text (read through `dataMgr`). CutExceptionRanges takes every
  // exception out of `rest` (which ends empty) and puts into `group`, in
  // order of first page behind equal ones, its pieces outside the group's
  // ranges (the element itself keeps the first piece, clones the others;
  // one wholly covered is deleted): the group's pages win.
  static int32_t MergeExceptionRanges(Kppf::IDataMgr* dataMgr, SPElementList& group);
  static void CutExceptionRanges(SPElementList& rest, SPElementList& group);

 private:
  // The entry at the cursor, moved past; null at the end.
  const Kppf::SpecialPageEntry* TakeEntry();

  // Steps of AddCovers.
  void RemoveCovers();
  void SetFrontCover(std::unique_ptr<CSPElement> cover);
  void SetBackCover(std::unique_ptr<CSPElement> cover);
  void SetBothCovers(std::unique_ptr<CSPElement> front, std::unique_ptr<CSPElement> back);
  void RemoveLeadingBeforeInserts();
  bool HasFrontCover() const;
  bool HasBackCover() const;
  // Steps of AddInserts.
  void AddInsertAfterPage(const SPElementSettings& settings, int32_t page);
  void AddLeadingInsert(const SPElementSettings& settings);
  // The group (in order of first page) placed into a list that holds no
  // exceptions.
  void PlaceExceptions(SPElementList& group);
  // "CoverPrintingOptions" and then "BackCoverPrintingOptions" set back to
  // their "DefaultOption" attribute (each only when it is found).
  static void ResetCoverPrintingOptions(Kppf::IDataMgr* dataMgr);
  // The first selected element of `kind` (either cover kind for a cover).
  SPElementList::iterator FindSelected(int32_t kind);

  int32_t m_lastOperation = kSPOperationNone;
  int32_t m_dialogContext = kSPDialogNone;
  bool m_listChanged = false;
  SPElementList m_elements;
  SPElementList m_undo;
  std::vector<BYTE> m_value;
  bool m_valueHeld = false;  // a value was parsed or built (it may be empty)
  Kppf::SpecialPageRecordList m_records;
  int32_t m_numberInSequence = 1;
  std::map<uint8_t, std::string> m_byteMaps[kUnitsMap + 1];  // kPaperSizeMap's stays empty
  std::map<int16_t, std::string> m_paperSizes;
};

}  // namespace sheetui
