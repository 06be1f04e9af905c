// kp-fuzz-link: sheetui_core
// Special-pages values and what the list model does with them. The input
// is a little-endian 16-bit length n, n bytes of a "SpecialPagesSummary"
// value, and a script of list operations (the rest).
//
// The value goes through the record parser both plug-ins use, into the
// list model's elements and their texts, and is written back: the parse
// gives one element per record and a terminator, or nothing; a value of at
// most 8283 bytes (what the setting holds) written from its elements fits
// the 8283 bytes, parses back to the same elements and writes the same
// bytes again.
//
// The script then runs operations on a model loaded from the value, as the
// special-pages tab and its dialogs call them (selections, settings the
// dialogs leave, Add and Edit, delete, delete all, undo, moves, reloads),
// and checks after each step: a refusal leaves the list and the undo
// snapshot exactly as they were; a list in print order (covers at the
// ends, Before inserts behind the front cover, After inserts and
// exceptions by page, exceptions apart and joined where equal settings
// touch, within the limits) stays so; Undo gives back the snapshot; a value
// the model wrote reloads as no change and, while its numbers fit 16 bits,
// parses back to the same list.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "framework/settings/special_page_records.h"
#include "fuzz/fuzz_support.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace {

using sheetui::CSP_ListViewDisplayInfo;
using sheetui::CSPElement;
using sheetui::SPElementList;
using sheetui::testing::ScriptedDataMgr;

// The data manager as the run starts each input: the special-page options
// (with a twin that renames a number and one that gives a name a second
// number), the texts, and dialog settings the maps can name (so the values
// written parse back to the same options).
const ScriptedDataMgr& Baseline() {
  static const ScriptedDataMgr dm = [] {
    ScriptedDataMgr m;
    sheetui::testing::AddSpecialPageOptions(m);
    m.AddOption("SPPaperSize2nd", "BackA4", u"Back A4", "9");
    m.AddOption("SPPaperColor2nd", "Blue", u"Blue", "3");
    m.strings = {{54435, u"Front"}, {54436, u"Back"}, {54437, u"Cover"}, {54438, u"Sheets "},
                 {54439, u"Insert"}, {54440, u"Exception"}, {54444, u"Custom "}, {54445, u"Custom "}};
    m.featureNames = {{"SPTray8Inserter", u"Inserter"}, {"Parentheses_Left", u"("}, {"Parentheses_Right", u")"}};
    sheetui::testing::SetSpecialPageSettings(m);
    m.current["SPPaperSize"] = "A3";  // "A4" has lost its number to "BackA4"
    m.current["CoverPrintingOptions"] = "Printed";
    m.current["BackCoverPrintingOptions"] = "PrintOnBack";
    m.current["DecimalComma"] = ",";
    m.current["NumberInSequence"] = "12";
    return m;
  }();
  return dm;
}

// The value's own checks (parser, elements, writer), as before the script.
void CheckValue(const std::vector<BYTE>& value, ScriptedDataMgr& dm) {
  const size_t size = value.size();
  Kppf::SpecialPageRecordList records;
  const int32_t count = Kppf::ParseSpecialPageRecords(records, value.data(), static_cast<uint32_t>(value.size()));
  kpfuzz::Check(count >= 0 && records.cursor == 0 && records.count == count);
  if (!records.entries.empty()) {
    kpfuzz::Check(records.entries.size() == static_cast<size_t>(count) + 1);
    kpfuzz::Check(records.entries.back().type == Kppf::kSPRecordEnd);
    for (size_t i = 0; i + 1 < records.entries.size(); ++i) {
      const Kppf::SpecialPageEntry& e = records.entries[i];
      kpfuzz::Check(e.type >= Kppf::kSPRecordFrontCover && e.type <= Kppf::kSPRecordException);
      kpfuzz::Check((e.type == Kppf::kSPRecordException) == (e.tray == Kppf::kSPExceptionTray));
    }
  } else {
    kpfuzz::Check(count == 0);
  }

  CSP_ListViewDisplayInfo model;
  kpfuzz::Check(model.ParseSummary(&dm, value));
  const size_t elements = model.Elements().size();
  kpfuzz::Check(elements == (size > 4 ? static_cast<size_t>(count) : 0));
  for (const auto& element : model.Elements()) {
    (void)element->GetPagesText(&dm);
    (void)element->GetKindText(&dm);
    (void)element->GetSettingsText(&dm);
    kpfuzz::Check(!element->IsDifferent(element->Clone().get()));
  }

  DWORD builtSize = 0;
  const BYTE* built = model.BuildSummary(builtSize);
  kpfuzz::Check(builtSize == Kppf::kSpecialPagesSummarySize);
  const std::vector<BYTE> written(built, built + builtSize);
  if (size > Kppf::kSpecialPagesSummarySize) return;

  // Each record written is no longer than the one read, so all fit.
  CSP_ListViewDisplayInfo again;
  kpfuzz::Check(again.ParseSummary(&dm, written));
  kpfuzz::Check(again.Elements().size() == elements);
  auto a = model.Elements().begin();
  for (const auto& b : again.Elements()) {
    kpfuzz::Check(!(*a)->IsDifferent(b.get()));
    ++a;
  }
  DWORD rewrittenSize = 0;
  const BYTE* rewritten = again.BuildSummary(rewrittenSize);
  kpfuzz::Check(std::vector<BYTE>(rewritten, rewritten + rewrittenSize) == written);
}

// ---- the list's invariants

bool IsBeforeInsert(const CSPElement& e) {
  return e.GetKind() == sheetui::kSPKindInsert && e.GetInsertPage() == 0 && e.GetInsertOptions() == "Before";
}

// Whether `list` is in print order and within the model's limits.
bool InPrintOrder(const SPElementList& list, ScriptedDataMgr& dm) {
  std::vector<const CSPElement*> all;
  for (const auto& e : list) all.push_back(e.get());
  size_t i = 0, end = all.size();
  const bool front = !all.empty() && all.front()->GetKind() == sheetui::kSPKindFrontCover;
  if (front) ++i;
  if (end > i && all.back()->GetKind() == sheetui::kSPKindBackCover) --end;
  if (front)
    for (size_t k = i; k < end; ++k)
      if (IsBeforeInsert(*all[k])) return false;
  while (i < end && IsBeforeInsert(*all[i])) ++i;
  // The middle: After inserts and exceptions by (page, exceptions first).
  int64_t lastKey = INT64_MIN;
  const CSPElement* lastException = nullptr;
  size_t inserts = 0, exceptions = 0;
  for (size_t k = i; k < end; ++k) {
    const CSPElement& e = *all[k];
    int64_t key = 0;
    if (e.GetKind() == sheetui::kSPKindInsert) {
      if (e.GetInsertOptions() != "After" || e.GetInsertPage() < 1) return false;
      key = int64_t{e.GetInsertPage()} * 2 + 1;
    } else if (e.GetKind() == sheetui::kSPKindException) {
      if (e.GetFirstPage() > e.GetLastPage()) return false;
      if (lastException) {
        if (e.GetFirstPage() <= lastException->GetLastPage()) return false;
        if (int64_t{e.GetFirstPage()} == int64_t{lastException->GetLastPage()} + 1 &&
            e.GetSettingsText(&dm) == lastException->GetSettingsText(&dm))
          return false;
      }
      lastException = &e;
      key = int64_t{e.GetFirstPage()} * 2;
    } else {
      return false;  // a cover in the middle
    }
    if (key < lastKey) return false;
    lastKey = key;
  }
  for (const auto& e : list) {
    inserts += e->GetKind() == sheetui::kSPKindInsert;
    exceptions += e->GetKind() == sheetui::kSPKindException;
  }
  return inserts <= sheetui::kSPMaxInserts && exceptions <= sheetui::kSPMaxExceptions;
}

struct Picture {
  std::vector<const CSPElement*> objects;
  std::vector<std::unique_ptr<CSPElement>> copies;
};

Picture Take(const SPElementList& list) {
  Picture p;
  for (const auto& e : list) {
    p.objects.push_back(e.get());
    p.copies.push_back(e->Clone());
  }
  return p;
}

bool Same(const Picture& p, const SPElementList& list) {
  if (list.size() != p.objects.size()) return false;
  size_t i = 0;
  for (const auto& e : list) {
    if (e.get() != p.objects[i] || e->IsDifferent(p.copies[i].get()) ||
        e->GetSelectionState() != p.copies[i]->GetSelectionState())
      return false;
    ++i;
  }
  return true;
}

bool SameContents(const Picture& p, const SPElementList& list) {
  if (list.size() != p.copies.size()) return false;
  size_t i = 0;
  for (const auto& e : list)
    if (e->IsDifferent(p.copies[i++].get())) return false;
  return true;
}

// Whether every number of `list` fits its 16-bit record field.
bool Fits16Bits(const SPElementList& list) {
  auto fits = [](int32_t v) { return v >= 0 && v <= 0xFFFF; };
  for (const auto& e : list) {
    if (!fits(e->GetCustomLength()) || !fits(e->GetCustomWidth())) return false;
    if (e->GetKind() == sheetui::kSPKindInsert && (!fits(e->GetInsertPage()) || !fits(e->GetInsertQuantity())))
      return false;
    if (e->GetKind() == sheetui::kSPKindException && (!fits(e->GetFirstPage()) || !fits(e->GetLastPage())))
      return false;
  }
  return true;
}

// ---- the script

class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Dialog settings the script may set, each with the values it may take.
struct Setting {
  const char* feature;
  std::vector<const char*> values;
};

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = {
      {"SPPaperSize", {"A3", "BackA4", "SpecifySize"}},
      {"SPPaperSize2nd", {"A3", "BackA4", "SpecifySize"}},
      {"SPPaperColor", {"White", "Blue", "Custom1"}},
      {"SPPaperType", {"Plain", "Tab2", "Custom1"}},
      {"SPTray8Inserter", {"Off", "On"}},
      {"Units", {"Millimeter", "Inches", "Point"}},
      {"InsertOptions", {"After", "Before"}},
      {"InsertQuantity", {"1", "2", "700"}},
      {"ExceptionDuplex", {"None", "Simplex"}},
      {"SPCustomPageWidth", {"0", "2100", "65535"}},
      {"SPPaperSizeNoChange", {"Off", "On"}},
      {"SPPaperColorNoChange", {"Off", "On"}},
      {"ExceptionDuplexNoChange", {"Off", "On"}},
      {"NumberInSequence", {"12", "3"}},
  };
  return settings;
}

// A page list of up to six characters of digits, hyphens, commas, blanks.
std::string PageList(Script& script) {
  static const char kChars[] = "0123456789-, 9";
  std::string text;
  for (int n = script.Next() % 7; n > 0; --n) text += kChars[script.Next() % (sizeof kChars - 1)];
  return text;
}

class Run {
 public:
  explicit Run(ScriptedDataMgr& dm) : dm_(dm) {}

  void Step(Script& script) {
    const uint8_t op = script.Next() % 16;
    const bool orderedBefore = InPrintOrder(model_.Elements(), dm_);
    const size_t insertsBefore = Count(sheetui::kSPKindInsert), exceptionsBefore = Count(sheetui::kSPKindException);
    const Picture list = Take(model_.Elements());
    const Picture snapshot = Take(model_.UndoSnapshot());
    int32_t code = sheetui::kSPPlaced;
    bool checkOrder = true;  // false after the steps that bring back an older list
    model_.SetListChanged(false);
    switch (op) {
      case 0: {  // the list view writes its rows' selection
        const uint8_t mask = script.Next();
        size_t i = 0;
        for (const auto& e : model_.Elements())
          e->SetSelectionState(mask >> (i++ % 8) & 1 ? sheetui::kSPSelected : sheetui::kSPNotSelected);
        model_.LinkCoverSelection();
        break;
      }
      case 1: {
        static const char* const kCovers[] = {"None", "FrontOnly", "BackOnly", "Both", "BothDifferent", "Sideways"};
        dm_.current["CoverOptions"] = kCovers[script.Next() % 6];
        code = Dialog(sheetui::kSPDialogAddCovers, sheetui::kSPOperationAddCovers,
                      [this] { return model_.AddCovers(&dm_); });
        break;
      }
      case 2:
        dm_.current[script.Next() & 1 ? "ExceptionPages" : "InsertPages"] = PageList(script);
        break;
      case 3: {
        const Setting& s = Settings()[script.Next() % Settings().size()];
        dm_.current[s.feature] = s.values[script.Next() % s.values.size()];
        break;
      }
      case 4: {
        static const char* const kMax[] = {"999", "65535", "2147483647", "-1", "300"};
        dm_.featureAttributes[{script.Next() & 1 ? "ExceptionPages" : "InsertPages", "*MaxValue:"}] = {
            kMax[script.Next() % 5]};
        break;
      }
      case 5:
        if (model_.CanAddInserts())
          code = Dialog(sheetui::kSPDialogAddInserts, sheetui::kSPOperationAddInserts,
                        [this] { return model_.AddInserts(&dm_); });
        break;
      case 6:
        if (model_.CanAddExceptions())
          code = Dialog(sheetui::kSPDialogAddExceptions, sheetui::kSPOperationAddExceptions,
                        [this] { return model_.AddExceptions(&dm_); });
        break;
      case 7:
        code = Edit();
        break;
      case 8:
        if (model_.CanDelete() && model_.DeleteSelectedCommand(&dm_)) Done(sheetui::kSPOperationDelete);
        break;
      case 9:
        if (model_.CanDeleteAll() && model_.DeleteAllCommand(&dm_)) Done(sheetui::kSPOperationDeleteAll);
        break;
      case 10:
        if (model_.CanUndo(&dm_)) {
          kpfuzz::Check(model_.Undo(&dm_));
          // The snapshot, with the selection Undo chose.
          kpfuzz::Check(SameContents(snapshot, model_.Elements()) && model_.UndoSnapshot().empty());
          Done(sheetui::kSPOperationUndo);
          checkOrder = false;
        }
        break;
      case 11:
        if (model_.CanMoveUp(&dm_) && model_.MoveUp()) Done(sheetui::kSPOperationMove);
        break;
      case 12:
        if (model_.CanMoveDown(&dm_) && model_.MoveDown()) Done(sheetui::kSPOperationMove);
        break;
      case 13: {  // the tab activated again: the value it wrote is no change
        model_.LoadSummary(&dm_);
        kpfuzz::Check(Same(list, model_.Elements()) && Same(snapshot, model_.UndoSnapshot()));
        break;
      }
      case 14:
        CheckRoundTrip();
        break;
      default:  // the list view destroyed and made again
        model_.Reset();
        model_.LoadSummary(&dm_);
        checkOrder = false;
        break;
    }
    if (code != sheetui::kSPPlaced) {
      kpfuzz::Check(Same(list, model_.Elements()) && Same(snapshot, model_.UndoSnapshot()));
      kpfuzz::Check(!model_.IsListChanged());
    }
    if (!checkOrder) return;
    if (orderedBefore) kpfuzz::Check(InPrintOrder(model_.Elements(), dm_));
    // No operation makes more inserts or exceptions than the limits allow.
    kpfuzz::Check(Count(sheetui::kSPKindInsert) <= std::max(insertsBefore, sheetui::kSPMaxInserts));
    kpfuzz::Check(Count(sheetui::kSPKindException) <= std::max(exceptionsBefore, sheetui::kSPMaxExceptions));
  }

  void Load(const std::vector<BYTE>& value) {
    dm_.stored["SpecialPagesSummary"] = value;
    model_.LoadSummary(&dm_);
  }

 private:
  size_t Count(int32_t kind) const {
    return static_cast<size_t>(std::count_if(model_.Elements().begin(), model_.Elements().end(),
                                             [kind](const auto& e) { return e->GetKind() == kind; }));
  }

  // An Add dialog's OK with the dialog context set: on 0 the caller's
  // write, the last operation recorded (for covers only when the list
  // changed); any other code leaves the dialog open, then cancelled.
  template <class Operation>
  int32_t Dialog(int32_t context, int32_t operation, Operation run) {
    model_.SetDialogContext(&context);
    const int32_t code = run();
    const int32_t none = sheetui::kSPDialogNone;
    model_.SetDialogContext(&none);
    if (code == sheetui::kSPPlaced && (operation != sheetui::kSPOperationAddCovers || model_.IsListChanged()))
      Done(operation);
    return code;
  }

  int32_t Edit() {
    if (!model_.CanEdit()) return sheetui::kSPPlaced;
    int32_t count = 0;
    const int32_t kind = model_.GetSelectionKind(count);
    auto edit = [this, kind] {
      if (kind == sheetui::kSPKindInsert) return model_.EditInserts(&dm_);
      if (kind == sheetui::kSPKindException) return model_.EditExceptions(&dm_);
      return model_.AddCovers(&dm_);
    };
    const int32_t context = sheetui::kSPDialogEdit;
    model_.SetDialogContext(&context);
    const int32_t code = edit();
    const int32_t none = sheetui::kSPDialogNone;
    model_.SetDialogContext(&none);
    if (code == sheetui::kSPPlaced && model_.IsListChanged()) Done(sheetui::kSPOperationEdit);
    return code;
  }

  // What the tab's commands do after a change: the code, the value built
  // and written.
  void Done(int32_t operation) {
    model_.SetLastOperation(&operation);
    DWORD size = 0;
    const BYTE* data = model_.BuildSummary(size);
    kpfuzz::Check(size == Kppf::kSpecialPagesSummarySize);
    dm_.stored["SpecialPagesSummary"].assign(data, data + size);
  }

  void CheckRoundTrip() {
    if (Count(sheetui::kSPKindInsert) > sheetui::kSPMaxInserts ||
        Count(sheetui::kSPKindException) > sheetui::kSPMaxExceptions || !Fits16Bits(model_.Elements()))
      return;
    size_t covers = 0;
    for (const auto& e : model_.Elements())
      covers += e->GetKind() == sheetui::kSPKindFrontCover || e->GetKind() == sheetui::kSPKindBackCover;
    if (covers > 2) return;
    // Built as the callers build it, so also written as they write it (the
    // model's held copy is the value built).
    DWORD size = 0;
    const BYTE* data = model_.BuildSummary(size);
    dm_.stored["SpecialPagesSummary"].assign(data, data + size);
    CSP_ListViewDisplayInfo reader;
    kpfuzz::Check(reader.ParseSummary(&dm_, std::vector<BYTE>(data, data + size)));
    kpfuzz::Check(SameContents(Take(model_.Elements()), reader.Elements()));
  }

  ScriptedDataMgr& dm_;
  CSP_ListViewDisplayInfo model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 + 2 * Kppf::kSpecialPagesSummarySize + 3 * 64) return 0;
  ScriptedDataMgr dm = Baseline();
  size_t length = size >= 2 ? static_cast<size_t>(data[0] | data[1] << 8) : 0;
  const uint8_t* valueData = data + std::min<size_t>(size, 2);
  length = std::min(length, size - std::min<size_t>(size, 2));
  const std::vector<BYTE> value(valueData, valueData + length);
  CheckValue(value, dm);

  // At most 64 steps: each may touch every element of a full list.
  Script script(valueData + length, std::min<size_t>(size - (valueData + length - data), 3 * 64));
  Run run(dm);
  run.Load(value);
  for (int steps = 0; script.More() && steps < 64; ++steps) run.Step(script);
  return 0;
}
