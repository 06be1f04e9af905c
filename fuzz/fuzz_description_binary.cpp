// kp-fuzz-link: kppf
// The binary description form on arbitrary bytes: it is refused (the empty
// form) or read, and a form that is read answers every query over each of
// its records without leaving its buffer.
// The bytes are then a description source file, loaded as the product loads
// one (a binary file when its first two bytes are zero, else text): the tree
// it gives is built into the binary form, and the queries over that form
// must answer what the tree holds, level by level (every value of a run,
// each key's records, values and value array, search by value and by
// position, a key's prefix, the top-level feature index) down to every
// record. A binary file is read from the file as from the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_access.h"
#include "framework/model/dxd_tree.h"
#include "fuzz/fuzz_support.h"

namespace {

using Kppf::CParseNode;
using Kppf::DescriptionNodeRef;
using kpfuzz::Check;

constexpr char16_t kSource[] = u"C:\\desc\\source.dxd";

void FuzzSystem() {
  static const bool ready = [] {
    kpfuzz::RunSystem("desc-bin", {u"C:\\desc"});
    Check(kpfuzz::WriteFile(u"C:\\desc\\inc.dxi", "*Feature: Inc\n{\n*Option: \"A B\"\n}\n"));
    return true;
  }();
  (void)ready;
}

void Query(Kppf::CDeviceDescription_PlugIn_bin& d) {
  const DWORD count = d.Binary().RecordCount();
  Kppf::CDXDAccess access(&d);
  for (DWORD i = 0; i <= count && i < 4096; ++i) {
    const DescriptionNodeRef ref{i};
    const char* value = d.GetNodeValue(&ref);
    if (i > 0 && i < count) {
      const char* key = d.Binary().StringAt(d.Binary().Records()[i].keyIndex);
      if (value) Check(std::strlen(value) < d.Binary().PoolSize());
      std::list<DescriptionNodeRef> refs;
      d.EnumChildren(&ref, key, refs);
      const char** values = nullptr;
      int n = 0;
      Check(d.GetChildValueArray(&ref, &values, &n, key, true) == S_OK);
      for (int k = 0; k < n; ++k) Check(values[k] != nullptr);
      Check(values[n] == nullptr);
      DescriptionNodeRef found;
      d.FindChildByValue(nullptr, &found, key, value ? value : "");
      d.FindChildByValue(&ref, &found, "*Feature:", value ? value : "");
      d.FindNthChild(&ref, &found, key, 1);
      std::vector<DescriptionNodeRef> nodes;
      access.EnumChildNodes(&ref, key, nodes);
      d.GetFirstChild(&ref, &found);
    }
  }
}

// The nodes of a child list that the binary form holds: all but its
// list-start node.
std::vector<const CParseNode*> Written(const CParseNode* first) {
  std::vector<const CParseNode*> nodes;
  for (const CParseNode* n = first; n; n = n->NextSibling())
    if (!n->IsListStart()) nodes.push_back(n);
  return nodes;
}

bool Same(const char* text, const std::string& expected) { return text && std::string_view(text) == expected; }

// Compares the answers of the binary form with the tree it was built from.
class Agreement {
 public:
  Agreement(Kppf::CDeviceDescription_PlugIn_bin& d, const Kppf::CDxdTree& tree)
      : d_(d), top_(Written(tree.GetRoot())) {
    std::list<DescriptionNodeRef> refs;
    d_.EnumChildren(nullptr, kFeature, refs);
    auto ref = refs.begin();
    for (const CParseNode* n : top_) {
      if (n->Key() != kFeature) continue;
      Check(ref != refs.end());
      features_.emplace_back(n, *ref++);
    }
    Check(ref == refs.end());
  }

  void Level(const DescriptionNodeRef* parent, const std::vector<const CParseNode*>& nodes) {
    if (budget_ == 0) return;
    --budget_;
    // The empty prefix matches every record of the run.
    std::list<std::string> all;
    d_.GetChildValues(parent, all, "", true);
    Check(all.size() == nodes.size());
    auto value = all.begin();
    for (const CParseNode* n : nodes) Check(*value++ == n->Value());
    if (parent) {
      DescriptionNodeRef first;
      Check(d_.GetFirstChild(parent, &first) == !nodes.empty());
    }
    std::vector<std::string> keys;
    for (const CParseNode* n : nodes) {
      if (keys.size() == kKeysPerLevel) break;
      bool seen = false;
      for (const std::string& k : keys) seen = seen || k == n->Key();
      if (!seen) keys.push_back(n->Key());
    }
    for (const std::string& key : keys) Key(parent, nodes, key);
  }

 private:
  static constexpr const char* kFeature = "*Feature:";
  static constexpr size_t kKeysPerLevel = 32;
  static constexpr size_t kRecordsPerKey = 32;

  void Key(const DescriptionNodeRef* parent, const std::vector<const CParseNode*>& nodes, const std::string& key) {
    std::vector<const CParseNode*> same;
    for (const CParseNode* n : nodes)
      if (n->Key() == key) same.push_back(n);
    const char* k = key.c_str();

    std::list<DescriptionNodeRef> listed;
    d_.EnumChildren(parent, k, listed);
    Check(listed.size() == same.size());
    const std::vector<DescriptionNodeRef> refs(listed.begin(), listed.end());
    std::list<std::string> values;
    d_.GetChildValues(parent, values, k, false);
    Check(values.size() == same.size());
    const char** array = nullptr;
    int count = -1;
    Check(d_.GetChildValueArray(parent, &array, &count, k, false) == S_OK);
    Check(count == static_cast<int>(same.size()) && array[count] == nullptr);
    auto value = values.begin();
    for (size_t i = 0; i < same.size(); ++i, ++value) {
      Check(*value == same[i]->Value() && Same(array[i], same[i]->Value()));
      Check(Same(d_.GetNodeValue(&refs[i]), same[i]->Value()));
    }

    const std::string prefix = key.substr(0, (key.size() + 1) / 2);
    std::vector<std::string> expected;
    for (const CParseNode* n : nodes)
      if (n->Key().compare(0, prefix.size(), prefix) == 0) expected.push_back(n->Value());
    std::list<std::string> prefixed;
    d_.GetChildValues(parent, prefixed, prefix.c_str(), true);
    Check(std::vector<std::string>(prefixed.begin(), prefixed.end()) == expected);
    Check(d_.GetChildValueArray(parent, nullptr, &count, prefix.c_str(), true) == S_OK);
    Check(count == static_cast<int>(expected.size()));

    DescriptionNodeRef found;
    for (size_t i = 0; i < same.size() && i < kRecordsPerKey; ++i) {
      Check(d_.FindNthChild(parent, &found, k, static_cast<int>(i)) == S_OK && found == refs[i]);
      const char* text = nullptr;
      int length = 0;
      Check(d_.GetNthChildValue(parent, &text, &length, k, static_cast<int>(i)) == S_OK);
      Check(Same(text, same[i]->Value()) && length == static_cast<int>(same[i]->Value().size()) + 1);
      // The first record with this key and value; "*Feature:" is looked up
      // among the top level's features whatever the parent.
      const DescriptionNodeRef* first = nullptr;
      if (key == kFeature) {
        for (const auto& [node, ref] : features_)
          if (!first && node->Value() == same[i]->Value()) first = &ref;
      } else {
        for (size_t j = 0; j <= i && !first; ++j)
          if (same[j]->Value() == same[i]->Value()) first = &refs[j];
      }
      const HRESULT hr = d_.FindChildByValue(parent, &found, k, same[i]->Value().c_str());
      if (first) {
        Check(hr == S_OK && found == *first);
      } else {
        Check(hr == E_FAIL);
      }
      Level(&refs[i], Written(same[i]->FirstChild()));
    }
    Check(d_.FindNthChild(parent, &found, k, static_cast<int>(same.size())) == E_INVALIDARG);
  }

  Kppf::CDeviceDescription_PlugIn_bin& d_;
  std::vector<const CParseNode*> top_;
  std::vector<std::pair<const CParseNode*, DescriptionNodeRef>> features_;
  size_t budget_ = 4096;  // levels compared
};

bool LooksBinary(const uint8_t* data, size_t size) { return size > 44 && data[0] == 0 && data[1] == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSystem();
  Kppf::DeviceDescriptionBinary binary;
  const bool read = binary.ReadImage(data, size);
  if (read) {
    Check(binary.Header().totalSize == size);
  } else {
    Check(binary.IsEmpty() && binary.Header().totalSize == 44);
  }
  Check(kpfuzz::WriteFile(kSource, std::string_view(reinterpret_cast<const char*>(data), size)));
  if (LooksBinary(data, size)) {
    Kppf::DeviceDescriptionBinary fromFile;
    Check(fromFile.Read(kSource) == read);
    if (read) Check(fromFile.Bytes() == binary.Bytes());
  }
  if (read) {
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
    Query(description);
  }

  try {
    Kppf::CDxdTree tree(kSource);
    Kppf::DeviceDescriptionBinary built;
    if (!built.Build(tree)) return 0;
    const std::vector<BYTE> bytes = built.Bytes();
    Kppf::DeviceDescriptionBinary again;
    Check(again.ReadImage(bytes.data(), bytes.size()));
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(again));
    Agreement(description, tree).Level(nullptr, Written(tree.GetRoot()));
  } catch (const std::invalid_argument& e) {
    // A binary file's records are merged without a reader of their own: only
    // their depth can stop them. Text errors are the text target's to check.
    if (LooksBinary(data, size)) Check(std::string(e.what()) == "too deeply nested blocks");
  }
  return 0;
}
