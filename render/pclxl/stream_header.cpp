/*
 * Writes the text line that opens a PCL XL stream and the quoted log comments inside it.
 * PclXlStreamHeader sends plain characters through WriteText, while JobIdComment and LogComment
 * gather a text and hand it to EmitComment as a token. LogComment calls are linked by
 * JobPage.jobStartTick: one with kLogStartTick sets it, and later ones with kLogElapsed measure
 * from it, so the starting call has to come first.
 */
#include "render/pclxl/stream_header.h"

#include <cstdio>
#include <string>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/timeapi.h"
#include "compat/version.h"
#include "compat/wsprintf.h"
#include "framework/jobheader/job_attr_writer.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_set.h"
#include "render/entry/render_pdev.h"
#include "render/job/printer_info.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

constexpr WORD kDdmProtocolVersion = 8205;
// JobIdComment spells the same four numbers as the literal 06040501, two digits each; a change
// here needs one there.
constexpr DWORD kDriverVersion[4] = {6, 4, 5, 1};
constexpr size_t kDocumentNameChars = 64;
constexpr size_t kStampPartChars = 260;
constexpr size_t kTextBytes = 260;

// Up to `maxChars` characters of `text` in the ANSI code page.
std::string ToAnsi(const WCHAR* text, size_t maxChars) {
  if (!text) return {};
  size_t n = 0;
  while (n < maxChars && text[n]) ++n;
  if (n == 0) return {};
  // Four bytes are reserved for each character because one may become several in a multi-byte code
  // page. The resize below cuts the string to what was written, or to nothing when the conversion
  // fails.
  std::string out(n * 4, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out.data(),
                                        static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
  return out;
}

int WriteText(RenderPdev* pdev, const std::string& text) {
  if (!pdev || !pdev->Output) return -1;
  return WriteStreamBytes(pdev->Output, static_cast<DWORD>(text.size()), text.data()) < 0 ? -1 : 0;
}

// "[<port>]" of the PDEV's printer; "[]" when it cannot be had.
std::string PortPart(RenderPdev* pdev) {
  std::string port;
  if (PRINTER_INFO_5W* info = GetPrinterInfo5(pdev->Printer)) {
    // ToAnsi makes a copy, so the port name outlives the block freed on the next line.
    port = ToAnsi(info->pPortName, kStampPartChars);
    GlobalFree(info);
  }
  std::string part(1, '[');
  part += port;
  part += ']';
  return part;
}

}  // namespace

int PclXlStreamHeader(RenderPdev* pdev) {
  if (!pdev) return -1;
  DWORD v = static_cast<DWORD>(QueryDdmValue(pdev, kDdmProtocolVersion, 5, 4));
  // The limits work on the packed number: 0 rises to protocol 2.0, and a negative answer, huge
  // once cast to DWORD, falls to 2.1.
  if (v < kPclXlProtocol20) v = kPclXlProtocol20;
  if (v > kPclXlProtocol21) v = kPclXlProtocol21;
  char line[128];
  // The number holds one part per byte, so 0x020100 prints as 2.1.0. The text ends in a comma
  // because the second write continues the same line.
  std::snprintf(line, sizeof line, ") HP-PCL XL;2;1;KPZQL2-%u.%u.%u,", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  if (WriteText(pdev, line)) return -1;
  OSVERSIONINFOW version{};
  // GetVersionExW needs the structure's size filled in beforehand; if the call fails, the 5.0
  // below is printed.
  version.dwOSVersionInfoSize = sizeof version;
  DWORD major = 5, minor = 0;
  if (GetVersionExW(&version)) {
    major = version.dwMajorVersion;
    minor = version.dwMinorVersion;
  }
  // %x prints the system version in hexadecimal, so a major version of 10 appears as "a". The
  // final 0x0A ends the header line.
  std::snprintf(line, sizeof line, "%s%x.%x,%s%u.%u.%u.%u%c", "WINNT-", major, minor, "ZQL2DRV-", kDriverVersion[0],
                kDriverVersion[1], kDriverVersion[2], kDriverVersion[3], 0x0A);
  return WriteText(pdev, line);
}

int JobIdComment(RenderPdev* pdev) {
  if (!pdev) return -1;
  int result = LogComment(pdev, u"", kLogJobStamp);
  WCHAR* file = FindDeviceDataFileName(pdev->Printer);
  if (!file) return result;
  const WCHAR* name = nullptr;
  // The last backslash wins, leaving the bare file name. A path without one leaves name null, and
  // the two comments below are skipped.
  for (const WCHAR* c = file; *c; ++c)
    if (*c == u'\\') name = c + 1;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (name && GetVersionExW(&version)) {
    const DWORD dddVersion = pdev->DddFile ? pdev->DddFile->dataVersion : 0;
    const DWORD cddVersion = pdev->CddFile ? pdev->CddFile->dataVersion : 0;
    const DWORD protocol = static_cast<DWORD>(QueryDdmValue(pdev, kDdmProtocolVersion, 5, 4));
    WCHAR text[kWsprintfLimit];
    wsprintfW(text, u"[%s:%lx:%lx][%lx:%lx:%lx:%lx:%s][%lx]", name, dddVersion, cddVersion, version.dwMajorVersion,
              version.dwMinorVersion, version.dwBuildNumber, version.dwPlatformId, version.szCSDVersion, protocol);
    // OR keeps an earlier -1 while the remaining comment is still tried.
    result |= LogComment(pdev, text, kLogElapsed);
    wsprintfW(text, u"[PF%s][DRV-x64]", u"06040501");
    result |= LogComment(pdev, text, kLogElapsed);
  }
  // Freed only now because name points into this block.
  GlobalFree(file);
  return result;
}

int LogComment(RenderPdev* pdev, const WCHAR* text, DWORD flags) {
  if (!pdev) return -1;
  // Done before the text is tested, so a call with null text can just start the clock. An empty
  // text, as JobIdComment passes, still writes a comment.
  if (flags & kLogStartTick) pdev->JobPage.jobStartTick = GetTickCount();
  if (!text) return 0;
  std::string stamp, names, elapsed;
  if (flags & kLogJobStamp) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    stamp.append(buffer);
    // The application's document name and the port's are outside text
    // inside the quoted comment: no control character (CR, LF, ESC) and
    // no quote of theirs passes.
    names.push_back('[');
    names += Kppf::CleanPjlValue(ToAnsi(pdev->DocumentName, kDocumentNameChars), true);
    names += ']';
    names += Kppf::CleanPjlValue(PortPart(pdev), true);
    // The limit covers the document name and port together and leaves the stamp whole.
    if (names.size() > kStampPartChars) names.resize(kStampPartChars);
  }
  if (flags & kLogElapsed) {
    // The unsigned difference, printed as a signed number.
    const DWORD ticks = GetTickCount() - pdev->JobPage.jobStartTick;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "[%ldms]", static_cast<long>(static_cast<int32_t>(ticks)));
    elapsed.append(buffer);
  }
  std::string body = ToAnsi(text, kTextBytes);
  // ToAnsi limits characters, not bytes, so 260 double-byte characters would come back as 520
  // bytes.
  if (body.size() > kTextBytes) body.resize(kTextBytes);
  std::string comment(1, '"');
  comment += stamp;
  comment += names;
  comment += elapsed;
  comment += body;
  comment += '"';
  return EmitComment(pdev, comment.c_str());
}

}  // namespace render
