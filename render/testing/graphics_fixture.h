// Test support for the drawing operators: a PDEV of the stream fixture
// (PclXlStreamTest) with a heap of its own, a fresh graphics state and an
// open physical page, whose output is read back operator by operator by
// the host's PCL XL reader:
//
//   SetBrushRgb(Pdev(), 1, 2, 3);
//   const auto ops = NewOperators();    // what was written since the last call
//   ASSERT_EQ(Names(ops), (Strings{"SetBrushSource"}));
//   EXPECT_EQ(ops[0]->Array("RGBColor"), (Numbers{1, 2, 3}));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compat/kernel.h"
#include "compat/print_oem.h"
#include "compat/winddi.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace render::testing {

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;
using Points = std::vector<std::pair<LONG, LONG>>;

class GraphicsTest : public PclXlStreamTest {
 protected:
  void SetUp() override {
    PclXlStreamTest::SetUp();
    Pdev()->Heap = HeapCreate(0, kRenderPdevHeapSize, 0);
    ASSERT_NE(Pdev()->Heap, nullptr);
    ResetGraphicsState(Pdev());
    Pdev()->ClipState = ClipState{};
    Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen | kJobLogicalPageOpen;
    Model().values[20] = 600;
    Model().values[21] = 600;
    // A device surface that leads to the PDEV, as the core driver's does.
    Pdev()->Owner->RenderPdev = Pdev();
    devobj_.pdevOEM = Pdev()->Owner;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(&devobj_);
    surface_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    PclXlStreamTest::TearDown();
    if (Pdev()->Heap) HeapDestroy(Pdev()->Heap);
    Pdev()->Heap = nullptr;
    Pdev()->ClipState = ClipState{};
  }

  // The device surface of the PDEV.
  SURFOBJ* Surface() { return &surface_; }

  // Everything written so far, read back (behind a stream header of its
  // own). A stream that does not read fails the test.
  const kphost::pclxl::Job& ReadAll() {
    std::vector<uint8_t> bytes = Bytes(") HP-PCL XL;2;1;test\n");
    const std::vector<BYTE> printed = Printed();
    bytes.insert(bytes.end(), printed.begin(), printed.end());
    kphost::pclxl::ReadError error;
    EXPECT_TRUE(kphost::pclxl::ReadJob(bytes, job_, error)) << error.Text();
    return job_;
  }
  // The operators written since the last call (or the test's start).
  std::vector<const kphost::pclxl::Operator*> NewOperators() {
    const kphost::pclxl::Job& job = ReadAll();
    std::vector<const kphost::pclxl::Operator*> ops;
    for (size_t i = seen_; i < job.operators.size(); ++i) ops.push_back(&job.operators[i]);
    seen_ = job.operators.size();
    return ops;
  }
  // A new RAW job and channel (the next case of a table); the graphics
  // state is forgotten.
  void Restart() {
    PclXlStreamTest::Restart();
    seen_ = 0;
    ResetGraphicsState(Pdev());
  }
  static Strings Names(const std::vector<const kphost::pclxl::Operator*>& ops) {
    Strings names;
    for (const auto* op : ops) names.push_back(op->name);
    return names;
  }
  static size_t Count(const std::vector<const kphost::pclxl::Operator*>& ops, const std::string& name) {
    size_t n = 0;
    for (const auto* op : ops) n += op->name == name;
    return n;
  }
  static const kphost::pclxl::Operator* FirstOf(const std::vector<const kphost::pclxl::Operator*>& ops,
                                               const std::string& name) {
    for (const auto* op : ops)
      if (op->name == name) return op;
    return nullptr;
  }

  // The points of a path operator (LinePath, LineRelPath, BezierPath,
  // BezierRelPath) decoded from its embedded data by its PointType, each
  // as written (relative ones as differences).
  static Points PathPoints(const kphost::pclxl::Operator& op) {
    Points points;
    const auto type = op.Int("PointType");
    const auto count = op.Int("NumberOfPoints");
    if (!type || !count) return points;
    const size_t bytes = *type == 0 || *type == 1 ? 1 : 2;
    if (op.data.size() != static_cast<size_t>(*count) * 2 * bytes) return points;
    for (int64_t i = 0; i < *count; ++i) {
      LONG v[2];
      for (int k = 0; k < 2; ++k) {
        const size_t at = (2 * i + k) * bytes;
        const uint32_t raw = bytes == 1 ? op.data[at] : op.data[at] | (op.data[at + 1] << 8);
        switch (*type) {
          case 0: v[k] = static_cast<LONG>(raw); break;
          case 1: v[k] = static_cast<int8_t>(raw); break;
          case 2: v[k] = static_cast<LONG>(raw); break;
          default: v[k] = static_cast<int16_t>(raw); break;
        }
      }
      points.emplace_back(v[0], v[1]);
    }
    return points;
  }

 private:
  DEVOBJ devobj_{};
  SURFOBJ surface_{};
  kphost::pclxl::Job job_;
  size_t seen_ = 0;
};

}  // namespace render::testing
