// System features: read-only features that describe the computer and the
// core driver ("OSType", "CPUType", "PluginType"). The manager creates them
// itself with model kind 0 and NeedOptionUpdate false. Their values are
// computed at every request; every write and every attribute lookup of
// their own fails, so their attributes are only what the customisation read
// of the CFeature constructor found.
#pragma once

#include "framework/settings/feature.h"

namespace Kppf {

class CDeviceModelContainer;
class IFeatureOwner;

// Base of the three system features.
class CFeature_System : public CFeature {
 public:
  CFeature_System(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name, DWORD modelKind,
                  bool needOptionUpdate);
  ~CFeature_System() override;

  // E_FAIL: system features have no description node and no option
  // attributes.
  HRESULT GetFeatureAttributeNode(const char* keyword, CDDAttribute& node) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;
  HRESULT GetOptionAttributeNode(const char* option, const char* keyword, CDDAttribute& node) override;
  // E_FAIL for every attribute.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // E_FAIL: no stored value.
  HRESULT ReadBinaryValue(BYTE* buffer, DWORD* size) override;
  // ReadOptionFromDevmode(nullptr, 0, option).
  HRESULT ReadOption(const char** option) override;
  // E_FAIL: the value cannot be changed.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  HRESULT WriteBinaryValue(const BYTE* data, DWORD size) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
};

// "OSType": the Windows version class of the running system.
class CFeature_OSType : public CFeature_System {
 public:
  using CFeature_System::CFeature_System;
  ~CFeature_OSType() override;

  // The DEVMODE is not read. Version class 1 to 5 gives "Windows2000",
  // "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"; an
  // unknown class gives E_FAIL.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // The five names above, in that order; S_OK. EnumOptions filters them
  // with the feature's "@CM_" macro.
  HRESULT EnumOptionsFromModel(const char*** options, DWORD* count) override;
};

// "CPUType": the processor architecture (GetNativeSystemInfo of
// "Kernel32.dll", else GetSystemInfo).
class CFeature_CPUType : public CFeature_System {
 public:
  using CFeature_System::CFeature_System;
  ~CFeature_CPUType() override;

  // The DEVMODE is not read. x86 gives "Intelx86", x64 "AMD64"; any other
  // architecture, or a library that cannot be loaded, E_FAIL.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // ("Intelx86", "AMD64"); S_OK. EnumOptions filters them with the
  // feature's "@CM_" macro.
  HRESULT EnumOptionsFromModel(const char*** options, DWORD* count) override;
};

// "PluginType": which core driver loaded the plug-in.
class CFeature_PluginType : public CFeature_System {
 public:
  using CFeature_System::CFeature_System;
  ~CFeature_PluginType() override;

  // "UniDrv" when the container's core-driver model is the Unidrv one,
  // else "PScript"; always S_OK.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // ("PScript", "UniDrv"), count 2, S_OK: no macro filter, nothing kept.
  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override;
};

}  // namespace Kppf
