// The layered picture of the mixed-size dialog for the QWL page language:
// the two sheet sizes, their orientation and rotation, Z-fold, staple and
// punch composed from bitmap layers as the finishing preview composes its
// picture.
//
// A MixLayerState of seven fields, computed from the settings, indexes nine
// row tables; under Z-folding without staple or punch (key mode) text keys
// such as "lA3lpr" (binding, paper, orientation, rotation) name special
// combinations in MixLayerKeyTable, and a key that is present is drawn in
// place of its step's row.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "ui/paper/finishing_bitmap.h"
#include "ui/paper/finishing_layers.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The row index of a paper outside the four mixed-size series, and of a
// row a step does not draw.
inline constexpr int16_t kMixNoRow = 0x7FFF;

// What the layered picture shows; compared field by field.
struct MixLayerState {
  int16_t sheetRow = 0;      // sheet tables A and C: ZFold * 4 + Big * 2 + D6
  int16_t detailRow = 0;     // tables B, F and D, or kMixNoRow
  int16_t bigZFoldRow = 0;   // 0 under Z-fold on a big paper with D10, else kMixNoRow
  int16_t stapleRow = 0;     // D6 * 3 + Big * 6 + Staple
  int16_t punchRow = 0;      // Punch + D6 * 4 + Big * 8
  uint8_t active = 0;        // mixed-size printing on a mixed-size paper
  int16_t zFoldBinding = 0;  // 0 without Z-fold, 1 bound left, 2 otherwise
  bool operator==(const MixLayerState&) const = default;
};

// The state of the current settings; false only without a model.
bool ComputeMixLayerState(Kppf::IDataMgr* dataMgr, MixLayerState& state);

// The row tables, all of kind 3.
std::span<const FinishingLayerRecord> MixPlainSheetRows();  // 2: portrait, landscape
std::span<const FinishingLayerRecord> MixSheetARows();      // 8, by sheetRow
std::span<const FinishingLayerRecord> MixDetailBRows();     // 256, by detailRow
std::span<const FinishingLayerRecord> MixSheetCRows();      // 8, by sheetRow
std::span<const FinishingLayerRecord> MixDetailFRows();     // 256, by detailRow
std::span<const FinishingLayerRecord> MixDetailDRows();     // 256, by detailRow
std::span<const FinishingLayerRecord> MixBigZFoldRows();    // 1, by bigZFoldRow
std::span<const FinishingLayerRecord> MixStapleRows();      // 12, by stapleRow
std::span<const FinishingLayerRecord> MixPunchRows();       // 16, by punchRow

// One row of the key table.
struct MixLayerKey {
  const char* key;
  FinishingLayerRecord layer;
};
// The 105 keyed layers in table order.
std::span<const MixLayerKey> MixLayerKeyTable();
using MixLayerKeyMap = std::map<std::string, FinishingLayerRecord>;
// Every row of the key table (a later row of the same key replaces the
// layer).
MixLayerKeyMap LoadMixLayerKeys();

// The paper's abbreviation in the keys ("A3", "L11" for "Tabloid", "LT" for
// "Letter", "8K", "16K" ...); empty for any other paper.
std::string MixKeyPaper(const std::string& paper);

// The layers of `state` appended to `layers`: the plain sheet while the
// state is not active; else the sheet A, detail B, sheet C, detail F,
// detail D, big Z-fold, staple and punch steps, all of them run, true when
// every one succeeded (a row step fails, adding nothing, at kMixNoRow).
bool BuildMixLayers(Kppf::IDataMgr* dataMgr, const MixLayerState& state, const MixLayerKeyMap& keys,
                    FinishingLayerList& layers);

// BMP_D010_MixBitmap for the QWL page language (outside the second
// pattern): painted as the finishing preview paints, from BuildMixLayers.
class CBitmapCtrl_MixBitmap_QWL : public CFinishingBitmap {
 public:
  // The scales become 154 / client width and 143 / client height; the key
  // map is filled from MixLayerKeyTable.
  CBitmapCtrl_MixBitmap_QWL(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                            const std::string& name);
  ~CBitmapCtrl_MixBitmap_QWL() override;
  // CollectChanges; the first state (0 when it cannot be computed);
  // Subclass, UpdateState; a fresh state that differs is stored and the
  // window redrawn (0x407). 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The stored state's layers into the image list; false without a state or
  // when a step fails.
  bool BuildLayers() override;
  // The layered paint, then the trace of its layers (kMixedSizePictureTrace)
  // in place of the finishing preview's.
  bool OnPaint() override;

  const MixLayerState* GetMixState() const { return m_mixState.get(); }
  const MixLayerKeyMap& GetKeyLayers() const { return m_keyLayers; }

 private:
  std::unique_ptr<MixLayerState> m_mixState;
  MixLayerKeyMap m_keyLayers;
};

}  // namespace sheetui
