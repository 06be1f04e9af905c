// The public DEVMODE fields of a stand-in core driver: which of its features
// stand for which public field, what each option writes there, and which
// option a field an application set asks for.
//
// The features, by the core driver's kind (Unidrv GPD / PostScript PPD
// keywords), and the options they know (compared without regard to case):
//
//   field            Unidrv      PostScript    options
//   dmOrientation    Orientation %Orientation  PORTRAIT 1; LANDSCAPE,
//                                              LANDSCAPE_CC90, LANDSCAPE_CC270,
//                                              RotatedLandscape 2
//   dmPaperSize      PaperSize   PageSize      a form of the forms database by
//                                              name: its position (from 1);
//                                              else an option with a
//                                              "PaperDimension" size
//                                              (micrometres):
//                                              DMPAPER_USER, dmPaperWidth and
//                                              dmPaperLength in tenths of a mm;
//                                              the custom size (CUSTOMSIZE,
//                                              CustomPageSize) DMPAPER_USER of
//                                              the DEVMODE's own size, which a
//                                              user-defined paper of a size no
//                                              paper has asks for
//   dmDefaultSource  InputBin    InputSlot     AUTO 7, MANUAL 4, UPPER and
//                                              ONLYONE 1, LOWER 2; any other
//                                              DMBIN_USER + its position
//   dmPrintQuality,  Resolution  Resolution    "<x>dpi" or "<x>x<y>dpi" at
//   dmYResolution                              the end of the keyword
//   dmDuplex         Duplex      Duplex        NONE 1; VERTICAL, DuplexNoTumble
//                                              2; HORIZONTAL, DuplexTumble 3
//   dmCollate        Collate     Collate       ON, True 1; OFF, False 0
//   dmColor          ColorMode   ColorModel    Mono, Monochrome, Gray, Grey 1;
//                                              any other 2
//   dmTTOption       TTOption    (none)        Bitmap 1, Download 2, SubDev 3,
//                                              DownloadOutline 4
//
// An option the table does not know leaves its field alone. The core driver
// also fills dmCopies (1), dmScale (100) and dmTTOption (DMTT_SUBDEV with a
// font substitution table, else DMTT_DOWNLOAD; a TTOption feature then
// writes its option), and dmOrientation without a
// feature (portrait).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "host/standin/core_tables.h"

namespace kphost {

enum class CoreKind { kUnidrv, kPostScript };

// A form of the forms database, in its enumeration order (micrometres).
struct CoreForm {
  std::u16string name;
  SIZEL size{};
};

// The forms database seen through `printer` (EnumFormsW, level 1); empty
// when it cannot be read.
std::vector<CoreForm> ReadForms(HANDLE printer);

class CorePublicFields {
 public:
  CorePublicFields(const CoreTables& tables, CoreKind kind, std::vector<CoreForm> forms = {});

  // The dmFields bits of the fields this core driver fills (DM_FORMNAME,
  // DM_PAPERWIDTH and DM_PAPERLENGTH come with the paper that needs them).
  DWORD Fields() const;
  // The fields without a feature, as a new DEVMODE has them.
  void WriteDefaults(DEVMODEW& dm) const;
  // Writes the fields of the features in `features` (indices into the
  // table) from their options `options[feature]` (one per feature, in
  // table order; every index in range).
  void Write(const std::vector<size_t>& options, const std::vector<size_t>& features, DEVMODEW& dm) const;
  // The options the fields set in `dm` (by its dmFields) ask for: `options`
  // changed where a field names an option; the features changed, in the
  // order of the fields above.
  std::vector<size_t> Take(const DEVMODEW& dm, std::vector<size_t>& options) const;
  // The features that stand for a public field.
  std::vector<size_t> MappedFeatures() const;
  // The dmFields bits of the public fields feature `feature` (an index into
  // the table) writes: DM_PAPERSIZE for the paper (its form name and size
  // come with it), DM_PRINTQUALITY | DM_YRESOLUTION for the resolution; 0
  // for a feature that stands for no field.
  DWORD FieldsOf(size_t feature) const;

 private:
  struct Field {
    size_t feature = CoreTables::npos;
    std::vector<int> values;  // per option; -1: none
  };
  struct Paper {
    SHORT id = 0;  // 0: none
    SHORT width = 0, length = 0;  // tenths of a millimetre
    std::u16string form;
    bool custom = false;  // the custom size: DMPAPER_USER of the DEVMODE's size
  };
  struct Resolution {
    SHORT x = 0, y = 0;  // 0: none
  };
  // The first option of `field` whose value is `value`; npos when none.
  static size_t OptionOf(const Field& field, int value);

  Field orientation_, bin_, duplex_, collate_, color_, trueType_;
  size_t paperFeature_ = CoreTables::npos;
  std::vector<Paper> papers_;
  size_t resolutionFeature_ = CoreTables::npos;
  std::vector<Resolution> resolutions_;
  std::vector<CoreForm> forms_;
  SHORT trueTypeOption_;
};

}  // namespace kphost
