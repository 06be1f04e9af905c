// The placement rules of the special-pages list: how the settings of the
// three Add dialogs become covers, inserts and exceptions, and where each
// goes in the list (the ordering rule is in the header).
//
// Every operation that can refuse checks or builds its result before the
// list changes, so a refusal leaves the list and the undo snapshot as they
// were, down to the element objects.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/specialpages/page_ranges.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

constexpr char kBefore[] = "Before";
constexpr char kAfter[] = "After";
constexpr char kOff[] = "Off";

// The settings the Add dialogs leave behind.
constexpr char kCoverOptions[] = "CoverOptions";
constexpr char kInsertOptions[] = "InsertOptions";
constexpr char kInsertPages[] = "InsertPages";
constexpr char kInsertQuantity[] = "InsertQuantity";
constexpr char kExceptionPages[] = "ExceptionPages";
constexpr char kExceptionDuplex[] = "ExceptionDuplex";
constexpr char kUnits[] = "Units";

// A page range resolved against the largest page, in 64 bits so that no
// count or end overflows.
struct Pages {
  int64_t first;
  int64_t last;
};

std::string ReadOption(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::string option;
  if (dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

int32_t ReadInt(Kppf::IDataMgr* dataMgr, const char* feature) {
  int32_t value = 0;
  if (dataMgr->GetCurrentOptionInt(feature, value) != S_OK) value = 0;
  return value;
}

bool IsOff(Kppf::IDataMgr* dataMgr, const char* feature) { return ReadOption(dataMgr, feature) == kOff; }

// The largest page of a page-list feature, its "*MaxValue:". A description
// that gives none (or no number) sets no limit below the largest 32-bit
// page: pages named one by one are taken, an open end is then refused as
// too many.
int64_t ReadMaxPage(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::vector<std::string> values;
  int32_t max = PageRange::kOpenEnd;
  if (dataMgr->GetFeatureAttribute(feature, "*MaxValue:", values) == S_OK && !values.empty()) {
    int32_t parsed = 0;
    if (Kppf::ParseSignedDecimal(values.front().c_str(), parsed)) max = parsed;
  }
  return max;
}

// The ranges of a page-list setting: an open start is page 1, an open end
// the largest page. A range whose last page lies before its first names no
// page and is dropped.
std::vector<Pages> ReadPages(Kppf::IDataMgr* dataMgr, const char* feature, int64_t max) {
  std::vector<PageRange> ranges;
  ParsePageRanges(ReadOption(dataMgr, feature), ranges);
  std::vector<Pages> pages;
  for (const PageRange& r : ranges) {
    const Pages p{r.first == PageRange::kOpenStart ? 1 : int64_t{r.first},
                  r.last == PageRange::kOpenEnd ? max : int64_t{r.last}};
    if (p.last >= p.first) pages.push_back(p);
  }
  return pages;
}

bool IsSelected(const std::unique_ptr<CSPElement>& e) { return e->GetSelectionState() == kSPSelected; }

bool IsAfterInsert(const CSPElement& e) { return e.GetKind() == kSPKindInsert && e.GetInsertOptions() == kAfter; }

size_t CountKind(const SPElementList& list, int32_t kind) {
  size_t count = 0;
  for (const std::unique_ptr<CSPElement>& e : list)
    if (e->GetKind() == kind) ++count;
  return count;
}

SPElementList CloneAll(const SPElementList& list) {
  SPElementList clones;
  for (const std::unique_ptr<CSPElement>& e : list) clones.push_back(e->Clone());
  return clones;
}

// Puts `e` into `group` (in order of first page) behind the members whose
// first page is not larger.
void InsertByFirstPage(SPElementList& group, std::unique_ptr<CSPElement> e) {
  auto at = group.begin();
  while (at != group.end() && !IsFirstPageLess(e.get(), at->get())) ++at;
  group.insert(at, std::move(e));
}

}  // namespace

struct SPElementSettings {
  std::string paperSize;
  std::string paperColor;
  std::string paperType;
  std::string tray;
  std::string units;
  int32_t quantity = 0;
  int32_t customLength = 0;
  int32_t customWidth = 0;
};

namespace {

using Settings = SPElementSettings;

// The paper of a new element from the front-cover settings, or from their
// "2nd" twins for a back cover; "Units" in force now.
void ReadPaper(Kppf::IDataMgr* dataMgr, bool back, Settings& s) {
  const std::string twin = back ? "2nd" : "";
  s.paperSize = ReadOption(dataMgr, ("SPPaperSize" + twin).c_str());
  s.paperColor = ReadOption(dataMgr, ("SPPaperColor" + twin).c_str());
  s.paperType = ReadOption(dataMgr, ("SPPaperType" + twin).c_str());
  s.customLength = ReadInt(dataMgr, ("SPCustomPageLength" + twin).c_str());
  s.customWidth = ReadInt(dataMgr, ("SPCustomPageWidth" + twin).c_str());
  s.units = ReadOption(dataMgr, kUnits);
}

Settings ReadInsertSettings(Kppf::IDataMgr* dataMgr) {
  Settings s;
  ReadPaper(dataMgr, false, s);
  s.tray = ReadOption(dataMgr, "SPTray8Inserter");
  s.quantity = ReadInt(dataMgr, kInsertQuantity);
  return s;
}

std::unique_ptr<CSPElement> MakeCover(Kppf::IDataMgr* dataMgr, const std::string& coverOptions, bool back) {
  Settings s;
  ReadPaper(dataMgr, back, s);
  const std::string printing = ReadOption(dataMgr, back ? "BackCoverPrintingOptions" : "CoverPrintingOptions");
  const std::string tray = ReadOption(dataMgr, back ? "SPTray8Inserter2nd" : "SPTray8Inserter");
  return std::make_unique<CSP_CoverElement>(coverOptions, s.paperSize, s.paperColor, s.paperType, printing, tray,
                                            s.units, s.customLength, s.customWidth,
                                            back ? kSPKindBackCover : kSPKindFrontCover, kSPNotSelected);
}

std::unique_ptr<CSPElement> MakeInsert(const Settings& s, const char* insertOptions, int32_t page) {
  return std::make_unique<CSP_InsertElement>(insertOptions, s.paperSize, s.paperColor, s.paperType, s.tray, s.units,
                                             s.quantity, page, s.customLength, s.customWidth, kSPNotSelected);
}

}  // namespace

void CSP_ListViewDisplayInfo::ResetCoverPrintingOptions(Kppf::IDataMgr* dataMgr) {
  for (const char* feature : {"CoverPrintingOptions", "BackCoverPrintingOptions"}) {
    std::vector<std::string> values;
    if (dataMgr->GetFeatureAttribute(feature, "DefaultOption", values) == S_OK && !values.empty())
      dataMgr->SetCurrentOption(feature, values.front());
  }
}

SPElementList::iterator CSP_ListViewDisplayInfo::FindSelected(int32_t kind) {
  const bool cover = kind == kSPKindFrontCover || kind == kSPKindBackCover;
  for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
    if (!IsSelected(*it)) continue;
    const int32_t k = (*it)->GetKind();
    if (cover ? k == kSPKindFrontCover || k == kSPKindBackCover : k == kind) return it;
  }
  return m_elements.end();
}

// ---- covers

int32_t CSP_ListViewDisplayInfo::AddCovers(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return kSPPlaced;
  const std::string options = ReadOption(dataMgr, kCoverOptions);
  if (options == "None") {
    RemoveCovers();
  } else if (options == "FrontOnly") {
    SetFrontCover(MakeCover(dataMgr, options, false));
  } else if (options == "BackOnly") {
    SetBackCover(MakeCover(dataMgr, options, true));
  } else if (options == "Both" || options == "BothDifferent") {
    SetBothCovers(MakeCover(dataMgr, options, false), MakeCover(dataMgr, options, true));
  }
  return kSPPlaced;
}

bool CSP_ListViewDisplayInfo::RemoveFrontOnlyCover() {
  if (!HasFrontCover() || m_elements.front()->GetCoverOptions() != "FrontOnly") return false;
  m_elements.pop_front();
  m_listChanged = true;
  return true;
}

void CSP_ListViewDisplayInfo::RemoveCovers() {
  const bool front = HasFrontCover();
  const bool back = HasBackCover();
  if (!front && !back) return;
  SaveUndoSnapshot();
  if (front) m_elements.pop_front();
  if (HasBackCover()) m_elements.pop_back();
  m_listChanged = true;
}

void CSP_ListViewDisplayInfo::SetFrontCover(std::unique_ptr<CSPElement> cover) {
  const bool front = HasFrontCover();
  const bool back = HasBackCover();
  if (front && !back && !cover->IsDifferent(m_elements.front().get())) return;
  SaveUndoSnapshot();
  if (back) m_elements.pop_back();
  if (front)
    m_elements.pop_front();
  else
    RemoveLeadingBeforeInserts();  // they cannot stand behind a front cover
  m_elements.push_front(std::move(cover));
  m_listChanged = true;
}

void CSP_ListViewDisplayInfo::SetBackCover(std::unique_ptr<CSPElement> cover) {
  const bool front = HasFrontCover();
  const bool back = HasBackCover();
  if (back && !front && !cover->IsDifferent(m_elements.back().get())) return;
  SaveUndoSnapshot();
  if (front) m_elements.pop_front();
  if (back) m_elements.pop_back();
  m_elements.push_back(std::move(cover));
  m_listChanged = true;
}

void CSP_ListViewDisplayInfo::SetBothCovers(std::unique_ptr<CSPElement> front, std::unique_ptr<CSPElement> back) {
  const bool hasFront = HasFrontCover();
  const bool hasBack = HasBackCover();
  if (hasFront && hasBack && !front->IsDifferent(m_elements.front().get()) &&
      !back->IsDifferent(m_elements.back().get()))
    return;
  SaveUndoSnapshot();
  if (hasFront)
    m_elements.pop_front();
  else
    RemoveLeadingBeforeInserts();
  if (hasBack) m_elements.pop_back();
  m_elements.push_front(std::move(front));
  m_elements.push_back(std::move(back));
  m_listChanged = true;
}

void CSP_ListViewDisplayInfo::RemoveLeadingBeforeInserts() {
  while (!m_elements.empty() && m_elements.front()->GetKind() == kSPKindInsert &&
         m_elements.front()->GetInsertPage() == 0)
    m_elements.pop_front();
}

// ---- inserts

int32_t CSP_ListViewDisplayInfo::AddInserts(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return kSPPageLimit;
  const Settings settings = ReadInsertSettings(dataMgr);
  ResetCoverPrintingOptions(dataMgr);
  const size_t inserts = CountKind(m_elements, kSPKindInsert);

  if (ReadOption(dataMgr, kInsertOptions) == kBefore) {
    // One insert before the first page (none behind a front cover); its
    // page list plays no part.
    if (!HasFrontCover() && inserts >= kSPMaxInserts) return kSPPageLimit;
    SaveUndoSnapshot();
    AddLeadingInsert(settings);
    m_listChanged = true;
    return kSPPlaced;
  }

  const int64_t max = ReadMaxPage(dataMgr, kInsertPages);
  if (max < 0) return kSPPageLimit;
  const std::vector<Pages> ranges = ReadPages(dataMgr, kInsertPages, max);
  // Page 0 of a range is its Before insert, so every page counts one.
  int64_t total = static_cast<int64_t>(inserts);
  for (const Pages& r : ranges) {
    total += r.last - r.first + 1;
    if (total > static_cast<int64_t>(kSPMaxInserts)) return kSPPageLimit;
  }

  SaveUndoSnapshot();
  for (const Pages& r : ranges)
    for (int64_t page = std::max<int64_t>(r.first, 1); page <= r.last; ++page)
      AddInsertAfterPage(settings, static_cast<int32_t>(page));
  for (const Pages& r : ranges)
    if (r.first == 0) AddLeadingInsert(settings);
  m_listChanged = true;
  return kSPPlaced;
}

void CSP_ListViewDisplayInfo::AddInsertAfterPage(const SPElementSettings& settings, int32_t page) {
  auto at = m_elements.begin();
  for (; at != m_elements.end(); ++at) {
    const CSPElement& e = **at;
    const int32_t kind = e.GetKind();
    if (kind == kSPKindBackCover) break;
    if (IsAfterInsert(e) && e.GetInsertPage() > page) break;
    if (kind == kSPKindException && e.GetFirstPage() > page) break;
  }
  m_elements.insert(at, MakeInsert(settings, kAfter, page));
}

void CSP_ListViewDisplayInfo::AddLeadingInsert(const SPElementSettings& settings) {
  if (HasFrontCover()) return;
  auto at = m_elements.begin();
  if (!m_elements.empty() && m_elements.front()->GetKind() == kSPKindInsert) {
    // Behind the Before inserts already there.
    while (at != m_elements.end() && (*at)->GetKind() == kSPKindInsert && (*at)->GetInsertOptions() == kBefore) ++at;
  }
  m_elements.insert(at, MakeInsert(settings, kBefore, 0));
}

int32_t CSP_ListViewDisplayInfo::EditInserts(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return kSPPageLimit;
  const Settings settings = ReadInsertSettings(dataMgr);
  ResetCoverPrintingOptions(dataMgr);
  int32_t count = 0;
  if (GetSelectionKind(count) != kSPKindInsert) return kSPWrongSelection;

  if (count == 1) {
    const auto selected = FindSelected(kSPKindInsert);
    if (selected == m_elements.end()) return kSPSelectedNotFound;
    if (IsInsertPageChanged(dataMgr, selected->get())) {
      // Added anew at its new page. AddInserts refuses before it changes
      // anything, so on a refusal the insert goes back where it stood.
      SPElementList before = CloneAll(m_elements);
      const auto next = std::next(selected);
      SPElementList taken;
      taken.splice(taken.end(), m_elements, selected);
      const int32_t result = AddInserts(dataMgr);
      if (result != kSPPlaced) {
        m_elements.splice(next, taken);
        return result;
      }
      m_undo.swap(before);  // Undo gives back the list as it was before the edit
      m_listChanged = true;
      return kSPPlaced;
    }
  }

  SaveUndoSnapshot();
  const bool size = IsOff(dataMgr, "SPPaperSizeNoChange");
  const bool color = IsOff(dataMgr, "SPPaperColorNoChange");
  const bool type = IsOff(dataMgr, "SPPaperTypeNoChange");
  for (const std::unique_ptr<CSPElement>& e : m_elements) {
    if (!IsSelected(e) || e->GetKind() != kSPKindInsert) continue;
    if (size) e->SetPaperSize(settings.paperSize);
    if (color) e->SetPaperColor(settings.paperColor);
    if (type) e->SetPaperType(settings.paperType);
    e->SetInsertQuantity(settings.quantity);
    e->SetTray8Inserter(settings.tray);
    e->SetCustomLength(settings.customLength);
    e->SetCustomWidth(settings.customWidth);
  }
  m_listChanged = true;
  return kSPPlaced;
}

// ---- exceptions

int32_t CSP_ListViewDisplayInfo::AddExceptions(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return kSPPageLimit;
  Settings paper;
  ReadPaper(dataMgr, false, paper);
  const std::string duplex = ReadOption(dataMgr, kExceptionDuplex);
  ResetCoverPrintingOptions(dataMgr);
  auto exception = std::make_unique<CSP_ExceptionElement>(paper.paperSize, paper.paperColor, paper.paperType,
                                                          paper.units, paper.customLength, paper.customWidth,
                                                          kSPNotSelected);
  exception->SetExceptionDuplex(duplex);
  const std::unique_ptr<CSPElement> pattern = std::move(exception);
  const std::u16string settingsText = pattern->GetSettingsText(dataMgr);

  const int64_t max = ReadMaxPage(dataMgr, kExceptionPages);
  if (max < 0) return kSPPageLimit;

  // The new exceptions are worked out on copies of the list's: those of
  // the same settings text form the group, the others the rest.
  SPElementList group, rest;
  for (const std::unique_ptr<CSPElement>& e : m_elements) {
    if (e->GetKind() != kSPKindException) continue;
    (e->GetSettingsText(dataMgr) == settingsText ? group : rest).push_back(e->Clone());
  }
  for (const Pages& r : ReadPages(dataMgr, kExceptionPages, max)) {
    std::unique_ptr<CSPElement> e = pattern->Clone();
    e->SetFirstPage(static_cast<int32_t>(r.first));
    e->SetLastPage(static_cast<int32_t>(r.last));
    group.push_back(std::move(e));
  }
  MergeExceptionRanges(dataMgr, group);
  CutExceptionRanges(rest, group);
  if (group.size() > kSPMaxExceptions) return kSPTooManyExceptions;

  SaveUndoSnapshot();
  m_elements.remove_if([](const std::unique_ptr<CSPElement>& e) { return e->GetKind() == kSPKindException; });
  PlaceExceptions(group);
  m_listChanged = true;
  return kSPPlaced;
}

int32_t CSP_ListViewDisplayInfo::EditExceptions(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return kSPPageLimit;
  Settings paper;
  ReadPaper(dataMgr, false, paper);
  const std::string duplex = ReadOption(dataMgr, kExceptionDuplex);
  ResetCoverPrintingOptions(dataMgr);
  int32_t count = 0;
  const int32_t kind = GetSelectionKind(count);
  if (count < 1) return kSPNothingSelected;
  if (kind != kSPKindException) return kSPWrongSelection;

  if (count == 1) {
    // Added anew with the dialog's pages; AddExceptions refuses before it
    // changes anything.
    const auto selected = FindSelected(kSPKindException);
    if (selected == m_elements.end()) return kSPSelectedNotFound;
    SPElementList before = CloneAll(m_elements);
    const auto next = std::next(selected);
    SPElementList taken;
    taken.splice(taken.end(), m_elements, selected);
    const int32_t result = AddExceptions(dataMgr);
    if (result != kSPPlaced) {
      m_elements.splice(next, taken);
      return result;
    }
    m_undo.swap(before);
    m_listChanged = true;
    return kSPPlaced;
  }

  // Several keep their pages and take the paper settings asked for.
  SaveUndoSnapshot();
  const bool size = IsOff(dataMgr, "SPPaperSizeNoChange");
  const bool color = IsOff(dataMgr, "SPPaperColorNoChange");
  const bool type = IsOff(dataMgr, "SPPaperTypeNoChange");
  const bool duplexToo = IsOff(dataMgr, "ExceptionDuplexNoChange");
  SPElementList all, others;
  std::vector<std::u16string> editedTexts;
  for (auto it = m_elements.begin(); it != m_elements.end();) {
    const auto next = std::next(it);
    if ((*it)->GetKind() == kSPKindException) {
      if (IsSelected(*it)) {
        CSPElement& e = **it;
        if (size) e.SetPaperSize(paper.paperSize);
        if (color) e.SetPaperColor(paper.paperColor);
        if (type) e.SetPaperType(paper.paperType);
        if (duplexToo) e.SetExceptionDuplex(duplex);
        e.SetCustomLength(paper.customLength);
        e.SetCustomWidth(paper.customWidth);
        const std::u16string text = e.GetSettingsText(dataMgr);
        if (std::find(editedTexts.begin(), editedTexts.end(), text) == editedTexts.end()) editedTexts.push_back(text);
        all.splice(all.end(), m_elements, it);
      } else {
        others.splice(others.end(), m_elements, it);
      }
    }
    it = next;
  }
  all.splice(all.end(), others);
  // Each settings text an edited exception now has, in turn, joins its
  // exceptions and wins over the others' pages.
  for (const std::u16string& text : editedTexts) {
    SPElementList group, rest;
    while (!all.empty()) {
      SPElementList& to = all.front()->GetSettingsText(dataMgr) == text ? group : rest;
      to.splice(to.end(), all, all.begin());
    }
    MergeExceptionRanges(dataMgr, group);
    CutExceptionRanges(rest, group);
    all.swap(group);
  }
  all.sort([](const std::unique_ptr<CSPElement>& a, const std::unique_ptr<CSPElement>& b) {
    return IsFirstPageLess(a.get(), b.get());
  });
  PlaceExceptions(all);
  m_listChanged = true;
  return kSPPlaced;
}

int32_t CSP_ListViewDisplayInfo::MergeExceptionRanges(Kppf::IDataMgr* dataMgr, SPElementList& group) {
  if (group.empty()) return kSPPlaced;
  const std::u16string text = group.front()->GetSettingsText(dataMgr);
  for (const std::unique_ptr<CSPElement>& e : group)
    if (e->GetKind() != kSPKindException || e->GetSettingsText(dataMgr) != text) return kSPMixedGroup;
  // std::list::sort is stable: equal first pages keep their order.
  group.sort([](const std::unique_ptr<CSPElement>& a, const std::unique_ptr<CSPElement>& b) {
    return IsFirstPageLess(a.get(), b.get());
  });
  auto previous = group.begin();
  for (auto it = std::next(previous); it != group.end();) {
    CSPElement& joined = **previous;
    const CSPElement& e = **it;
    if (int64_t{e.GetFirstPage()} <= int64_t{joined.GetLastPage()} + 1) {
      if (e.GetLastPage() > joined.GetLastPage()) joined.SetLastPage(e.GetLastPage());
      it = group.erase(it);
    } else {
      previous = it++;
    }
  }
  return kSPPlaced;
}

void CSP_ListViewDisplayInfo::CutExceptionRanges(SPElementList& rest, SPElementList& group) {
  std::vector<Pages> taken;
  for (const std::unique_ptr<CSPElement>& g : group) taken.push_back({g->GetFirstPage(), g->GetLastPage()});
  while (!rest.empty()) {
    std::unique_ptr<CSPElement> e = std::move(rest.front());
    rest.pop_front();
    if (e->GetKind() != kSPKindException) continue;
    // Its pages outside every range of the group.
    std::vector<Pages> pieces{{e->GetFirstPage(), e->GetLastPage()}};
    for (const Pages& g : taken) {
      std::vector<Pages> left;
      for (const Pages& p : pieces) {
        if (g.last < p.first || g.first > p.last) {
          left.push_back(p);
          continue;
        }
        if (g.first > p.first) left.push_back({p.first, g.first - 1});
        if (g.last < p.last) left.push_back({g.last + 1, p.last});
      }
      pieces.swap(left);
    }
    // The element itself keeps the first piece, clones of it the others.
    std::vector<std::unique_ptr<CSPElement>> kept;
    for (size_t i = 1; i < pieces.size(); ++i) kept.push_back(e->Clone());
    if (!pieces.empty()) kept.insert(kept.begin(), std::move(e));
    for (size_t i = 0; i < kept.size(); ++i) {
      kept[i]->SetFirstPage(static_cast<int32_t>(pieces[i].first));
      kept[i]->SetLastPage(static_cast<int32_t>(pieces[i].last));
      InsertByFirstPage(group, std::move(kept[i]));
    }
  }
}

void CSP_ListViewDisplayInfo::PlaceExceptions(SPElementList& group) {
  while (!group.empty()) {
    const int64_t first = group.front()->GetFirstPage();
    auto at = m_elements.begin();
    for (; at != m_elements.end(); ++at) {
      const CSPElement& e = **at;
      if (e.GetKind() == kSPKindBackCover) break;
      if (IsAfterInsert(e) && e.GetInsertPage() >= first) break;
    }
    m_elements.splice(at, group, group.begin());
  }
}

}  // namespace sheetui
