/*
 * Routes feature reads and writes, saves and loads across nine stores that share one index with
 * the kind table, the two code tables and the data blocks. Construction fills the stores,
 * initializes them from the description and then attaches the private section, because that
 * block's length comes from the initialized store. A get or set walks the stores in index order
 * until one succeeds. A save or load first hands the named values from store to store, then gives
 * each store the code found for its settings type.
 */
#include "framework/settings/printer_driver_settings.h"

#include <vector>

#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/preservation_doc_user.h"
#include "framework/settings/preservation_printer_data.h"

namespace Kppf {

namespace {

// The row position is the store index: Initialize passes row i to store i, so a row moved here
// gives its kind to another store.
constexpr std::array<PreservationKind, kStoreCount> kKinds = {{
    {"OEMDM_MUST", nullptr, nullptr},
    {"PRINTERDATA", nullptr, nullptr},
    {"EXTERNAL", "DOC_PROPERTY", nullptr},
    {"EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {"EXTERNAL", "POPUP", nullptr},
    {"OEMDM", nullptr, nullptr},
    {"TEMPORARY", nullptr, nullptr},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
}};

// Rows: settings types 0 to 6; columns: store index.
constexpr int32_t kSaveActions[7][kStoreCount] = {
    {7, 0, 7, 1, 7, 7, 7, 6, 6},  //
    {7, 7, 0, 7, 7, 0, 7, 6, 6},  //
    {7, 7, 1, 7, 7, 1, 7, 6, 6},  //
    {7, 7, 1, 7, 7, 4, 7, 6, 6},  //
    {7, 7, 7, 7, 1, 7, 7, 6, 6},  //
    {2, 7, 7, 7, 7, 2, 7, 7, 7},  //
    {7, 7, 7, 7, 7, 4, 7, 7, 7},  //
};
// Same layout as kSaveActions. Type 1 with store 2 gives 0, type 2 with store 2 gives 1. Types 5
// and 6 have the same rows in both tables, and the column of store 6 is 7 throughout.
constexpr int32_t kReadModes[7][kStoreCount] = {
    {7, 0, 1, 1, 1, 7, 7, 6, 6},  //
    {7, 0, 0, 1, 1, 0, 7, 6, 6},  //
    {7, 0, 1, 1, 1, 1, 7, 6, 6},  //
    {7, 0, 1, 1, 1, 4, 7, 6, 6},  //
    {7, 0, 1, 1, 1, 4, 7, 6, 6},  //
    {2, 7, 7, 7, 7, 2, 7, 7, 7},  //
    {7, 7, 7, 7, 7, 4, 7, 7, 7},  //
};

int32_t Lookup(const int32_t (&table)[7][kStoreCount], int32_t settingsType, int32_t storeIndex) {
  // Both indexes are checked before the table is touched, so type 7 or store 9 gives kLocationNone
  // instead of a read past the array.
  if (settingsType < 0 || settingsType > 6 || storeIndex < 0 || storeIndex >= kStoreCount) return kLocationNone;
  return table[settingsType][storeIndex];
}

bool IsDeviceSettingsStore(int32_t index) { return index == kStoreDeviceOptions || index == kStoreDeviceCommunication; }

}  // namespace

const std::array<PreservationKind, kStoreCount>& PreservationKindTable() { return kKinds; }

int32_t SaveActionCode(int32_t settingsType, int32_t storeIndex) {
  return Lookup(kSaveActions, settingsType, storeIndex);
}

int32_t LoadReadMode(int32_t settingsType, int32_t storeIndex) { return Lookup(kReadModes, settingsType, storeIndex); }

std::unique_ptr<CPreservation> CreatePreservationStore(int32_t storeIndex) {
  switch (storeIndex) {
    case kStoreDevmode:
      return std::make_unique<CPreservation_Devmode>();
    case kStorePrinterData:
      return std::make_unique<CPreservation_PrinterData_PS>();
    case kStoreDocProp:
      return std::make_unique<CPreservation_UserInfo_DocProp>();
    case kStorePrinterProperty:
    case kStorePopup:
      return std::make_unique<CPreservation_UserInfo_UserOnly>();
    case kStoreNonDev:
      return std::make_unique<CPreservation_NonDev>();
    case kStoreTemp:
      return std::make_unique<CPreservation_Temp>();
    case kStoreDeviceOptions:
      return std::make_unique<CPreservation_UserDriverSettings>(true);
    case kStoreDeviceCommunication:
      return std::make_unique<CPreservation_UserDriverSettings>(false);
    default:
      return nullptr;
  }
}

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               PluginDevmodeHeader* section)
    : CPrinterDriverSettings(description, printer, section, CreatePreservationStore) {}

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               PluginDevmodeHeader* section,
                                               const PreservationStoreFactory& factory) {
  for (int32_t i = 0; i < kStoreCount; ++i) {
    // An empty factory, or one that returns null, leaves a plain CPreservation in the slot; the
    // other methods dereference m_stores[i] without a test and depend on that.
    if (factory) m_stores[i] = factory(i);
    if (!m_stores[i]) m_stores[i] = std::make_unique<CPreservation>();
  }
  if (description != nullptr) Initialize(description, printer);
  AttachPrivateDevmode(section);
}

CPrinterDriverSettings::~CPrinterDriverSettings() {
  // Stores go first because they may still hold pointers into the blocks. Left to the reverse
  // order of member destruction, m_blocks, declared last, would be freed before m_stores.
  for (auto& store : m_stores) {
    if (store) store->Clear();
    store.reset();
  }
  for (auto& block : m_blocks) block.Reset();
}

void CPrinterDriverSettings::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer) {
  for (int32_t i = 0; i < kStoreCount; ++i) {
    CPreservation& store = *m_stores[i];
    store.Initialize(description, printer, kKinds[i].oemDataType, kKinds[i].featureType, kKinds[i].featureProperty,
                     true);
    if (i == kStoreDevmode) continue;
    m_blocks[i].Reset();
    // When the allocation fails, the store is left without this buffer and the loop goes on with
    // the next one.
    if (m_blocks[i].AllocateZeroed(store.GetDataSize())) store.AttachBuffer(m_blocks[i].Data(), m_blocks[i].Size());
  }
  // Only now, with every cache value rewritten for this description, may the
  // identifier say so.
  const DWORD id = static_cast<DWORD>(description->GetSourceHash());
  DWORD stored = 0;
  std::vector<BYTE> bytes;
  // A missing value, or one shorter than four bytes, counts as 0 in the comparison below. The
  // lowest byte comes first, so 0D 0C 0B 0A gives 0x0A0B0C0D.
  if (GetPrinterDataBinary(printer, u"", kFeatureDataCacheIdName, bytes) && bytes.size() >= 4) {
    stored = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
             static_cast<DWORD>(bytes[3]) << 24;
  }
  // An unchanged identifier causes no write; a new one is stored in the byte order used by the
  // read above.
  if (stored != id) {
    std::vector<BYTE> value = {static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), static_cast<BYTE>(id >> 16),
                               static_cast<BYTE>(id >> 24)};
    SetPrinterDataBinary(printer, u"", kFeatureDataCacheIdName, value);
  }
}

void CPrinterDriverSettings::AttachPrivateDevmode(PluginDevmodeHeader* section) {
  if (section == nullptr) return;
  CPreservation& store = *m_stores[kStoreDevmode];
  // The length is the store's own data size, so the caller must supply a section with at least
  // that many bytes after its header.
  m_blocks[kStoreDevmode].Borrow(PluginFeatureData(section), store.GetDataSize());
  store.AttachBuffer(m_blocks[kStoreDevmode].Data(), m_blocks[kStoreDevmode].Size());
}

bool CPrinterDriverSettings::GetKindBuffer(DEVMODEW* devmode, DWORD devmodeSize, int32_t storeIndex, BYTE** block) {
  if (block == nullptr) return false;
  *block = nullptr;
  if (storeIndex != kStoreDevmode || devmode == nullptr) return true;
  // Summed in 64 bits so that a large data size cannot wrap and pass the check. With 158 data
  // bytes and the 28-byte header, needed is 186: a devmodeSize of 186 is refused, while 187 goes
  // on to the section search.
  const uint64_t needed = static_cast<uint64_t>(m_stores[kStoreDevmode]->GetDataSize()) + kPluginDevmodeHeaderSize;
  if (devmodeSize <= needed) return false;
  DWORD available = 0;
  const PluginDevmodeHeader* section = LocatePluginSection(reinterpret_cast<const BYTE*>(devmode), devmodeSize,
                                                           PostScriptCoreFlag.load(), &available);
  // The section is measured on its own, since the total above also counts the public DEVMODE and
  // the core driver's private bytes.
  if (section == nullptr || available < needed) return false;
  *block = const_cast<BYTE*>(PluginFeatureData(section));
  return true;
}

HRESULT CPrinterDriverSettings::GetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* name,
                                          const char** text) {
  HRESULT hr = E_FAIL;
  for (int32_t i = 0; i < kStoreCount; ++i) {
    BYTE* block = nullptr;
    if (!GetKindBuffer(devmode, devmodeSize, i, &block)) continue;
    hr = m_stores[i]->GetOption(block, name, text);
    // A non-negative code ends the search, so if two stores hold the name the lower index answers.
    // When none does, the caller gets the code of the last store tried.
    if (hr >= 0) return hr;
  }
  return hr;
}

HRESULT CPrinterDriverSettings::SetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* name,
                                          const char* text) {
  HRESULT hr = E_FAIL;
  for (int32_t i = 0; i < kStoreCount; ++i) {
    BYTE* block = nullptr;
    if (!GetKindBuffer(devmode, devmodeSize, i, &block)) continue;
    hr = m_stores[i]->SetOption(block, name, text);
    if (hr >= 0) return hr;
  }
  return hr;
}

HRESULT CPrinterDriverSettings::GetBinaryOption(const char* name, BYTE* buffer, DWORD* size) {
  if (size == nullptr) return E_FAIL;
  const char* text = nullptr;
  if (FAILED(GetOption(nullptr, 0, name, &text)) || text == nullptr) return E_FAIL;
  const std::string hex = text;
  const HRESULT hr = HexToBytes(hex, buffer, *size);
  // Set here on success alone: four digits give (4 + 1) / 2 = 2 bytes. For a short buffer the
  // needed count comes from HexToBytes through the same variable.
  if (hr == S_OK) *size = static_cast<DWORD>((hex.size() + 1) / 2);
  return hr;
}

HRESULT CPrinterDriverSettings::SetBinaryOption(const char* name, const BYTE* bytes, DWORD count) {
  if (bytes == nullptr && count != 0) return E_FAIL;
  // The temporary string lives until the call returns, so the pointer from c_str() stays valid
  // throughout SetOption.
  return SetOption(nullptr, 0, name, BytesToHex2(bytes, count).c_str());
}

void CPrinterDriverSettings::PassNamedValues(bool withPrinterPreference) {
  const char* text = nullptr;
  // A null block makes the store read its attached buffer. The setting name sits in the temporary
  // store and must reach stores 0 and 5 before they save or load.
  if (SUCCEEDED(m_stores[kStoreTemp]->GetOption(nullptr, "SettingName", &text)) && text != nullptr) {
    const std::u16string name = Utf8ToWide(text);
    m_stores[kStoreDevmode]->SetNamedValue(kNamedSettingName, name);
    m_stores[kStoreNonDev]->SetNamedValue(kNamedSettingName, name);
  }
  text = nullptr;
  if (SUCCEEDED(m_stores[kStoreDevmode]->GetOption(nullptr, "DocPropFileName", &text)) && text != nullptr) {
    m_stores[kStoreNonDev]->SetNamedValue(kNamedDocPropFileName, Utf8ToWide(text));
  }
  if (!withPrinterPreference) return;
  text = nullptr;
  if (SUCCEEDED(m_stores[kStoreDevmode]->GetOption(nullptr, "PrinterPreference", &text)) && text != nullptr) {
    m_stores[kStoreNonDev]->SetNamedValue(kNamedPrinterPreference, Utf8ToWide(text));
  }
}

bool CPrinterDriverSettings::SaveSettings(HANDLE printer, int32_t settingsType) {
  PassNamedValues(false);
  for (int32_t i = 0; i < kStoreCount; ++i) {
    // Types 0 to 4 all give these two stores code 6, so the code alone does not tell the types
    // apart; the type has to be set before Save runs.
    if (IsDeviceSettingsStore(i)) m_stores[i]->SetSaveType(settingsType);
    m_stores[i]->Save(printer, SaveActionCode(settingsType, i));
  }
  return true;
}

bool CPrinterDriverSettings::LoadSettings(HANDLE printer, int32_t settingsType) {
  PassNamedValues(true);
  for (int32_t i = 0; i < kStoreCount; ++i) {
    if (IsDeviceSettingsStore(i)) m_stores[i]->SetSaveType(settingsType);
    m_stores[i]->Load(printer, LoadReadMode(settingsType, i), settingsType);
  }
  return true;
}

int32_t CPrinterDriverSettings::GetFeatureState(int32_t storeIndex, std::string name) {
  if (storeIndex < 0 || storeIndex >= kStoreCount) return kStateNotLoaded;
  return m_stores[storeIndex]->GetFeatureState(name.c_str());
}

CPreservation* CPrinterDriverSettings::Store(int32_t storeIndex) const {
  if (storeIndex < 0 || storeIndex >= kStoreCount) return nullptr;
  return m_stores[storeIndex].get();
}

}  // namespace Kppf
