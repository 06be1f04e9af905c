// The user watermarks: kept per user in the registry, one sub key per
// watermark under the driver's per-user key, and moved between there and
// the watermark settings of a data manager ("wmName" and the fourteen
// settings of watermark_info.h).
//
// The store, under HKEY_CURRENT_USER:
//   <driver root>\WaterMark              the store key; <driver root> is
//                                        "Software\" and the description's
//                                        "*RegSubKey:"
//     <WideToHex4(name)>                 one entry: four lower-case hex
//                                        digits per UTF-16 unit of the name
//       "Order"        REG_DWORD   its place in the list, from 0
//       "wmType", "wmText", "wmBitmap", "wmTimeFormat", "wmPosition",
//       "wmRepeatOnWholePage", "wmBorder"
//                      REG_SZ      the setting's text (option texts as
//                                  UTF-16)
//       "wmLogfont"    REG_BINARY  the 92 bytes of the LOGFONTW
//       "wmColor", "wmAngle", "wmDensity", "wmScale", "wmHorizontal",
//       "wmVertical"   REG_DWORD   the setting's 32-bit value
// With N entries their "Order" values are 0 to N-1: a new entry takes the
// number of sub keys there were, a deleted one closes its gap. A sub key
// whose name is not the Hex4 form of a non-empty name is not an entry of
// the list (it still counts as a sub key). At most the number of options of
// "Watermark" less one entries (in unsigned 32-bit arithmetic: a feature
// without options sets no limit). A key name holds at most 255 units, so a
// name holds at most 63.
//
// One store per store path (see GetInstance); it caches nothing: every
// listing and test reads the registry, which other processes of the user
// may change at any time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class IDataMgr;

class CWaterMarkUserDef {
 public:
  // The sub key of the driver root that holds the store.
  static constexpr const WCHAR* kStoreKey = u"WaterMark";
  // Units of a name that can be stored.
  static constexpr size_t kMaxNameUnits = 63;

  // The store of the store path of `dataMgr`, made at the first call for
  // that path and kept until ReleaseInstances or process exit. Null for a
  // null `dataMgr`.
  static CWaterMarkUserDef* GetInstance(IDataMgr* dataMgr);
  static void ReleaseInstances();
  // The store path of `dataMgr`: the driver root of its device-model
  // manager's description (of its printer's when it has none, the
  // undefined driver's root when it has neither), "\" and `subKey`.
  static std::u16string StorePathOf(IDataMgr* dataMgr, const std::u16string& subKey = kStoreKey);

  // `dataMgr` only gives the store path.
  CWaterMarkUserDef(IDataMgr* dataMgr, const std::u16string& subKey = kStoreKey);
  // A store at `storePath` below HKEY_CURRENT_USER.
  explicit CWaterMarkUserDef(std::u16string storePath);
  CWaterMarkUserDef(const CWaterMarkUserDef&) = delete;
  CWaterMarkUserDef& operator=(const CWaterMarkUserDef&) = delete;
  virtual ~CWaterMarkUserDef() = default;

  // True when `name` is among the stored names (listed afresh).
  virtual bool IsExist(const std::u16string& name);
  // True when the entry of the current "wmName" differs from the current
  // settings, compared in the order of the writing list: texts exactly,
  // integers as 32-bit values, "wmLogfont" byte by byte; a value missing
  // from the entry, stored with another type, or a "wmLogfont" that is not
  // 92 bytes counts as different, and so does a setting that cannot be
  // read. False when every value equals its setting (or there is no such
  // entry, or "wmName" cannot be read).
  virtual bool IsModified(IDataMgr* dataMgr);
  // With `revert` Load of the current "wmName", else Write under it.
  virtual HRESULT Commit(IDataMgr* dataMgr, bool revert);
  // Deletes every entry (the store key itself stays). S_OK when none is
  // left; E_FAIL when an entry could not be deleted or listed.
  virtual HRESULT DeleteAll();
  // Deletes the entry of `name` and closes its gap: every entry listed
  // after it gets its new place as "Order". E_FAIL, nothing changed, when
  // the names cannot be listed or `name` is not among them.
  virtual HRESULT Delete(const std::u16string& name);
  // Writes the current settings under `name`: a stored name keeps its
  // "Order" and gets its values rewritten; a new name fails (E_FAIL, nothing
  // written) when the store holds GetMaxCount sub keys or more, or when its
  // entry cannot be made (an empty name, one over 63 units); else "Order"
  // is the number of sub keys there were. The values are written in this
  // order: wmType, wmText, wmBitmap, wmTimeFormat, wmLogfont (92 bytes),
  // wmColor, wmAngle, wmDensity, wmScale, wmPosition, wmHorizontal,
  // wmVertical, wmRepeatOnWholePage, wmBorder; a setting that cannot be read
  // is stored empty (0, 92 zero bytes). The single writes are not checked.
  virtual HRESULT Write(IDataMgr* dataMgr, const std::u16string& name);
  // Sets "wmName" to `name` and every setting from its value, in the order
  // of the writing list; a value missing from the entry or stored with
  // another type, and a "wmLogfont" that is not 92 bytes, leaves its setting
  // as it was. Then, when "PDLKind" is "PS", "WatermarkOptions" is
  // "Transparency" and the loaded "wmType" is "Bitmap" where the type was
  // another before, "WatermarkOptions" becomes "Background". E_FAIL,
  // nothing changed, when `name` is not stored.
  virtual HRESULT Load(IDataMgr* dataMgr, const std::u16string& name);
  // The number of sub keys of the store key; 0 when it does not exist.
  virtual DWORD GetCount();
  // The number of options of "Watermark" less one, in unsigned 32-bit
  // arithmetic (0xFFFFFFFF, no limit, for a feature without options or one
  // that cannot be listed).
  virtual DWORD GetMaxCount(IDataMgr* dataMgr);
  // `names` becomes the stored names by "Order": the entries whose
  // "Order" (0 when missing) is below their number and not taken by an
  // entry of a smaller sub key name first, in that order, then the others
  // by sub key name. S_OK (an empty list when the store key does not
  // exist); E_FAIL when the key cannot be enumerated, with the names read
  // so far.
  virtual HRESULT GetNames(std::vector<std::u16string>& names);
  // Deletes the sub key of `name` (not one of an empty name: that would be
  // the store key). S_OK or E_FAIL.
  virtual HRESULT DeleteEntryKey(const std::u16string& name);

  const std::u16string& GetStorePath() const { return m_storePath; }

 private:
  // Entries with their sub key names and "Order" values, in list order.
  struct Entry {
    std::u16string name;
    std::u16string subKey;
    DWORD order;
  };
  HRESULT ListEntries(std::vector<Entry>& entries);
  std::u16string EntryPath(const std::u16string& name) const;

  std::u16string m_storePath;
};

}  // namespace Kppf
