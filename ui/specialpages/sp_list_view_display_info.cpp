/*
 * Holds the list of cover, insert and exception elements behind the special-pages tab and converts
 * it to and from the bytes of the "SpecialPagesSummary" setting. LoadSummary fetches the bytes,
 * ParseSummary builds the elements from them, and BuildSummary writes them back; both directions
 * translate option names and numbers through value maps that parsing fills, so the maps must be
 * loaded before anything is written. Edits first put the old list into m_undo, and Undo brings it
 * back, guided by the operation code the caller sets through SetLastOperation. Covers are found by
 * position: the front cover is the first element and the back cover the last. When covers may have
 * changed, SyncCoverOptions passes the result to the data manager's "CoverOptions".
 */
#include "ui/specialpages/sp_list_view_display_info.h"

#include <iterator>
#include <utility>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/specialpages/page_ranges.h"
#include "ui/specialpages/sp_constraint_mgr.h"

namespace sheetui {

namespace {

using Kppf::SpecialPageEntry;
namespace cover_field = Kppf::sp_cover;
namespace insert_field = Kppf::sp_insert;
namespace exception_field = Kppf::sp_exception;

// Little-endian 16-bit fields at any offset; a number is cut to its low 16
// bits (a negative one wraps).
void Put16(BYTE* p, int32_t value) {
  // Conversion to uint16_t is modulo 65536, so the result is defined for any input: 2970 (0x0B9A)
  // is stored as 9A 0B, -1 as FF FF, and 70000 as 4464.
  const auto v = static_cast<uint16_t>(value);
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>(v >> 8);
}

constexpr char kSummaryFeature[] = "SpecialPagesSummary";
constexpr char kCoverOptionsFeature[] = "CoverOptions";
constexpr char kNumberInSequenceFeature[] = "NumberInSequence";
constexpr char kInsertPagesFeature[] = "InsertPages";
// The value "CoverOptions" gets when the list has neither cover.
constexpr char kNoCovers[] = "None";

// The constraint state of a feature the constraints disable.
constexpr int32_t kFeatureStateDisabled = 8;

bool IsSelected(const std::unique_ptr<CSPElement>& e) { return e->GetSelectionState() == kSPSelected; }
// Front and back covers count as one kind wherever a selection is judged.
bool IsCover(int32_t kind) { return kind == kSPKindFrontCover || kind == kSPKindBackCover; }

// The record a kind of element writes, and its length.
size_t RecordSize(int32_t kind) {
  switch (kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover:
      return Kppf::kSPCoverRecordSize;
    case kSPKindInsert:
      return Kppf::kSPInsertRecordSize;
    case kSPKindException:
      return Kppf::kSPExceptionRecordSize;
    default:
      // Length 0 marks a kind that has no record; BuildSummary skips such an element.
      return 0;
  }
}

}  // namespace

CSP_ListViewDisplayInfo::CSP_ListViewDisplayInfo() = default;
CSP_ListViewDisplayInfo::~CSP_ListViewDisplayInfo() = default;

// ---- codes the callers keep

int32_t CSP_ListViewDisplayInfo::GetLastOperation() const { return m_lastOperation; }
// Null leaves the code as it was. The edits in this class do not set it themselves: the caller
// must record what it did, since CanUndo and Undo go by this code.
void CSP_ListViewDisplayInfo::SetLastOperation(const int32_t* operation) {
  if (operation) m_lastOperation = *operation;
}
int32_t CSP_ListViewDisplayInfo::GetDialogContext() const { return m_dialogContext; }
void CSP_ListViewDisplayInfo::SetDialogContext(const int32_t* context) {
  if (context) m_dialogContext = *context;
}
bool CSP_ListViewDisplayInfo::IsListChanged() const { return m_listChanged; }
bool CSP_ListViewDisplayInfo::GetListChanged() const { return m_listChanged; }
// The edits here only raise the flag; apart from Reset, lowering it is up to the caller.
void CSP_ListViewDisplayInfo::SetListChanged(bool changed) { m_listChanged = changed; }

// ---- loading

bool CSP_ListViewDisplayInfo::LoadSummary(Kppf::IDataMgr* dataMgr) {
  // Room for the whole value, zeroed: what cannot be read (no value yet,
  // or one larger than the setting holds) is that empty list.
  std::vector<BYTE> value(Kppf::kSpecialPagesSummarySize, 0);
  // Without a data manager the zeroed buffer is parsed, which gives an empty list.
  if (dataMgr) {
    // Goes in as the room in the buffer and comes back as the length of the stored value, to which
    // the buffer is then cut.
    DWORD size = static_cast<DWORD>(value.size());
    if (dataMgr->GetStoredOption(kSummaryFeature, value.data(), &size) == S_OK && size <= value.size())
      value.resize(size);
  }
  // The value already held is not parsed again, so the list keeps its elements, selection and undo
  // snapshot, and the changed flag stays as it is. BuildSummary also sets the held value, so
  // reading back exactly what it wrote ends here too.
  if (!ParseSummary(dataMgr, std::move(value))) return true;
  if (m_records.count > 0 && !m_elements.empty()) {
    // Parsing leaves the elements unselected. The head is selected first and the covers linked
    // after it, so that a front cover at the head takes the back cover along.
    m_elements.front()->SetSelectionState(kSPSelected);
    SyncCoverOptions(dataMgr);
    LinkCoverSelection();
    RefreshNumberInSequence(dataMgr);
  }
  m_listChanged = true;
  return true;
}

// Returns to the state before the first load, except that the value maps and the last sequence
// number are kept.
void CSP_ListViewDisplayInfo::Reset() {
  m_value.clear();
  m_value.shrink_to_fit();
  // Without this, a value equal to the held one would not be parsed and the list would stay empty.
  m_valueHeld = false;
  m_records = {};
  ClearElements(m_undo);
  ClearElements(m_elements);
  m_lastOperation = kSPOperationNone;
  m_dialogContext = kSPDialogNone;
  m_listChanged = false;
}

// ---- the tab's commands

bool CSP_ListViewDisplayInfo::DeleteSelectedCommand(Kppf::IDataMgr* dataMgr) {
  // Delete first: the cover option must be taken from the list that remains.
  const bool deleted = DeleteSelected();
  SyncCoverOptions(dataMgr);
  return deleted;
}

bool CSP_ListViewDisplayInfo::DeleteAllCommand(Kppf::IDataMgr* dataMgr) {
  // If nothing was loaded yet, the list is empty although the setting may hold elements, and
  // DeleteAll would then find nothing to delete.
  if (!m_valueHeld) LoadSummary(dataMgr);
  const bool deleted = DeleteAll();
  SyncCoverOptions(dataMgr);
  return deleted;
}

// Returns false and leaves the undo snapshot alone when there is nothing to delete. Otherwise the
// selection passes to a survivor: with B and D selected in A B C D, C takes it over, and A C
// remains.
bool CSP_ListViewDisplayInfo::DeleteSelected() {
  if (m_elements.empty() || HasNoSelection()) return false;
  // Taken before anything is erased, so the snapshot still has the deleted elements and their
  // selection.
  SaveUndoSnapshot();
  bool selectedOne = false;
  for (auto it = m_elements.begin(); it != m_elements.end();) {
    if (!IsSelected(*it)) {
      ++it;
      continue;
    }
    // erase destroys the element and returns the next position; the old iterator is no longer
    // usable.
    it = m_elements.erase(it);
    // The first element after a deleted one that is not selected itself
    // takes the selection over, once.
    if (!selectedOne && it != m_elements.end() && !IsSelected(*it)) {
      (*it)->SetSelectionState(kSPSelected);
      selectedOne = true;
      // Step past the element just selected, or the next round would take it for one to delete.
      ++it;
    }
  }
  // Reached when no unselected element followed a deleted one, as when the end of the list was
  // removed; the head is selected so that a list with elements is not left without a selection.
  if (!selectedOne && !m_elements.empty()) m_elements.front()->SetSelectionState(kSPSelected);
  m_listChanged = true;
  return true;
}

bool CSP_ListViewDisplayInfo::DeleteAll() {
  if (m_elements.empty()) return false;
  // The elements themselves, not clones, so Undo gives back these.
  ClearElements(m_undo);
  // splice moves the nodes without copying and leaves m_elements empty. The old snapshot has to be
  // cleared first, or its elements would come back along with these.
  m_undo.splice(m_undo.end(), m_elements);
  m_listChanged = true;
  return true;
}

// Replaces the list by the snapshot. There is one level: the snapshot is used up, and once the
// caller has recorded kSPOperationUndo a further call returns false.
bool CSP_ListViewDisplayInfo::Undo(Kppf::IDataMgr* dataMgr) {
  if (m_lastOperation == kSPOperationNone || m_lastOperation == kSPOperationUndo) return false;
  // After additions the selection is worked out anew; after any other operation the snapshot's own
  // selection comes back with it.
  if (m_lastOperation == kSPOperationAddCovers || m_lastOperation == kSPOperationAddInserts ||
      m_lastOperation == kSPOperationAddExceptions) {
    // Select where the additions began: the snapshot's element equal to
    // the last current element before the first that has no equal.
    for (const std::unique_ptr<CSPElement>& e : m_undo) e->SetSelectionState(kSPNotSelected);
    // Starting point if no better place is found: the snapshot's first element, or none if the
    // list was empty before the additions.
    CSPElement* select = m_undo.empty() ? nullptr : m_undo.front().get();
    CSPElement* previous = nullptr;
    for (const std::unique_ptr<CSPElement>& current : m_elements) {
      CSPElement* equal = nullptr;
      for (const std::unique_ptr<CSPElement>& old : m_undo) {
        // IsDifferent ignores the selection, so clearing it above does not disturb the match.
        if (!current->IsDifferent(old.get())) {
          equal = old.get();
          break;
        }
      }
      // Example: the snapshot is A B C and the list A B X C. A and B have equals, X has none, so B
      // gets the selection. If X came first, there would be no previous and A would keep it.
      if (!equal) {
        if (previous) select = previous;
        break;
      }
      previous = equal;
    }
    if (select) select->SetSelectionState(kSPSelected);
  }
  ClearElements(m_elements);
  // Moves the snapshot's elements into the list and leaves m_undo empty.
  m_elements.splice(m_elements.end(), m_undo);
  // The new selection may be on one cover alone, so the covers are linked again after the swap.
  LinkCoverSelection();
  m_listChanged = true;
  SyncCoverOptions(dataMgr);
  return true;
}

// Moves the selected elements up by one place, keeping their order. It does not check whether the
// move makes sense; CanMoveUp is there for that. With B and C selected, A B C becomes B C A.
bool CSP_ListViewDisplayInfo::MoveUp() {
  SaveUndoSnapshot();
  // A selected element at the head stays, and pins the selected ones right
  // behind it; any other goes in front of the element before it.
  bool pinned = true;
  for (auto it = m_elements.begin(); it != m_elements.end();) {
    // Fetched before the splice, because afterwards the element that follows `it` is a different
    // one.
    const auto next = std::next(it);
    if (!IsSelected(*it)) {
      pinned = false;
    } else if (!pinned) {
      // Moves the node within the same list, so no element is copied and iterators stay valid.
      m_elements.splice(std::prev(it), m_elements, it);
    }
    it = next;
  }
  m_listChanged = true;
  return true;
}

// The mirror of MoveUp, walking from the end so that elements already moved do not get in the way.
// With A and B selected, A B C becomes C A B.
bool CSP_ListViewDisplayInfo::MoveDown() {
  SaveUndoSnapshot();
  // Now it is the selected elements at the tail that stay, since there is nothing behind them to
  // pass.
  bool pinned = true;
  for (auto it = m_elements.end(); it != m_elements.begin();) {
    --it;
    if (!IsSelected(*it)) {
      pinned = false;
    } else if (!pinned) {
      // Behind the element that followed it; the walk goes on in front of
      // that element.
      const auto after = std::next(it);
      m_elements.splice(std::next(after), m_elements, it);
      it = after;
    }
  }
  m_listChanged = true;
  return true;
}

// ---- what the buttons may offer

bool CSP_ListViewDisplayInfo::CanEdit() const {
  // Elements of one kind can be edited together, and a front with a back cover counts as one kind;
  // an insert with an exception does not.
  int32_t count = 0;
  return GetSelectionKind(count) != kSPSelectionMixed && count > 0;
}

namespace {

// Whether the elements from `from` to `to` (both included) are inserts
// with the pages text of `like`.
bool AreInsertsAtOnePage(Kppf::IDataMgr* dataMgr, SPElementList::const_iterator from,
                         SPElementList::const_iterator to, const CSPElement& like) {
  const std::u16string pages = like.GetPagesText(dataMgr);
  // The loop has no check against end(): `to` must be a real element at or after `from`, as both
  // callers make sure.
  for (auto it = from;; ++it) {
    if ((*it)->GetKind() != kSPKindInsert || (*it)->GetPagesText(dataMgr) != pages) return false;
    if (it == to) return true;
  }
}

// The first and the last selected element of `list`; both end() when none
// is selected.
std::pair<SPElementList::const_iterator, SPElementList::const_iterator> SelectedSpan(const SPElementList& list) {
  // The span may contain unselected elements, since gaps in the selection are not looked at.
  auto first = list.end(), last = list.end();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!IsSelected(*it)) continue;
    if (first == list.end()) first = it;
    last = it;
  }
  return {first, last};
}

}  // namespace

// Requires every element from the one before the first selected to the last selected, selected or
// not, to be an insert at the same page. Inserts may swap order within a page: for pages 3, 3 the
// second can move up, for 3, 5 it cannot.
bool CSP_ListViewDisplayInfo::CanMoveUp(Kppf::IDataMgr* dataMgr) const {
  const auto [first, last] = SelectedSpan(m_elements);
  // Must come before std::prev below, which is not allowed on begin().
  if (first == m_elements.end() || first == m_elements.begin()) return false;
  return AreInsertsAtOnePage(dataMgr, std::prev(first), last, **first);
}

bool CSP_ListViewDisplayInfo::CanMoveDown(Kppf::IDataMgr* dataMgr) const {
  const auto [first, last] = SelectedSpan(m_elements);
  // The order of the tests matters: when nothing is selected, last is end() and std::next must not
  // be applied to it.
  if (first == m_elements.end() || std::next(last) == m_elements.end()) return false;
  return AreInsertsAtOnePage(dataMgr, first, std::next(last), **first);
}

bool CSP_ListViewDisplayInfo::CanUndo(Kppf::IDataMgr* dataMgr) const {
  // Also depends on the constraints now in force, so the answer can change while the list and the
  // snapshot stay the same.
  return m_lastOperation != kSPOperationNone && m_lastOperation != kSPOperationUndo && !IsUndoBlocked(dataMgr);
}

bool CSP_ListViewDisplayInfo::CanDelete() const { return !HasNoSelection(); }
bool CSP_ListViewDisplayInfo::CanDeleteAll() const { return !m_elements.empty(); }

namespace {

// Compares the exact kind, so front and back covers would be counted apart.
size_t CountKind(const SPElementList& list, int32_t kind) {
  size_t count = 0;
  for (const std::unique_ptr<CSPElement>& e : list)
    if (e->GetKind() == kind) ++count;
  return count;
}

}  // namespace

// The strict comparison means there is room for at least one more.
bool CSP_ListViewDisplayInfo::CanAddInserts() const { return CountKind(m_elements, kSPKindInsert) < kSPMaxInserts; }
bool CSP_ListViewDisplayInfo::CanAddExceptions() const {
  return CountKind(m_elements, kSPKindException) < kSPMaxExceptions;
}

// Bringing back an element that the current settings forbid is refused, so the whole snapshot is
// checked and one such element is enough to block it.
bool CSP_ListViewDisplayInfo::IsUndoBlocked(Kppf::IDataMgr* dataMgr) const {
  // An empty snapshot holds nothing that could be forbidden, so undoing the first additions to an
  // empty list is not blocked.
  if (!dataMgr || m_undo.empty()) return false;
  const bool coversDisabled = dataMgr->GetFeatureState("OpenAddCovers") == kFeatureStateDisabled;
  const bool insertsDisabled = dataMgr->GetFeatureState("OpenAddInserts") == kFeatureStateDisabled;
  const bool exceptionsDisabled = dataMgr->GetFeatureState("OpenAddExceptions") == kFeatureStateDisabled;
  // May be null, in which case just the three feature states decide.
  ISPConstraintMgr* constraints = GetSPConstraintMgr(dataMgr);
  for (const std::unique_ptr<CSPElement>& e : m_undo) {
    const int32_t kind = e->GetKind();
    if (IsCover(kind) && coversDisabled) return true;
    if (kind == kSPKindInsert && insertsDisabled) return true;
    if (kind == kSPKindException && exceptionsDisabled) return true;
    if (constraints && constraints->UsesDisabledOption(dataMgr, e.get())) return true;
  }
  return false;
}

// Returns the kind the selected elements share and sets count to their number in every case. No
// selection and different kinds both give kSPSelectionMixed, so callers tell them apart by count.
// For a front and a back cover together the result is the kind of the first one in the list.
int32_t CSP_ListViewDisplayInfo::GetSelectionKind(int32_t& count) const {
  count = 0;
  int32_t kind = kSPSelectionMixed;
  bool mixed = false;
  for (const std::unique_ptr<CSPElement>& e : m_elements) {
    if (!IsSelected(e)) continue;
    const int32_t k = e->GetKind();
    if (++count == 1) {
      kind = k;
    } else if (IsCover(k) ? !IsCover(kind) : k != kind) {
      // No early exit: the count must still take in the remaining selected elements.
      mixed = true;
    }
  }
  return count == 0 || mixed ? kSPSelectionMixed : kind;
}

// ---- selection and texts

void CSP_ListViewDisplayInfo::LinkCoverSelection() {
  // Needs the back cover at the end and, below, the front cover at the head. If both are there,
  // selecting either selects both; a single cover is left alone. Nothing is ever deselected here.
  if (m_elements.empty() || m_elements.back()->GetKind() != kSPKindBackCover) return;
  CSPElement& front = *m_elements.front();
  CSPElement& back = *m_elements.back();
  if (front.GetKind() != kSPKindFrontCover) return;
  if (back.GetSelectionState() == kSPSelected)
    front.SetSelectionState(kSPSelected);
  else if (front.GetSelectionState() == kSPSelected)
    back.SetSelectionState(kSPSelected);
}

// Has to run after each change that can add or remove a cover, or the data manager would go on
// reporting the old choice.
void CSP_ListViewDisplayInfo::SyncCoverOptions(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return;
  std::string options = kNoCovers;
  // If both covers are present, the front cover's option is the one reported.
  if (HasFrontCover())
    options = m_elements.front()->GetCoverOptions();
  else if (HasBackCover())
    options = m_elements.back()->GetCoverOptions();
  dataMgr->SetCurrentOption(kCoverOptionsFeature, options);
}

// Returns whether the number differs from the one seen last time, and remembers the new one. If it
// cannot be read, the old number is kept and the answer is false.
bool CSP_ListViewDisplayInfo::RefreshNumberInSequence(Kppf::IDataMgr* dataMgr) {
  int32_t number = 0;
  if (!dataMgr || dataMgr->GetCurrentOptionInt(kNumberInSequenceFeature, number) != S_OK) return false;
  const bool changed = number != m_numberInSequence;
  m_numberInSequence = number;
  return changed;
}

// Answers false just when "InsertPages" holds a single range that starts at the insert's page; its
// end is not looked at. No insert, several ranges or no range count as changed.
bool CSP_ListViewDisplayInfo::IsInsertPageChanged(Kppf::IDataMgr* dataMgr, const CSPElement* insert) const {
  if (!insert) return true;
  std::string pages;
  if (!dataMgr || dataMgr->GetCurrentOption(kInsertPagesFeature, pages) != S_OK) pages.clear();
  std::vector<PageRange> ranges;
  ParsePageRanges(pages, ranges);
  return !(ranges.size() == 1 && ranges.front().first == insert->GetInsertPage());
}

// First and last page joined by "-", or the first page alone if both are equal: 3 and 7 give
// "3-7", 3 and 3 give "3". Anything but an exception gives an empty string.
std::string CSP_ListViewDisplayInfo::GetExceptionPagesText(const CSPElement* element) const {
  if (!element || element->GetKind() != kSPKindException) return {};
  std::string text = Kppf::IntToString(element->GetFirstPage());
  if (element->GetLastPage() != element->GetFirstPage()) {
    text.append("-");
    text.append(Kppf::IntToString(element->GetLastPage()));
  }
  return text;
}

// ---- steps

void CSP_ListViewDisplayInfo::SaveUndoSnapshot() {
  // Replaces the earlier snapshot, so at most one step can be undone.
  ClearElements(m_undo);
  // Clones, because later edits change the elements in the list and must not reach the snapshot.
  for (const std::unique_ptr<CSPElement>& e : m_elements) m_undo.push_back(e->Clone());
}

void CSP_ListViewDisplayInfo::ClearUndoSnapshot() { ClearElements(m_undo); }

// The list owns its elements, so this destroys them; raw pointers to them must not be used
// afterwards.
void CSP_ListViewDisplayInfo::ClearElements(SPElementList& list) { list.clear(); }

bool CSP_ListViewDisplayInfo::HasNoSelection() const {
  for (const std::unique_ptr<CSPElement>& e : m_elements)
    if (IsSelected(e)) return false;
  return true;
}

// True for two or more selected inserts, or exceptions, while the edit dialog is open. Selected
// covers do not count, even when both are selected.
bool CSP_ListViewDisplayInfo::IsEditingSeveral() const {
  if (m_dialogContext != kSPDialogEdit) return false;
  int32_t count = 0;
  // This call also fills count, which the next line reads.
  const int32_t kind = GetSelectionKind(count);
  return (kind == kSPKindInsert || kind == kSPKindException) && count > 1;
}

bool CSP_ListViewDisplayInfo::HasFrontCover() const {
  // Looks at the first position alone; a front cover anywhere else is not found.
  return !m_elements.empty() && m_elements.front()->GetKind() == kSPKindFrontCover;
}

bool CSP_ListViewDisplayInfo::HasBackCover() const {
  return !m_elements.empty() && m_elements.back()->GetKind() == kSPKindBackCover;
}

// ---- writing

const BYTE* CSP_ListViewDisplayInfo::BuildSummary(DWORD& size) {
  // The value always has its full size, with zeros behind the terminator, so equal lists with
  // equal maps give equal bytes.
  m_value.assign(Kppf::kSpecialPagesSummarySize, 0);
  // From here on the class counts as loaded: DeleteAllCommand will not fetch the stored value over
  // this list.
  m_valueHeld = true;
  size = Kppf::kSpecialPagesSummarySize;
  BYTE* const data = m_value.data();
  // The records start behind the four-byte count, which is filled in at the end, once it is known.
  size_t at = Kppf::kSPRecordsOffset;
  uint32_t count = 0;
  for (const std::unique_ptr<CSPElement>& element : m_elements) {
    // The size is needed before writing, since the record writers do not check the room
    // themselves.
    const size_t length = RecordSize(element->GetKind());
    // An element of no known kind, or one whose record and the terminator
    // after it would not fit, is not written.
    if (length == 0 || at + length + 1 > m_value.size()) continue;
    switch (element->GetKind()) {
      case kSPKindInsert:
        at += WriteInsertRecord(*element, data + at);
        break;
      case kSPKindException:
        at += WriteExceptionRecord(*element, data + at);
        break;
      default:
        at += WriteCoverRecord(*element, data + at);
        break;
    }
    // Counts written records, not list elements, so it matches the bytes even when an element was
    // skipped.
    ++count;
  }
  // Little-endian like the 16-bit fields: a count of 258 is stored as 2, 1, 0, 0.
  data[0] = static_cast<BYTE>(count & 0xFF);
  data[1] = static_cast<BYTE>(count >> 8 & 0xFF);
  data[2] = static_cast<BYTE>(count >> 16 & 0xFF);
  data[3] = static_cast<BYTE>(count >> 24 & 0xFF);
  // There is room for this byte because the check in the loop reserves one beyond each record.
  data[at] = Kppf::kSPRecordEnd;
  // Points into m_value, which the class owns. It is good until the next build, parse or Reset.
  return data;
}

// Needs kSPCoverRecordSize bytes at r. A record starts with its type and its length; the field
// offsets count from the same start. Returns the length so the caller can advance.
size_t CSP_ListViewDisplayInfo::WriteCoverRecord(const CSPElement& element, BYTE* r) {
  r[0] = element.GetKind() == kSPKindFrontCover ? Kppf::kSPRecordFrontCover : Kppf::kSPRecordBackCover;
  r[1] = static_cast<BYTE>(Kppf::kSPCoverRecordSize);
  // An option name the map does not have is written as 0, here and in the fields below.
  r[cover_field::kCoverOptions] = ValueOfOption8(kCoverOptionsMap, element.GetCoverOptions());
  Put16(r + cover_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[cover_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[cover_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[cover_field::kPrintingOption] = ValueOfOption8(kPrintingOptionsMap, element.GetPrintingOptions());
  r[cover_field::kTray] = ValueOfOption8(kTrayMap, element.GetTray8Inserter());
  r[cover_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + cover_field::kCustomLength, element.GetCustomLength());
  Put16(r + cover_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPCoverRecordSize;
}

// Laid out like the cover record but with its own offsets, which is why the common fields are
// written again here. Quantity and page are cut to 16 bits.
size_t CSP_ListViewDisplayInfo::WriteInsertRecord(const CSPElement& element, BYTE* r) {
  r[0] = Kppf::kSPRecordInsert;
  r[1] = static_cast<BYTE>(Kppf::kSPInsertRecordSize);
  r[insert_field::kInsertOptions] = ValueOfOption8(kInsertOptionsMap, element.GetInsertOptions());
  Put16(r + insert_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[insert_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[insert_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[insert_field::kTray] = ValueOfOption8(kTrayMap, element.GetTray8Inserter());
  r[insert_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + insert_field::kQuantity, element.GetInsertQuantity());
  Put16(r + insert_field::kPage, element.GetInsertPage());
  Put16(r + insert_field::kCustomLength, element.GetCustomLength());
  Put16(r + insert_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPInsertRecordSize;
}

// Has no tray field; it carries the duplex option and the two page numbers instead, each cut to 16
// bits.
size_t CSP_ListViewDisplayInfo::WriteExceptionRecord(const CSPElement& element, BYTE* r) {
  r[0] = Kppf::kSPRecordException;
  r[1] = static_cast<BYTE>(Kppf::kSPExceptionRecordSize);
  Put16(r + exception_field::kPaperSize, ValueOfOption16(element.GetPaperSize()));
  r[exception_field::kPaperColor] = ValueOfOption8(kPaperColorMap, element.GetPaperColor());
  r[exception_field::kPaperType] = ValueOfOption8(kPaperTypeMap, element.GetPaperType());
  r[exception_field::kDuplex] = ValueOfOption8(kExceptionDuplexMap, element.GetExceptionDuplex());
  r[exception_field::kUnits] = ValueOfOption8(kUnitsMap, element.GetUnits());
  Put16(r + exception_field::kFirstPage, element.GetFirstPage());
  Put16(r + exception_field::kLastPage, element.GetLastPage());
  Put16(r + exception_field::kCustomLength, element.GetCustomLength());
  Put16(r + exception_field::kCustomWidth, element.GetCustomWidth());
  return Kppf::kSPExceptionRecordSize;
}

// ---- reading

bool CSP_ListViewDisplayInfo::ParseSummary(Kppf::IDataMgr* dataMgr, std::vector<BYTE> value) {
  // Tells the caller that nothing was done. m_valueHeld is needed because an empty m_value could
  // otherwise equal an empty value that was never loaded.
  if (m_valueHeld && value == m_value) return false;
  m_value = std::move(value);
  m_valueHeld = true;
  // Must come before the elements are made, since their option names are looked up in these maps.
  LoadOptionValueMaps(dataMgr);
  ClearElements(m_undo);
  ClearElements(m_elements);
  // The snapshot is gone with the list it belonged to: an Undo now would
  // empty the list read instead of giving back an earlier one.
  m_lastOperation = kSPOperationNone;
  m_listChanged = true;
  // A value no longer than the count field cannot hold a record.
  if (m_value.size() > Kppf::kSPRecordsOffset) {
    Kppf::ParseSpecialPageRecords(m_records, m_value.data(), static_cast<uint32_t>(m_value.size()));
  } else {
    m_records = {};
  }
  if (m_records.count == 0) return true;
  // The Create functions move the cursor through TakeEntry, one entry per round.
  while (m_records.cursor < m_records.entries.size()) {
    bool made = false;
    switch (m_records.entries[m_records.cursor].type) {
      case Kppf::kSPRecordFrontCover:
      case Kppf::kSPRecordBackCover:
        made = CreateCoverFromEntry();
        break;
      case Kppf::kSPRecordInsert:
        made = CreateInsertFromEntry();
        break;
      case Kppf::kSPRecordException:
        made = CreateExceptionFromEntry();
        break;
      default:  // the terminator
        break;
    }
    // The terminator's case does not move the cursor, so without this exit the loop would not end.
    if (!made) break;
  }
  return true;
}

// Returns the entry at the cursor and moves on, or null at the end. The pointer is into m_records
// and is good until the records are replaced.
const SpecialPageEntry* CSP_ListViewDisplayInfo::TakeEntry() {
  if (m_records.cursor >= m_records.entries.size()) return nullptr;
  return &m_records.entries[m_records.cursor++];
}

bool CSP_ListViewDisplayInfo::CreateCoverFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  // The caller passes on cover types alone, so whatever is not a back cover is a front cover.
  const int32_t kind = e->type == Kppf::kSPRecordBackCover ? kSPKindBackCover : kSPKindFrontCover;
  m_elements.push_back(std::make_unique<CSP_CoverElement>(
      OptionOfValue8(kCoverOptionsMap, e->coverOptions), OptionOfValue16(e->paperSize),
      OptionOfValue8(kPaperColorMap, e->paperColor), OptionOfValue8(kPaperTypeMap, e->paperType),
      OptionOfValue8(kPrintingOptionsMap, e->printingOptions),
      OptionOfValue8(kTrayMap, static_cast<uint8_t>(e->tray)), OptionOfValue8(kUnitsMap, e->units),
      e->customLength, e->customWidth, kind, kSPNotSelected));
  return true;
}

// A number without an option in its map becomes an empty name; the element is made all the same.
bool CSP_ListViewDisplayInfo::CreateInsertFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  m_elements.push_back(std::make_unique<CSP_InsertElement>(
      OptionOfValue8(kInsertOptionsMap, e->insertOptions), OptionOfValue16(e->paperSize),
      OptionOfValue8(kPaperColorMap, e->paperColor), OptionOfValue8(kPaperTypeMap, e->paperType),
      OptionOfValue8(kTrayMap, static_cast<uint8_t>(e->tray)), OptionOfValue8(kUnitsMap, e->units), e->quantity,
      e->page, e->customLength, e->customWidth, kSPNotSelected));
  return true;
}

bool CSP_ListViewDisplayInfo::CreateExceptionFromEntry() {
  const SpecialPageEntry* e = TakeEntry();
  if (!e) return false;
  auto element = std::make_unique<CSP_ExceptionElement>(
      OptionOfValue16(e->paperSize), OptionOfValue8(kPaperColorMap, e->paperColor),
      OptionOfValue8(kPaperTypeMap, e->paperType), OptionOfValue8(kUnitsMap, e->units), e->customLength,
      e->customWidth, kSPNotSelected);
  // Duplex and pages are not constructor arguments, so they are set before the element goes into
  // the list.
  element->SetExceptionDuplex(OptionOfValue8(kExceptionDuplexMap, e->exceptionDuplex));
  element->SetFirstPage(e->firstPage);
  element->SetLastPage(e->lastPage);
  m_elements.push_back(std::move(element));
  return true;
}

// ---- the value maps

void CSP_ListViewDisplayInfo::LoadOptionValueMaps(Kppf::IDataMgr* dataMgr) {
  // Without a data manager the maps keep what earlier loads put in them.
  if (!dataMgr) return;
  // The maps are not emptied first, so entries add up over repeated loads, and a number met again
  // gets the newer name.
  LoadByteValueMap(dataMgr, "CoverOptions", kCoverOptionsMap);
  LoadShortValueMap(dataMgr, "SPPaperSize");
  // Front and back cover features share one map. Where both give a name to the same number, the
  // one loaded later, the "2nd" or "BackCover" feature, stays.
  LoadShortValueMap(dataMgr, "SPPaperSize2nd");
  LoadByteValueMap(dataMgr, "SPPaperColor", kPaperColorMap);
  LoadByteValueMap(dataMgr, "SPPaperColor2nd", kPaperColorMap);
  LoadByteValueMap(dataMgr, "SPPaperType", kPaperTypeMap);
  LoadByteValueMap(dataMgr, "SPPaperType2nd", kPaperTypeMap);
  LoadByteValueMap(dataMgr, "CoverPrintingOptions", kPrintingOptionsMap);
  LoadByteValueMap(dataMgr, "BackCoverPrintingOptions", kPrintingOptionsMap);
  LoadByteValueMap(dataMgr, "InsertOptions", kInsertOptionsMap);
  LoadByteValueMap(dataMgr, "ExceptionDuplex", kExceptionDuplexMap);
  LoadByteValueMap(dataMgr, "SPTray8Inserter", kTrayMap);
  LoadByteValueMap(dataMgr, "SPTray8Inserter2nd", kTrayMap);
  LoadByteValueMap(dataMgr, "Units", kUnitsMap);
}

namespace {

// Each option of `feature` with its "*Value:" number, in option order.
template <class Store>
void ForEachOptionValue(Kppf::IDataMgr* dataMgr, const std::string& feature, Store store) {
  std::vector<std::string> options;
  // FAILED lets any success code through here, while the attribute below must return exactly S_OK.
  if (!dataMgr || FAILED(dataMgr->EnumOptions(feature, options, 0))) return;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    // An option without a number is left out; it can then not be found by name and would be
    // written as 0.
    if (dataMgr->GetOptionAttribute(feature, option, "*Value:", values) != S_OK || values.empty()) continue;
    int32_t number = 0;
    // Just the first value counts, and it must be a decimal number.
    if (!Kppf::ParseSignedDecimal(values.front().c_str(), number)) continue;
    store(number, option);
  }
}

}  // namespace

void CSP_ListViewDisplayInfo::LoadByteValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature, ValueMap map) {
  // Paper sizes have 16-bit numbers and live in m_paperSizes; cut to a byte, different sizes could
  // fall on the same key.
  if (map == kPaperSizeMap) return;
  ForEachOptionValue(dataMgr, feature, [this, map](int32_t number, const std::string& option) {
    // The number is cut to its low 8 bits to match the one-byte field: -1 becomes 255 and 256
    // becomes 0.
    m_byteMaps[map][static_cast<uint8_t>(number)] = option;
  });
}

void CSP_ListViewDisplayInfo::LoadShortValueMap(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  ForEachOptionValue(dataMgr, feature, [this](int32_t number, const std::string& option) {
    // The key is signed, as are the arguments of the lookups, so a negative number is found again
    // when a record is read.
    m_paperSizes[static_cast<int16_t>(number)] = option;
  });
}

uint8_t CSP_ListViewDisplayInfo::ValueOfOption8(ValueMap map, const std::string& option) const {
  // The map is ordered by number: the first match is the smallest.
  for (const auto& [number, name] : m_byteMaps[map])
    if (name == option) return number;
  // The same result as for an option whose number is 0, so callers cannot tell the two apart.
  return 0;
}

// Like ValueOfOption8, but the keys are signed: if a size has several numbers, a negative one
// comes before a positive one.
int16_t CSP_ListViewDisplayInfo::ValueOfOption16(const std::string& option) const {
  for (const auto& [number, name] : m_paperSizes)
    if (name == option) return number;
  return 0;
}

// An unknown number gives an empty name. Written back, an empty name that is not in the map
// becomes 0, so the original number is not kept.
std::string CSP_ListViewDisplayInfo::OptionOfValue8(ValueMap map, uint8_t value) const {
  const auto it = m_byteMaps[map].find(value);
  return it != m_byteMaps[map].end() ? it->second : std::string();
}

// Uses find rather than operator[], which would add an empty entry and is not available in a const
// method.
std::string CSP_ListViewDisplayInfo::OptionOfValue16(int16_t value) const {
  const auto it = m_paperSizes.find(value);
  return it != m_paperSizes.end() ? it->second : std::string();
}

}  // namespace sheetui
