/*
 * Runs modal property sheets on top of the dialog manager. PropertySheetW checks the header, wraps
 * each page record in a TemplatePage and passes them to a Sheet, whose Run lays out the window,
 * makes pages when they are first needed and stays in a modal loop until the sheet is ended.
 * Messages reach the Sheet through a table keyed by window, and Sheet::Handle turns them into page
 * notifications and changes of the shared state: current page, applied flag, restart wish and end
 * mark. A page handle given to a sheet belongs to it and is released when the sheet is gone.
 */
#include "compat/prsht.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "compat/activation_context.h"
#include "compat/codepage.h"
#include "compat/dialog_manager.h"
#include "compat/property_sheet_engine.h"
#include "compat/testing/system.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

// A page record that a sheet or the caller holds: a copy of the caller's
// PROPSHEETPAGEW, dwSize bytes long.
struct PropSheetPageObject {
  // Held as raw bytes because a caller may append its own data to the structure, and callbacks get
  // that data back through the record pointer.
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  PROPSHEETPAGEW* record() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.get()); }
};

namespace {

using compat::DialogTemplate;
using compat::DialogUnits;
using compat::dialog::ModalEnd;

constexpr WORD kBnClicked = 0;
constexpr DWORD kDefPushButton = 0x0001;  // BS_DEFPUSHBUTTON
constexpr char16_t kButtonClass[] = u"Button";
// The sheet's buttons when the platform's Button class is not registered.
constexpr char16_t kPlainButtonClass[] = u"KpSheetButton";

// Dialog units of the sheet's layout.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

// The longest page record taken: PROPSHEETPAGEW and what a caller appends.
constexpr DWORD kMaxPageRecord = 64 * 1024;

// Must be asked before CopyPage, which copies dwSize bytes as it finds them. The lower bound makes
// every field of PROPSHEETPAGEW readable, the upper one limits the allocation.
bool PageRecordSizeOk(const PROPSHEETPAGEW* page) {
  return page->dwSize >= sizeof(PROPSHEETPAGEW) && page->dwSize <= kMaxPageRecord;
}

// Frame and popup styles make no sense for a page that becomes a child of the sheet. WS_VISIBLE
// goes too, because Activate decides when a page is shown.
const DWORD kPageStripped = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE;

// Takes either a text pointer or a string resource id packed into a pointer. Null, or an id that
// is not found, gives an empty string.
std::u16string TextOrString(HINSTANCE instance, LPCWSTR value) {
  if (!value) return {};
  if (!IS_INTRESOURCE(value)) return value;
  LPCWSTR text = nullptr;
  // With a buffer size of 0 LoadStringW stores a pointer to the resource text itself in `text`.
  // That text need not end in a NUL, so the returned length sets the string's end.
  const int length = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(value)),
                                 reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One extra place for the NUL that GetWindowTextW writes; the resize below removes it again and
  // also handles a text that came out shorter.
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

// Only the record itself is copied. Pointers inside it, such as title and template name, still
// refer to the caller's memory. The result is freed with DestroyPropertySheetPage.
HPROPSHEETPAGE CopyPage(const PROPSHEETPAGEW* page) {
  auto object = new PropSheetPageObject;
  object->size = page->dwSize;
  object->bytes = std::make_unique<unsigned char[]>(object->size);
  std::memcpy(object->bytes.get(), page, object->size);
  return object;
}

// For PSPCB_ADDREF and PSPCB_RELEASE, whose answer does not matter. PSPCB_CREATE can be refused,
// so Make calls the callback itself.
void CallPageCallback(PropSheetPageObject* object, HWND window, UINT message) {
  PROPSHEETPAGEW* record = object->record();
  if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback) record->pfnCallback(window, message, record);
}

// A page of a PROPSHEETPAGEW: its template of hInstance.
class TemplatePage : public compat::sheet::Page {
 public:
  // Takes over the handle: the destructor sends PSPCB_RELEASE and frees the record, so the caller
  // must not destroy it as well.
  explicit TemplatePage(HPROPSHEETPAGE page) : page_(page) {}
  ~TemplatePage() override { DestroyPropertySheetPage(page_); }

  // Loads the template and has to succeed before Title, Units or Make are used, since they read
  // label_ and template_. On false, `why` says what was missing.
  bool Prepare(std::string& why) override {
    PROPSHEETPAGEW* p = page_->record();
    label_ = compat::dialog::TemplateLabel(p->pszTemplate);
    if (p->dwFlags & PSP_DLGINDIRECT) {
      why = label_ + ": PSP_DLGINDIRECT templates are not supported";
      return false;
    }
    if (!p->pfnDlgProc) {
      why = label_ + ": the page has no dialog procedure";
      return false;
    }
    if (!compat::dialog::LoadTemplate(p->hInstance, p->pszTemplate, label_, template_)) {
      why = compat::LastDialogTemplateError();
      return false;
    }
    return true;
  }

  std::u16string Title() const override {
    const PROPSHEETPAGEW* p = page_->record();
    // The record's title counts only with PSP_USETITLE; otherwise the caption of the dialog
    // template names the page.
    if (p->dwFlags & PSP_USETITLE) return TextOrString(p->hInstance, p->pszTitle);
    return template_.caption;
  }

  DialogUnits Units() const override { return template_.units; }
  bool Premature() const override { return (page_->record()->dwFlags & PSP_PREMATURE) != 0; }
  HPROPSHEETPAGE handle() const override { return page_; }

  // Creates the page's dialog as a hidden child of the sheet. Returns null with a reason in `why`
  // when the callback refuses or the dialog cannot be made.
  HWND Make(HWND sheet, POINT position, std::string& why) override {
    PROPSHEETPAGEW* p = page_->record();
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && p->pfnCallback(nullptr, PSPCB_CREATE, p) == 0) {
      why = label_ + ": the page's callback refused PSPCB_CREATE";
      return nullptr;
    }
    ULONG_PTR cookie = 0;
    // True only if the context was really activated, so that the cookie passed to DeactivateActCtx
    // below is a valid one.
    const bool activated = (p->dwFlags & PSP_USEFUSIONCONTEXT) && p->hActCtx && ActivateActCtx(p->hActCtx, &cookie);
    compat::dialog::CreateOptions options;
    options.label = label_;
    // Whatever the template asks for, the page ends up as a child control that the sheet can place
    // and tab through.
    options.style = (template_.style & ~kPageStripped) | WS_CHILD | DS_CONTROL | WS_TABSTOP;
    options.position = position;
    options.hidden = true;
    // The dialog procedure gets a pointer to this page's own copy of the record, appended data
    // included. It stays valid as long as the TemplatePage lives.
    HWND window = compat::dialog::Create(template_, p->hInstance, sheet, p->pfnDlgProc, reinterpret_cast<LPARAM>(p),
                                         options);
    if (activated) DeactivateActCtx(0, cookie);
    if (!window) why = compat::LastDialogTemplateError();
    return window;
  }

 private:
  HPROPSHEETPAGE page_;
  std::string label_;
  DialogTemplate template_;
};

// What the sheet knows of one page. `failed` is set when the page cannot be prepared or made and
// is not cleared again, so the page is not tried twice; `record` collects what the modal record
// and snapshots report.
struct Slot {
  std::unique_ptr<compat::sheet::Page> page;
  HWND window = nullptr;
  bool failed = false;
  compat::testing::ModalRecord::Page record;
};

class Sheet;

struct SheetTable {
  std::mutex mutex;
  // The pointers are borrowed: Run enters its Sheet after the window is made and removes it before
  // the window is destroyed.
  std::map<HWND, Sheet*> sheets;
};

SheetTable& Sheets() {
  // Allocated once and not freed, so the table is still usable while other static objects are
  // being destroyed at exit.
  static auto* table = new SheetTable;
  return *table;
}

Sheet* FindSheet(HWND window) {
  auto& table = Sheets();
  // The lock is dropped on return, before the message is handled. A handler may therefore send
  // messages to this or another sheet without blocking on the mutex.
  std::lock_guard lock(table.mutex);
  auto it = table.sheets.find(window);
  return it == table.sheets.end() ? nullptr : it->second;
}

class Sheet {
 public:
  // Moves the pages into slots in the same order, so a slot's index is the page's index. The
  // emptied pointers are then removed from spec_.
  explicit Sheet(compat::sheet::SheetSpec spec) : spec_(std::move(spec)) {
    for (auto& page : spec_.pages) {
      Slot slot;
      slot.page = std::move(page);
      slots_.push_back(std::move(slot));
    }
    spec_.pages.clear();
  }

  INT_PTR Run();

  // The sheet's dialog procedure.
  static INT_PTR Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive while the window is being created, or after Run has removed the entry,
    // find no sheet and get the default handling.
    Sheet* sheet = FindSheet(window);
    if (!sheet) return FALSE;
    LRESULT result = 0;
    if (!sheet->Handle(message, wParam, lParam, result)) return FALSE;
    // The return value of a dialog procedure only says whether the message was handled; the
    // sender's answer has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
  }

  // Copies the state, so the result stays valid when the sheet has gone. applyEnabled is false for
  // a sheet without an Apply button.
  compat::SheetSnapshot Snapshot() const {
    compat::SheetSnapshot out;
    out.current = current_;
    out.applied = applied_;
    HWND apply = GetDlgItem(window_, ID_APPLY_NOW);
    out.applyEnabled = apply && IsWindowEnabled(apply);
    for (const Slot& slot : slots_) {
      compat::SheetPageState page;
      // Fills just the base part of the page state from the slot's record; the window is added
      // separately.
      static_cast<compat::testing::ModalRecord::Page&>(page) = slot.record;
      page.window = slot.window;
      out.pages.push_back(std::move(page));
    }
    return out;
  }

  // Only sets a mark. The loop in Run sees it and leaves, and Run destroys the window, so this may
  // be called from within a message handler.
  void End(INT_PTR result) {
    end_.ended = true;
    end_.result = result;
  }

 private:
  INT_PTR Result() const {
    // A wish to restart or reboot outweighs the rest. Otherwise 1 means that changes were applied
    // at some time, even if the user pressed Cancel after Apply.
    if (restart_) return restart_;
    return applied_ ? 1 : 0;
  }

  // Null before the first activation and also when the current page's window has been destroyed.
  HWND CurrentWindow() const {
    return current_ >= 0 && IsWindow(slots_[static_cast<size_t>(current_)].window)
               ? slots_[static_cast<size_t>(current_)].window
               : nullptr;
  }

  // Makes the page's dialog on first need. A page that exists is kept, one whose window was
  // destroyed is made again, and one that failed stays failed.
  bool Make(size_t index) {
    Slot& slot = slots_[index];
    if (slot.window && IsWindow(slot.window)) return true;
    if (slot.failed) return false;
    std::string why;
    slot.window = slot.page->Make(window_, pageOrigin_, why);
    if (!slot.window) {
      slot.failed = true;
      if (!why.empty()) compat::dialog::SetTemplateError(why);
      return false;
    }
    slot.record.made = true;
    return true;
  }

  // Makes `index` the current page; false when its dialog cannot be made.
  bool Activate(size_t index) {
    // Comes before any change of state, so that a page that cannot be made leaves current_ and the
    // visible page as they were.
    if (!Make(index)) return false;
    Slot& slot = slots_[index];
    // Has to be read before current_ changes, or it would name the new page.
    HWND before = CurrentWindow();
    current_ = static_cast<int>(index);
    ++slot.record.activations;
    // The page hears PSN_SETACTIVE while it is still hidden and can fill its controls before they
    // appear. It may also destroy itself there, hence the IsWindow check that follows.
    compat::sheet::Notify(window_, slot.window, PSN_SETACTIVE, 0);
    if (IsWindow(slot.window)) ShowWindow(slot.window, SW_SHOW);
    // The old page is hidden after the new one is shown, so the area is not left empty in between.
    if (before && before != slot.window) ShowWindow(before, SW_HIDE);
    return true;
  }

  // PSN_KILLACTIVE to the current page: true when it may be left.
  bool KillActive() {
    HWND page = CurrentWindow();
    // With no current page nothing can object to leaving.
    return !page || compat::sheet::Notify(window_, page, PSN_KILLACTIVE, 0) == 0;
  }

  // PSN_APPLY to every page made; true when all of them took it.
  bool ApplyAll(bool ok) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      HWND page = slots_[i].window;
      // A page the user never opened has no dialog and nothing to apply.
      if (!page || !IsWindow(page)) continue;
      // lParam tells the page whether OK (TRUE) or Apply (FALSE) is behind the request.
      const LRESULT answer = compat::sheet::Notify(window_, page, PSN_APPLY, ok ? TRUE : FALSE);
      if (answer == PSNRET_INVALID) {
        // The refusing page is brought to the front so the user can correct it.
        // PSNRET_INVALID_NOCHANGEPAGE also stops the round but leaves the current page in view.
        if (static_cast<int>(i) != current_) Activate(i);
        return false;
      }
      if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    // Reached only when no page refused. Clearing every changed mark makes UpdateApply disable the
    // Apply button.
    applied_ = true;
    for (Slot& slot : slots_) slot.record.changed = false;
    UpdateApply();
    return true;
  }

  void OnOK() {
    // PSN_KILLACTIVE comes first, so the current page can check its input before any page applies.
    // A refusal at either step keeps the sheet open.
    if (!KillActive() || !ApplyAll(true)) return;
    End(Result());
  }

  bool OnApply() { return KillActive() && ApplyAll(false); }

  // The current page may veto with a non-zero answer to PSN_QUERYCANCEL. After that every existing
  // page gets PSN_RESET to drop its edits, and the sheet ends with 1 if an earlier Apply
  // succeeded.
  void OnCancel() {
    if (HWND page = CurrentWindow(); page && compat::sheet::Notify(window_, page, PSN_QUERYCANCEL, 0) != 0) return;
    for (const Slot& slot : slots_)
      if (slot.window && IsWindow(slot.window)) compat::sheet::Notify(window_, slot.window, PSN_RESET, FALSE);
    End(Result());
  }

  bool SetCurrent(size_t index) {
    if (index >= slots_.size()) return false;
    // Choosing the current page again succeeds without sending it any notification.
    if (static_cast<int>(index) == current_) return true;
    if (!KillActive()) return false;
    if (Activate(index)) return true;
    // The page cannot be shown: the one that was stays.
    if (HWND page = CurrentWindow()) compat::sheet::Notify(window_, page, PSN_SETACTIVE, 0);
    return false;
  }

  int IndexOfWindow(HWND page) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (page && slots_[i].window == page) return static_cast<int>(i);
    return -1;
  }

  void UpdateApply() {
    HWND apply = GetDlgItem(window_, ID_APPLY_NOW);
    // Sheets opened with PSH_NOAPPLYNOW have no such button.
    if (!apply) return;
    const bool any = std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.record.changed; });
    EnableWindow(apply, any ? TRUE : FALSE);
  }

  // Returns false to leave a message to the default handling. `result` arrives as 0 from Proc and
  // is the answer the sender sees.
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(static_cast<DWORD>(wParam)) != kBnClicked) return false;
        switch (LOWORD(static_cast<DWORD>(wParam))) {
          case IDOK: OnOK(); return true;
          case IDCANCEL: OnCancel(); return true;
          case ID_APPLY_NOW: OnApply(); return true;
          default: return false;
        }
      case PSM_SETCURSEL: {
        size_t index = static_cast<size_t>(wParam);
        if (lParam) {
          // A page handle in lParam takes the place of the index. An unknown handle leaves the
          // index at slots_.size(), which SetCurrent refuses.
          index = slots_.size();
          for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].page->handle() == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = i;
        }
        result = SetCurrent(index) ? TRUE : FALSE;
        return true;
      }
      case PSM_CHANGED:
      case PSM_UNCHANGED: {
        // Pages name themselves by window; a window that is not a page gives -1 and changes
        // nothing.
        const int index = IndexOfWindow(reinterpret_cast<HWND>(wParam));
        if (index >= 0) {
          compat::testing::ModalRecord::Page& page = slots_[static_cast<size_t>(index)].record;
          if (message == PSM_CHANGED) {
            // The count goes up with every PSM_CHANGED, while the flag says only whether the page
            // has unapplied changes now.
            ++page.changedCount;
            page.changed = true;
          } else {
            page.changed = false;
          }
          UpdateApply();
        }
        result = 0;
        return true;
      }
      case PSM_RESTARTWINDOWS:
        // A reboot already asked for is not weakened to a restart, whichever message comes first.
        if (restart_ != ID_PSREBOOTSYSTEM) restart_ = ID_PSRESTARTWINDOWS;
        return true;
      case PSM_REBOOTSYSTEM:
        restart_ = ID_PSREBOOTSYSTEM;
        return true;
      case PSM_CANCELTOCLOSE:
        // For changes that can no longer be undone: Cancel is switched off, and OK merely closes.
        if (HWND cancel = GetDlgItem(window_, IDCANCEL)) EnableWindow(cancel, FALSE);
        if (HWND ok = GetDlgItem(window_, IDOK)) SetWindowTextW(ok, u"Close");
        return true;
      case PSM_QUERYSIBLINGS:
        // The pages are asked in order until one gives a non-zero answer, which becomes the
        // result.
        result = 0;
        for (const Slot& slot : slots_) {
          if (!slot.window || !IsWindow(slot.window)) continue;
          result = SendMessageW(slot.window, PSM_QUERYSIBLINGS, wParam, lParam);
          if (result) break;
        }
        return true;
      case PSM_APPLY:
        result = OnApply() ? TRUE : FALSE;
        return true;
      case PSM_SETTITLEW: {
        std::u16string title = TextOrString(nullptr, reinterpret_cast<LPCWSTR>(lParam));
        if (wParam & PSH_PROPTITLE) title += u" Properties";
        SetWindowTextW(window_, title.c_str());
        return true;
      }
      case PSM_PRESSBUTTON: {
        int id = 0;
        if (wParam == PSBTN_OK) id = IDOK;
        else if (wParam == PSBTN_CANCEL) id = IDCANCEL;
        else if (wParam == PSBTN_APPLYNOW) id = ID_APPLY_NOW;
        if (id) {
          HWND button = GetDlgItem(window_, id);
          // A disabled button is not pressed, just as with the mouse. The command is posted, not
          // sent, so the page that asked gets control back before the sheet acts on it.
          if (!button || IsWindowEnabled(button))
            PostMessageW(window_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), kBnClicked),
                         reinterpret_cast<LPARAM>(button));
        }
        return true;
      }
      case PSM_GETTABCONTROL:
      case PSM_REMOVEPAGE:
      case PSM_ADDPAGE:
        result = 0;
        return true;
      case PSM_GETCURRENTPAGEHWND:
        // Null when no page is active or its window is gone.
        result = reinterpret_cast<LRESULT>(CurrentWindow());
        return true;
      case PSM_HWNDTOINDEX:
        result = IndexOfWindow(reinterpret_cast<HWND>(wParam));
        return true;
      case PSM_INDEXTOHWND:
        // An index past the end gives 0, as does a page that has not been made.
        result = static_cast<size_t>(wParam) < slots_.size()
                     ? reinterpret_cast<LRESULT>(slots_[static_cast<size_t>(wParam)].window)
                     : 0;
        return true;
      case PSM_GETRESULT:
        result = Result();
        return true;
      default:
        return false;
    }
  }

  compat::sheet::SheetSpec spec_;
  // Filled in the constructor and not resized later, so indexes and references to slots stay valid
  // while handlers run.
  std::vector<Slot> slots_;
  HWND window_ = nullptr;
  // Where pages are placed in the sheet, in pixels; Run works it out once the window exists.
  POINT pageOrigin_{};
  // -1 until the first page is activated.
  int current_ = -1;
  // Once set it stays set, since applied changes are not taken back by a later Cancel.
  bool applied_ = false;
  INT_PTR restart_ = 0;
  ModalEnd end_;
};

// A minimal stand-by class whose windows have an id, a text and an enabled state. call_once keeps
// a second sheet, perhaps on another thread, from registering the name again.
void RegisterPlainButtonClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kPlainButtonClass;
    RegisterClassW(&wc);
  });
}

INT_PTR Sheet::Run() {
  // Pages that cannot be shown are left out.
  std::string firstWhy;
  // The smallest page area, in dialog units; larger pages stretch it to the greatest width and
  // height among them.
  DialogUnits area{0, 0, 212, 188};
  for (Slot& slot : slots_) {
    std::string why;
    if (!slot.page->Prepare(why)) {
      slot.failed = true;
      if (firstWhy.empty()) firstWhy = why;
      continue;
    }
    slot.record.title = slot.page->Title();
    area.width = std::max(area.width, slot.page->Units().width);
    area.height = std::max(area.height, slot.page->Units().height);
  }
  const bool anyPage = std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.failed; });
  // A sheet that was given no pages may still open. One whose pages all failed is refused here,
  // before any window is made.
  if (!slots_.empty() && !anyPage) {
    compat::dialog::SetTemplateError(spec_.who + ": no page can be shown: " + firstWhy);
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }

  compat::dialog::OwnerLock ownerLock(spec_.owner);
  // The sheet: its pages' area with the buttons below it, right-aligned.
  DialogTemplate t;
  t.caption = spec_.caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_CONTEXTHELP;
  // Three margins in height: above the pages, between pages and buttons, and below the buttons.
  // With the smallest area this gives 212 + 14 = 226 by 188 + 21 + 14 = 223.
  t.units = DialogUnits{0, 0, area.width + 2 * kMargin, area.height + 3 * kMargin + kButtonHeight};
  WNDCLASSEXW buttonClass{};
  const bool platformButtons = GetClassInfoExW(nullptr, kButtonClass, &buttonClass) != FALSE;
  if (!platformButtons) RegisterPlainButtonClass();
  struct ButtonSpec {
    int id;
    const char16_t* text;
    DWORD style;
  };
  std::vector<ButtonSpec> buttons = {{IDOK, u"OK", WS_TABSTOP | kDefPushButton},
                                     {IDCANCEL, u"Cancel", WS_TABSTOP}};
  if (!spec_.noApply) buttons.push_back({ID_APPLY_NOW, u"&Apply", WS_TABSTOP | WS_DISABLED});
  int right = t.units.width - kMargin;
  const int top = area.height + 2 * kMargin;
  // Places the buttons from the right edge inwards. In a sheet 226 units wide Apply starts at 219
  // - 50 = 169, Cancel at 115 and OK at 61. Inserting at the front restores the order OK, Cancel,
  // Apply for the Tab key.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    compat::DialogItemTemplate item;
    item.id = it->id;
    item.className = platformButtons ? kButtonClass : kPlainButtonClass;
    item.text = it->text;
    item.style = WS_CHILD | WS_VISIBLE | it->style;
    item.units = DialogUnits{right - kButtonWidth, top, kButtonWidth, kButtonHeight};
    right -= kButtonWidth + kButtonGap;
    t.items.insert(t.items.begin(), item);
  }
  compat::dialog::CreateOptions options;
  options.label = spec_.who;
  options.hidden = true;
  window_ = compat::dialog::Create(t, nullptr, spec_.owner, &Sheet::Proc, 0, options);
  if (!window_) return -1;
  {
    auto& table = Sheets();
    std::lock_guard lock(table.mutex);
    // From here on Proc finds this sheet. The returns above leave no entry behind, and every path
    // below reaches the erase.
    table.sheets[window_] = this;
  }
  // MapDialogRect scales horizontal and vertical values differently and by the dialog's own font,
  // so it needs the finished window.
  RECT origin{kMargin, kMargin, kMargin, kMargin};
  MapDialogRect(window_, &origin);
  pageOrigin_ = POINT{origin.left, origin.top};

  // PSP_PREMATURE pages want their dialog before the user visits them, so they are made now but
  // stay hidden.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].failed && slots_[i].page->Premature()) Make(i);
  // An index out of range falls back to the first page. A start title, if one is given and
  // matches, replaces the index.
  size_t start = spec_.startPage < slots_.size() ? spec_.startPage : 0;
  if (spec_.startTitle) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].record.title == *spec_.startTitle) {
        start = i;
        break;
      }
  }
  bool shown = slots_.empty();
  // Tries the wanted page first and then the others in a circle: with 3 pages and start 2 the
  // order is 2, 0, 1. A page may destroy the sheet while being activated, which ends the search.
  for (size_t k = 0; k < slots_.size() && !shown && IsWindow(window_); ++k)
    shown = Activate((start + k) % slots_.size());
  INT_PTR result = -1;
  bool scripted = false;
  if (shown && IsWindow(window_)) {
    // The callback sees the first page already active but the sheet not yet shown. It may end or
    // destroy the sheet, so both are checked before showing it.
    if (spec_.callback) spec_.callback(window_, PSCB_INITIALIZED, 0);
    if (IsWindow(window_) && !end_.ended) ShowWindow(window_, SW_SHOWNORMAL);
    compat::dialog::ModalLoop loop;
    loop.kind = "sheet";
    loop.who = spec_.who;
    // Ends the loop also when somebody destroyed the window without going through End.
    loop.ended = [this] { return end_.ended || !IsWindow(window_); };
    loop.target = [this] { return compat::testing::ModalTarget{window_, CurrentWindow()}; };
    loop.accepts = [this](const compat::testing::ScriptedAnswer& step) {
      // A scripted answer without a text suits any sheet; otherwise the text must equal the title
      // as it is now, which PSM_SETTITLEW may have changed.
      return step.text.empty() || step.text == WindowText(window_);
    };
    loop.describe = [](const compat::testing::ScriptedAnswer& step) {
      return "a sheet titled \"" + compat::Utf16ToUtf8(step.text) + "\"";
    };
    scripted = compat::dialog::RunModal(loop);
    // -1 when RunModal returned false. If the loop ended because the window vanished, no result
    // was set and Result() supplies it from the state.
    result = !scripted ? -1 : end_.ended ? end_.result : Result();
  } else if (!shown) {
    compat::dialog::SetTemplateError(spec_.who + ": no page can be shown: " + compat::LastDialogTemplateError());
  }

  compat::testing::ModalRecord record;
  record.kind = "sheet";
  // Read before the window is destroyed further down; a window already gone leaves the caption it
  // was opened with.
  record.caption = IsWindow(window_) ? WindowText(window_) : spec_.caption;
  record.result = result;
  record.scripted = scripted;
  for (const Slot& slot : slots_) record.pages.push_back(slot.record);
  {
    auto& table = Sheets();
    std::lock_guard lock(table.mutex);
    // Removed before DestroyWindow, so messages sent during destruction no longer reach this
    // object, and no pointer to it outlives Run.
    table.sheets.erase(window_);
  }
  // The owner is let go before the sheet's window is destroyed, the usual order for modal dialogs
  // in Windows, so that activation can return to the owner.
  ownerLock.Release();
  if (IsWindow(window_)) DestroyWindow(window_);
  if (shown) compat::System::Current().uiScript().RecordModal(std::move(record));
  return result;
}

}  // namespace

namespace compat::sheet {

std::unique_ptr<Page> MakeTemplatePage(HPROPSHEETPAGE page) { return std::make_unique<TemplatePage>(page); }

LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lParam) {
  // May live on the stack, because SendMessageW returns only after the page has handled it. The
  // return value is the page's answer.
  PSHNOTIFY notify{};
  notify.hdr.hwndFrom = sheet;
  notify.hdr.idFrom = 0;
  notify.hdr.code = code;
  notify.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

INT_PTR Run(SheetSpec spec) {
  // The Sheet lives only for this call. Its destructor frees the slots and so releases every page,
  // whether the sheet was shown or refused.
  Sheet sheet(std::move(spec));
  return sheet.Run();
}

}  // namespace compat::sheet

namespace compat::dialog {

// False means that the window is not a running sheet. True means only that the end is marked; the
// window is destroyed later, in Run.
bool CloseSheet(HWND window, INT_PTR result) {
  Sheet* sheet = FindSheet(window);
  if (!sheet) return false;
  sheet->End(result);
  return true;
}

}  // namespace compat::dialog

namespace compat {

std::optional<SheetSnapshot> SheetState(HWND sheet) {
  const Sheet* s = FindSheet(sheet);
  if (!s) return std::nullopt;
  return s->Snapshot();
}

}  // namespace compat

extern "C" {

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (!page || !PageRecordSizeOk(page)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  HPROPSHEETPAGE copy = CopyPage(page);
  // The callback is given the copy, not the caller's record, so anything it stores there is kept
  // for later callbacks.
  CallPageCallback(copy, nullptr, PSPCB_ADDREF);
  return copy;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Must come before the delete, since the callback still reads and may free what hangs on the
  // record.
  CallPageCallback(page, nullptr, PSPCB_RELEASE);
  delete page;
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  // Wizards and modeless sheets are refused as invalid parameters, as is a page count without a
  // page array.
  if (!header || header->dwSize != sizeof(PROPSHEETHEADERW) || header->nPages > MAXPROPPAGES ||
      (header->dwFlags & (PSH_WIZARD | PSH_MODELESS)) || (header->nPages > 0 && !header->ppsp))
    return SetLastError(ERROR_INVALID_PARAMETER), -1;
  compat::sheet::SheetSpec spec;
  spec.caption = TextOrString(header->hInstance, header->pszCaption);
  if (header->dwFlags & PSH_PROPTITLE) spec.caption += u" Properties";
  spec.who = "PropertySheetW \"" + compat::Utf16ToUtf8(spec.caption) + "\"";
  spec.owner = header->hwndParent;
  spec.noApply = (header->dwFlags & PSH_NOAPPLYNOW) != 0;
  // Start title and start index share storage in the header, so the flag decides which of them may
  // be read.
  if (header->dwFlags & PSH_USEPSTARTPAGE)
    spec.startTitle = TextOrString(header->hInstance, header->pStartPage);
  else
    spec.startPage = header->nStartPage;
  if (header->dwFlags & PSH_USECALLBACK) spec.callback = header->pfnCallback;
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    // The records follow each other, each as long as its dwSize says.
    const auto* at = reinterpret_cast<const unsigned char*>(header->ppsp);
    // All records are checked before the first is copied, so a bad one fails the call without any
    // PSPCB_ADDREF having been sent. Each step goes by dwSize, as records may differ in length.
    for (UINT i = 0; i < header->nPages; ++i) {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(at);
      if (!PageRecordSizeOk(record)) return SetLastError(ERROR_INVALID_PARAMETER), -1;
      at += record->dwSize;
    }
    at = reinterpret_cast<const unsigned char*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(at);
      HPROPSHEETPAGE page = CopyPage(record);
      CallPageCallback(page, nullptr, PSPCB_ADDREF);
      spec.pages.push_back(compat::sheet::MakeTemplatePage(page));
      at += record->dwSize;
    }
  } else {
    // Checked before any handle is wrapped: on this failure the caller still owns all its pages.
    // Once wrapped below, they belong to the sheet.
    for (UINT i = 0; i < header->nPages; ++i)
      if (!header->phpage[i]) return SetLastError(ERROR_INVALID_PARAMETER), -1;
    for (UINT i = 0; i < header->nPages; ++i) spec.pages.push_back(compat::sheet::MakeTemplatePage(header->phpage[i]));
  }
  return compat::sheet::Run(std::move(spec));
}

}  // extern "C"
