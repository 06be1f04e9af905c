// The favorites (saved settings) of one printer in the current user's
// registry, and the one class through which every other part of the plug-in
// reads and writes them.
//
// The store, below HKEY_CURRENT_USER (every value a REG_SZ with its NUL):
//   <driver registry root>\<printer identity "PRNID">\Favorite
//     "DriverVersion"      "6.4.5.1" once the store was made or upgraded
//     <WideToHex4(name)>   one key per entry ("Standard" is
//                          005300740061006e0064006100720064):
//       "Order"            the entry's 0-based place in the list, decimal
//                          (read back unsigned, "0x" reads as hexadecimal)
//       "Comment"          only on entries the user saved, possibly empty
//       <feature keyword>  one value per saved feature that differs from
//                          the feature's default: its value text (a byte
//                          array as two lower-case hex digits per byte; a
//                          secret feature, "*Security:" "Encrypt", only in
//                          the protected form of ProtectSecureText, user
//                          scope)
//       "SelectedFormName", "SelectedFormType"
//                          written with "PaperSize" by WritePaperSizeValue
//
// Built-in entries are the options of the model feature
// "FavoriteDefaultList", named by their display names (only "Standard" and
// "Previous" on a customised driver). "Previous" keeps its values in its
// key like a user entry; every other built-in takes its values from the
// description: the option attribute "*<feature keyword>:", its comment from
// "*Comment:". User entries are the entries that have a "Comment". The
// "Order" values of the n entries are 0 to n-1.
//
// Nothing is cached between calls: every operation opens the keys it needs
// and every CUICmd_Favorite reads the registry again. The one exception is
// the list of saved features, made once per driver (device description) in
// the process. UI thread only; nothing here shows anything to the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/ui_command.h"

namespace Kppf {
class CFinalSolutionsInfo;
}  // namespace Kppf

namespace sheetui {

class IFavoriteInterfaceForCstMsg;

// Favorite names (UTF-16), in list order.
using FavoriteNameList = std::vector<std::u16string>;

class CUICmd_Favorite : public CUICmd_DefaultBase {
 public:
  // "DriverVersion" of a current store.
  static constexpr char16_t kDriverVersion[] = u"6.4.5.1";
  // The model feature whose options are the built-in entries.
  static constexpr char kDefaultListFeature[] = "FavoriteDefaultList";

  // Builds the store's path (BuildRegistryPath of the data manager's
  // printer); an existing store is opened (OpenList), a missing one made
  // (CreateList), their answers not kept; the saved features of the
  // printer's driver are collected when this process has not done so yet.
  // `dataMgr` is not owned and outlives the command.
  explicit CUICmd_Favorite(Kppf::IDataMgr* dataMgr);
  ~CUICmd_Favorite() override;

  // Does nothing: 0.
  INT_PTR Execute() override;

  // True when the store has the entry key of `name` (never for "").
  virtual bool HasEntry(const std::u16string& name);
  // The names of the entries, by ascending "Order"; entries whose "Order"
  // is missing or unreadable follow in the registry's order, and entries of
  // equal "Order" keep that order too. Only keys that are the hex-4 form of
  // a name count as entries. False (and no names) when the store does not
  // open.
  virtual bool ReadNames(FavoriteNameList& names);
  // The number of entries (as ReadNames lists them).
  virtual DWORD CountEntries();
  // True when `name` is the name of a built-in entry.
  virtual bool ContainsName(const std::u16string& name);
  // The names of the built-in entries in the option order of
  // "FavoriteDefaultList" (an option without a display name is named by
  // its keyword). False when the list cannot be read.
  virtual bool GetBuiltInNames(FavoriteNameList& names);
  // The name of the built-in "Previous"; "" when the list has none.
  virtual std::u16string GetPreviousName();
  // True when the entry's "Comment" reads as text.
  virtual bool HasComment(const std::u16string& name);
  // The user entries (ReadNames filtered by HasComment), in list order.
  virtual bool CollectNames(FavoriteNameList& names);
  // With a list of every stored name, each once: rewrites "Order" as each
  // name's place in the list and answers true (false at the first failed
  // write, the ones before it staying written). Any other list: false,
  // nothing written.
  virtual bool SetOrder(const FavoriteNameList& names);
  // Creates the entry with "Order" = the number of entries before it, so
  // that it goes last. False for a name that exists, an empty name or a
  // write the registry refuses.
  virtual bool AddEntry(const std::u16string& name);
  // Deletes a user entry and moves every entry after it one place up
  // ("Order" - 1). False for a built-in name, a name the store does not
  // hold, a refused deletion, or the first renumbering that fails (the ones
  // before it stay renumbered).
  virtual bool DeleteEntry(const std::u16string& name);
  // Moves every value of a user entry ("Order" and "Comment" included) to
  // the entry `newName`, then deletes the old entry. False, nothing done,
  // when the old entry is missing or built-in or `newName` exists or is
  // empty; false when a value does not read as text or a write fails (the
  // new entry then stays as far as it was written) or the old entry cannot
  // be deleted.
  virtual bool RenameEntry(const std::u16string& oldName, const std::u16string& newName);
  // Deletes the entry's saved-feature values (GetEntryFeatures); "Order" and
  // "Comment" stay. False for a missing entry, a built-in other than
  // "Previous", or the first deletion that fails.
  virtual bool ClearEntryValues(const std::u16string& name);
  // Writes `value` under `feature`, "SelectedFormName" = `value` and
  // "SelectedFormType" = the model's current "SelectedFormType", without a
  // default test. True when all three were written; false for a missing
  // entry or a built-in other than "Previous".
  virtual bool WritePaperSizeValue(const std::u16string& name, const std::string& feature,
                                   const std::u16string& value);
  // Writes one value, or deletes it (whether it was there or not) when it is
  // the feature's default. A secret feature's value is stored protected; a
  // value that cannot be protected is not written (false). False for a
  // missing entry or a built-in other than "Previous".
  virtual bool WriteValue(const std::u16string& name, const std::string& feature, const std::u16string& value);
  // One value of an entry. False, outputs untouched, for a missing entry.
  // Otherwise `usedDefault` is set; a user entry's or "Previous"'s value
  // that reads (a secret one only when its protected form unprotects), or
  // another built-in's description value, is the answer with the flag
  // cleared: true. Else `value` becomes GetDefaultValue and the answer is
  // false.
  virtual bool ReadValue(const std::u16string& name, const std::string& feature, std::u16string& value,
                         bool& usedDefault);
  // Writes "Comment"; false for a missing entry or a built-in one.
  virtual bool SetComment(const std::u16string& name, const std::u16string& comment);
  // A user entry's "Comment"; a built-in's (also "Previous"'s) the first
  // text of "*Comment:" of its "FavoriteDefaultList" option. False when
  // there is none or the entry is missing (`comment` untouched).
  virtual bool GetComment(const std::u16string& name, std::u16string& comment);
  // The "FavoriteDefaultList" option whose display name is `displayName`.
  virtual bool FindDefaultListOption(const std::u16string& displayName, std::string& option);
  // The features whose values a favorite of this printer's driver holds.
  virtual const FeatureList& GetSavedFeatures();
  // The saved features the entry holds a value for: for a user entry or
  // "Previous" its value names (UTF-8) that are saved features, in the
  // registry's order; for another built-in the saved features its option
  // has an attribute for, in list order. False (`features` emptied) for a
  // missing entry.
  virtual bool GetEntryFeatures(const std::u16string& name, FeatureList& features);
  // GetDefaultValue of the feature equals `value` exactly.
  virtual bool IsDefaultValue(const std::string& feature, const std::u16string& value);
  // A byte array's default bytes ("DefaultOption", raw, at most the value's
  // size) as two lower-case hex digits per byte; any other feature's first
  // "DefaultOption" text. "" when it cannot be read.
  virtual std::u16string GetDefaultValue(const std::string& feature);
  // MatchHeaderFooterSettings: the 17 header and footer features leave the
  // list while "IsEnableChangeHF" is "True". True.
  virtual bool RemoveHeaderFooterFeatures(FeatureList& features);
  // While "IsEnableChangeHF" is "True", compares the header and footer
  // values of `source` with the current ones: for each print flag P and its
  // position Q ("HFUserNameToPrint"/"HFUserNamePosition", ... in that
  // order) with a value in the source, a different P sets `changed`, Q's
  // solution to "" and lists P (and Q when the source has it); an equal P
  // with a different Q in the source sets the flag, Q's solution to the
  // current Q and lists P and Q; an equal P without a source Q sets the flag,
  // Q's solution to the current Q and lists P when the current Q is not its
  // default. Then each of the five font features the source has and that
  // differs from the current value ("HFFont" empty reads as string 20540)
  // sets the flag, its solution to the current value and is listed.
  virtual void CollectHeaderFooterChanges(IFavoriteInterfaceForCstMsg& source, Kppf::CFinalSolutionsInfo& solutions,
                                          FeatureList& changedKeys, bool& changed);
  // The store's path of `printer` (CFavoriteRegInfo::GetFavoriteKeyPath); ""
  // when the printer has no identity and none can be made.
  virtual std::u16string BuildRegistryPath(HANDLE printer);
  // A missing store: "DriverVersion", then one entry per built-in name with
  // "Order" 0, 1, ... False at the first failed write.
  virtual bool CreateList(const std::u16string& path);
  // A store of another "DriverVersion" (or none): keeps the user entries
  // and the built-ins in their order, deletes every other entry, numbers
  // them 0.. again, appends the missing built-ins and writes
  // "DriverVersion". A current store is left as it is. False when a
  // deletion or a write fails.
  virtual bool OpenList(const std::u16string& path);
  // `features` becomes every feature of the model, less the invocation
  // features, the unmapped "NODATA" ones, the "PRINTER_PROPERTY" ones, the
  // "EXTERNAL" ones and the unmapped "TEMPORARY" ones; with "PDLKind" "QWL"
  // "WarningDisplaying" is added; "Sealmarking" never stays.
  virtual void CollectSavedFeatures(FeatureList& features);

  // The store key path ("" when there is none).
  const std::u16string& GetRegistryPath() const { return m_path; }
  // Whether `feature` is a secret ("*Security:" is "Encrypt").
  bool IsSecureFeature(const std::string& feature);

  // Forgets the saved-feature lists of every driver, so that the next
  // store collects them again (a driver updated in place; tests).
  static void ForgetSavedFeatures();

 private:
  // The registry path of `name`'s entry key.
  std::u16string EntryPath(const std::u16string& name) const;
  // True when the entry may take values: it exists and is not a built-in
  // other than "Previous".
  bool IsWritableEntry(const std::u16string& name);
  // The display name of a "FavoriteDefaultList" option (its keyword when
  // it has none).
  std::u16string DefaultListName(const std::string& option);
  // The "FavoriteDefaultList" options that are built-ins; false when the
  // list cannot be read.
  bool BuiltInOptions(std::vector<std::string>& options);
  // The first text of the "FavoriteDefaultList" option attribute of the
  // built-in `name`; false when there is none.
  bool DefaultListAttribute(const std::u16string& name, const std::string& attribute, std::string& value);
  // The current option as UTF-16; "" when it cannot be read.
  std::u16string CurrentValue(const std::string& feature);

  std::u16string m_path;
};

}  // namespace sheetui
