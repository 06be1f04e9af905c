/*
 * Maps the option choices of a core driver's features to public DEVMODE fields and back. The
 * constructor finds the feature keywords of one driver kind in the parsed tables and works out,
 * option by option, the value each stands for, so its vectors run parallel to the option lists.
 * Write then turns option indices into fields, and Take turns the fields flagged in dmFields into
 * option indices. Both rely on the tables keeping the feature and option order seen at
 * construction. A feature the tables lack is held as npos and skipped.
 */
#include "host/standin/core_public.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "compat/spooler.h"

namespace kphost {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool OneOf(std::string_view keyword, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (Same(keyword, n)) return true;
  return false;
}

struct Keywords {
  const char* orientation;
  const char* paper;
  const char* bin;
  const char* resolution;
  const char* duplex;
  const char* collate;
  const char* color;
  const char* trueType;  // null: the core driver has no such feature
};

constexpr Keywords kUnidrvKeywords{"Orientation", "PaperSize", "InputBin", "Resolution",
                                   "Duplex",      "Collate",   "ColorMode", "TTOption"};
constexpr Keywords kPostScriptKeywords{"%Orientation", "PageSize", "InputSlot", "Resolution",
                                       "Duplex",       "Collate",  "ColorModel", nullptr};

// "<x>dpi" or "<x>x<y>dpi" at the end of `keyword`; false otherwise.
bool ParseDpi(std::string_view keyword, SHORT& x, SHORT& y) {
  if (keyword.size() < 4 || !Same(keyword.substr(keyword.size() - 3), "dpi")) return false;
  keyword.remove_suffix(3);
  // Reads the digits at the end of text and cuts them off, but only when they give 1 to 32767.
  // Refusing more than five digits before the sum keeps v inside an int.
  auto trailingNumber = [](std::string_view& text, SHORT& value) {
    size_t digits = 0;
    while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9')
      ++digits;
    if (digits == 0 || digits > 5) return false;
    int v = 0;
    for (char c : text.substr(text.size() - digits)) v = v * 10 + (c - '0');
    if (v <= 0 || v > 0x7FFF) return false;
    value = static_cast<SHORT>(v);
    text.remove_suffix(digits);
    return true;
  };
  if (!trailingNumber(keyword, y)) return false;
  // The last number is y. "600x300dpi" gives y 300, then x 600; "600dpi" has nothing before the
  // number and uses 600 for both.
  x = y;
  // The x counts as a separator only with a number before it: "Max300dpi" leaves "Max", finds no
  // digits in "Ma" and stays 300 by 300.
  if (!keyword.empty() && Lower(keyword.back()) == 'x') {
    std::string_view rest = keyword.substr(0, keyword.size() - 1);
    if (trailingNumber(rest, x)) return true;
    x = y;
  }
  return true;
}

// -1 marks a keyword with no public value; Write then leaves the field and its dmFields bit as
// they are.
int OrientationOf(std::string_view o) {
  if (Same(o, "PORTRAIT")) return DMORIENT_PORTRAIT;
  if (OneOf(o, {"LANDSCAPE", "LANDSCAPE_CC90", "LANDSCAPE_CC270", "RotatedLandscape"})) return DMORIENT_LANDSCAPE;
  return -1;
}

int DuplexOf(std::string_view o) {
  if (Same(o, "NONE")) return DMDUP_SIMPLEX;
  if (OneOf(o, {"VERTICAL", "DuplexNoTumble"})) return DMDUP_VERTICAL;
  if (OneOf(o, {"HORIZONTAL", "DuplexTumble"})) return DMDUP_HORIZONTAL;
  return -1;
}

int CollateOf(std::string_view o) {
  if (OneOf(o, {"ON", "True"})) return DMCOLLATE_TRUE;
  if (OneOf(o, {"OFF", "False"})) return DMCOLLATE_FALSE;
  return -1;
}

// Has no -1 case: whatever is not a listed monochrome name counts as colour.
int ColorOf(std::string_view o) {
  return OneOf(o, {"Mono", "Monochrome", "Gray", "Grey"}) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
}

int TrueTypeOf(std::string_view o) {
  if (Same(o, "Bitmap")) return DMTT_BITMAP;
  if (Same(o, "Download")) return DMTT_DOWNLOAD;
  if (Same(o, "SubDev")) return DMTT_SUBDEV;
  if (Same(o, "DownloadOutline")) return DMTT_DOWNLOAD_OUTLINE;
  return -1;
}

// The position keeps unlisted trays apart: the third option, at index 2, becomes DMBIN_USER + 2,
// and Take can find it again by that number.
int BinOf(std::string_view o, size_t position) {
  if (Same(o, "AUTO")) return DMBIN_AUTO;
  if (Same(o, "MANUAL")) return DMBIN_MANUAL;
  if (OneOf(o, {"UPPER", "ONLYONE"})) return DMBIN_UPPER;
  if (Same(o, "LOWER")) return DMBIN_LOWER;
  return DMBIN_USER + static_cast<int>(position);
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, and a negative size becomes 0.
SHORT Tenths(int64_t value) {
  return static_cast<SHORT>(std::clamp<int64_t>(value, 0, 0x7FFF));
}

}  // namespace

std::vector<CoreForm> ReadForms(HANDLE printer) {
  std::vector<CoreForm> forms;
  DWORD needed = 0, returned = 0;
  // The first call has no buffer and serves only to learn the byte count, so needed decides and
  // not the return value.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return forms;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned)) return forms;
  // The second test keeps each record read inside the buffer, whatever count came back.
  for (DWORD i = 0; i < returned && (i + 1) * sizeof(FORM_INFO_1W) <= buffer.size(); ++i) {
    FORM_INFO_1W form;
    std::memcpy(&form, buffer.data() + i * sizeof form, sizeof form);
    // The name becomes a string of its own, since the buffer is gone once the function returns.
    forms.push_back(CoreForm{form.pName ? std::u16string(form.pName) : std::u16string(), form.Size});
  }
  return forms;
}

CorePublicFields::CorePublicFields(const CoreTables& tables, CoreKind kind, std::vector<CoreForm> forms)
    : forms_(std::move(forms)), trueTypeOption_(tables.fonts.empty() ? DMTT_DOWNLOAD : DMTT_SUBDEV) {
  const Keywords& k = kind == CoreKind::kUnidrv ? kUnidrvKeywords : kPostScriptKeywords;
  // Stores one value per option, -1 included, so that values[i] belongs to option i and Write can
  // index it directly. FindFeature compares the feature keyword exactly, while the valueOf
  // functions ignore ASCII case.
  auto bind = [&](Field& field, const char* keyword, int (*valueOf)(std::string_view)) {
    field.feature = tables.FindFeature(keyword);
    if (field.feature == CoreTables::npos) return;
    for (const CoreOption& o : tables.features[field.feature].options) field.values.push_back(valueOf(o.keyword));
  };
  bind(orientation_, k.orientation, OrientationOf);
  bind(duplex_, k.duplex, DuplexOf);
  bind(collate_, k.collate, CollateOf);
  bind(color_, k.color, ColorOf);
  // A null keyword cannot become the string_view FindFeature takes, so the PostScript kind leaves
  // trueType_ at npos.
  if (k.trueType) bind(trueType_, k.trueType, TrueTypeOf);
  bin_.feature = tables.FindFeature(k.bin);
  if (bin_.feature != CoreTables::npos) {
    const auto& options = tables.features[bin_.feature].options;
    for (size_t i = 0; i < options.size(); ++i) bin_.values.push_back(BinOf(options[i].keyword, i));
  }
  resolutionFeature_ = tables.FindFeature(k.resolution);
  if (resolutionFeature_ != CoreTables::npos) {
    for (const CoreOption& o : tables.features[resolutionFeature_].options) {
      Resolution r;
      // A keyword without a resolution still gets an entry, with x 0, to keep the indices aligned;
      // Write and Take pass over it. Papers with id 0 serve the same end.
      if (!ParseDpi(o.keyword, r.x, r.y)) r = {};
      resolutions_.push_back(r);
    }
  }
  paperFeature_ = tables.FindFeature(k.paper);
  if (paperFeature_ != CoreTables::npos) {
    for (const CoreOption& o : tables.features[paperFeature_].options) {
      Paper p;
      // Tested before the forms, so a form that bears this name cannot claim the custom size.
      if (OneOf(o.keyword, {"CUSTOMSIZE", "CustomPageSize"})) {
        p.id = DMPAPER_USER;
        p.custom = true;
        papers_.push_back(p);
        continue;
      }
      const std::u16string name(o.keyword.begin(), o.keyword.end());  // keywords are ASCII
      for (size_t i = 0; i < forms_.size() && i < 0x7FFF; ++i) {
        if (!SameName(forms_[i].name, name)) continue;
        // Positions count from 1, which leaves 0 free to mean no paper: the form at index 8 gets
        // id 9. The loop limit keeps i + 1 within a SHORT.
        p.id = static_cast<SHORT>(i + 1);
        p.form = forms_[i].name;
        p.width = Tenths(forms_[i].size.cx / 100);
        p.length = Tenths(forms_[i].size.cy / 100);
        break;
      }
      // The option's own dimension is used only when no form matched. Eight bytes are the two
      // 32-bit numbers of a size attribute, width first.
      const auto dimension = o.attributes.find("PaperDimension");
      if (p.id == 0 && dimension != o.attributes.end() && dimension->second.type == kADT_SIZE &&
          dimension->second.data.size() == 8) {
        int32_t wl[2];
        std::memcpy(wl, dimension->second.data.data(), sizeof wl);
        // Micrometres under both cores (the PostScript core converts the
        // PPD's points itself).
        if (wl[0] > 0 && wl[1] > 0) {
          p.id = DMPAPER_USER;
          p.width = Tenths(wl[0] / 100);
          p.length = Tenths(wl[1] / 100);
        }
      }
      papers_.push_back(p);
    }
  }
}

DWORD CorePublicFields::Fields() const {
  DWORD fields = DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_TTOPTION;
  if (paperFeature_ != CoreTables::npos) fields |= DM_PAPERSIZE;
  if (bin_.feature != CoreTables::npos) fields |= DM_DEFAULTSOURCE;
  if (resolutionFeature_ != CoreTables::npos) fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  if (duplex_.feature != CoreTables::npos) fields |= DM_DUPLEX;
  if (collate_.feature != CoreTables::npos) fields |= DM_COLLATE;
  if (color_.feature != CoreTables::npos) fields |= DM_COLOR;
  return fields;
}

void CorePublicFields::WriteDefaults(DEVMODEW& dm) const {
  // Adds to the bits already set in dm. This has to run before Write, since it would overwrite the
  // value a TrueType feature wrote to dmTTOption.
  dm.dmFields |= Fields();
  dm.dmCopies = 1;
  dm.dmScale = 100;
  dm.dmTTOption = trueTypeOption_;
  if (orientation_.feature == CoreTables::npos) dm.dmOrientation = DMORIENT_PORTRAIT;
}

std::vector<size_t> CorePublicFields::MappedFeatures() const {
  std::vector<size_t> features;
  for (size_t f : {orientation_.feature, paperFeature_, bin_.feature, resolutionFeature_, duplex_.feature,
                   collate_.feature, color_.feature, trueType_.feature})
    if (f != CoreTables::npos) features.push_back(f);
  return features;
}

DWORD CorePublicFields::FieldsOf(size_t feature) const {
  // Without this test npos would equal the index of each missing feature and return the bits of
  // fields that have no feature.
  if (feature == CoreTables::npos) return 0;
  DWORD fields = 0;
  if (feature == orientation_.feature) fields |= DM_ORIENTATION;
  if (feature == paperFeature_) fields |= DM_PAPERSIZE;
  if (feature == bin_.feature) fields |= DM_DEFAULTSOURCE;
  if (feature == resolutionFeature_) fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  if (feature == duplex_.feature) fields |= DM_DUPLEX;
  if (feature == collate_.feature) fields |= DM_COLLATE;
  if (feature == color_.feature) fields |= DM_COLOR;
  if (feature == trueType_.feature) fields |= DM_TTOPTION;
  return fields;
}

void CorePublicFields::Write(const std::vector<size_t>& options, const std::vector<size_t>& features,
                             DEVMODEW& dm) const {
  auto wanted = [&](size_t feature) {
    return feature != CoreTables::npos && feature < options.size() &&
           std::find(features.begin(), features.end(), feature) != features.end();
  };
  auto write = [&](const Field& field, DWORD bit, SHORT& target) {
    if (!wanted(field.feature)) return;
    const int value = field.values[options[field.feature]];
    if (value < 0) return;
    target = static_cast<SHORT>(value);
    dm.dmFields |= bit;
  };
  write(orientation_, DM_ORIENTATION, dm.dmOrientation);
  write(bin_, DM_DEFAULTSOURCE, dm.dmDefaultSource);
  write(duplex_, DM_DUPLEX, dm.dmDuplex);
  write(collate_, DM_COLLATE, dm.dmCollate);
  write(color_, DM_COLOR, dm.dmColor);
  write(trueType_, DM_TTOPTION, dm.dmTTOption);
  if (wanted(resolutionFeature_)) {
    const Resolution& r = resolutions_[options[resolutionFeature_]];
    if (r.x != 0) {
      dm.dmPrintQuality = r.x;
      dm.dmYResolution = r.y;
      dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
  }
  if (wanted(paperFeature_)) {
    const Paper& p = papers_[options[paperFeature_]];
    if (p.id != 0) {
      dm.dmPaperSize = p.id;
      // The custom size is the size the DEVMODE holds.
      if (!p.custom) {
        dm.dmPaperWidth = p.width;
        dm.dmPaperLength = p.length;
      }
      dm.dmFields |= DM_PAPERSIZE;
      // Cleared first so no part of an older name stays behind, and so the copy below, cut to
      // CCHFORMNAME - 1 characters, ends in a zero.
      std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
      if (p.id == DMPAPER_USER) {
        // Paper goes either by size or by form name, and the bits of the other way are taken out.
        // A form's width and length are filled in but not flagged.
        dm.dmFields = (dm.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~DM_FORMNAME;
      } else {
        std::copy_n(p.form.begin(), std::min<size_t>(p.form.size(), CCHFORMNAME - 1), dm.dmFormName);
        dm.dmFields = (dm.dmFields | DM_FORMNAME) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
      }
    }
  }
}

size_t CorePublicFields::OptionOf(const Field& field, int value) {
  // Options can share a value: with LANDSCAPE_CC90 listed before LANDSCAPE_CC270,
  // DMORIENT_LANDSCAPE gives the former.
  for (size_t o = 0; o < field.values.size(); ++o)
    if (field.values[o] == value) return o;
  return CoreTables::npos;
}

std::vector<size_t> CorePublicFields::Take(const DEVMODEW& dm, std::vector<size_t>& options) const {
  std::vector<size_t> changed;
  // A field that matches no option arrives here as npos and leaves the current choice standing.
  // Only a real change is reported.
  auto choose = [&](size_t feature, size_t option) {
    if (feature == CoreTables::npos || option == CoreTables::npos || feature >= options.size()) return;
    if (options[feature] != option) changed.push_back(feature);
    options[feature] = option;
  };
  auto take = [&](const Field& field, DWORD bit, SHORT value) {
    if ((dm.dmFields & bit) != 0) choose(field.feature, OptionOf(field, value));
  };
  take(orientation_, DM_ORIENTATION, dm.dmOrientation);

  if (paperFeature_ != CoreTables::npos) {
    size_t found = CoreTables::npos;
    const bool user = (dm.dmFields & DM_PAPERSIZE) != 0 && dm.dmPaperSize == DMPAPER_USER;
    const bool sized = (dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH);
    // Allows a difference of one tenth of a millimetre: 2159 fits a paper of 2160, 2158 does not.
    // The SHORTs are subtracted as int, so the difference cannot overflow.
    const auto fits = [&](const Paper& p) {
      return sized && std::abs(p.width - dm.dmPaperWidth) <= 1 && std::abs(p.length - dm.dmPaperLength) <= 1;
    };
    for (size_t o = 0; o < papers_.size() && found == CoreTables::npos; ++o) {
      const Paper& p = papers_[o];
      // dmFields selects one way of matching for the whole loop: a paper number by id,
      // DMPAPER_USER by size, and the form name only when DM_PAPERSIZE is not set. The first paper
      // that matches ends the search.
      if ((dm.dmFields & DM_PAPERSIZE) != 0 && dm.dmPaperSize != DMPAPER_USER) {
        if (p.id != 0 && p.id != DMPAPER_USER && p.id == dm.dmPaperSize) found = o;
      } else if ((dm.dmFields & DM_PAPERSIZE) != 0) {
        if (p.id != 0 && !p.custom && fits(p)) found = o;
      } else if ((dm.dmFields & DM_FORMNAME) != 0 && !p.form.empty()) {
        // dmFormName may fill its array without a terminating zero, so the scan stops at
        // CCHFORMNAME.
        const WCHAR* name = dm.dmFormName;
        size_t n = 0;
        while (n < CCHFORMNAME && name[n] != 0) ++n;
        if (SameName(p.form, std::u16string_view(name, n))) found = o;
      }
    }
    // A user-defined paper of a size no paper has is the custom size.
    for (size_t o = 0; o < papers_.size() && user && found == CoreTables::npos; ++o)
      if (papers_[o].custom) found = o;
    choose(paperFeature_, found);
  }

  take(bin_, DM_DEFAULTSOURCE, dm.dmDefaultSource);

  if (resolutionFeature_ != CoreTables::npos && (dm.dmFields & DM_PRINTQUALITY) != 0 && dm.dmPrintQuality != 0) {
    size_t found = CoreTables::npos;
    if (dm.dmPrintQuality > 0) {
      const bool withY = (dm.dmFields & DM_YRESOLUTION) != 0 && dm.dmYResolution > 0;
      // The first option of the right x is the fallback while the loop looks for one whose y fits
      // too. Given 600x300 and 600x600, a request for 600 by 600 takes the second, and 600 without
      // a y the first.
      for (size_t o = 0; o < resolutions_.size(); ++o) {
        if (resolutions_[o].x != dm.dmPrintQuality) continue;
        if (found == CoreTables::npos) found = o;
        if (withY && resolutions_[o].y == dm.dmYResolution) {
          found = o;
          break;
        }
      }
    } else {
      // Device-independent qualities: the highest resolution for high and
      // medium, the lowest for low and draft.
      const bool high = dm.dmPrintQuality == DMRES_HIGH || dm.dmPrintQuality == DMRES_MEDIUM;
      const bool low = dm.dmPrintQuality == DMRES_LOW || dm.dmPrintQuality == DMRES_DRAFT;
      // Another negative value is neither high nor low, so the choice stays. Only x is compared,
      // and the earlier option wins a tie: of 300, 600 and 1200, DMRES_MEDIUM takes 1200 and
      // DMRES_DRAFT 300.
      for (size_t o = 0; o < resolutions_.size() && (high || low); ++o) {
        if (resolutions_[o].x == 0) continue;
        if (found == CoreTables::npos || (high && resolutions_[o].x > resolutions_[found].x) ||
            (low && resolutions_[o].x < resolutions_[found].x))
          found = o;
      }
    }
    choose(resolutionFeature_, found);
  }

  take(duplex_, DM_DUPLEX, dm.dmDuplex);
  take(collate_, DM_COLLATE, dm.dmCollate);
  take(color_, DM_COLOR, dm.dmColor);
  take(trueType_, DM_TTOPTION, dm.dmTTOption);
  return changed;
}

}  // namespace kphost
