/*
 * Moves one saved setting between the dialog's working list and an export file. Reading repeats
 * the open dialog until a usable file is chosen or the user cancels; an entry with a new name is
 * then tried in the model and perhaps corrected before it joins the list. The trial changes the
 * model's current options, so they are remembered and set back before its message is shown. Saving
 * combines the name in the edit field with the values and comment of the selected entry and leaves
 * the list as it is.
 */
#include "ui/favorites/favorite_file_exchange.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/shared_folder_path.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/comm_file_dlg.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_from_reg.h"
#include "ui/favorites/favorite_ini_file_info.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

namespace {

constexpr char kCategory[] = "Favorites";
constexpr char kNameEdit[] = "FavoriteNameEdit";
// The caption and text of the message about a file that cannot be used.
constexpr UINT kFileMessageCaption = 4093;
constexpr UINT kFileMessageText = 4094;

// A name the data manager cannot give becomes an empty text, whatever the failed call left behind,
// so callers use the result without a check.
std::u16string DisplayName(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

std::u16string StringDlls(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  return dlls;
}

// The folder of the export files.
std::u16string ExportFolder(Kppf::IDataMgr* dataMgr) {
  // The manager may be null; the folder is then built without a device description.
  Kppf::IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  Kppf::CSharedFolderPath shared(manager ? manager->GetDeviceDescription() : nullptr,
                                 Kppf::kFavoritesExportFolderStringId);
  return shared.GetCommonPath();
}

std::u16string FilterPattern(Kppf::IDataMgr* dataMgr) { return DisplayName(dataMgr, "FavoriteFileFilter"); }

std::u16string FilterDescription(Kppf::IDataMgr* dataMgr) {
  return FavoriteFileTypeText(DisplayName(dataMgr, "FavoriteFileType"), FilterPattern(dataMgr));
}

// The message gets the address of `file`, which holds because the message object is created, shown
// and destroyed within one statement.
void ShowFileMessage(Kppf::IDataMgr* dataMgr, HWND owner, const std::u16string& file) {
  Kppf::CCstMessage_10(dataMgr, StringDlls(dataMgr), owner, &file, Kppf::kCstStyleWarningOk)
      .ShowWith(kFileMessageCaption, kFileMessageText);
}

// The parts are joined as they are, so `folder` has to end with its separator: "C:\fav\" and
// "a.qvn" give "C:\fav\a.qvn". If either is empty the path is empty too, never half of one.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& file) {
  return folder.empty() || file.empty() ? std::u16string() : folder + file;
}

// The features the check tried, set back to their options when it ends,
// in ascending order of the keywords, however it ends.
class TriedFeatures {
 public:
  explicit TriedFeatures(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  ~TriedFeatures() { Restore(); }
  TriedFeatures(const TriedFeatures&) = delete;
  TriedFeatures& operator=(const TriedFeatures&) = delete;

  // emplace keeps the first option given for a feature, so a later call cannot replace the one
  // from before the trial.
  void Remember(const std::string& feature, const std::string& option) { m_options.emplace(feature, option); }
  void Restore() {
    for (const auto& [feature, option] : m_options) m_dataMgr->SetCurrentOption(feature, option);
    // Emptied so that a further call, such as the destructor's, sets nothing a second time.
    m_options.clear();
  }

 private:
  Kppf::IDataMgr* m_dataMgr;
  std::map<std::string, std::string> m_options;
};

}  // namespace

bool CFavoriteFromFile::GetValue(const std::string& feature, std::u16string& value) {
  const auto it = m_entry->values.find(feature);
  if (it == m_entry->values.end()) {
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

void CFavoriteFromFile::RemoveValue(const std::string& feature) { m_entry->values.erase(feature); }

std::u16string MakeDefaultFavoriteFileName(const std::u16string& name, std::u16string_view forbidden) {
  std::u16string text = name;
  // Blanks only, or an empty name, give npos and skip the trim. Otherwise a non-blank character is
  // known to exist, so the search for the first one below cannot fail.
  const size_t last = text.find_last_not_of(u' ');
  if (last != std::u16string::npos) {
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(u' '));
  }
  // Characters are dropped after the trim, without a replacement: " My Set/1 " becomes "My Set/1",
  // then "My Set1".
  std::u16string cleaned;
  for (char16_t c : text)
    if (forbidden.find(c) == std::u16string_view::npos) cleaned += c;
  return cleaned;
}

std::u16string FavoriteFileTypeText(const std::u16string& description, const std::u16string& pattern) {
  std::u16string text = description;
  // The 2 below is the length of the placeholder. "Settings (%s)" has it at 10 and becomes
  // "Settings (*.qvn)"; a description without it is returned unchanged.
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, pattern);
  return text;
}

void CheckImportedSetting(Kppf::IDataMgr* dataMgr, HWND owner, FavoriteEntry& entry) {
  CUICmd_Favorite store(dataMgr);
  FeatureList features = store.GetSavedFeatures();
  store.RemoveHeaderFooterFeatures(features);

  // Declared outside the block below because they are needed after it, when the model is back and
  // the messages and the entry are dealt with.
  bool conflict = false;
  bool changed = false;
  std::vector<Kppf::CstSolution> corrections;
  Kppf::CFinalSolutionsInfo solutions;
  FeatureList changedKeys;
  {
    TriedFeatures tried(dataMgr);
    for (const std::string& feature : features) {
      // A feature the file lacks is tried at its default, so the model shows the whole setting and
      // not a mix with whatever was current.
      const auto it = entry.values.find(feature);
      const std::u16string value = it != entry.values.end() ? it->second : store.GetDefaultValue(feature);
      const std::string option = Kppf::WideToUtf8(value);
      if (!Kppf::CanSelectOptionWithoutConflict(*dataMgr, feature, option)) {
        // The loop goes on and the rules are still asked, but with this flag set only message 112
        // follows and no correction is applied.
        conflict = true;
        continue;
      }
      std::string current;
      if (FAILED(dataMgr->GetCurrentOption(feature, current))) current.clear();
      // A feature already at the value is neither set nor remembered, so putting the model back
      // touches only what the trial changed.
      if (current == option) continue;
      tried.Remember(feature, current);
      dataMgr->SetCurrentOptionW(feature, value);
    }
    // Has to run inside this block, while the tried values are still in the model: the corrections
    // are meant for them and not for the options set back at its end.
    dataMgr->SolveWithLayoutRules(nullptr, 0, "DocProp", "OPEN", solutions);
    // Copied before the header and footer comparison, which is handed `solutions` as well. The
    // entry is corrected from this copy, while the message's list is taken from `solutions`
    // afterwards.
    corrections = solutions.GetSolutions();
    CFavoriteFromFile source(&entry);
    store.CollectHeaderFooterChanges(source, solutions, changedKeys, changed);
  }

  std::vector<Kppf::CstSolution> listed;
  for (const Kppf::CstSolution& s : solutions.GetSolutions()) {
    // Only a relevant feature counts. If none does and no header or footer change was found, the
    // function returns below without a message and without applying any correction.
    if (!IsFavoriteRelevantFeature(s.feature)) continue;
    listed.push_back(s);
    changed = true;
  }

  const std::u16string dlls = StringDlls(dataMgr);
  if (conflict) {
    Kppf::CCstMessage_112(dataMgr, dlls, owner).Show();
    return;
  }
  if (!changed) return;
  Kppf::CCstMessage_61(dataMgr, dlls, owner, kCategory, entry.name).ConfirmChanges(listed);
  CFavoriteFromFile source(&entry);
  // These keys go before the corrections are stored; the other way round, a correction of the same
  // feature would be erased again.
  for (const std::string& key : changedKeys) source.RemoveValue(key);
  // Runs over the copy and not over `listed`, so corrections the message does not show are applied
  // too.
  for (const Kppf::CstSolution& s : corrections) {
    const std::u16string option = Kppf::Utf8ToWide(s.option);
    const auto it = entry.values.find(s.feature);
    if (it == entry.values.end()) {
      if (s.feature != "DocProp") entry.values[s.feature] = option;
      continue;
    }
    // A value the file held is dropped first and comes back only as a non-default. With PaperSize
    // "A3" and Copies "2" read, corrections to "Letter" and to the default "1" leave just
    // PaperSize "Letter".
    entry.values.erase(it);
    if (!store.IsDefaultValue(s.feature, option)) entry.values[s.feature] = option;
  }
}

bool ReadFavoriteFromFile(Kppf::IDataMgr* dataMgr, HWND owner, CFavoriteDataCache& list) {
  // One dialog object serves all rounds of the loop, so its filter, folder and title are set once.
  CCommOpenFileDlg dialog(owner, dataMgr, true);
  dialog.SetOptions(kFavoriteOpenOptions);
  dialog.AddFilter(FilterDescription(dataMgr), FilterPattern(dataMgr));
  dialog.SetStartFolder(ExportFolder(dataMgr));
  dialog.SetTitle(DisplayName(dataMgr, "FavoriteFileReadTitle"));
  for (;;) {
    std::u16string folder;
    std::u16string file;
    if (!dialog.Show(folder, file)) return true;
    CFavoriteINIFileInfo info(JoinPath(folder, file), dataMgr);
    // Made anew in each round, so nothing read from a rejected file reaches the next one. ReadFile
    // runs only when the header fits, and the name it leaves decides, not its answer.
    auto entry = std::make_unique<FavoriteEntry>();
    // A file of another driver, or one without a name: an entry without a
    // name would be stored in the store's own key.
    if (!info.CheckHeader() || (info.ReadFile(*entry), entry->name.empty())) {
      ShowFileMessage(dataMgr, owner, file);
      continue;
    }
    // Asked before the entry is appended; afterwards the list would find the entry itself.
    if (!list.Contains(entry->name)) {
      CheckImportedSetting(dataMgr, owner, *entry);
      list.AppendEntry(std::move(entry));
      return true;
    }
    // Copied because the entry is moved into the list before the message needs its name.
    const std::u16string name = entry->name;
    list.AppendEntry(std::move(entry));
    Kppf::CCstMessage_57(dataMgr, StringDlls(dataMgr), owner, kCategory, name).Show();
    return false;
  }
}

bool SaveFavoriteToFile(Kppf::IDataMgr* dataMgr, HWND owner, CFavoriteDataCache& list) {
  std::u16string name;
  if (FAILED(dataMgr->GetCurrentOptionW(kNameEdit, name))) name.clear();
  CCommSaveFileDlg dialog(owner, dataMgr);
  dialog.SetOptions(kFavoriteSaveOptions);
  dialog.AddFilter(FilterDescription(dataMgr), FilterPattern(dataMgr));
  dialog.SetStartFolder(ExportFolder(dataMgr));
  dialog.SetTitle(DisplayName(dataMgr, "FavoriteFileSaveTitle"));
  dialog.SetFileName(MakeDefaultFavoriteFileName(name));
  dialog.SetDefaultExtension(kFavoriteFileExtension);
  std::u16string folder;
  std::u16string file;
  if (!dialog.Show(folder, file)) return false;

  // A separate entry, so the name in the edit field goes into the file without renaming the one in
  // the list. It is written as the field has it; only the proposed file name is cleaned.
  FavoriteEntry written;
  list.GetSelectedValues(written.values);
  if (const FavoriteEntry* selected = list.GetSelectedEntry()) written.comment = selected->comment;
  written.name = written.storedName = name;
  if (CFavoriteINIFileInfo(JoinPath(folder, file), dataMgr).WriteFile(written)) return true;
  ShowFileMessage(dataMgr, owner, file);
  return false;
}

}  // namespace sheetui
