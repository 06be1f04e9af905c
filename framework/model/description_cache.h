// CDXDSingleton: the one device description of this module, built on first
// use from the driver's description source files and the text generated
// from its preconfiguration file, and kept on disk as a binary cache file
// keyed by a hash of the sources. Also the driver's per-user registry root
// and a guarded read of a cached printer-data value.
//
// The cache is looked for in candidate 0 (beside the sources), then
// candidate 1 (the current user's own folder), see CDxdFileInfo. A cache is
// used when it reads back consistent (a file whose records point outside
// itself is refused) and its stored hash equals the hash of the sources;
// otherwise the description is rebuilt from the text and written back.
#pragma once

#include <memory>
#include <string>

#include "compat/windows.h"
#include "framework/model/device_description_plugin_bin.h"

namespace Kppf {

class CDxdFileInfo;

class CDXDSingleton {
 public:
  // Writes the description text generated from the preconfiguration file
  // `preConfigPath` of `printer` to a new temporary file and answers true
  // with its path in `generatedPath`; false when there is nothing to merge.
  // The builder reads the file and deletes it.
  using PreConfigWriter = bool (*)(HANDLE printer, const std::u16string& preConfigPath,
                                   std::u16string& generatedPath);

  // The process-wide instance, created inside the global description lock
  // on the first call and destroyed at process exit.
  static CDXDSingleton& Instance();

  CDXDSingleton(const CDXDSingleton&) = delete;
  CDXDSingleton& operator=(const CDXDSingleton&) = delete;
  // Deletes the description inside the global description lock.
  virtual ~CDXDSingleton();

  // The description, built on the first call for the printer asked for and
  // shared by every later caller whatever printer it asks for. Runs inside
  // the global description lock, so a cold start with several threads
  // builds once and the others wait. Callers use the description without
  // holding any lock; it lives until process exit.
  //
  // Building: list the sources (CDxdFileInfo), take the preconfiguration
  // path (first dependent file ".cfg"), compute the source hash; read the
  // cache of candidate 0, then 1, and use the first one that is consistent
  // and carries the same hash. Without one: read source 0 as a CDxdTree and
  // Load sources 1 to the last, then the text generated from the
  // preconfiguration file (written to a "DXD<hex>.TMP" file in the user's
  // own cache folder, or where CPreConfigInfo::WriteConstraintFile puts it
  // when that folder cannot take it, and deleted afterwards), build the
  // binary form, write it to candidate 0, else candidate 1 (failure to
  // write is not an error; a file that existed keeps its write time).
  // Finally the base folder is set from source 0 and the hash is stored.
  //
  // Errors pass through unchanged and keep nothing (the next call tries
  // again): the reader's std::invalid_argument ("<path> is not found" also
  // for a driver without sources, "too many close braces", "lack of close
  // brace", ...), "CDxdFileInfo", "getCacheFileName", and "the description
  // holds too many strings" when the binary form cannot index them.
  virtual CDeviceDescription_PlugIn* GetDescription(HANDLE printer);

  // The source hash of the files of `files` in order, then of
  // `preConfigPath`: each path found by FindFirstFileW adds to a fresh
  // CMyHash its path, attributes, low 32 bits of the last-write time and
  // low 32 bits of the size; the total adds each file's value by AddU32 (0
  // for a path that is not found). File contents are never read.
  virtual DWORD ComputeSourceHash(const CDxdFileInfo& files, const std::u16string& preConfigPath);

  // The printer handle of the latest GetDescription.
  HANDLE GetLatestPrinter() const { return m_printer; }

  // Replaces the writer of the generated preconfiguration text (null
  // restores the built-in one, CPreConfigInfo::WriteConstraintFile) and
  // answers the previous one. It is called once per rebuild.
  static PreConfigWriter SetPreConfigWriter(PreConfigWriter writer);
  // Frees the description (the module's unload, ReleaseFrameworkAtUnload),
  // so that a GetDescription after it builds again as after a fresh load.
  static void ReleaseDescription();

 private:
  CDXDSingleton() = default;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> Build(HANDLE printer);

  std::unique_ptr<CDeviceDescription_PlugIn_bin> m_description;
  HANDLE m_printer = nullptr;
};

// The registry path of the driver's per-user data: "Software\" and the value
// of the description's first top-level "*RegSubKey:" node (UTF-8 decoded),
// or "Software\Undefined\Print Driver Data" without one. Builds the
// description when needed; its errors pass through.
std::u16string GetDriverRegistryRoot(HANDLE printer);
// The same for a description at hand (a model's own; null gives the
// undefined driver's root).
std::u16string GetDriverRegistryRoot(CDeviceDescription_PlugIn* description);

// Reads the printer-data value "FeatureDataCache_ID" (its first 32 bits are
// the stored id; an absent value or one shorter than 4 bytes counts as 0).
// When the stored id equals `expectedId` and `valueName` is given, answers
// the printer-data value `valueName` as a new buffer, its byte count in
// `size`. Otherwise, or when that value cannot be read, null and size 0.
std::unique_ptr<BYTE[]> ReadFeatureDataCacheValue(HANDLE printer, const WCHAR* valueName, DWORD* size, DWORD expectedId);

}  // namespace Kppf
