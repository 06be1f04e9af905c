/*
 * Collects outlines by letting GDI draw into a path bracket on the device context and reading the
 * points back. The Add methods open and close the bracket, then hand over to ReadFromDC, which
 * appends, so several shapes add up in one object. Reversing and copying work on the stored points
 * alone.
 */
#include "ui/watermark/path.h"

#include <algorithm>

#include "compat/gdi.h"
#include "ui/watermark/dc.h"

namespace Kppf {

CPath::CPath() {
  const CGSToken& token = CGSToken::GetInstance();
  if (token.m_dc != nullptr) m_dc = token.m_dc->m_dc;
}

bool CPath::AddText(const std::u16string& text, const CFont& font, POINT origin) {
  const HFONT made = CreateFontIndirectW(&font.m_logFont);
  const HGDIOBJ old = made != nullptr ? SelectObject(m_dc, made) : nullptr;
  SetBkMode(m_dc, TRANSPARENT);
  BeginPath(m_dc);
  TextOutW(m_dc, origin.x, origin.y, text.c_str(), static_cast<int>(text.size()));
  EndPath(m_dc);
  const bool read = ReadFromDC();
  // The old font goes back first, because a font should not be deleted while it is selected into a
  // device context.
  if (old != nullptr) SelectObject(m_dc, old);
  if (made != nullptr) DeleteObject(made);
  return read;
}

bool CPath::AddEllipse(const RECT& rect) {
  SetBkMode(m_dc, TRANSPARENT);
  BeginPath(m_dc);
  Ellipse(m_dc, rect.left, rect.top, rect.right, rect.bottom);
  EndPath(m_dc);
  return ReadFromDC();
}

bool CPath::AddRectangle(const RECT& rect) {
  SetBkMode(m_dc, TRANSPARENT);
  BeginPath(m_dc);
  Rectangle(m_dc, rect.left, rect.top, rect.right, rect.bottom);
  EndPath(m_dc);
  return ReadFromDC();
}

bool CPath::ReadFromDC() {
  // Without buffers GetPath only counts the points. It answers -1 when there is no closed path,
  // and leaving here keeps m_points untouched.
  const int count = GetPath(m_dc, nullptr, nullptr, 0);
  if (count < 1) return false;
  std::vector<POINT> points(static_cast<size_t>(count));
  std::vector<BYTE> types(static_cast<size_t>(count));
  const int read = GetPath(m_dc, points.data(), types.data(), count);
  if (read < 1) return false;
  for (size_t i = 0; i < static_cast<size_t>(read); ++i)
    m_points.push_back({static_cast<int32_t>(points[i].x), static_cast<int32_t>(points[i].y), types[i]});
  return true;
}

void CPath::CopyTo(std::vector<PathPoint>& target) const { target = m_points; }

void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  // Types 6, 2, 2, 3 are now 3, 2, 2, 6; the two assignments make them 6, 2, 2, 2.
  m_points.front().type = kPathMoveTo;
  m_points.back().type = m_points[m_points.size() - 2].type;
}

}  // namespace Kppf
