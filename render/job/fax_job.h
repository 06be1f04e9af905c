// Fax jobs of the driver's fax variant (DirectFax): the fax settings, the
// send list of destinations the UI plug-in hands over, the destination
// page written before the document's pages, and the job written once per
// destination.
//
// The send list (FaxSendList of the job's resources, GlobalAlloc) is a
// header of kFaxSendListHeaderBytes that begins with the UTF-16 text
// "QFAX001" and its NUL, holds the destination count (16 bits) at byte 16
// and two UTF-16 texts at bytes 18 and 100, and then one entry of
// kFaxDestinationEntryBytes per destination, in send order. It lives from
// escape 0x5024 to the next one, the next document start or the job's
// release.
//
// A destination record (kFaxDestinationRecordBytes) is a destination's
// entry followed by the header's two texts: at kFaxRecordSenderText the
// text of byte 18 (82 bytes with its NUL), at kFaxRecordNoteText that of
// byte 100 (the rest of the record). Every text is read only inside its
// field and always ends with a NUL there.
//
// The operations answer 0 on success and -1 on failure unless stated
// otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;

struct FaxSettings {
  int32_t faxCoverOnly;  // the destination page is the whole transmission
  int32_t faxPageOn;     // a destination page is written
  int32_t faxPageKind;   // 0 none; 1 with the device's resource file; 2 with the document's name
  WORD faxDestinationCount;
  int32_t faxJobPerDestination;  // one spool job per destination
  int32_t faxDdm1800On;
};

inline constexpr size_t kFaxSendListHeaderBytes = 1442;
inline constexpr size_t kFaxDestinationEntryBytes = 742;
inline constexpr size_t kFaxDestinationRecordBytes = 2166;
inline constexpr size_t kFaxSendListCountOffset = 16;
inline constexpr size_t kFaxSendListSenderOffset = 18;
inline constexpr size_t kFaxSendListNoteOffset = 100;
inline constexpr size_t kFaxRecordSenderText = 742;
inline constexpr size_t kFaxRecordNoteText = 824;
// The signature the send list begins with: "QFAX001" and its NUL, UTF-16.
inline constexpr char16_t kFaxSendListSignature[] = u"QFAX001";

// The fax job's DDM block (little-endian), the values the destination
// page's text record is built from. Texts are UTF-16, cut to their field;
// a text that cannot be read is zeros.
inline constexpr size_t kFaxDdmBlockBytes = 702;
// Offsets and sizes of its fields, by the DDM id each holds.
struct FaxDdmBlockField {
  WORD id;
  WORD offset;
  WORD size;  // bytes; 2 for a 16-bit number
  bool text;
};
inline constexpr FaxDdmBlockField kFaxDdmBlockFields[] = {
    {1804, 0, 2, false},    {1805, 2, 10, true},   {379, 12, 2, false},   {1806, 14, 58, true},
    {1807, 72, 2, false},   {1808, 74, 2, false},  {1809, 76, 2, false},  {1820, 78, 82, true},
    {1821, 160, 418, true}, {1822, 578, 62, true}, {1823, 640, 62, true},
};

// The fax settings from the settings by DDM id (queried): faxCoverOnly DDM
// 381 is 1, faxPageOn DDM 376 is 1, faxPageKind 2 when DDM 377 is not 0
// (1 otherwise, 0 without a page), faxDestinationCount DDM 380,
// faxJobPerDestination when DDM 379 is 0 with more than one destination,
// a page and not cover-only, faxDdm1800On DDM 1800 is 1. The job's fax
// mode follows: 1 for a cover-only job, else 0. 0 (-1 for a null PDEV).
int FetchFaxSettings(RenderPdev* pdev);

// Escape 0x5024 (`data` the send list of `length` bytes): for a PDEV of
// the fax variant the settings fetched again, the send list replaced by
// FetchFaxSendList; the OR of both. Any other PDEV takes nothing: 0.
int HandleFaxSendListEscape(RenderPdev* pdev, DWORD length, const BYTE* data);

// The send list into the job's resources: a copy of `length` bytes of
// `data`, or without data the list kept in the printer data of the output
// channel's printer (GetFaxSendListValues). Taken only when it holds the
// whole header and begins with the signature (compared exactly); else no
// list is held and the answer is -1.
int FetchFaxSendList(RenderPdev* pdev, DWORD length, const BYTE* data);

// The destination record of destination `index` into `record`
// (kFaxDestinationRecordBytes, filled whole). -1 without a send list, or
// when the index is not below the header's count or its entry does not lie
// inside the list.
int GetFaxDestination(RenderPdev* pdev, int index, BYTE* record);

// The destination page of `record`: a physical and a logical page of their
// own on the device's A4 paper, monochrome, with the sheet routing tag and
// the fax records (the document's name for page kind 2, the device's
// resource file for kind 1, then the text record of the destination). The
// job's page layout is kept and restored. A failure aborts the job's
// output: -1.
int EmitFaxDestinationPage(RenderPdev* pdev, const BYTE* record);

// The end of a fax job written once per destination: for each destination
// its own spool job (the job's own for the first, a further RAW job on the
// same printer for every other one), each with the PJL header and stream
// start, the destination page, every stored page of the document and the
// stream's end; each further RAW job is ended and closed whatever happened
// in it. A destination without a record gets no job and makes the result
// -1; once the job's output is aborted no further destination is sent.
// Each job's information comment counts only its own pages. The OR of the
// steps.
int EmitFaxJobPerDestination(RenderPdev* pdev);

// The fax DDM block (kFaxDdmBlockBytes) into `block`. 0 (-1 for a missing
// argument).
int ReadJobDdmBlock(RenderPdev* pdev, BYTE* block);

// The paper block of the destination page from the device data's A4 paper
// record (id 9), tenths of a millimetre: its nominal size, the printable
// area of the size block's second pair, the area centred (offsets rounded
// toward zero), the margins of the record's margin pairs (left and right
// the first values, top the second pair's second value, bottom the first
// pair's); fitsDevice is kept. With `mediaCode` and `size` given, the
// record's media code (its value S as a byte) and a size of 0 x 0. -1 when
// the record cannot be loaded or has no margin pairs.
int FillPaperSizeRecord(RenderPdev* pdev, PaperLayout* paper, int* mediaCode, float* size);

// The file the fax job's data names (queried DDM 375), deleted at the end
// of every fax job when it lies directly in the user's temporary folder: a
// bare file name (taken in that folder) or a path whose folder is that
// folder. Any other name is left alone: -1, as is a file that cannot be
// deleted. 0 when there is no name or the file was deleted.
int DeleteFaxDataFile(RenderPdev* pdev);

}  // namespace render
