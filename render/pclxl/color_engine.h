// The colour conversion of a job: the colour engine's context and the
// conversion of solid colours.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "render/pclxl/colour_transform.h"

struct DEVMODEW;

namespace render {

struct RenderPdev;

// A brightness, saturation and contrast adjustment: a 3 x 3 matrix of
// 16.16 numbers (rows output red, green, blue; columns input red, green,
// blue) and the three (equal) 16.16 offsets.
struct ColorAdjustment {
  int32_t matrix[9];
  int32_t offset[3];
};
// A grey brightness and contrast adjustment, 16.16 each.
struct GreyAdjustment {
  int32_t gain;
  int32_t offset;
};

// What BuildColorSettings asks ColorEngineBinding to build.
inline constexpr WORD kBuildTextAdjustment = 0x1;
inline constexpr WORD kBuildTextGrey = 0x2;
inline constexpr WORD kBuildGraphicsAdjustment = 0x4;
inline constexpr WORD kBuildGraphicsGrey = 0x8;
inline constexpr WORD kBuildImageAdjustment = 0x10;
inline constexpr WORD kBuildSharedAdjustment = 0x20;
inline constexpr WORD kBuildSharedGrey = 0x40;
inline constexpr WORD kBuildMonitorTransform = 0x80;
inline constexpr WORD kBuildVectorProfile = 0x100;
inline constexpr WORD kBuildImageProfile = 0x200;
inline constexpr WORD kBuildColorEngine = 0x400;

// Steps of a conversion (the step flags of an object kind).
inline constexpr WORD kStepGrey = 0x1;
inline constexpr WORD kStepAdjustment = 0x2;
inline constexpr WORD kStepGreyAdjustment = 0x4;
inline constexpr WORD kStepMonitor = 0x8;
inline constexpr WORD kStepProfile = 0x10;
inline constexpr WORD kStepBlackAndWhite = 0x20;   // solid colours: not white becomes black
inline constexpr WORD kStepImageGrey = 0x20;       // images: sent in grey
inline constexpr WORD kStepImagesHeld = 0x100;     // images are held for the engine

// The colour settings of a job, read by BuildColorSettings.
struct ColorSettings {
  WORD mode;                               // DDM 270; 1 monochrome
  WORD adjustWanted;                       // DDM 273
  WORD perKind;                            // DDM 1314
  int16_t brightness[4], saturation[4], contrast[4];  // text, graphics, images, shared
  WORD textGrey, graphicsGrey;             // DDM 1326, 1327
  WORD correction;                         // DDM 286
  int32_t whiteKelvin;                     // from DDM 287
  int32_t gammaTenths;                     // from DDM 288
  WORD firstProfileOn, secondProfileOn, imagesUseFirst;  // DDM 1303, 1304, 1305
  WCHAR firstProfile[260], secondProfile[260];          // DDM 1832, 1833
  WORD engineMode;                         // DDM 291
};

// The engine's entry points, in this order.
using TmqLoadFn = uintptr_t (*)(const char* path);
using TmqHandleFn = int (*)(uintptr_t handle);
using TmqBeginFn = int (*)(uintptr_t handle, int mode, int flag);
using TmqParamFn = int (*)(uintptr_t handle, const BYTE* pixels, int width, int height);
using TmqConvertFn = int (*)(uintptr_t handle, const BYTE* in, BYTE* out, int width, int height);
struct ColorEngineEntries {
  TmqLoadFn load;
  TmqHandleFn free;
  TmqBeginFn begin;
  TmqParamFn param;
  TmqHandleFn end;
  TmqHandleFn deleteParam;
  TmqConvertFn convert;
};

// One per job (GlobalAlloc, zeroed), opened at the first page.
struct ColorContext {
  WORD buildFlags;
  WORD textSteps, graphicsSteps, imageSteps;
  ColorTransform* monitor;
  ColorTransform* vectorProfile;
  ColorTransform* imageProfile;
  ColorAdjustment* textAdjustment;
  ColorAdjustment* graphicsAdjustment;
  ColorAdjustment* imageAdjustment;
  GreyAdjustment* textGrey;
  GreyAdjustment* graphicsGrey;
  uintptr_t engine;  // 0: the engine is not in use
  ColorTransform storageA, storageB;
  ColorAdjustment adjustments[3];
  GreyAdjustment greys[2];
  HMODULE engineModule;
  ColorEngineEntries entries;
  WORD engineMode;  // DDM 291, refreshed before every image
};

// Builds the adjustment of brightness `b`, saturation `s`, contrast `c`
// (each clamped to -100..100).
void BuildColorAdjustment(ColorAdjustment* adjustment, int b, int s, int c);
void BuildGreyAdjustment(GreyAdjustment* adjustment, int b, int c);
// Adjusts `count` pixels (three bytes, blue first) from `in` into `out`
// (which may be `in`); without an adjustment they are copied.
void ApplyColorAdjustment(const ColorAdjustment* adjustment, const BYTE* in, BYTE* out, size_t count);

// The build flags of the PDEV's settings, and the settings; a failed read
// stops the evaluation with the flags gathered so far.
WORD BuildColorSettings(RenderPdev* pdev, ColorSettings* settings);

// Builds what `flags` ask for into `context`: 0, -3 the first profile
// cannot be used, -4 the second one cannot.
int ColorEngineBinding(RenderPdev* pdev, WORD flags, ColorContext* context, const ColorSettings& settings,
                       HANDLE printer);

// Asks the user whether to go on without the profile that failed with
// `error`: 0 when the user accepts, else `error`.
int ShowProfileWarning(HINSTANCE resources, const WCHAR* fileName, int error);

// Opens the job's colour context into *context: 0; -1 for a missing
// argument; -2 without memory; -3 or -4 when a profile cannot be used and
// the user chose Cancel (the context is closed again).
int OpenColorEngine(ColorContext** context, RenderPdev* pdev, const DEVMODEW* devmode, HINSTANCE resources,
                    HANDLE printer);
// Releases what the context holds and frees it: 0 (also without one), -1
// for a missing argument.
int CloseColorEngine(ColorContext** context);
// Closes the PDEV's context: 0, -1 for a null PDEV.
int CloseColorEngine(RenderPdev* pdev);

// Object kinds of a solid colour.
inline constexpr int kColourObjectText = 0;
inline constexpr int kColourObjectGraphics = 1;
// Results of ConvertSolidColour.
inline constexpr int kColoursKept = 1;      // three bytes each, blue first
inline constexpr int kColoursToGrey = 2;    // one grey byte each

// Converts `width` x `height` solid colours (three bytes each, blue first)
// of an object kind into `out` (three bytes per colour). `detection` is the
// page colour test made for these colours just before
// (colour_detection.h), `detectionKind` 1 when that test decides (a colour
// result is not tested again). The steps of the kind: outside monochrome
// mode the neutral-grey switch (DDM 455: bit 0 text, bit 1 graphics) sends
// grey colours as one grey byte each (then the kind's grey adjustment);
// colours otherwise go through the monitor transform, the first profile
// and the kind's adjustment; in monochrome mode the black-and-white switch
// (DDM 454) makes every colour but white black. Nothing applies while an
// overlay is drawn.
//
// kColoursKept, kColoursToGrey; -1 for a missing argument, an object kind
// other than 0 and 1, or when DDM 270 or 455 cannot be read; -5 for a
// width or height above 65535.
int ConvertSolidColour(ColorContext* context, const DWORD* detection, RenderPdev* pdev, const DEVMODEW* devmode,
                       const BYTE* in, BYTE* out, DWORD width, DWORD height, DWORD unused, int objectKind,
                       int detectionKind);

}  // namespace render
