// CVlkHandler: the security-marking ("Sealmarking") interaction of a
// printer, which the job data of the Unidrv road, the pages' apply check
// and the security-marking settings button consult; and the Sealmark step
// of the Unidrv job object's job data.
//
// The interaction itself lies outside the driver: the gate
// IsInteractionEnabled reads "*CapSupport_ENABLE_VLK_INTERACTION:" but
// answers false on every path, so no job is refused here, no page is kept
// from being applied, and nothing fills the 8-byte value that would let the
// security-marking items go out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat/windows.h"

namespace Kppf {
class CDeviceModelMgr;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

class CRenderSendData;

class CVlkHandler {
 public:
  // Neither is owned; `settings` may be null.
  CVlkHandler(HANDLE printer, Kppf::IDeviceModelMgr* settings);
  CVlkHandler(const CVlkHandler&) = delete;
  CVlkHandler& operator=(const CVlkHandler&) = delete;
  virtual ~CVlkHandler();

  // Whether the interaction may run: false (see above).
  virtual bool IsInteractionEnabled();
  // Loads the printer information and answers 2.
  virtual int OpenSettings();
  // 1 when the page may be applied: the printer information reads and the
  // settings hold no security-marking data; -1 otherwise.
  virtual int ValidateOnApply();
  // Loads the printer information; false.
  virtual bool Refresh();

  // Reads the printer's name (PRINTER_INFO_4) into the printer name, then
  // the page language: "QWL" is known as "MUNDA", "PCL" as "PCLXL", "TRNL"
  // as "TRNL" (any other stops here), then the description's string 8308
  // as a number (the language id). Answers 0, the value the interaction
  // would enter into its map.
  uintptr_t LoadPrinterInfo();

  const std::string& printerName() const { return m_printerName; }
  // The interaction's name of the page language; empty when it has none.
  const std::string& languageName() const { return m_text; }
  uint32_t languageId() const { return m_languageId; }
  bool printerInfoRead() const { return m_printerInfoRead; }

 private:
  HANDLE m_printer;
  std::vector<BYTE> m_bytes;
  Kppf::IDeviceModelMgr* m_settings;
  std::vector<std::unique_ptr<CVlkHandler>> m_items;
  std::unordered_map<uint16_t, uintptr_t> m_itemMap{9};
  std::unique_ptr<CVlkHandler> m_owned;
  std::string m_text;
  std::string m_printerName;
  uint32_t m_languageId = 0;
  bool m_printerInfoRead = false;
};

// The Sealmark step of the Unidrv job data: with "Sealmarking" "On" or a
// stored block read back from the render plug-in, the settings' security-
// marking data (else the stored block) is taken; when the interaction is
// enabled the job is refused (last error ERROR_PRINT_CANCELLED, -1); when
// there is data and the interaction set its value, items 8197 (the data),
// 8198 (the stored block, when not empty) and 8199 (the value) are added.
// 1 otherwise.
int RunSealmarkStep(HANDLE printer, Kppf::CDeviceModelMgr& settings, const std::vector<BYTE>& storedBlock,
                    CRenderSendData& data);

}  // namespace sheetui
