// Small stand-ins, in the plug-in itself, for three services the plug-in
// object calls that are not built yet: the property-sheet handlers, the
// font-substitution table and the document-event dispatcher. Each has the
// interface its callers use and does the least that keeps the caller's
// contract:
//   - a sheet handler adds no page to the core driver's sheet and answers
//     every stage with S_OK;
//   - the font-substitution table stores nothing;
//   - the dispatcher handles no escape: it answers 0 (not supported).
// Each counts its calls, so that the plug-in object's use of them can be
// seen.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/compstui.h"
#include "compat/print_oem_ui.h"
#include "compat/win_types.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The UI modes of a sheet handler.
constexpr int32_t kUiModeDocument = 1;
constexpr int32_t kUiModeDevice = 2;

// A property-sheet handler: one per plug-in object, made at the first sheet
// call, which chooses its kind.
class CPropSheet {
 public:
  CPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params, int32_t uiMode,
             Kppf::IDataMgr* dataMgr);
  CPropSheet(const CPropSheet&) = delete;
  CPropSheet& operator=(const CPropSheet&) = delete;
  virtual ~CPropSheet() = default;

  // One stage of the sheet (info->Reason). S_OK.
  virtual HRESULT Dispatch(PPROPSHEETUI_INFO info, LPARAM param);

  HANDLE GetComPropSheet() const { return comPropSheet_; }
  PFNCOMPROPSHEET GetCallback() const { return callback_; }
  const OEMUIPSPARAM* GetParams() const { return params_; }
  int32_t GetUIMode() const { return uiMode_; }
  int DispatchCount() const { return dispatches_; }
  Kppf::IDataMgr* GetDataMgr() const { return dataMgr_; }

 private:
  HANDLE comPropSheet_;
  PFNCOMPROPSHEET callback_;
  const OEMUIPSPARAM* params_;
  int32_t uiMode_;
  Kppf::IDataMgr* dataMgr_;
  int dispatches_ = 0;
};

class CDocumentPropSheet final : public CPropSheet {
 public:
  CDocumentPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params,
                     Kppf::IDataMgr* dataMgr)
      : CPropSheet(comPropSheet, callback, params, kUiModeDocument, dataMgr) {}
};

class CDevicePropSheet final : public CPropSheet {
 public:
  CDevicePropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params,
                   Kppf::IDataMgr* dataMgr)
      : CPropSheet(comPropSheet, callback, params, kUiModeDevice, dataMgr) {}
};

// The printer's font-substitution table (Unidrv core).
class CFontSubstitute {
 public:
  // Null when it cannot be made.
  static std::unique_ptr<CFontSubstitute> Create(HANDLE printer, Kppf::IDataMgr* dataMgr);
  virtual ~CFontSubstitute() = default;
  // Builds and stores the default table: nothing is stored yet, false.
  bool BuildDefaultTable();
  // How many default tables were asked for in this process.
  static int BuildCount();

 private:
  CFontSubstitute() = default;
};

// The document-event dispatcher: the answer for escape `escape` of a DC of
// the printer. `coreKind` is 1 under the PostScript core, 3 under Unidrv
// (its own code space, not the process-wide core-driver kind).
INT DispatchDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                          IUnknown* coreHelper, INT coreKind);

// The last call the dispatcher had, and the number of calls.
struct DocumentEventCall {
  INT escape = 0;
  INT coreKind = 0;
  IUnknown* coreHelper = nullptr;
  int calls = 0;
};
DocumentEventCall LastDocumentEvent();

}  // namespace sheetui
