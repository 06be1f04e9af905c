// The host's own fax library, which `kphost print --fax-cover` installs in
// the driver directory under the name the sample's "*QFaxDLL:" gives. It
// asks nobody: every dialog answers at once with the same three
// destinations, and StartDocFaxEx also with the data of a cover sheet (A4,
// the destinations as a list, a comment and the sender's lines), in blocks
// the caller frees with FreeAllocatedMemory_Fax. It offers no device-address
// callback and no all-in-one dialog.
#include <cstdlib>
#include <cstring>

#include "compat/win_types.h"
#include "framework/model/fax_library.h"

#define HOST_FAX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The result record as the driver's binding reads it.
using Record = Kppf::FaxResultRecord;

// The destinations as the text of the job information: each name, then its
// number, a line each.
constexpr char kDestinationText[] =
    "Harbour Office\n0100-555-1001\nRiver Depot\n0100-555-1002\nHill Works\n0100-555-1003\n";
// The same destinations as the cover page lists them, each string ended by
// its NUL and the list by an empty string.
constexpr char16_t kDestinationList[] =
    u"Harbour Office 0100-555-1001\0River Depot 0100-555-1002\0Hill Works 0100-555-1003\0";
constexpr char16_t kComment[] = u"The quarterly figures follow on the next pages.";
constexpr char16_t kSender1[] = u"KP Sample Works";
constexpr char16_t kSender2[] = u"1 Mill Lane";
constexpr char16_t kSender3[] = u"Sample Town";
constexpr char16_t kSenderFax[] = u"0100-555-0002";
constexpr char16_t kSenderPhone[] = u"0100-555-0001";

WCHAR* Copy(const char16_t* text, size_t units) {
  auto* p = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
  if (p) std::memcpy(p, text, units * sizeof(WCHAR));
  return p;
}
template <size_t N>
WCHAR* CopyText(const char16_t (&text)[N]) {
  return Copy(text, N);
}

// The dialogs' buffer holds the phonebook key on the way in and the
// destinations' text on the way out.
void Answer(BYTE* buffer) {
  if (buffer) std::memcpy(buffer, kDestinationText, sizeof kDestinationText);
}

}  // namespace

HOST_FAX_EXPORT BOOL SetHelpFax(const WCHAR* help) { return help && *help ? 1 : 0; }

HOST_FAX_EXPORT BOOL uiPhonebook(UINT_PTR, const WCHAR*) { return 1; }

HOST_FAX_EXPORT BOOL StartDocFax(DWORD, UINT_PTR, BYTE* buffer, DWORD) {
  Answer(buffer);
  return 1;
}

HOST_FAX_EXPORT BOOL StartDocFaxEx(DWORD, UINT_PTR, BYTE* buffer, DWORD, void*, Record* record) {
  Answer(buffer);
  if (!record) return 1;
  std::memset(record, 0, sizeof *record);
  record->value = 1;
  record->byte4 = 0;  // A4
  record->byte5 = 1;  // a list of destinations
  record->byte6 = 1;  // the sender's lines
  // The list's own NULs and the empty string that ends it.
  record->destinations = CopyText(kDestinationList);
  record->texts[1] = CopyText(kComment);
  record->texts[2] = CopyText(kSender1);
  record->texts[3] = CopyText(kSender2);
  record->texts[4] = CopyText(kSenderFax);
  record->texts[5] = CopyText(kSenderPhone);
  record->texts[6] = CopyText(kSender3);
  return 1;
}

HOST_FAX_EXPORT void FreeAllocatedMemory_Fax(Record* record) {
  if (!record) return;
  std::free(record->destinations);
  for (WCHAR* text : record->texts) std::free(text);
  std::memset(record, 0, sizeof *record);
}
