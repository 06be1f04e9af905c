/*
 * Turns the driver's current options into number codes for the staple, punch and fold marks, and
 * picks the paper size for a signature. Nothing is stored: options are read from the device model
 * manager on each call. Staple and punch codes depend on the sheet orientation, which
 * GetSheetOrientation derives from the page orientation and the N-up setting. For signatures,
 * ResolveSignaturePaperSize chooses a size with the help of the pair tables, and
 * GetSignaturePaperSize then replaces it by A4 where the device reports no support.
 */
#include "framework/model/finishing_marks.h"

#include <array>
#include <string_view>
#include <utility>

#include "framework/model/device_model_mgr.h"
#include "framework/platform/region.h"

namespace Kppf {
namespace {

// The current option, or the empty text when it cannot be read.
std::string Option(IDeviceModelMgr& manager, const char* feature) {
  // An unreadable option equals no option name, so a test for equality fails and a test with !=
  // succeeds. IsA3Device, for one, then answers true.
  std::string option;
  if (manager.GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

// For callers that must tell a failed read from an unknown value. Without it an unreadable
// StapleInMenu would run on to the last group of staple codes.
bool ReadOption(IDeviceModelMgr& manager, const char* feature, std::string& option) {
  if (manager.GetCurrentOption(feature, option) == S_OK) return true;
  option.clear();
  return false;
}

bool IsPortraitSheet(IDeviceModelMgr& manager) { return GetSheetOrientation(manager) == "Portrait"; }

using Pair = std::pair<std::string_view, std::string_view>;

// Each pair is the paper followed by the output size it may go with. The table for other devices
// has no pair with an A3, B4 or Tabloid output.
constexpr std::array<Pair, 8> kA3DevicePairs = {{{"A3", "A3"},
                                                 {"A4", "A3"},
                                                 {"A5", "A4"},
                                                 {"B4", "B4"},
                                                 {"B5", "B4"},
                                                 {"Tabloid", "Tabloid"},
                                                 {"Letter", "Tabloid"},
                                                 {"Statement", "Letter"}}};
constexpr std::array<Pair, 4> kOtherDevicePairs = {
    {{"A4", "A4"}, {"A5", "A4"}, {"Letter", "Letter"}, {"Statement", "Letter"}}};

template <typename Match>
bool AnyPair(IDeviceModelMgr& manager, Match match) {
  if (IsA3Device(manager)) {
    for (const Pair& p : kA3DevicePairs)
      if (match(p)) return true;
  } else {
    for (const Pair& p : kOtherDevicePairs)
      if (match(p)) return true;
  }
  return false;
}

}  // namespace

std::string GetSheetOrientation(IDeviceModelMgr& manager) {
  const bool portrait = Option(manager, "Orientation") == "Portrait";
  const std::string nup = Option(manager, "MultipleUp");
  // These layouts keep the page's orientation and any other value turns it. Portrait with "2Up"
  // gives Landscape, and landscape with "2Up" gives Portrait. An unreadable layout counts as
  // turning.
  const bool keeps = nup == "None" || nup == "4Up" || nup == "9Up" || nup == "16Up";
  return (portrait == keeps) ? "Portrait" : "Landscape";
}

MarkCode GetStapleMarkType(IDeviceModelMgr& manager) {
  const std::string mixed = Option(manager, "EnableMixSizePrint");
  std::string staple;
  if (!ReadOption(manager, "StapleInMenu", staple)) return 0;
  const std::string folding = Option(manager, "FoldingType");
  const std::string one = Option(manager, "1Staple");
  const std::string two = Option(manager, "2Staple");
  const bool portrait = IsPortraitSheet(manager);

  // Comes before the "Off" checks, so this fold gives 11 even when stapling is off. An unreadable
  // StapleInMenu has already returned 0.
  if (folding == "BiFoldAndStapleMultiple") return 11;
  // Only the exact "False" leads on to the codes that depend on position. An unreadable option is
  // handled as mixed sizes.
  if (mixed != "False") {
    if (staple == "Off") return 0;
    return staple == "Staple1" ? 9 : 10;
  }
  if (staple == "Off") return 0;
  // Takes the portrait code first, then the landscape one. For one staple at "P_TL_L_TR", a
  // portrait sheet gives 2 and a landscape sheet 4.
  auto pick = [portrait](MarkCode p, MarkCode l) { return portrait ? p : l; };
  if (staple == "Staple1") {
    if (one == "P_TL_L_TL") return pick(2, 2);
    if (one == "P_TL_L_TR") return pick(2, 4);
    if (one == "P_BL_L_TL") return pick(8, 2);
    if (one == "P_TR_L_BR") return pick(4, 6);
    // Catches any other position, an unreadable one included. The last lines of the groups below
    // do the same.
    return pick(6, 8);
  }
  if (staple == "Staple2") {
    if (two == "P_L_L_T") return pick(1, 3);
    if (two == "P_T_L_R") return pick(3, 5);
    if (two == "P_B_L_L") return pick(7, 1);
    return pick(5, 7);
  }
  // Any StapleInMenu value other than "Off", "Staple1" and "Staple2" ends here.
  if (two == "P_L_L_T") return pick(12, 13);
  if (two == "P_T_L_R") return pick(13, 14);
  if (two == "P_B_L_L") return pick(15, 12);
  return pick(14, 15);
}

MarkCode GetPunchMarkType(IDeviceModelMgr& manager) {
  const std::string mixed = Option(manager, "EnableMixSizePrint");
  std::string punch;
  if (!ReadOption(manager, "PunchHoleInMenu", punch)) return 0;
  if (punch == "None") return 0;
  if (mixed == "True") return 5;
  // The punch edge follows the two-staple position. With "P_L_L_T", a portrait page printed "2Up"
  // lies on a landscape sheet and gets 2 instead of 1.
  const std::string two = Option(manager, "2Staple");
  const bool portrait = IsPortraitSheet(manager);
  auto pick = [portrait](MarkCode p, MarkCode l) { return portrait ? p : l; };
  if (two == "P_L_L_T") return pick(1, 2);
  if (two == "P_T_L_R") return pick(2, 3);
  if (two == "P_B_L_L") return pick(4, 1);
  return pick(3, 4);
}

MarkCode GetFoldMarkType(IDeviceModelMgr& manager) {
  const std::string folding = Option(manager, "FoldingType");
  MarkCode code = 0;
  if (folding == "BiFoldSingleInside" || folding == "BiFoldSingleOutside")
    code = 4;
  else if (folding == "BiFoldMutiple" || folding == "BiFoldAndStapleMultiple")  // the option is spelt so
    code = 5;
  else if (folding == "CTriFoldSingleInside" || folding == "CTriFoldSingleOutside")
    code = 3;
  else if (folding == "ZTriFoldSingleInside" || folding == "ZTriFoldSingleOutside")
    code = 2;
  // Must stay last, as the half-sheet Z-fold replaces any code found above. A C-fold's 3 becomes
  // 1, or 6 with mixed sizes.
  if (Option(manager, "ZFoldHalfSheet") == "On") code = Option(manager, "EnableMixSizePrint") == "True" ? 6 : 1;
  return code;
}

bool IsA3Device(IDeviceModelMgr& manager) { return Option(manager, "pfsst_A3Device") != "False"; }

bool IsSignaturePairListed(IDeviceModelMgr& manager, const std::string& paper, const std::string& output) {
  return AnyPair(manager, [&](const Pair& p) { return p.first == paper && p.second == output; });
}

bool IsSignaturePaperListed(IDeviceModelMgr& manager, const std::string& paper) {
  return AnyPair(manager, [&](const Pair& p) { return p.first == paper; });
}

void ResolveSignaturePaperSize(IDeviceModelMgr& manager, const std::string& paper, const std::string& output,
                               std::string& result) {
  // Here a listed pair keeps the paper, else the output size wins. On an A3 device A4 with A3
  // gives A4, but A4 with B4 gives B4.
  if (Option(manager, "BookletFitToNewPage") != "Off" && output.find("PaperFromTray") == std::string::npos) {
    result = IsSignaturePairListed(manager, paper, output) ? paper : output;
    return;
  }
  // Reached when fitting is off or the output is taken from a tray, so the output size no longer
  // counts. A paper not listed falls back to a size chosen by region and device.
  if (IsSignaturePaperListed(manager, paper)) {
    result = paper;
    return;
  }
  const bool a3 = IsA3Device(manager);
  if (IsLetterRegion())
    result = a3 ? "Tabloid" : "Letter";
  else
    result = a3 ? "A3" : "A4";
}

bool GetSignaturePaperSize(IDeviceModelMgr& manager, const std::string& paper, const std::string& output,
                           std::string& result) {
  ResolveSignaturePaperSize(manager, paper, output, result);
  std::string cap;
  // The size changes only when the attribute can be read and is exactly "False". An A4 set here is
  // not touched by the Statement check below.
  if ((result == "Tabloid" || result == "Letter") &&
      manager.GetGlobalAttribute("*CapSupport_PSSignatureSizeTabloid:", cap) == S_OK && cap == "False")
    result = "A4";
  cap.clear();
  if (result == "Statement" && manager.GetGlobalAttribute("*CapSupport_PSSignatureSizeLetter:", cap) == S_OK &&
      cap == "False")
    result = "A4";
  return true;
}

}  // namespace Kppf
