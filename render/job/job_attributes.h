// The job attributes for accounting that an application sets through the
// escape interface (escapes 0x1080-0x1086), kept in the RenderPdev after
// the application escape state, and handed to the job information at the
// first page, from where the job header writes them.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// 850 bytes, the layout of the job-data item 8201 and escape 0x5033 that
// the UI plug-in also sends. Copied whole to the next PDEV by ResetPDEV.
//   0    u16 present flags (JobAttributeFlag)
//   2    65  job owner name                 (job information entry 27)
//   67   65  job owner password, encoded    (28)
//   132  65  account user id                (29)
//   197  65  account password, encoded     (30)
//   262  65  billing id                     (31)
//   327  261 login user name                (32)
//   588  261 account name                   (33)
// Narrow, NUL-terminated texts; the passwords in the encoded form of
// EncodeAccountField (never the clear text).
struct RenderAttributeBlock850 {
  BYTE bytes[850];
};
static_assert(sizeof(RenderAttributeBlock850) == 850);

enum JobAttributeFlag : WORD {
  kAttrOwnerName = 0x01,
  kAttrOwnerPassword = 0x02,
  kAttrAccountId = 0x04,
  kAttrAccountPassword = 0x08,
  kAttrBillingId = 0x10,
  kAttrLoginName = 0x20,
  kAttrAccountName = 0x40,
};

// The escapes, and the ids of the application interface that stand for
// them (0x1080 is id 0x1110 ... 0x1086 is 0x1116).
inline constexpr ULONG kEscOwnerName = 0x1080;        // JOAU
inline constexpr ULONG kEscBillingId = 0x1081;        // DAID
inline constexpr ULONG kEscOwnerPassword = 0x1082;    // JOEP
inline constexpr ULONG kEscAccountId = 0x1083;        // ACID
inline constexpr ULONG kEscAccountPassword = 0x1084;  // ACEP
inline constexpr ULONG kEscLoginName = 0x1085;        // LUNA
inline constexpr ULONG kEscAccountName = 0x1086;      // ACNA
inline bool IsJobAttributeEscape(ULONG code) { return code >= kEscOwnerName && code <= kEscAccountName; }
inline WORD JobAttributeInterfaceId(ULONG code) { return static_cast<WORD>(code - kEscOwnerName + 0x1110); }

// Copies the text of `inputSize` bytes at `text` (up to its NUL) into
// `destination`, cut to `capacity` - 1 bytes and ended with a NUL; the
// whole capacity is written, zero-filled. 0 when the input size or
// capacity is 0 or a pointer is missing; 1 on success.
int CopyJobAttributeText(ULONG inputSize, const void* text, ULONG capacity, BYTE* destination);

// One of the escapes 0x1080-0x1086 on `pdev`. `allowed` is the render
// escape handler's verdict: for the support question (`query`) whether the
// application interface is on, for a real call whether it is on and lets
// the attribute's id be set. The answer to the question is 1 when allowed,
// else 0. A real call: 0 when not allowed or for another code; 1 when the
// value was stored (its present flag set); -1 when it could not be (no
// text, input size 0, or an empty owner name). A text longer than its
// attribute's length is cut: the device's "*MaxLength:" of the attribute
// in "PJLInfo" when usable, else its default. Passwords keep at most 12
// characters and are stored encoded; their clear text is wiped.
ULONG HandleJobAttributeEscape(RenderPdev* pdev, ULONG code, ULONG inputSize, const void* input, bool query,
                               bool allowed);

}  // namespace render
