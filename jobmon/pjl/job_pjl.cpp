/*
 * Builds the PJL text sent before and after a job, and the user name that goes into it. Header and
 * trailer are each put together piece by piece in a local buffer, with a running length that
 * Append moves forward, and copied to the caller once complete. Names are cleaned first, so the
 * text around them keeps its quotes and line ends. The port's kind and the option flags decide
 * which pieces appear.
 */
#include "jobmon/pjl/job_pjl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "jobmon/pjl/pjl_value.h"

namespace jobmon {
namespace {

constexpr size_t kUserExamined = 16;
// 13 bytes and the three dots make 16 again, so a shortened name is as long as the longest one
// kept whole.
constexpr size_t kUserKept = 13;

bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsSjisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Appends printf output to `text` of `cap` bytes at `*len`; the text is cut
// at the end of the buffer.
void Append(char* text, size_t cap, size_t* len, const char* format, const char* arg = nullptr) {
  // One byte stays reserved for the NUL that snprintf writes.
  if (*len + 1 >= cap) return;
  const int n = std::snprintf(text + *len, cap - *len, format, arg);
  // snprintf returns the length the uncut text would have had. With cap 256, len 250 and 20 more
  // characters that gives 270, so the length is held at 255.
  if (n > 0) *len = std::min(cap - 1, *len + static_cast<size_t>(n));
}

}  // namespace

size_t PjlUserName(char* out, size_t size, std::string_view text) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  std::string name(text);
  const size_t examined = std::min(name.size(), kUserExamined);
  for (size_t i = 0; i < examined; ++i) {
    // The trail byte may lie just past the examined part: a lead byte at index 15 is still paired
    // with index 16. A lead byte without a trail byte does not reject the name.
    if (IsSjisLead(static_cast<unsigned char>(name[i])) && i + 1 < name.size() &&
        IsSjisTrail(static_cast<unsigned char>(name[i + 1])))
      return 0;
  }
  // Cut only after the check above, which has to see the bytes as they came.
  if (name.size() > kUserExamined) name = name.substr(0, kUserKept) + "...";
  return CleanPjlValue(out, size, name.c_str(), true);
}

size_t WriteJobPjlHeader(char* out, const JobPjlOptions& options, const PortEndpoint& endpoint) {
  const bool bidi = endpoint.IsBidi();
  const bool statusLines = bidi && options.statusLines;
  const bool withName = bidi && options.name;
  const bool copies = options.copiesQty && options.copies != -1;
  const bool quantity = options.copiesQty && options.quantity != -1;
  // Leaves before the UEL is written, so a header is never a bare UEL. The name flag alone does
  // not make a header due.
  if (!statusLines && !options.jobLine && !copies && !quantity) return 0;

  char name[sizeof options.nameText];
  CleanPjlValue(name, sizeof name, options.nameText, true);
  // One byte more than the header may have, for the NUL that is not copied out.
  char text[kPjlHeaderSize + 1];
  size_t len = 0;
  Append(text, sizeof text, &len, "%s", kUel);
  if (statusLines) {
    Append(text, sizeof text, &len,
           "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n");
  }
  if (options.jobLine) {
    // This form carries the JCID whatever the name flag says, and has no user field.
    if (endpoint.IsTcpIp()) {
      Append(text, sizeof text, &len, "@PJL SET JOBATTR=\"@JCID=%s\"\r\n", name);
    } else {
      Append(text, sizeof text, &len, "@PJL JOB");
      if (withName) Append(text, sizeof text, &len, " NAME=\"%s\"", name);
      char user[sizeof options.userName];
      if (options.user && CleanPjlValue(user, sizeof user, options.userName, true) > 0)
        Append(text, sizeof text, &len, " USER=\"%s\"", user);
      Append(text, sizeof text, &len, "\r\n");
    }
  }
  char number[16];
  if (copies) {
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(options.copies));
    Append(text, sizeof text, &len, "@PJL SET COPIES=%s\r\n", number);
  }
  if (quantity) {
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(options.quantity));
    Append(text, sizeof text, &len, "@PJL SET QTY=%s\r\n", number);
  }
  len = std::min(len, kPjlHeaderSize);
  std::memcpy(out, text, len);
  return len;
}

size_t WriteJobPjlTrailer(char* out, size_t size, const JobPjlOptions& options, const PortEndpoint& endpoint,
                          const JobFraming& framing) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  if (!options.jobLine) return 0;
  char name[sizeof options.nameText];
  CleanPjlValue(name, sizeof name, options.nameText, true);
  // Large enough for the longest trailer: 10 bytes of Ctrl-D and UEL, 8 of command, 91 of NAME
  // with 83 characters, and 11 of line end and UEL make 120.
  char text[256];
  size_t len = 0;
  if (framing.ctrlDBeforeTrailer) Append(text, sizeof text, &len, "\x04%s", kUel);
  Append(text, sizeof text, &len, "@PJL EOJ");
  if (endpoint.IsBidi() && options.name) Append(text, sizeof text, &len, " NAME=\"%s\"", name);
  Append(text, sizeof text, &len, "\r\n%s", kUel);
  // Only the caller's size can cut the text, and the cut may fall inside the UEL.
  len = std::min(len, size - 1);
  std::memcpy(out, text, len);
  out[len] = '\0';
  return len;
}

}  // namespace jobmon
