/*
 * Implements the per-thread drawing token and the objects that depend on it. Each pen, brush or
 * font first runs the CGDIObject constructor, which checks the calling thread's token and throws
 * if it is stopped; brushes then turn themselves into plain records for the drivers. The screen
 * information needs no token.
 */
#include "ui/watermark/mini_gdi.h"

#include <cstring>
#include <stdexcept>

#include "compat/gdi.h"

namespace Kppf {

CGSToken& CGSToken::GetInstance() {
  thread_local CGSToken token;
  return token;
}

CGDIObject::CGDIObject() {
  // Throwing from the base constructor means that no derived member is set up when the token is
  // stopped.
  if (CGSToken::GetInstance().m_state == CGSToken::kStopped) throw std::runtime_error(kMiniGdiNotStarted);
}

CPen::CPen(int32_t kind, int32_t width, COLORREF color, int32_t hatchStyle)
    : m_kind(kind), m_width(width), m_color(color), m_hatchStyle(hatchStyle) {}

int32_t CBrush::GetType() { return -1; }

CSolidBrush::CSolidBrush(COLORREF color) : m_color(color) {}

int32_t CSolidBrush::GetType() { return kBrushSolid; }

bool CSolidBrush::GetBrushRecord(BrushRecord& record) {
  record = {kBrushSolid, m_color, -1};
  return true;
}

CHatchBrush::CHatchBrush(int32_t hatchStyle, COLORREF color) : m_color(color), m_hatchStyle(hatchStyle) {}

int32_t CHatchBrush::GetType() { return kBrushHatched; }

bool CHatchBrush::GetBrushRecord(BrushRecord& record) {
  record = {kBrushHatched, m_color, m_hatchStyle};
  return true;
}

CFont::CFont(const LOGFONTW& font) {
  std::memset(&m_logFont, 0, sizeof m_logFont);
  m_logFont.lfHeight = font.lfHeight;
  m_logFont.lfWidth = font.lfWidth;
  m_logFont.lfEscapement = font.lfEscapement;
  m_logFont.lfOrientation = font.lfOrientation;
  m_logFont.lfWeight = font.lfWeight;
  m_logFont.lfItalic = font.lfItalic;
  m_logFont.lfUnderline = font.lfUnderline;
  m_logFont.lfStrikeOut = font.lfStrikeOut;
  m_logFont.lfCharSet = font.lfCharSet;
  m_logFont.lfOutPrecision = font.lfOutPrecision;
  m_logFont.lfClipPrecision = font.lfClipPrecision;
  m_logFont.lfQuality = font.lfQuality;
  m_logFont.lfPitchAndFamily = font.lfPitchAndFamily;
  // Copies at most 31 characters, indices 0 to 30. Index 31 keeps the zero from the memset, so a
  // source name without a terminator still ends properly.
  for (int i = 0; i < LF_FACESIZE - 1 && font.lfFaceName[i] != 0; ++i) m_logFont.lfFaceName[i] = font.lfFaceName[i];
}

GDIInfo::GDIInfo() {
  const HDC screen = GetDC(nullptr);
  // Leaves the 96 x 96 member defaults in place.
  if (screen == nullptr) return;
  m_resolutionX = GetDeviceCaps(screen, LOGPIXELSX);
  m_resolutionY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

}  // namespace Kppf
