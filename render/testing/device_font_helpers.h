// Test support: font data blocks of device fonts (the data of a kind-11
// device-data record) built from their fields, written from the block's
// layout apart from the plug-in's reader (render/entry/device_font_data.h
// describes it), and a kind-11 record around such a block.
//
// The block written: six bytes of 0, the 81-byte header, the 52-byte
// extended-metrics block (right after the header, its offset stored as 0
// unless `metricsOffsetStored` says otherwise), the device name, the face
// text and the second text, the driver-info id text, the extent table, the
// pair-kerning table {count, pairs}, then the extended width tables when
// any of ranges, arrays or pairs is given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "render/testing/device_data_writer.h"

namespace render::testing {

struct DeviceFontSpec {
  uint16_t verticalResolution = 600;
  uint16_t horizontalResolution = 600;
  int16_t ascent = 750;
  int16_t internalLeading = 0;
  int16_t externalLeading = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint16_t weight = 400;
  uint8_t charSet = 0;
  uint8_t pitchAndFamily = 0x21;  // swiss, proportional
  uint16_t averageWidth = 500;
  uint16_t maximumWidth = 1000;
  uint8_t first = 0x20;
  uint8_t last = 0x7E;
  uint8_t defaultChar = 0;  // from `first`
  uint8_t breakChar = 0;    // from `first`
  std::string deviceName = "Device";
  std::string face = "Helvetica";
  std::string second = "Helvetica";
  std::string id = "1";  // the driver-info text
  bool noId = false;     // driver-info offset 0
  std::optional<uint32_t> metricsOffsetStored;  // 0 when not set
  std::map<uint16_t, int16_t> extMetrics;       // byte offset in the block -> value
  std::vector<uint16_t> extent;                 // empty: no extent table
  std::vector<std::tuple<uint8_t, uint8_t, int16_t>> kerning;  // empty: no table
  std::optional<uint16_t> kerningCount;         // the count written; kerning.size() when not set
  struct Range {
    uint16_t first, last, width;
  };
  struct RangeArray {
    uint16_t first, last;
    std::vector<uint16_t> widths;
  };
  std::vector<Range> ranges;
  std::vector<RangeArray> arrays;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;  // {code, width}, written in this order
};

// The block's bytes.
std::string MakeDeviceFontData(const DeviceFontSpec& spec);

// Offsets (from the block's first byte) of the header fields tests patch.
inline constexpr size_t kFontDataFaceOffsetAt = 45;
inline constexpr size_t kFontDataExtentOffsetAt = 63;
inline constexpr size_t kFontDataExtensionOffsetAt = 83;

// A kind-11 record with that block: name and second name as given, and the
// two item rows (PCL XL font name, symbol set) when `fontName` is not empty.
DdFont MakeFontRecord(const DeviceFontSpec& spec, const std::string& secondName, const std::string& fontName = "",
                      uint16_t symbolSet = 0);

}  // namespace render::testing
