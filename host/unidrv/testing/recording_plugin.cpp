// A render plug-in that records every call it receives, for the tests of the
// stand-in Unidrv core driver (host/unidrv/core_driver.h). It answers as a
// render plug-in does, and checks what the core driver hands it: the
// device object at the start of the core PDEV that SURFOBJ::dhpdev names,
// its own PDEV in DEVOBJ::pdevOEM, zeroed GDIINFO and DEVINFO, the core
// helper and the driver helper behind the published object.
//
// The record is one line per call appended to the file whose Windows path
// the stand-in system's environment variable KP_RECORDING_PLUGIN_LOG holds
// (so it outlives the module). KP_RECORDING_PLUGIN_HOOKS (hexadecimal)
// sets the hook flags DriverDMS answers (HOOK_BITBLT | HOOK_TEXTOUT |
// HOOK_LINETO unless set).
//
// The text, path and stretch hooks also note what they are to draw, in
// device pixels: DrvTextOut the characters, the first glyph's position, the
// fore colour, the mix, the font's simulations and its transform; the path
// hooks the brushes' colours, the line's width and kind, the fill mode, the
// bounds and every point (28.4 values cut to whole pixels, "close" after a
// closed figure); the stretches the target and source rectangles, the
// source's size and format, its top scan line's first bytes, the first
// entries of the colour translation and DrvStretchBltROP's rop4.
//
// Its output through the driver helper: "start <document> <job>\n" from
// DrvStartDoc, "page <n>\n" from DrvSendPage (n counts the PDEV's pages,
// carried over by ResetPDEV), "end <flags>\n" from DrvEndDoc, and whatever
// FilterGraphics is given.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "compat/codepage.h"
#include "compat/environment.h"
#include "compat/fileapi.h"
#include "compat/handle_table.h"
#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/winddi_font.h"

namespace {

constexpr DWORD kSignature = 0x52454350;  // 'RECP'
constexpr DWORD kVersion = 0x00010002;
constexpr DWORD kPdevMagic = 0x56454450;  // "PDEV"
constexpr DWORD kSectionSignature = 0x434553;
constexpr DWORD kDefaultValue = 7;

// The plug-in's private DEVMODE section.
struct Section {
  DWORD signature;
  DWORD size;
  DWORD value;
  DWORD merges;
};

struct PluginPdev {
  DWORD magic = kPdevMagic;
  DWORD pages = 0;
};

std::atomic<int> gObjects{0};
std::atomic<int> gLocks{0};

std::u16string EnvText(const char16_t* name) {
  const std::u16string ref = u"%" + std::u16string(name) + u"%";
  WCHAR buf[520] = u"";
  const DWORD n = ExpandEnvironmentStringsW(ref.c_str(), buf, 520);
  if (n == 0 || n > 520) return {};
  std::u16string value(buf);
  return value == ref ? std::u16string() : value;
}

void Note(const std::string& line) {
  const std::u16string log = EnvText(u"KP_RECORDING_PLUGIN_LOG");
  if (log.empty()) return;
  HANDLE f = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  SetFilePointer(f, 0, nullptr, FILE_END);
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

DWORD HookFlags() {
  const std::u16string text = EnvText(u"KP_RECORDING_PLUGIN_HOOKS");
  if (text.empty()) return HOOK_BITBLT | HOOK_TEXTOUT | HOOK_LINETO;
  return static_cast<DWORD>(std::stoul(compat::Utf16ToUtf8(text), nullptr, 16));
}

bool Same(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

IPrintOemDriverUni* gDriverHelper = nullptr;  // of the one live object

// "ok" when `pdevobj` carries one of this plug-in's PDEVs.
const char* PdevState(PDEVOBJ pdevobj) {
  if (!pdevobj) return "null";
  if (pdevobj->dwSize != sizeof(DEVOBJ)) return "bad-size";
  const auto* pdev = static_cast<const PluginPdev*>(pdevobj->pdevOEM);
  return pdev && pdev->magic == kPdevMagic ? "ok" : "foreign";
}
PDEVOBJ DevObjOf(SURFOBJ* pso) { return pso ? reinterpret_cast<PDEVOBJ>(pso->dhpdev) : nullptr; }

void Spool(PDEVOBJ pdevobj, const std::string& text) {
  if (!gDriverHelper) return;
  DWORD written = 0;
  gDriverHelper->DrvWriteSpoolBuf(pdevobj, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

// --- Drawing functions ------------------------------------------------------

std::string Point(LONG x, LONG y) { return std::to_string(x) + "," + std::to_string(y); }
std::string Rect(const RECTL* r) { return r ? Point(r->left, r->top) + "-" + Point(r->right, r->bottom) : "none"; }
std::string Colour(const BRUSHOBJ* brush) { return brush ? Hex(brush->iSolidColor) : "none"; }
std::string Fixed(FLOATL v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v) + 0.0);  // -0 as 0
  return buf;
}

std::string TextDetails(STROBJ* str, FONTOBJ* font, BRUSHOBJ* fore, MIX mix) {
  if (!str) return " text=none";
  std::string line = " text=" + (str->pwszOrg ? compat::Utf16ToUtf8(std::u16string(str->pwszOrg, str->cGlyphs)) : "");
  STROBJ_vEnumStart(str);
  ULONG count = 0;
  GLYPHPOS* glyphs = nullptr;
  STROBJ_bEnum(str, &count, &glyphs);
  line += " at=" + (count && glyphs ? Point(glyphs[0].ptl.x, glyphs[0].ptl.y) : std::string("none"));
  line += " colour=" + Colour(fore) + " mix=" + Hex(mix);
  if (font) {
    line += std::string(" sim=") + ((font->flFontType & FO_SIM_BOLD) ? "bold" : "") +
            ((font->flFontType & FO_SIM_ITALIC) ? "italic" : "");
    XFORML xform{};
    if (XFORMOBJ* xo = FONTOBJ_pxoGetXform(font); xo && XFORMOBJ_iGetXform(xo, &xform) != 0xFFFFFFFFu)
      line += " xform=" + Fixed(xform.eM11) + "," + Fixed(xform.eM12) + "," + Fixed(xform.eM21) + "," +
              Fixed(xform.eM22);
  }
  return line;
}

std::string PathDetails(PATHOBJ* path) {
  if (!path) return " path=none";
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  std::string line = " bounds=" + Point(bounds.xLeft / 16, bounds.yTop / 16) + "-" +
                     Point(bounds.xRight / 16, bounds.yBottom / 16) + " points=";
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  bool first = true;
  for (BOOL more = TRUE; more;) {
    more = PATHOBJ_bEnum(path, &data);
    for (ULONG i = 0; i < data.count; ++i) {
      if (!first) line += ' ';
      first = false;
      line += Point(data.pptfx[i].x / 16, data.pptfx[i].y / 16);
    }
    if (data.flags & PD_CLOSEFIGURE) line += " close";
  }
  return line;
}

std::string LineDetails(const LINEATTRS* line) {
  if (!line) return " line=none";
  if (line->fl & LA_GEOMETRIC) return " line=geometric:" + Fixed(line->elWidth.e);
  return " line=cosmetic:" + std::to_string(line->elWidth.l);
}

std::string StretchDetails(SURFOBJ* src, XLATEOBJ* xlate, RECTL* target, RECTL* source) {
  std::string line = " target=" + Rect(target) + " source=" + Rect(source);
  if (src) {
    line += " size=" + std::to_string(src->sizlBitmap.cx) + "x" + std::to_string(src->sizlBitmap.cy) +
            " format=" + std::to_string(src->iBitmapFormat) + " top=";
    const auto* top = static_cast<const BYTE*>(src->pvScan0);
    const LONG bytes = src->lDelta < 0 ? -src->lDelta : src->lDelta;
    for (LONG i = 0; top && i < bytes && i < 6; ++i) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02X", top[i]);
      line += buf;
    }
  }
  line += " xlate=";
  if (!xlate || !(xlate->flXlate & XO_TABLE) || !xlate->pulXlate) return line + "none";
  for (ULONG i = 0; i < xlate->cEntries && i < 4; ++i) line += (i ? "," : "") + Hex(xlate->pulXlate[i]);
  return line;
}

void NoteHook(const char* name, SURFOBJ* pso) {
  Note(std::string(name) + " pdev=" + PdevState(DevObjOf(pso)) +
       " device=" + (pso && pso->iType == STYPE_DEVICE ? "yes" : "no"));
}
void NoteHook(const char* name, DHPDEV dhpdev) {
  Note(std::string(name) + " pdev=" + PdevState(reinterpret_cast<PDEVOBJ>(dhpdev)));
}

BOOL DrvAlphaBlend(SURFOBJ* pso, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  NoteHook("DrvAlphaBlend", pso);
  return TRUE;
}
BOOL DrvBitBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
               ROP4 rop4) {
  Note(std::string("DrvBitBlt pdev=") + PdevState(DevObjOf(pso)) + " rop4=" + Hex(rop4));
  return TRUE;
}
BOOL DrvCopyBits(SURFOBJ* pso, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  NoteHook("DrvCopyBits", pso);
  return TRUE;
}
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
  NoteHook("DrvDitherColor", dhpdev);
  return DCR_SOLID;
}
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG options) {
  Note(std::string("DrvFillPath pdev=") + PdevState(DevObjOf(pso)) + " fill=" + Colour(brush) +
       " mode=" + Hex(options) + PathDetails(path));
  return TRUE;
}
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
  NoteHook("DrvGetGlyphMode", dhpdev);
  return FO_GLYPHBITS;
}
BOOL DrvGradientFill(SURFOBJ* pso, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG) {
  NoteHook("DrvGradientFill", pso);
  return TRUE;
}
BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, MIX) {
  Note(std::string("DrvLineTo pdev=") + PdevState(DevObjOf(pso)) + " " + std::to_string(x1) + "," +
       std::to_string(y1) + "-" + std::to_string(x2) + "," + std::to_string(y2));
  return TRUE;
}
BOOL DrvPlgBlt(SURFOBJ* pso, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*,
               POINTL*, ULONG) {
  NoteHook("DrvPlgBlt", pso);
  return TRUE;
}
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  NoteHook("DrvQueryAdvanceWidths", dhpdev);
  return FALSE;
}
PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
  NoteHook("DrvQueryFont", dhpdev);
  return nullptr;
}
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  NoteHook("DrvQueryFontData", dhpdev);
  return FD_ERROR;
}
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  NoteHook("DrvQueryFontTree", dhpdev);
  return nullptr;
}
BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* pso, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  NoteHook("DrvRealizeBrush", pso);
  return FALSE;
}
BOOL DrvStretchBlt(SURFOBJ* pso, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL*,
                   RECTL* target, RECTL* source, POINTL*, ULONG) {
  Note(std::string("DrvStretchBlt pdev=") + PdevState(DevObjOf(pso)) + StretchDetails(src, xlate, target, source));
  return TRUE;
}
BOOL DrvStretchBltROP(SURFOBJ* pso, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL*,
                      RECTL* target, RECTL* source, POINTL*, ULONG, BRUSHOBJ*, DWORD rop4) {
  Note(std::string("DrvStretchBltROP pdev=") + PdevState(DevObjOf(pso)) + " rop4=" + Hex(rop4) +
       StretchDetails(src, xlate, target, source));
  return TRUE;
}
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke, LINEATTRS* line,
                          BRUSHOBJ* fill, POINTL*, MIX, FLONG options) {
  Note(std::string("DrvStrokeAndFillPath pdev=") + PdevState(DevObjOf(pso)) + " edge=" + Colour(stroke) +
       " fill=" + Colour(fill) + " mode=" + Hex(options) + LineDetails(line) + PathDetails(path));
  return TRUE;
}
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* brush, POINTL*, LINEATTRS* line, MIX) {
  Note(std::string("DrvStrokePath pdev=") + PdevState(DevObjOf(pso)) + " edge=" + Colour(brush) + LineDetails(line) +
       PathDetails(path));
  return TRUE;
}
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* str, FONTOBJ* font, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ* fore, BRUSHOBJ*, POINTL*,
                MIX mix) {
  Note(std::string("DrvTextOut pdev=") + PdevState(DevObjOf(pso)) + TextDetails(str, font, fore, mix));
  return TRUE;
}
BOOL DrvTransparentBlt(SURFOBJ* pso, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  NoteHook("DrvTransparentBlt", pso);
  return TRUE;
}
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR name, DWORD jobId) {
  const std::string doc = compat::Utf16ToUtf8(name ? name : u"");
  Note("DrvStartDoc pdev=" + std::string(PdevState(DevObjOf(pso))) + " " + doc + " " + std::to_string(jobId));
  Spool(DevObjOf(pso), "start " + doc + " " + std::to_string(jobId) + "\n");
  return TRUE;
}
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  Note("DrvEndDoc pdev=" + std::string(PdevState(DevObjOf(pso))) + " " + Hex(fl));
  Spool(DevObjOf(pso), "end " + Hex(fl) + "\n");
  return TRUE;
}
BOOL DrvStartPage(SURFOBJ* pso) {
  NoteHook("DrvStartPage", pso);
  return TRUE;
}
BOOL DrvSendPage(SURFOBJ* pso) {
  PDEVOBJ devobj = DevObjOf(pso);
  NoteHook("DrvSendPage", pso);
  if (std::strcmp(PdevState(devobj), "ok") == 0) {
    auto* pdev = static_cast<PluginPdev*>(devobj->pdevOEM);
    Spool(devobj, "page " + std::to_string(++pdev->pages) + "\n");
  }
  return TRUE;
}
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG, PVOID, ULONG, PVOID) {
  Note("DrvEscape pdev=" + std::string(PdevState(DevObjOf(pso))) + " " + std::to_string(iEsc));
  return 0;
}

// Every drawing function, each entry typed by its index.
const DRVFN kHooks[] = {
    compat::MakeDrvFn<INDEX_DrvAlphaBlend>(DrvAlphaBlend),
    compat::MakeDrvFn<INDEX_DrvBitBlt>(DrvBitBlt),
    compat::MakeDrvFn<INDEX_DrvCopyBits>(DrvCopyBits),
    compat::MakeDrvFn<INDEX_DrvDitherColor>(DrvDitherColor),
    compat::MakeDrvFn<INDEX_DrvFillPath>(DrvFillPath),
    compat::MakeDrvFn<INDEX_DrvGetGlyphMode>(DrvGetGlyphMode),
    compat::MakeDrvFn<INDEX_DrvGradientFill>(DrvGradientFill),
    compat::MakeDrvFn<INDEX_DrvLineTo>(DrvLineTo),
    compat::MakeDrvFn<INDEX_DrvPlgBlt>(DrvPlgBlt),
    compat::MakeDrvFn<INDEX_DrvQueryAdvanceWidths>(DrvQueryAdvanceWidths),
    compat::MakeDrvFn<INDEX_DrvQueryFont>(DrvQueryFont),
    compat::MakeDrvFn<INDEX_DrvQueryFontData>(DrvQueryFontData),
    compat::MakeDrvFn<INDEX_DrvQueryFontTree>(DrvQueryFontTree),
    compat::MakeDrvFn<INDEX_DrvRealizeBrush>(DrvRealizeBrush),
    compat::MakeDrvFn<INDEX_DrvStretchBlt>(DrvStretchBlt),
    compat::MakeDrvFn<INDEX_DrvStretchBltROP>(DrvStretchBltROP),
    compat::MakeDrvFn<INDEX_DrvStrokeAndFillPath>(DrvStrokeAndFillPath),
    compat::MakeDrvFn<INDEX_DrvStrokePath>(DrvStrokePath),
    compat::MakeDrvFn<INDEX_DrvTextOut>(DrvTextOut),
    compat::MakeDrvFn<INDEX_DrvTransparentBlt>(DrvTransparentBlt),
    compat::MakeDrvFn<INDEX_DrvStartDoc>(DrvStartDoc),
    compat::MakeDrvFn<INDEX_DrvEndDoc>(DrvEndDoc),
    compat::MakeDrvFn<INDEX_DrvStartPage>(DrvStartPage),
    compat::MakeDrvFn<INDEX_DrvSendPage>(DrvSendPage),
    compat::MakeDrvFn<INDEX_DrvEscape>(DrvEscape),
};

// --- The plug-in object -----------------------------------------------------

class Plugin final : public IPrintOemUni3 {
 public:
  Plugin() { ++gObjects; }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Same(iid, IID_IUnknown) && !Same(iid, IID_IPrintOemUni3)) {
      Note("QueryInterface refused");
      return E_NOINTERFACE;
    }
    *object = static_cast<IPrintOemUni3*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) {
      Note("Release last");
      if (coreHelper_) coreHelper_->Release();
      if (gDriverHelper) gDriverHelper->Release();
      gDriverHelper = nullptr;
      --gObjects;
      delete this;
    }
    return n;
  }

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    Note("GetInfo " + std::to_string(mode));
    if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION &&
                    mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return E_FAIL;
    }
    const DWORD answer = mode == OEMGI_GETSIGNATURE ? kSignature : mode == OEMGI_GETVERSION ? kVersion : 1;
    std::memcpy(buffer, &answer, sizeof answer);
    return S_OK;
  }

  HRESULT DevMode(DWORD mode, POEMDMPARAM p) override {
    if (!p) {
      Note("DevMode " + std::to_string(mode) + " no-param");
      return E_FAIL;
    }
    std::string line = "DevMode " + std::to_string(mode) + " cbSize=" + std::to_string(p->cbSize) +
                       " printer=" + (p->hPrinter ? "yes" : "no");
    if (mode == OEMDM_SIZE) {
      p->cbBufSize = sizeof(Section);
      Note(line);
      return S_OK;
    }
    line += " buf=" + std::to_string(p->cbBufSize);
    // The section sits where the core driver's part ends, at any address:
    // it is copied, never read in place.
    BYTE* out = static_cast<BYTE*>(p->pOEMDMOut);
    // The section must sit right after the core driver's part of the output
    // DEVMODE: at its end.
    const bool placed = out && p->pPublicDMOut &&
                        reinterpret_cast<BYTE*>(out) + sizeof(Section) ==
                            reinterpret_cast<BYTE*>(p->pPublicDMOut) + p->pPublicDMOut->dmSize +
                                p->pPublicDMOut->dmDriverExtra;
    line += std::string(" placed=") + (placed ? "yes" : "no");
    if (!out || p->cbBufSize < sizeof(Section)) {
      Note(line + " refused");
      return E_FAIL;
    }
    Section in{};
    if (p->pOEMDMIn) std::memcpy(&in, p->pOEMDMIn, sizeof in);
    const bool inValid = p->pOEMDMIn && in.signature == kSectionSignature && in.size == sizeof(Section);
    Section result{kSectionSignature, sizeof(Section), kDefaultValue, 0};
    switch (mode) {
      case OEMDM_DEFAULT:
        break;
      case OEMDM_CONVERT:
        if (inValid) result = in;
        break;
      case OEMDM_MERGE:
        if (inValid) {
          result = in;
          ++result.merges;
        }
        line += std::string(" in=") + (inValid ? "valid" : "invalid");
        break;
      default:
        Note(line + " unknown");
        return E_FAIL;
    }
    std::memcpy(out, &result, sizeof result);
    Note(line);
    return S_OK;
  }

  HRESULT EnableDriver(DWORD version, DWORD size, PDRVENABLEDATA ded) override {
    Note("EnableDriver " + Hex(version) + " " + std::to_string(size));
    if (!ded || size < sizeof(DRVENABLEDATA)) return E_FAIL;
    ded->iDriverVersion = 0x10000;
    ded->c = sizeof kHooks / sizeof kHooks[0];
    ded->pdrvfn = const_cast<DRVFN*>(kHooks);
    return S_OK;
  }
  HRESULT DisableDriver() override {
    Note("DisableDriver");
    if (gDriverHelper) gDriverHelper->Release();
    gDriverHelper = nullptr;
    return S_OK;
  }

  HRESULT EnablePDEV(PDEVOBJ pdevobj, PWSTR printer, ULONG cPatterns, HSURF* patterns, ULONG cjGdiInfo,
                     GDIINFO* gdi, ULONG cjDevInfo, DEVINFO* dev, DRVENABLEDATA* ded, PDEVOEM* out) override {
    const bool zeroed = gdi && dev && AllZero(gdi, cjGdiInfo) && AllZero(dev, cjDevInfo);
    const bool devobjOk = pdevobj && pdevobj->dwSize == sizeof(DEVOBJ) && !pdevobj->pdevOEM &&
                          pdevobj->hPrinter && pdevobj->pPublicDM && pdevobj->pOEMDM;
    Note("EnablePDEV printer=" + compat::Utf16ToUtf8(printer ? printer : u"") + " patterns=" +
         std::to_string(cPatterns) + (patterns ? "" : "(null)") + " gdiinfo=" + std::to_string(cjGdiInfo) +
         " devinfo=" + std::to_string(cjDevInfo) + " zeroed=" + (zeroed ? "yes" : "no") +
         " devobj=" + (devobjOk ? "ok" : "bad") + " core-table=" + (ded ? "yes" : "no"));
    if (!out || !gdi || !dev || cjGdiInfo < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO)) return E_FAIL;
    // An A4 page at 300 dpi.
    gdi->ulTechnology = DT_RASPRINTER;
    gdi->ulLogPixelsX = gdi->ulLogPixelsY = 300;
    gdi->ulHorzRes = 2480;
    gdi->ulVertRes = 3508;
    gdi->szlPhysSize = SIZEL{2480, 3508};
    gdi->cBitsPixel = 24;
    gdi->cPlanes = 1;
    dev->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
    *out = new PluginPdev;
    return S_OK;
  }
  HRESULT DisablePDEV(PDEVOBJ pdevobj) override {
    Note(std::string("DisablePDEV pdev=") + PdevState(pdevobj));
    if (std::strcmp(PdevState(pdevobj), "ok") == 0) delete static_cast<PluginPdev*>(pdevobj->pdevOEM);
    return S_OK;
  }
  HRESULT ResetPDEV(PDEVOBJ oldObj, PDEVOBJ newObj) override {
    Note(std::string("ResetPDEV old=") + PdevState(oldObj) + " new=" + PdevState(newObj));
    if (std::strcmp(PdevState(oldObj), "ok") != 0 || std::strcmp(PdevState(newObj), "ok") != 0) return E_FAIL;
    static_cast<PluginPdev*>(newObj->pdevOEM)->pages = static_cast<PluginPdev*>(oldObj->pdevOEM)->pages;
    return S_OK;
  }

  HRESULT PublishDriverInterface(IUnknown* unknown) override {
    if (!unknown) {
      Note("PublishDriverInterface null");
      return E_FAIL;
    }
    void* p = nullptr;
    if (!coreHelper_ && unknown->QueryInterface(IID_IPrintCoreHelperUniRender, &p) == S_OK)
      coreHelper_ = static_cast<IPrintCoreHelperUni*>(p);
    HRESULT hr = S_OK;
    if (!gDriverHelper) {
      p = nullptr;
      hr = unknown->QueryInterface(IID_IPrintOemDriverUni, &p);
      if (hr == S_OK) gDriverHelper = static_cast<IPrintOemDriverUni*>(p);
    }
    void* other = nullptr;
    const bool refusesOthers = unknown->QueryInterface(IID_IPrintOemUni3, &other) == E_NOINTERFACE && !other;
    Note(std::string("PublishDriverInterface core-helper=") + (coreHelper_ ? "yes" : "no") +
         " driver-helper=" + (gDriverHelper ? "yes" : "no") + " refuses-others=" + (refusesOthers ? "yes" : "no"));
    return hr;
  }
  HRESULT GetImplementedMethod(PSTR name) override {
    Note(std::string("GetImplementedMethod ") + (name ? name : ""));
    return S_FALSE;
  }
  HRESULT DriverDMS(PVOID devobj, PVOID buffer, DWORD size, PDWORD needed) override {
    Note("DriverDMS " + std::to_string(size) + " devobj=" + (devobj ? "yes" : "no"));
    if (!buffer || size < sizeof(DWORD)) {
      if (needed) *needed = sizeof(DWORD);
      return E_NOTIMPL;
    }
    const DWORD flags = HookFlags();
    std::memcpy(buffer, &flags, sizeof flags);
    if (needed) *needed = sizeof(DWORD);
    return S_OK;
  }
  HRESULT CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result) override {
    Note("CommandCallback");
    if (result) *result = 0;
    return S_OK;
  }
  HRESULT ImageProcessing(PDEVOBJ, PBYTE, PVOID, PBYTE, DWORD, PVOID, PBYTE*) override { return NotImpl(14); }
  HRESULT FilterGraphics(PDEVOBJ pdevobj, PBYTE buf, DWORD len) override {
    Note("FilterGraphics " + std::to_string(len));
    if (!gDriverHelper) return E_FAIL;
    DWORD written = 0;
    const HRESULT hr = gDriverHelper->DrvWriteSpoolBuf(pdevobj, buf, len, &written);
    return hr == S_OK && written == len ? S_OK : S_FALSE;
  }
  HRESULT Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override { return NotImpl(16); }
  HRESULT HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override { return NotImpl(17); }
  HRESULT MemoryUsage(PDEVOBJ, PVOID) override { return NotImpl(18); }
  HRESULT DownloadFontHeader(PDEVOBJ, PVOID, DWORD*) override { return NotImpl(19); }
  HRESULT DownloadCharGlyph(PDEVOBJ, PVOID, HGLYPH, PDWORD, DWORD*) override { return NotImpl(20); }
  HRESULT TTDownloadMethod(PDEVOBJ, PVOID, DWORD*) override { return NotImpl(21); }
  HRESULT OutputCharStr(PDEVOBJ, PVOID, DWORD, DWORD, PVOID) override { return NotImpl(22); }
  HRESULT SendFontCmd(PDEVOBJ, PVOID, PVOID) override { return NotImpl(23); }
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override {
    return NotImpl(24);
  }
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return NotImpl(25); }
  HRESULT ReservedMethod26() override { return NotImpl(26); }
  HRESULT ReservedMethod27() override { return NotImpl(27); }
  HRESULT GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD type, PVOID, DWORD, BOOL* done) override {
    Note("GetPDEVAdjustment " + std::to_string(type) + " pdev=" + PdevState(pdevobj));
    if (done) *done = FALSE;
    return S_OK;
  }
  HRESULT ReservedMethod29() override { return NotImpl(29); }

 private:
  ~Plugin() = default;
  static HRESULT NotImpl(int slot) {
    Note("slot " + std::to_string(slot));
    return E_NOTIMPL;
  }

  std::atomic<ULONG> refs_{1};
  IPrintCoreHelperUni* coreHelper_ = nullptr;
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Same(iid, IID_IUnknown) && !Same(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    const bool uni3 = Same(iid, IID_IPrintOemUni3);
    Note(std::string("CreateInstance ") + (uni3 ? "IPrintOemUni3" : "other"));
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* plugin = new Plugin;
    const HRESULT hr = plugin->QueryInterface(iid, object);
    plugin->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    Note(std::string("LockServer ") + (lock ? "1" : "0"));
    if (lock)
      ++gLocks;
    else
      --gLocks;
    return S_OK;
  }

 private:
  ~Factory() = default;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" {

KP_API BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Note("DllMain attach");
  if (reason == DLL_PROCESS_DETACH) Note("DllMain detach");
  return TRUE;
}

KP_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  Note(std::string("DllGetClassObject ") + (Same(clsid, CLSID_OEMRENDER) ? "render" : "other"));
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!Same(clsid, CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new Factory;
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

KP_API HRESULT DllCanUnloadNow() {
  const bool idle = gObjects.load() == 0 && gLocks.load() == 0;
  Note(std::string("DllCanUnloadNow ") + (idle ? "yes" : "no"));
  return idle ? S_OK : S_FALSE;
}
}
