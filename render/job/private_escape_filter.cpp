#include "render/job/private_escape_filter.h"

#include <cstring>

#include "render/entry/render_pdev.h"

namespace render {
namespace {

constexpr ULONG kListed[] = {kEscSetJobInfo, kEscJobData, kEscQueryRenderState, kEscEnableJobData,
                             kEscOpenJobDataFile, 0};
constexpr ULONG kDeclined = 0;
constexpr ULONG kFailed = 0xFFFFFFFF;

}  // namespace

ULONG CPrivateEscapeFilter::Dispatch(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG, PVOID) {
  if (!surface || !surface->dhpdev) return kDeclined;
  switch (code) {
    case QUERYESCSUPPORT:
      return QuerySupport(inputSize, input);
    case kEscEnableJobData:
      return EscEnableJobData(OemPdevOfSurface(surface), inputSize, input);
    default:
      return kDeclined;
  }
}

ULONG CPrivateEscapeFilter::QuerySupport(ULONG inputSize, const void* input) {
  if (!input || inputSize < sizeof(DWORD)) return kDeclined;
  DWORD code = 0;
  std::memcpy(&code, input, sizeof code);
  return IsListed(code) ? 1 : kDeclined;
}

ULONG CPrivateEscapeFilter::EscEnableJobData(COemPdev* owner, ULONG inputSize, const void* input) {
  if (!owner || !input || inputSize < 8) return kFailed;
  DWORD first = 0;
  std::memcpy(&first, input, sizeof first);
  if (first != 1) return kFailed;
  owner->JobDataState = 1;
  return 1;
}

bool CPrivateEscapeFilter::IsListed(ULONG code) {
  for (const ULONG* c = kListed; *c; ++c)
    if (*c == code) return true;
  return false;
}

bool CJobDataFileWriter::WriteStartDocData(COemPdev*) { return false; }

}  // namespace render
