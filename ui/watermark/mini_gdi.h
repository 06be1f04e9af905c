// The mini drawing layer's records and drawing objects: one piece of
// drawing code (the watermark painter) produces the same picture on the
// screen, as PostScript text and as PCL XL operators. Geometry is built
// with GDI paths on a device context and read back as point lists
// (path.h); a CGraphics (graphics.h) maps them through its world transform
// and hands them, with the brush and pen records below, to an output
// driver (x_driver.h).
//
// The drawing token: drawing objects can only be made while a CGraphics is
// alive on the calling thread. Each thread has a token of its own, so the
// preview on the user-interface thread and a job printing on an
// application's thread each draw with their own CGraphics. Making a
// drawing object on a thread without one throws a std::exception whose
// what() is "Mini-GDI module is not started!"; the layer's callers catch it.
#pragma once

#include <cstdint>

#include "compat/windows.h"
#include "compat/wingdi.h"

namespace Kppf {

class CDC;

// One point of a path, as GDI's GetPath gives it: x, y (logical units in a
// CPath, device units once a CGraphics has mapped them) and the type
// PT_MOVETO (6), PT_LINETO (2) or PT_BEZIERTO (4), with PT_CLOSEFIGURE (1)
// added on the last point of a closed figure. Drivers look at the type with
// the close flag masked off.
struct PathPoint {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t type = 0;
};

constexpr uint8_t kPathMoveTo = 6;
constexpr uint8_t kPathLineTo = 2;
constexpr uint8_t kPathBezierTo = 4;
constexpr uint8_t kPathClose = 1;

enum BrushKind : int32_t { kBrushSolid = 0, kBrushHatched = 1 };

// A brush as the drivers take it. The colour is a COLORREF (bytes red,
// green, blue, 0); the hatch style is -1 for a solid brush, else one whose
// pattern the PostScript driver defines (x_driver_ps.h).
struct BrushRecord {
  int32_t kind = kBrushSolid;
  COLORREF color = 0;
  int32_t hatchStyle = -1;
};

// A pen as the drivers take it: style 0 (solid, the only one the layer
// passes) and the width in device units.
struct PenRecord {
  int32_t style = 0;
  int32_t width = 0;
};

// The calling thread's drawing token: started (0) while a CGraphics lives
// on the thread, stopped (1) otherwise, with the device context of that
// CGraphics.
class CGSToken {
 public:
  static constexpr int32_t kStarted = 0;
  static constexpr int32_t kStopped = 1;

  // The calling thread's token, made stopped at the thread's first call and
  // destroyed at the thread's exit.
  static CGSToken& GetInstance();
  virtual ~CGSToken() = default;

  int32_t m_state = kStopped;
  CDC* m_dc = nullptr;
};

// The base of every drawing object. Its constructor throws the layer's
// std::exception ("Mini-GDI module is not started!") when the calling
// thread's token is stopped. Drawing objects are made and used while the
// token is started; destroying them later is allowed.
class CGDIObject {
 public:
  CGDIObject();
  virtual ~CGDIObject() = default;
};

// The text of the layer's one exception.
inline constexpr const char* kMiniGdiNotStarted = "Mini-GDI module is not started!";

// A pen: solid or hatched, its width in device units (not mapped through
// the world transform), colour and hatch style (-1 for a solid pen).
class CPen : public CGDIObject {
 public:
  CPen(int32_t kind, int32_t width, COLORREF color, int32_t hatchStyle = -1);

  int32_t m_kind;
  int32_t m_width;
  COLORREF m_color;
  int32_t m_hatchStyle;
};

class CBrush : public CGDIObject {
 public:
  // kBrushSolid, kBrushHatched; -1 for a brush of neither kind.
  virtual int32_t GetType();
  // Fills `record` from the brush; false when it cannot.
  virtual bool GetBrushRecord(BrushRecord& record) = 0;
};

class CSolidBrush : public CBrush {
 public:
  explicit CSolidBrush(COLORREF color);
  int32_t GetType() override;
  // {kBrushSolid, colour, -1}.
  bool GetBrushRecord(BrushRecord& record) override;

  COLORREF m_color;
};

class CHatchBrush : public CBrush {
 public:
  // The hatch style first, the colour second.
  CHatchBrush(int32_t hatchStyle, COLORREF color);
  int32_t GetType() override;
  // {kBrushHatched, colour, style}.
  bool GetBrushRecord(BrushRecord& record) override;

  COLORREF m_color;
  int32_t m_hatchStyle;
};

// A font: a copy of a LOGFONTW whose face name is cut to 31 characters and
// always ends in a NUL.
class CFont : public CGDIObject {
 public:
  explicit CFont(const LOGFONTW& font);

  LOGFONTW m_logFont;
};

// The screen's resolution in dots per inch (LOGPIXELSX, LOGPIXELSY of the
// screen's device context), read at construction; 96 x 96 when the
// screen's device context cannot be had.
class GDIInfo {
 public:
  GDIInfo();
  virtual ~GDIInfo() = default;

  int32_t m_resolutionX = 96;
  int32_t m_resolutionY = 96;
};

}  // namespace Kppf
