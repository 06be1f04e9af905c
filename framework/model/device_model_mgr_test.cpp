#include "framework/model/device_model_mgr.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace Kppf {
namespace {

static_assert(std::is_abstract_v<IDeviceModelMgr>);
static_assert(std::has_virtual_destructor_v<IDeviceModelMgr>);
static_assert(std::is_base_of_v<IDeviceModelMgr, CDeviceModelMgr>);
static_assert(!std::is_abstract_v<CDeviceModelMgr>, "the manager implements the whole interface");
static_assert(!std::is_copy_constructible_v<CDeviceModelMgr>);

// The settings-by-id manager replaces the id operations, the settings load
// and the skip test of the plain manager; `override` fails the build when
// one of them is not a virtual of the base with this signature.
class DdmShapedManager : public CDeviceModelMgr {
 public:
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text, DWORD length) override;
  HRESULT GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text) override;
  HRESULT GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer, DWORD* length) override;
  HRESULT SetLogFontW(WORD id, LOGFONTW font) override;
  HRESULT SetLogFontA(WORD id, LOGFONTA font) override;
  HRESULT GetLogFontW(WORD id, LOGFONTW* font) override;
  HRESULT GetLogFontA(WORD id, LOGFONTA* font) override;
  void GetDdmIds(std::vector<WORD>& ids) override;
  DWORD GetValueSize(WORD id, int32_t* typeCode) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
  bool SkipPrintingConstraints() override;
};

}  // namespace
}  // namespace Kppf
