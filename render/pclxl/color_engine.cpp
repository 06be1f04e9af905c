/*
 * Builds a colour context from numbered driver settings and converts solid colours with it.
 * OpenColorEngine has BuildColorSettings turn the settings into values and build flags, and
 * ColorEngineBinding turn the flags into matrices, transforms and an optional engine from a loaded
 * library. A null pointer in the context means that the part is off; ConvertSolidColour picks its
 * steps from those pointers and from settings it reads anew. CloseColorEngine releases what the
 * context owns, also after a failed open.
 */
#include "render/pclxl/color_engine.h"

#include <cstring>

#include <string>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/format_message.h"
#include "compat/memory.h"
#include "compat/message_box.h"
#include "compat/resource.h"
#include "compat/window_state.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/proc_address.h"
#include "render/entry/ddm_tables.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_set.h"
#include "render/entry/model_queries.h"
#include "render/entry/host_process.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/colour_detection.h"

namespace render {
namespace {

constexpr WORD kDdmColorMode = 270;
constexpr WORD kDdmBlackAndWhite = 454;
constexpr WORD kDdmNeutralGrey = 455;
// With both sides held to this, width x height is at most 4294836225 and still fits the DWORD that
// ConvertSolidColour passes on.
constexpr DWORD kMostSide = 65535;

// A setting read as the 16-bit value the colour rules take; false when it
// cannot be read.
bool ReadSetting(RenderPdev* pdev, WORD id, WORD* value) {
  WORD type = 3, size = 2;
  WORD v = 0;
  if (GetDdmValue(id, pdev, &type, &size, &v) != kDdmOk) return false;
  *value = v;
  return true;
}

// Whether the switch value (bit 0 text, bit 1 graphics) names the kind.
bool SwitchFor(WORD value, int objectKind) {
  // Values above 3 name neither kind, even where bit 0 or 1 is set: 5 gives false for text.
  return objectKind == kColourObjectText ? (value == 1 || value == 3) : (value == 2 || value == 3);
}


int Clamp100(int v) { return v < -100 ? -100 : v > 100 ? 100 : v; }

BYTE Clamp255(int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The file of a profile named by a setting: a bare name in the system's
// colour folder, else in the driver's folder, in the ANSI code page. False
// for a name with a folder, a drive or "..", or one too long.
bool ProfilePath(const WCHAR* name, HANDLE printer, char* out, size_t outSize) {
  std::u16string base(name);
  if (base.empty() || base.find_first_of(u"\\/:") != std::u16string::npos || base.find(u"..") != std::u16string::npos)
    return false;
  std::u16string path;
  WCHAR system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // A return of MAX_PATH or more is the size needed, not a length written, so the buffer is not
  // used then.
  if (n > 0 && n < MAX_PATH) {
    path = std::u16string(system, n) + u"\\spool\\drivers\\color\\" + base;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) path.clear();
  }
  if (path.empty()) {
    WCHAR* folder = GetDriverDirectory(printer);
    if (!folder) return false;
    // No separator is added, so the folder has to end in one.
    path = std::u16string(folder) + base;
    GlobalFree(folder);
  }
  // The length -1 includes the terminator, and a path too long for the buffer gives 0, hence
  // false.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out, static_cast<int>(outSize), nullptr, nullptr);
  return bytes > 0;
}

// Loads the interface library named by the device description and, only
// when it has all seven entry points, the engine at the path of the
// engine's name in the driver folder. The library stays loaded when entry
// points are missing; the engine is then unused.
void LoadColorEngine(RenderPdev* pdev, ColorContext* c, HANDLE printer) {
  Kppf::IDeviceModelMgr* model = ModelOf(pdev->Owner);
  WCHAR* name = nullptr;
  if (!model || GetColorEngineDllName(model, kColorEngineInterfaceDll, &name) != kDeviceDataOk || !name) return;
  const std::u16string library(name);
  GlobalFree(name);
  // Stored in the context at once, so that CloseColorEngine unloads it whichever later step gives
  // up.
  c->engineModule = Kppf::LoadDriverLibrary(library);
  if (!c->engineModule) return;
  ColorEngineEntries e{};
  e.load = Kppf::BindEntry<uintptr_t(const char*)>(c->engineModule, "TmqLib_LoadTmqLib32");
  e.free = Kppf::BindEntry<int(uintptr_t)>(c->engineModule, "TmqLib_FreeTmqLib32");
  e.begin = Kppf::BindEntry<int(uintptr_t, int, int)>(c->engineModule, "TmqLib_CreateParam_Begin32");
  e.param = Kppf::BindEntry<int(uintptr_t, const BYTE*, int, int)>(c->engineModule, "TmqLib_CreateParam32");
  e.end = Kppf::BindEntry<int(uintptr_t)>(c->engineModule, "TmqLib_CreateParam_End32");
  e.deleteParam = Kppf::BindEntry<int(uintptr_t)>(c->engineModule, "TmqLib_DeleteParam32");
  e.convert = Kppf::BindEntry<int(uintptr_t, const BYTE*, BYTE*, int, int)>(c->engineModule, "TmqLib_ColorConvert32");
  if (!e.load || !e.free || !e.begin || !e.param || !e.end || !e.deleteParam || !e.convert) return;
  c->entries = e;
  WCHAR* enginePath = BuildDriverFilePath(model, printer, kColorEngineDll);
  if (!enginePath) return;
  char ansi[MAX_PATH] = {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, enginePath, -1, ansi, MAX_PATH, nullptr, nullptr);
  GlobalFree(enginePath);
  if (bytes > 0) c->engine = e.load(ansi);
}

// The step flags of a solid colour of `objectKind`.
WORD SelectSolidColourSteps(const ColorContext* context, int objectKind, bool grey, bool blackAndWhite, WORD mode) {
  WORD steps = 0;
  const ColorAdjustment* adjustment = nullptr;
  const GreyAdjustment* greyAdjustment = nullptr;
  if (context) {
    adjustment = objectKind == kColourObjectText ? context->textAdjustment : context->graphicsAdjustment;
    greyAdjustment = objectKind == kColourObjectText ? context->textGrey : context->graphicsGrey;
  }
  // Grey replaces the colour steps. ConvertSolidColour asks for grey only when mode is not 1 and
  // for black and white only when it is, so the two do not meet.
  if (grey) {
    steps |= kStepGrey;
    if (greyAdjustment) steps |= kStepGreyAdjustment;
  } else if (mode != 1 || !blackAndWhite) {
    if (adjustment) steps |= kStepAdjustment;
    if (context && context->monitor) steps |= kStepMonitor;
    if (context && context->vectorProfile) steps |= kStepProfile;
  }
  if (blackAndWhite) steps |= kStepBlackAndWhite;
  return steps;
}

}  // namespace

void BuildColorAdjustment(ColorAdjustment* a, int b, int s, int c) {
  if (!a) return;
  b = Clamp100(b), s = Clamp100(s), c = Clamp100(c);
  const double k = 1 + 0.003 * c;
  // The slope differs by sign: -100 gives 0.5 and 100 gives 2.
  const double f = s < 0 ? 1 + 0.005 * s : 1 + 0.01 * s;
  const double offset = 0.5 * b + (1 - k) * 255;
  const double m[9] = {0.7 * f + 0.3 * k, 0.59 * (k - f), 0.11 * (k - f),
                       0.3 * (k - f),     0.41 * f + 0.59 * k, 0.11 * (k - f),
                       0.3 * (k - f),     0.59 * (k - f), 0.89 * f + 0.11 * k};
  for (int i = 0; i < 9; ++i) a->matrix[i] = static_cast<int32_t>(m[i] * 65536.0);
  for (int32_t& o : a->offset) o = static_cast<int32_t>(offset * 65536.0);
}

void BuildGreyAdjustment(GreyAdjustment* a, int b, int c) {
  if (!a) return;
  b = Clamp100(b), c = Clamp100(c);
  // The contrast rule of the colour matrix without saturation: b = 0 and c = -50 give gain 0.85
  // and offset 38.25, so 255 stays 255.
  const double gain = 1 + 0.003 * c;
  a->gain = static_cast<int32_t>(gain * 65536.0);
  a->offset = static_cast<int32_t>((0.5 * b + (1 - gain) * 255) * 65536.0);
}

void ApplyColorAdjustment(const ColorAdjustment* a, const BYTE* in, BYTE* out, size_t count) {
  if (!in || !out) return;
  if (!a) {
    if (in != out) std::memmove(out, in, 3 * count);
    return;
  }
  int32_t m[9];
  // Dividing by 4 leaves 14 fraction bits, and the factor 257 below widens a byte to 16 bits,
  // adding 8, which is why the sum is divided by 2^22. With a factor of 1.0, 255 becomes 16384 x
  // 65535 / 4194304 = 255.99, cut to 255.
  for (int i = 0; i < 9; ++i) m[i] = a->matrix[i] / 4;
  for (size_t p = 0; p < count; ++p, in += 3, out += 3) {
    // Pixels are stored blue first while the matrix is red first. All three bytes are read before
    // one is written, so in may equal out.
    const int64_t rgb[3] = {int64_t{in[2]} * 257, int64_t{in[1]} * 257, int64_t{in[0]} * 257};
    BYTE result[3];
    for (int o = 0; o < 3; ++o) {
      const int64_t v = (m[3 * o] * rgb[0] + m[3 * o + 1] * rgb[1] + m[3 * o + 2] * rgb[2]) / (int64_t{1} << 22);
      // The shift rounds a negative offset down: -7.65 counts as -8.
      result[o] = Clamp255((a->offset[o] >> 16) + v);
    }
    out[0] = result[2], out[1] = result[1], out[2] = result[0];
  }
}

// Apart from the two profile names, a setting that cannot be read ends the work with the flags
// gathered so far, so the order of the reads matters: without 286 the adjustments survive, but
// monitor transform, profiles and engine are not built.
WORD BuildColorSettings(RenderPdev* pdev, ColorSettings* s) {
  *s = ColorSettings{};
  WORD flags = 0;
  WORD v = 0;
  auto read = [&](WORD id, WORD* out) { return ReadSetting(pdev, id, out); };
  auto readShort = [&](WORD id, int16_t* out) {
    // Settings arrive as unsigned words; 65526 becomes -10.
    if (!ReadSetting(pdev, id, &v)) return false;
    *out = static_cast<int16_t>(v);
    return true;
  };
  if (!read(270, &s->mode) || !read(273, &s->adjustWanted) || !read(1314, &s->perKind)) return flags;
  // Rows are text, graphics, images and the shared set; columns are brightness, saturation and
  // contrast.
  static constexpr WORD kIds[4][3] = {{275, 279, 283}, {276, 280, 284}, {277, 281, 285}, {274, 278, 282}};
  for (int k = 0; k < 4; ++k)
    if (!readShort(kIds[k][0], &s->brightness[k]) || !readShort(kIds[k][1], &s->saturation[k]) ||
        !readShort(kIds[k][2], &s->contrast[k]))
      return flags;
  if (!read(1326, &s->textGrey) || !read(1327, &s->graphicsGrey)) return flags;
  auto any = [&](int k) { return s->brightness[k] != 0 || s->saturation[k] != 0 || s->contrast[k] != 0; };
  // With perKind 1 each bit of adjustWanted enables one kind; otherwise any of the three bits
  // enables the shared set for all kinds.
  if (s->perKind == 1) {
    if ((s->adjustWanted & 1) && any(0)) {
      flags |= kBuildTextAdjustment;
      // Greys are built only along with the kind's adjustment and not in mode 1, where
      // ConvertSolidColour takes no grey step.
      if (s->mode != 1 && s->textGrey == 1) flags |= kBuildTextGrey;
    }
    if ((s->adjustWanted & 2) && any(1)) {
      flags |= kBuildGraphicsAdjustment;
      if (s->mode != 1 && s->graphicsGrey == 1) flags |= kBuildGraphicsGrey;
    }
    if ((s->adjustWanted & 4) && any(2)) flags |= kBuildImageAdjustment;
  } else if ((s->adjustWanted & 7) && any(3)) {
    flags |= kBuildSharedAdjustment;
    if (s->mode != 1 && (s->textGrey == 1 || s->graphicsGrey == 1)) flags |= kBuildSharedGrey;
  }
  WORD white = 0, gamma = 0;
  if (!read(286, &s->correction) || !read(287, &white) || !read(288, &gamma)) return flags;
  static constexpr int32_t kWhites[6] = {5000, 6500, 9300, 0, 0, 0};
  static constexpr int32_t kGammas[10] = {10, 14, 18, 22, 26, 0, 0, 0, 0, 0};
  // White 1 and gamma 3 give 6500 and 22, a gamma of 2.2. An index past its table gives 0 and also
  // keeps the monitor flag off below.
  s->whiteKelvin = white < 6 ? kWhites[white] : 0;
  s->gammaTenths = gamma < 10 ? kGammas[gamma] : 0;
  if (s->correction == 1 && white < 6 && gamma < 10) flags |= kBuildMonitorTransform;
  if (!read(1303, &s->firstProfileOn) || !read(1304, &s->secondProfileOn) || !read(1305, &s->imagesUseFirst))
    return flags;
  auto text = [&](WORD id, WCHAR* out) {
    const auto* t = reinterpret_cast<const WCHAR*>(QueryDdmValue(pdev, id, kDdmText, sizeof(const WCHAR*)));
    if (!t) return;
    size_t n = 0;
    for (; t[n] && n + 1 < 260; ++n) out[n] = t[n];
    out[n] = 0;
  };
  text(1832, s->firstProfile);
  text(1833, s->secondProfile);
  // Profiles need correction 2 and the monitor transform needs 1, so the two do not compete for
  // storage A in ColorEngineBinding.
  if (s->correction == 2 && s->firstProfileOn == 1 && s->firstProfile[0]) flags |= kBuildVectorProfile;
  if (s->correction == 2 && s->secondProfileOn == 1 &&
      ((s->imagesUseFirst == 1 && s->firstProfile[0]) || (s->imagesUseFirst == 0 && s->secondProfile[0])))
    flags |= kBuildImageProfile;
  if (!read(291, &s->engineMode)) return flags;
  if (s->engineMode != 0) flags |= kBuildColorEngine;
  return flags;
}

// Sets a context pointer for each part that is built. A profile that cannot be loaded stops the
// work with -3 (first) or -4 (second), before the engine is loaded; a monitor transform or engine
// that fails is left out and the result is still 0.
int ColorEngineBinding(RenderPdev* pdev, WORD flags, ColorContext* c, const ColorSettings& s, HANDLE printer) {
  if (!pdev || !c) return -1;
  c->buildFlags = flags;
  if (flags & kBuildTextAdjustment) {
    BuildColorAdjustment(&c->adjustments[0], s.brightness[0], s.saturation[0], s.contrast[0]);
    c->textAdjustment = &c->adjustments[0];
  }
  if (flags & kBuildGraphicsAdjustment) {
    BuildColorAdjustment(&c->adjustments[1], s.brightness[1], s.saturation[1], s.contrast[1]);
    c->graphicsAdjustment = &c->adjustments[1];
  }
  if (flags & kBuildImageAdjustment) {
    BuildColorAdjustment(&c->adjustments[2], s.brightness[2], s.saturation[2], s.contrast[2]);
    c->imageAdjustment = &c->adjustments[2];
  }
  if (flags & kBuildSharedAdjustment) {
    // Slot 0 otherwise holds the text set; it is free here because BuildColorSettings sets either
    // the shared flag or the flags per kind.
    BuildColorAdjustment(&c->adjustments[0], s.brightness[3], s.saturation[3], s.contrast[3]);
    c->textAdjustment = c->graphicsAdjustment = c->imageAdjustment = &c->adjustments[0];
  }
  if (flags & kBuildTextGrey) {
    BuildGreyAdjustment(&c->greys[0], s.brightness[0], s.contrast[0]);
    c->textGrey = &c->greys[0];
  }
  if (flags & kBuildGraphicsGrey) {
    BuildGreyAdjustment(&c->greys[1], s.brightness[1], s.contrast[1]);
    c->graphicsGrey = &c->greys[1];
  }
  if (flags & kBuildSharedGrey) {
    BuildGreyAdjustment(&c->greys[0], s.brightness[3], s.contrast[3]);
    c->textGrey = c->graphicsGrey = &c->greys[0];
  }
  if ((flags & kBuildMonitorTransform) && BuildMonitorTransform(&c->storageA, s.whiteKelvin, s.gammaTenths) == 0)
    c->monitor = &c->storageA;
  char path[259];
  if (flags & kBuildVectorProfile) {
    if (!ProfilePath(s.firstProfile, printer, path, sizeof path) || LoadIccProfileTransform(&c->storageA, path) != 0)
      return -3;
    c->vectorProfile = &c->storageA;
  }
  if (flags & kBuildImageProfile) {
    if (s.imagesUseFirst == 1) {
      c->imageProfile = c->vectorProfile;
    } else {
      if (!ProfilePath(s.secondProfile, printer, path, sizeof path) ||
          LoadIccProfileTransform(&c->storageB, path) != 0)
        return -4;
      c->imageProfile = &c->storageB;
    }
  }
  if ((flags & kBuildColorEngine) && !c->engine) LoadColorEngine(pdev, c, printer);
  return 0;
}

// OK gives 0, so OpenColorEngine keeps the context without the profile; Cancel gives the error
// back and the context is closed.
int ShowProfileWarning(HINSTANCE resources, const WCHAR* fileName, int error) {
  static const WCHAR kFallback[] = u"ICC Profile cannot be used. \nDocuments will be printed without color correction.";
  WCHAR caption[128] = {};
  WCHAR format[256] = {};
  WCHAR text[386] = {};
  const WCHAR* message = kFallback;
  const bool haveCaption = LoadStringW(resources, 4089, caption, 128) > 0;
  // When a step in here fails the fixed message stays, so the box is shown with or without its
  // resources.
  if (haveCaption && fileName && fileName[0] && LoadStringW(resources, 4090, format, 256) > 0) {
    const WCHAR* base = fileName;
    for (const WCHAR* p = fileName; *p; ++p)
      if (*p == u'\\') base = p + 1;
    const DWORD_PTR args[1] = {reinterpret_cast<DWORD_PTR>(base)};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format, 0, 0, text, 385,
                       reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))) > 0)
      message = text;
  }
  const int answer = MessageBoxW(GetActiveWindow(), message, caption, MB_ICONINFORMATION | MB_OKCANCEL);
  return answer == IDOK ? 0 : error;
}

int OpenColorEngine(ColorContext** out, RenderPdev* pdev, const DEVMODEW*, HINSTANCE resources, HANDLE printer) {
  if (!out || !pdev) return -1;
  // GPTR zeroes the block, so a part that is not built is a null pointer.
  auto* context = static_cast<ColorContext*>(GlobalAlloc(GPTR, sizeof(ColorContext)));
  if (!context) return -2;
  // Marked before anything is built, since CloseColorEngine frees both storages even when neither
  // was filled.
  context->storageA.mode = context->storageB.mode = kTransformUnusable;
  *out = context;
  ColorSettings settings;
  const WORD flags = BuildColorSettings(pdev, &settings);
  int result = ColorEngineBinding(pdev, flags, context, settings, printer);
  if (result == -3 || result == -4)
    result = ShowProfileWarning(resources, result == -3 ? settings.firstProfile : settings.secondProfile, result);
  if (result != 0) CloseColorEngine(out);
  return result;
}

int CloseColorEngine(ColorContext** context) {
  if (!context) return -1;
  ColorContext* c = *context;
  if (!c) return 0;
  // Storage A holds the monitor transform or the first profile, B the
  // second: each is released once whatever points at it.
  FreeColorTransform(&c->storageA);
  FreeColorTransform(&c->storageB);
  if (c->engine) {
    // The engine's calls live in the library, so they come before FreeLibrary, and the parameters
    // are deleted before the engine handle they are reached through.
    if (c->entries.deleteParam) c->entries.deleteParam(c->engine);
    if (c->entries.free) c->entries.free(c->engine);
  }
  if (c->engineModule) FreeLibrary(c->engineModule);
  c->entries = ColorEngineEntries{};
  GlobalFree(c);
  *context = nullptr;
  return 0;
}

int CloseColorEngine(RenderPdev* pdev) {
  if (!pdev) return -1;
  return CloseColorEngine(&pdev->JobResources.Color);
}

// The result tells the layout of out: kColoursToGrey means one byte per pixel, kColoursKept three.
// With a null context only the grey and the black-and-white steps can be chosen.
int ConvertSolidColour(ColorContext* context, const DWORD* detection, RenderPdev* pdev, const DEVMODEW*, const BYTE* in,
                       BYTE* out, DWORD width, DWORD height, DWORD, int objectKind, int detectionKind) {
  if (!pdev || !in || !out || (objectKind != kColourObjectText && objectKind != kColourObjectGraphics)) return -1;
  if (width > kMostSide || height > kMostSide) return -5;
  WORD mode = 0, neutral = 0, blackAndWhite = 0;
  if (!ReadSetting(pdev, kDdmColorMode, &mode) || !ReadSetting(pdev, kDdmNeutralGrey, &neutral)) return -1;
  // This setting may be unreadable and then counts as off; the two above are required.
  if (!ReadSetting(pdev, kDdmBlackAndWhite, &blackAndWhite)) blackAndWhite = 0;
  const size_t count = size_t{width} * height;
  WORD steps = 0;
  // While an overlay is drawn no step is chosen and the colours are copied as they are.
  if (!IsOverlayDrawing(pdev)) {
    bool grey = false;
    if (mode != 1 && SwitchFor(neutral, objectKind)) {
      const DWORD detected = detection ? *detection : kColourNotTested;
      // An earlier finding of exact grey is taken over, and colour found with detectionKind 1
      // rules grey out; otherwise the pixels are tested here.
      if (detected == kGreyExact) {
        grey = true;
      } else if (!(detectionKind == 1 && detected == kColourFound)) {
        grey = IsGrayImage24(in, static_cast<DWORD>(count), false) == kGreyExact;
      }
    }
    steps = SelectSolidColourSteps(context, objectKind, grey, mode == 1 && SwitchFor(blackAndWhite, objectKind), mode);
  }
  if (context) (objectKind == kColourObjectText ? context->textSteps : context->graphicsSteps) = steps;
  if (steps & kStepGrey) {
    for (size_t i = 0; i < count; ++i) {
      const BYTE* c = in + 3 * i;
      // The weights 85, 86 and 85 sum to 256: 10, 20, 30 gives (40 x 85 + 20 x 86) / 256 = 20.
      // Byte i is written after the pixel at 3 x i is read, so out may be the same buffer as in.
      out[i] = c[0] == c[1] && c[1] == c[2] ? c[0] : static_cast<BYTE>(((c[0] + c[2]) * 85 + c[1] * 86) / 256);
    }
    if (steps & kStepGreyAdjustment) {
      const GreyAdjustment* g = objectKind == kColourObjectText ? context->textGrey : context->graphicsGrey;
      for (size_t i = 0; i < count; ++i)
        out[i] = Clamp255((g->offset >> 16) + (int64_t{out[i]} * 257 * g->gain) / (int64_t{1} << 24));
    }
    return kColoursToGrey;
  }
  std::memmove(out, in, 3 * count);
  // The transforms come first, so the adjustment works on their result.
  if (steps & kStepMonitor) ApplyColorTransform(context->monitor, out, out, count);
  if (steps & kStepProfile) ApplyColorTransform(context->vectorProfile, out, out, count);
  if (steps & kStepAdjustment)
    ApplyColorAdjustment(objectKind == kColourObjectText ? context->textAdjustment : context->graphicsAdjustment, out,
                         out, count);
  // Only pure white stays white; 254, 255, 255 becomes black.
  if (steps & kStepBlackAndWhite) {
    for (size_t i = 0; i < count; ++i) {
      BYTE* c = out + 3 * i;
      if (c[0] != 255 || c[1] != 255 || c[2] != 255) c[0] = c[1] = c[2] = 0;
    }
  }
  return kColoursKept;
}

}  // namespace render
