// kp-fuzz-link: sheetui_core
// Any bytes as a form file through CKpFormFile::FindFrame. The frame is
// found or not; when found its kind is 1, 2 or 3, the size is the file's,
// the body starts right after an LF that ends a line beginning with "@PL>"
// or "@PJL ENTER LANGUAGE=", the trailer start holds the ESC of an exit
// sequence inside the file's last 1024 bytes, the body start is not past
// the trailer start, and the file position is back at the start. When not
// found the frame stays unset.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ui/paper/form_file.h"

namespace {

using kpfuzz::Check;

bool LineBegins(const std::string& bytes, size_t lineStart, const char* prefix) {
  return bytes.compare(lineStart, std::strlen(prefix), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("form", {u"C:\\forms"});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kpfuzz::WriteFile(u"C:\\forms\\in.frm", bytes);
  sheetui::CKpFormFile f;
  Check(f.OpenWithExtension(u"C:\\forms\\in.frm", 0, u".frm"));
  if (!f.FindFrame()) {
    Check(f.FrameKind() == 0 && f.BodyStart() == 0 && f.TrailerStart() == 0 && f.FileSize() == 0);
    return 0;
  }
  Check(f.FrameKind() >= 1 && f.FrameKind() <= 3);
  Check(f.FileSize() == size);
  Check(f.BodyStart() >= 1 && f.BodyStart() <= f.TrailerStart());
  Check(f.TrailerStart() + 9 <= size && size - f.TrailerStart() <= 1024);
  Check(bytes.compare(f.TrailerStart(), 9, "\x1b%-12345X") == 0);
  Check(bytes[f.BodyStart() - 1] == '\n');
  // The language line: from after the LF before it (or the file's start).
  const size_t lf = f.BodyStart() >= 2 ? bytes.rfind('\n', f.BodyStart() - 2) : std::string::npos;
  const size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
  Check(LineBegins(bytes, lineStart, "@PL>") || LineBegins(bytes, lineStart, "@PJL ENTER LANGUAGE="));
  Check(f.ReadByte() == static_cast<unsigned char>(bytes[0]));
  Check(f.GetDocumentName() == u"in");
  return 0;
}
