// Test support of the fax job data and its cover page: a flattened fax
// result record built as the fax library's binding builds it (the record,
// then its texts, the pointers into the block), and a data manager that
// answers the cover page's resource strings and a scripted model.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/system.h"
#include "framework/model/fax_library.h"
#include "framework/platform/temp_folder.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "ui/docevents/fax_cover_layout.h"
#include "ui/docevents/fax_job_data.h"

namespace sheetui::testing {

// The user's temporary folder, where a one-time fax file is looked for.
inline std::u16string UserTempFolder() {
  std::u16string folder;
  EXPECT_TRUE(Kppf::GetUserTempFolder(folder));
  return folder;
}

// `bytes` as the file `path` of the test system, its folders made.
inline void PutSystemFile(const std::u16string& path, const std::string& bytes) {
  const std::filesystem::path host = compat::System::Current().MapPath(path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << host;
}

// What a cover record holds; a text left unset is a null pointer.
struct FaxCoverFields {
  DWORD value = 1;
  BYTE paper = kFaxPaperA4;
  BYTE destinationKind = kFaxDestinationList;
  BYTE senderFlag = 0;
  std::optional<std::vector<std::u16string>> destinations;
  std::optional<std::u16string> texts[7];
};

// A flattened record of `fields` in one block; the block moves with the
// object only through Reflatten (copies re-point their texts).
class FaxCoverBlock {
 public:
  explicit FaxCoverBlock(const FaxCoverFields& fields) { Build(fields); }
  FaxCoverBlock(const FaxCoverBlock&) = delete;
  FaxCoverBlock& operator=(const FaxCoverBlock&) = delete;

  FaxCoverRecord Record() const { return FaxCoverRecord(bytes_.data(), bytes_.size()); }
  // A copy in a block of its own (GlobalAlloc, as the fax library's
  // binding holds one), its pointers into the copy.
  Kppf::FaxResultHolder Hold() const {
    Kppf::FaxResultHolder holder;
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes_.size()));
    if (!copy) return holder;
    std::memcpy(copy, bytes_.data(), bytes_.size());
    auto* r = reinterpret_cast<Kppf::FaxResultRecord*>(copy);
    const auto move = [&](WCHAR*& p) {
      if (p) p = reinterpret_cast<WCHAR*>(copy + (reinterpret_cast<const BYTE*>(p) - bytes_.data()));
    };
    move(r->destinations);
    for (WCHAR*& t : r->texts) move(t);
    holder.record = r;
    holder.mark = 1;
    holder.size = bytes_.size();
    return holder;
  }
  std::vector<BYTE>& bytes() { return bytes_; }
  Kppf::FaxResultRecord& record() { return *reinterpret_cast<Kppf::FaxResultRecord*>(bytes_.data()); }

 private:
  void Build(const FaxCoverFields& f) {
    std::vector<char16_t> units;
    size_t listAt = 0;
    size_t textAt[7] = {};
    if (f.destinations) {
      listAt = sizeof(Kppf::FaxResultRecord) + units.size() * 2;
      for (const std::u16string& d : *f.destinations) {
        units.insert(units.end(), d.begin(), d.end());
        units.push_back(0);
      }
      units.push_back(0);
    }
    for (int i = 0; i < 7; ++i) {
      if (!f.texts[i]) continue;
      textAt[i] = sizeof(Kppf::FaxResultRecord) + units.size() * 2;
      units.insert(units.end(), f.texts[i]->begin(), f.texts[i]->end());
      units.push_back(0);
    }
    bytes_.assign(sizeof(Kppf::FaxResultRecord) + units.size() * 2, 0);
    if (!units.empty()) std::memcpy(bytes_.data() + sizeof(Kppf::FaxResultRecord), units.data(), units.size() * 2);
    Kppf::FaxResultRecord& r = record();
    r.value = f.value;
    r.byte4 = f.paper;
    r.byte5 = f.destinationKind;
    r.byte6 = f.senderFlag;
    auto at = [&](size_t offset) { return offset ? reinterpret_cast<WCHAR*>(bytes_.data() + offset) : nullptr; };
    r.destinations = at(listAt);
    for (int i = 0; i < 7; ++i) r.texts[i] = at(textAt[i]);
  }

  std::vector<BYTE> bytes_;
};

// The resource strings of the cover page and a scripted model.
class FaxCoverDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  FaxCoverDataMgr() {
    strings[kFaxSenderHeading] = u"From";
    strings[kFaxDestinationHeading] = u"To";
    strings[kFaxCommentHeading] = u"Note";
    strings[kFaxLabelA] = u"Tel:";
    strings[kFaxLabelB] = u"Fax:";
  }
  Kppf::testing::ScriptedModelMgr model;
  std::map<UINT, std::u16string> strings;
  bool hasModel = true;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return model.GetCurrentOption(feature, option);
  }
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    return model.GetGlobalAttribute(keyword, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return model.GetFeatureAttribute(feature, attribute, values);
  }
  bool LoadString(UINT id, std::u16string& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  Kppf::IDeviceModelMgr* GetDeviceModelMgr() override { return hasModel ? &model : nullptr; }
};

}  // namespace sheetui::testing
