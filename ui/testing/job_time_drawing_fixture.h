// Test fixture of the job-time watermark and header/footer drawing: a
// printer DC of a stand-in driver whose device answers the render plug-in's
// private escapes as a test says, settings a test writes as texts, and the
// GDI calls on the DC as lines ("SaveDC", "ExtEscape 0x5004 30,-4",
// "TextOutW 10,20 Draft", ...).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/fake_printer_driver.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "ui/docevents/unidrv_page_output.h"

namespace sheetui::testing {

// Settings held as option texts (numbers as decimal text), wide texts,
// binary values, option attributes and global attributes; a feature not set
// fails its read.
class SettingsModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  // One map serves three getters: the option text as it stands, its UTF-16 form when texts has no
  // entry, and its decimal value as an int32_t. A test can set or erase entries at any time, since
  // each read looks them up afresh.
  std::map<std::string, std::string> options;
  std::map<std::string, std::u16string> texts;
  std::map<std::string, std::vector<BYTE>> binaries;
  // "PaperSize/A4/ImageableArea" -> values
  std::map<std::string, std::vector<std::string>> optionAttributes;
  std::map<std::string, std::string> globals;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    // A missing feature also clears the caller's string, so a stale value cannot pass for the
    // setting. The wide getter below leaves its output untouched in that case.
    if (it == options.end()) return option.clear(), E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    // A wide text wins over an option of the same name. The option is the fallback, converted from
    // UTF-8, so a test needs texts only where the wide value should differ or stand alone.
    auto it = texts.find(feature);
    if (it != texts.end()) return option = it->second, S_OK;
    auto narrow = options.find(feature);
    if (narrow == options.end()) return E_FAIL;
    option = compat::Utf8ToUtf16(narrow->second);
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    auto it = options.find(feature);
    // Zeroed before the lookup, so every failing path leaves 0 in value rather than what the
    // caller had there.
    value = 0;
    if (it == options.end()) return E_FAIL;
    char* end = nullptr;
    const long parsed = std::strtol(it->second.c_str(), &end, 10);
    // The whole text must be a number: "600" gives 600, while "A4", "12mm" and an empty text fail.
    // The empty text needs its own test because strtol stops at its terminator, which the check of
    // *end alone would accept.
    if (it->second.empty() || *end) return E_FAIL;
    value = static_cast<int32_t>(parsed);
    return S_OK;
  }
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    auto it = binaries.find(feature);
    if (it == binaries.end() || !size) return E_FAIL;
    const DWORD have = static_cast<DWORD>(it->second.size());
    // The usual two-step read: a null or too small buffer fails but reports the size needed. For
    // an 8-byte value, a call with *size 4 copies nothing, sets *size to 8 and returns E_FAIL. An
    // unknown feature fails above without touching *size, which tells the two failures apart.
    if (!buffer || *size < have) return *size = have, E_FAIL;
    std::memcpy(buffer, it->second.data(), have);
    *size = have;
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    auto it = optionAttributes.find(feature + "/" + option + "/" + attribute);
    if (it == optionAttributes.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
};

inline constexpr char16_t kDrawingPrinter[] = u"Drawing Printer";
inline constexpr char16_t kDrawingDriver[] = u"Drawing Driver";

class JobTimeDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = kDrawingDriver;
    d.driverPath = u"render.dll";
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = kDrawingPrinter;
    p.driverName = kDrawingDriver;
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    driver_ = std::make_shared<compat::testing::FakePrinterDriver>();
    // The answers are looked up when the escape is made, not when the driver is registered, so a
    // test can add or replace them after SetUp. An escape without an answer returns 1 and leaves
    // its output buffer as it was.
    driver_->escape = [this](ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) -> ULONG {
      auto it = answers_.find(code);
      if (it == answers_.end()) return 1;
      return it->second(inputSize, static_cast<const BYTE*>(input), outputSize, output);
    };
    sys_->printerDcs().RegisterDriver(kDrawingDriver, driver_);
    dc_ = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(kDrawingPrinter), nullptr,
                    nullptr);
    ASSERT_NE(dc_, nullptr);
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmPrintQuality = 600;
    // The context points at the fixture's own members, so settings and DEVMODE fields that a test
    // changes later are seen through it without setting it again.
    context_.settings = &settings_;
    context_.devmode = &devmode_;
    context_.dc = dc_;
    // Baselines for ExpectBalanced, taken once the DC exists so that objects made during the setup
    // do not count as leaks of the drawing.
    fonts_ = sys_->display().LiveFonts();
    pens_ = sys_->display().LivePens();
    brushes_ = sys_->display().LiveBrushes();
    sys_->display().ClearDrawn();
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, hence the null check. The DC goes before the driver
    // it was opened on is unregistered.
    if (dc_) DeleteDC(dc_);
    sys_->printerDcs().UnregisterDriver(kDrawingDriver);
  }

  // Every object the drawing made is gone, and every SaveDC restored.
  void ExpectBalanced() {
    EXPECT_EQ(sys_->display().LiveFonts(), fonts_);
    EXPECT_EQ(sys_->display().LivePens(), pens_);
    EXPECT_EQ(sys_->display().LiveBrushes(), brushes_);
    // A net count over all recorded calls: two SaveDC and one RestoreDC end at 1 and fail the
    // test.
    int depth = 0;
    for (const compat::PrinterDcCall& call : sys_->display().PrinterDcCalls()) {
      if (call.name == "SaveDC") ++depth;
      if (call.name == "RestoreDC") --depth;
    }
    EXPECT_EQ(depth, 0) << "SaveDC and RestoreDC do not pair";
  }

  // Returns copies in call order, so a result stays usable while more drawing is recorded. An
  // empty name selects every call.
  std::vector<compat::PrinterDcCall> Calls(const std::string& name = "") {
    std::vector<compat::PrinterDcCall> out;
    for (const compat::PrinterDcCall& call : sys_->display().PrinterDcCalls())
      if (name.empty() || call.name == name) out.push_back(call);
    return out;
  }

  // The drawing calls and offset escapes as lines, in order:
  // "offset 30,-4", "text 10,20 Draft", "polygon 0,0 9,0 9,9 0,9",
  // "ellipse 1,2,3,4", "image 0,0 599x599 rop 0xcc0020", "escape 0x5008 1".
  std::vector<std::string> Drawing() {
    // Calls of other kinds, such as SaveDC or object selection, give no line, so expected lists
    // hold only output and escapes.
    std::vector<std::string> lines;
    for (const compat::PrinterDcCall& call : sys_->display().PrinterDcCalls()) {
      const auto& v = call.values;
      if (call.name == "ExtEscape") {
        int32_t in[2] = {};
        // Copies at most the eight bytes of two int32_t values; a shorter input leaves the rest 0.
        // A 4-byte input holding 1 gives {1, 0}, and only the first number is printed for escapes
        // other than 0x5004.
        if (!call.data.empty()) std::memcpy(in, call.data.data(), std::min<size_t>(call.data.size(), sizeof in));
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04llx", static_cast<unsigned long long>(v[0]));
        if (v[0] == 0x5004)
          lines.push_back("offset " + std::to_string(in[0]) + "," + std::to_string(in[1]));
        else
          lines.push_back(std::string("escape ") + hex + (call.data.size() >= 4 ? " " + std::to_string(in[0]) : ""));
      } else if (call.name == "TextOutW") {
        lines.push_back("text " + std::to_string(v[0]) + "," + std::to_string(v[1]) + " " +
                        compat::Utf16ToUtf8(call.text));
      } else if (call.name == "Polygon") {
        std::string line = "polygon";
        // The values are x and y in turn, so four corners are eight values and give four pairs.
        for (size_t i = 0; i + 1 < v.size(); i += 2) line += " " + std::to_string(v[i]) + "," + std::to_string(v[i + 1]);
        lines.push_back(line);
      } else if (call.name == "Ellipse") {
        lines.push_back("ellipse " + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) +
                        "," + std::to_string(v[3]));
      } else if (call.name == "StretchDIBits") {
        char rop[16];
        // The first four values are the destination's position and size, and the tenth is the
        // raster operation; 0xcc0020 is SRCCOPY.
        std::snprintf(rop, sizeof rop, "0x%llx", static_cast<unsigned long long>(v[9]));
        lines.push_back("image " + std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) +
                        "x" + std::to_string(v[3]) + " rop " + rop);
      }
    }
    return lines;
  }

  // The device answers escape `code` with `answer` (its output zeroed).
  using EscapeAnswer = std::function<ULONG(ULONG inputSize, const BYTE* input, ULONG outputSize, PVOID output)>;
  void Answer(ULONG code, EscapeAnswer answer) { answers_[code] = std::move(answer); }
  void AnswerWith(ULONG code, ULONG result, std::vector<BYTE> output = {}) {
    // The lambda keeps its own copy of the result and bytes, so it outlives this call. It writes
    // no more than the caller's buffer holds: a 12-byte answer to a 4-byte buffer delivers its
    // first 4 bytes.
    answers_[code] = [result, output](ULONG, const BYTE*, ULONG outputSize, PVOID out) -> ULONG {
      if (out && !output.empty()) std::memcpy(out, output.data(), std::min<size_t>(outputSize, output.size()));
      return result;
    };
  }

  // Writes the bytes to the host file behind the test system's path and returns the Windows path,
  // which is the form a setting would name.
  std::u16string PutFile(const std::string& bytes, const std::u16string& name = u"mark.bmp") {
    const std::u16string path = u"C:\\pictures\\" + name;
    compat::testing::WriteHostFile(sys_.Host(path), bytes);
    return path;
  }

  // Declared first and so destroyed last, after the other members that were used with it.
  compat::testing::TestSystem sys_;
  std::shared_ptr<compat::testing::FakePrinterDriver> driver_;
  std::map<ULONG, EscapeAnswer> answers_;
  HDC dc_ = nullptr;
  DEVMODEW devmode_{};
  SettingsModel settings_;
  WatermarkDrawContext context_;
  size_t fonts_ = 0, pens_ = 0, brushes_ = 0;
};

// A page output state whose rectangles A and B are both (0, 0, w, h).
inline PageOutputState Area(int32_t w, int32_t h) {
  PageOutputState state;
  state.areaA[2] = state.areaB[2] = w;
  state.areaA[3] = state.areaB[3] = h;
  return state;
}

}  // namespace sheetui::testing
