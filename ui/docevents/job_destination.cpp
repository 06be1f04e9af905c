/*
 * Chooses the text for where a job goes by its job type, reading each part from the data manager.
 * The two helpers turn a failed read into an empty text, so their results are joined or returned
 * unchecked. A standard exception from a read, a display name or a string load ends in an empty
 * text.
 */
#include "ui/docevents/job_destination.h"

#include <exception>

#include "framework/platform/text_conv.h"
#include "ui/docevents/job_settings_checks.h"

namespace sheetui {
namespace {

std::u16string ReadText(Kppf::IDataMgr* settings, const char* feature) {
  std::u16string text;
  if (settings->GetCurrentOptionW(feature, text) != S_OK) text.clear();
  return text;
}

std::u16string CurrentOptionName(Kppf::IDataMgr* settings, const char* feature) {
  std::string option;
  std::u16string name;
  if (settings->GetCurrentOption(feature, option) != S_OK) return {};
  if (!settings->GetOptionDisplayName(feature, option, name)) name.clear();
  return name;
}

}  // namespace

std::u16string BuildDestinationText(Kppf::IDataMgr* settings, const std::string& jobType, bool postScript) {
  if (!settings) return {};
  try {
    if (jobType == kJobTypeSaveToMailBox) {
      std::u16string text;
      std::u16string name;
      if (settings->GetFeatureDisplayName("MailboxNumber", name)) {
        text = Kppf::StripAccelerators(name);
        std::u16string separator;
        // Added only once a display name was read, so the bare number never gets a separator in
        // front.
        if (settings->LoadString(kMailboxNumberSeparatorId, separator)) text += separator;
      }
      return text + ReadText(settings, "MailboxNumber");
    }
    if (jobType == kJobTypeForm) return ReadText(settings, "FormName");
    return CurrentOptionName(settings, postScript ? "OutputMethod" : "OutputBin");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace sheetui
