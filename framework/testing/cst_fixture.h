// Test fixture of the constraint engine and the subsystems that ask it: a
// small builder of description trees (features, rule groups, macros, global
// keywords) and a gtest fixture that installs the built description under a
// real device-model manager (over a stand-in core driver) with the engine's
// overlay and a node reader on top.
//
//   DescriptionBuilder d;
//   d.Feature("Duplex", {"None", "DuplexLongEdge"});
//   d.Feature("PaperType", {"Plain", "Label"}).With("*FactoryDefault:", "Plain");
//   d.Rules("DuplexAndLabel", {"LIST(Duplex.LIST(DuplexLongEdge),NOTALLOW,NONE)",
//                              "LIST(PaperType.LIST(Label),CHANGE,Duplex.None)"});
//   d.Macro("CM_Papers").Child("*Switch:", "Duplex").Child("*Case:", "LIST(None)")
//       .With("*Return:", "LIST(Plain,Label)");
//   Start(d);            // in a CstModelTest
//   SetCurrent("Duplex", "DuplexLongEdge");
//
// Features made by DescriptionBuilder::Feature keep their settings in the
// manager only (no DEVMODE), so SetCurrent and the manager's reads work
// without a job or a stored setting. DescriptionBuilder::Customized and
// DescriptionBuilder::Lock make a customised build with locked features;
// CstModelOptions picks the core driver, its feature table and a
// preconfiguration file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_dmm.h"
#include "framework/model/dxd_access.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf::testing {

// One keyword node of a description: keyword (with its '*' and ':'), value
// text and children in order.
class DescNode {
 public:
  DescNode(std::string key, std::string value, bool verbatim = false)
      : m_key(std::move(key)), m_value(std::move(value)), m_verbatim(verbatim) {}
  DescNode(const DescNode&) = delete;
  DescNode& operator=(const DescNode&) = delete;

  // Appends a child and answers the child (to give it children).
  DescNode& Child(std::string key, std::string value = {}) {
    m_children.push_back(std::make_unique<DescNode>(std::move(key), std::move(value)));
    return *m_children.back();
  }
  // Appends a child and answers this node (to list leaves).
  DescNode& With(std::string key, std::string value = {}) {
    Child(std::move(key), std::move(value));
    return *this;
  }
  // Appends a child whose value goes into the text exactly as given, never
  // quoted: for what the description reader does with blanks.
  DescNode& WithVerbatim(std::string key, std::string valueText) {
    m_children.push_back(std::make_unique<DescNode>(std::move(key), std::move(valueText), true));
    return *this;
  }
  // The first child with that keyword and value, or null.
  DescNode* Find(const std::string& key, const std::string& value) {
    for (auto& child : m_children) {
      if (child->m_key == key && child->m_value == value) return child.get();
    }
    return nullptr;
  }

  const std::string& Key() const { return m_key; }
  const std::string& Value() const { return m_value; }
  size_t ChildCount() const { return m_children.size(); }

  // Appends the node's lines: the keyword and value, then "{", the
  // children and "}" when it has any.
  void Write(std::string& out) const {
    out += m_key;
    if (!m_value.empty() || !m_verbatim) {
      out += ' ';
      out += m_verbatim ? m_value : Quoted(m_value);
    }
    out += '\n';
    if (m_children.empty()) return;
    out += "{\n";
    for (const auto& child : m_children) child->Write(out);
    out += "}\n";
  }

  // The value as the description reader must see it: as it stands when it
  // is one plain token, else in quotes with '%' before '"' and '%'.
  static std::string Quoted(const std::string& value) {
    if (IsPlainToken(value)) return value;
    std::string out = "\"";
    for (char c : value) {
      if (c == '"' || c == '%') out += '%';
      out += c;
    }
    out += '"';
    return out;
  }

 private:
  // A plain token: no byte the reader treats specially, no comment start,
  // and a parenthesised part (whose blanks the reader would drop) only as
  // the token's end.
  static bool IsPlainToken(const std::string& value) {
    if (value.empty()) return false;
    if (value.find("//") != std::string::npos || value.find("*%") != std::string::npos) return false;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      const char c = value[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '%' || c == '{' || c == '}') {
        return false;
      }
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) return false;
        if (--depth == 0 && i + 1 != value.size()) return false;
      }
    }
    return depth == 0;
  }

  std::string m_key;
  std::string m_value;
  bool m_verbatim;
  std::vector<std::unique_ptr<DescNode>> m_children;
};

// A description text under construction: top-level nodes in order.
class DescriptionBuilder {
 public:
  DescriptionBuilder() = default;
  DescriptionBuilder(const DescriptionBuilder&) = delete;
  DescriptionBuilder& operator=(const DescriptionBuilder&) = delete;

  // Appends a top-level node and answers it.
  DescNode& Top(std::string key, std::string value = {}) {
    m_top.push_back(std::make_unique<DescNode>(std::move(key), std::move(value)));
    return *m_top.back();
  }
  // A model-level keyword such as "*DimoutNotAllowPolicy:".
  DescriptionBuilder& Global(std::string key, std::string value) {
    Top(std::move(key), std::move(value));
    return *this;
  }
  // A plug-in feature kept in the manager only, with its options in order
  // and `defaultOption` (the first option when empty) as its default. A
  // feature without options takes any text.
  DescNode& Feature(const std::string& name, const std::vector<std::string>& options,
                    const std::string& defaultOption = {}) {
    DescNode& feature = Top("*Feature:", name);
    feature.With("*OEMDataType:", "TEMPORARY").With("*DataType:", "STR(64)");
    const std::string initial = !defaultOption.empty() ? defaultOption : options.empty() ? "" : options.front();
    if (!initial.empty()) feature.With("*DefaultOption:", initial);
    for (const std::string& option : options) feature.With("*Option:", option);
    return feature;
  }
  // Makes the build a customised one ("*CustomizedDriver:" True), in which
  // locked features keep their customised default.
  DescriptionBuilder& Customized() { return Global("*CustomizedDriver:", "True"); }
  // Locks a built feature to `option` ("*CustomizeFlag:" NotChange with that
  // customised default); only a customised build honours it.
  static DescNode& Lock(DescNode& feature, const std::string& option) {
    return feature.With("*CustomizeFlag:", "NotChange").With("*CustomizedDefault:", option);
  }
  // A rule group ("*ConstraintsArray:", or "*ForcedConstraintsArray:" when
  // forced) with one "*Constraint:" per rule text.
  DescNode& Rules(const std::string& group, const std::vector<std::string>& rules, bool forced = false) {
    DescNode& node = Top(forced ? "*ForcedConstraintsArray:" : "*ConstraintsArray:", group);
    for (const std::string& rule : rules) node.With("*Constraint:", rule);
    return node;
  }
  // A macro definition ("*ConstraintMacro:", or "*Macro:" when `plain`);
  // `name` without its "@".
  DescNode& Macro(const std::string& name, bool plain = false) {
    return Top(plain ? "*Macro:" : "*ConstraintMacro:", name);
  }
  // The first top-level node with that keyword and value, or null.
  DescNode* Find(const std::string& key, const std::string& value) {
    for (auto& node : m_top) {
      if (node->Key() == key && node->Value() == value) return node.get();
    }
    return nullptr;
  }

  std::string Text() const {
    std::string out;
    for (const auto& node : m_top) node->Write(out);
    return out;
  }

 private:
  std::vector<std::unique_ptr<DescNode>> m_top;
};

// How CstModelTest installs a model besides its description.
struct CstModelOptions {
  bool unidrv = true;  // else the PostScript core
  std::string cfg;     // the driver's preconfiguration file, when not empty
  // The core driver's table (host/standin/core_tables.h).
  std::string core = "feature Resolution\noption Option300dpi\noption Option600dpi\n";
};

// A real device-model manager over a built description, with the engine's
// overlay and a node reader over the same description. Each Start makes a
// new printer, description, manager and overlay (and drops the last ones),
// so one test can run a table of models.
class CstModelTest : public FeatureTest {
 protected:
  void TearDown() override {
    DropModel();
    FeatureTest::TearDown();
  }

  void Start(const DescriptionBuilder& description) { Start(description.Text(), CstModelOptions()); }
  void Start(const DescriptionBuilder& description, const CstModelOptions& options) {
    Start(description.Text(), options);
  }
  void Start(const std::string& descriptionText) { Start(descriptionText, CstModelOptions()); }
  void Start(const std::string& descriptionText, const CstModelOptions& options) {
    DropModel();
    FeatureTest::Start(descriptionText, options.unidrv, options.cfg, options.core);
    if (::testing::Test::HasFatalFailure()) return;
    access_ = std::make_unique<CDXDAccess>(description_.get());
    overlay_ = std::make_unique<CCstDMM>(manager_.get());
  }

  IDeviceModelMgr& Manager() { return *manager_; }
  CDeviceDescription_PlugIn* Description() { return description_.get(); }
  CDXDAccess& Access() { return *access_; }
  CCstDMM& Overlay() { return *overlay_; }

  // Commits an option through the manager (the test fails when refused).
  void SetCurrent(const std::string& feature, const std::string& option) {
    EXPECT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
  }
  // The overlay's answer, trial values first ("<error>" when it fails).
  std::string Read(const std::string& feature) {
    std::string option;
    return overlay_->GetCurrentOption(feature, option) == S_OK ? option : "<error>";
  }

 private:
  void DropModel() {
    overlay_.reset();
    access_.reset();
  }

  std::unique_ptr<CDXDAccess> access_;
  std::unique_ptr<CCstDMM> overlay_;
};

}  // namespace Kppf::testing
