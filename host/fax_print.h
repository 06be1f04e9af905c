// kphost print --fax-destinations N: the sample printer as the sample
// model's fax variant (data/fax: its description source, which makes every
// job a fax transmission, and the core driver's fax features), with the
// destination count set in the DEVMODE and the send list of N destinations
// handed to the render plug-in by escape once the document has started, as
// the user-interface plug-in hands them over. The plug-in writes a job for
// each destination: the document's own spool job for the first, a RAW job
// on the same printer for every further one, each with its own header, its
// destination page and the document's pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "compat/win_types.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/standin/core_tables.h"

namespace kphost {

inline constexpr int kMostFaxDestinations = 9;
// The render escape that hands over the send list.
inline constexpr ULONG kEscFaxSendList = 0x5024;
// The core driver's feature of the destination count (its options "1" to
// "9").
inline constexpr char kFaxDestinationCountFeature[] = "FaxDestinationCount";

// Adds the fax variant's description source of `data` (data/fax) to the
// installed sample driver of `system`: copied into the driver directory and
// listed among the driver's files. False, with the reason on `err`, when it
// cannot be.
bool InstallFaxVariant(compat::System& system, const std::filesystem::path& data, std::ostream& err);

// The core driver's features of the fax variant: the sample's and the
// variant's own. False, with the reason on `err`, when they do not read.
bool LoadFaxCoreTables(const std::filesystem::path& data, CoreTables& tables, std::ostream& err);

// Destination `index` (from 0) of the host's send list: its name and fax
// number.
std::string FaxDestinationName(int index);
std::string FaxDestinationNumber(int index);

// The send list of `destinations` destinations: the 1,442-byte header
// ("QFAX001", the count, the subject and the note) and one 742-byte entry
// per destination (its number at byte 2, its name at 262, the company at
// 344).
std::vector<BYTE> BuildFaxSendList(int destinations);

// The spool jobs of `printer` (the current System's) from job `firstId` on,
// in the order they were made: the document's own, then the RAW jobs of the
// further destinations. `ended` tells, per job, whether its document was
// ended.
struct FaxSpoolJob {
  DWORD id = 0;
  std::u16string dataType;
  bool ended = false;
  std::vector<BYTE> bytes;
};
std::vector<FaxSpoolJob> FaxSpoolJobs(const std::u16string& printer, DWORD firstId);

// The lines after the print summary: "fax to N destinations: M spool jobs
// on the printer" and one line per job (its id, whose job it is, its
// bytes). 1, with the reason on `err`, when the plug-in did not write one
// ended job per destination.
int ReportFaxJobs(int destinations, const std::vector<FaxSpoolJob>& jobs, std::ostream& out, std::ostream& err);

// --show of a fax: the destination page of the first job (listed before as
// the print's job), then every further job as `kphost show` lists a job,
// with its destination page. 1, with the reason on `err`, when a job does
// not read back.
int ShowFaxJobs(const std::vector<FaxSpoolJob>& jobs, std::ostream& out, std::ostream& err);

// The lines of `job`'s destination page: its document-name record and the
// texts of its text record with their positions (device pixels), as
// "  document name "NAME"" and "  text "TEXT" at X, Y" lines; a line
// "  no fax records" without them.
void ListFaxRecords(const pclxl::Job& job, std::ostream& out);

// The file spool job `k` (from 0) goes to for --out `out`: `out` itself for
// the first, "STEM-<k + 1>EXTENSION" beside it for the others.
std::filesystem::path FaxJobFile(const std::filesystem::path& out, size_t k);

// kphost print --fax-file FILE: the destinations of a fax job as another
// program leaves them for one job, a file in the user's temporary folder
// whose plain name the sample's per-user setting FileNameOneTime holds.
inline constexpr char kOneTimeFaxFileFeature[] = "FileNameOneTime";
inline constexpr char kOneTimeFaxFileName[] = "kphost-fax-destinations.txt";
// The most bytes of destinations a job takes from the file.
inline constexpr size_t kMostOneTimeFaxBytes = 25711;

// Copies host file `file` into the user's temporary folder of the current
// System as kOneTimeFaxFileName; `path` is where it lies there. False, with
// the reason on `err`, when it cannot be read, is empty or larger than
// kMostOneTimeFaxBytes, or cannot be written.
bool PlaceOneTimeFaxFile(const std::filesystem::path& file, std::u16string& path, size_t& bytes, std::ostream& err);

// Whether the file at `path` (of the current System) is still there.
bool OneTimeFaxFileLeft(const std::u16string& path);

// kphost print --fax-cover: the host's own fax library (host/faxlib) as
// the sample's fax library, in the driver directory under the name the
// sample's "*QFaxDLL:" gives; it answers at once with three destinations and
// the data of a cover sheet. The driver is also given its help file, which
// the fax library is told before any of its dialogs.
inline constexpr char16_t kHostFaxLibraryName[] = u"KPFAXLIB.DLL";
inline constexpr char16_t kSampleHelpFileName[] = u"KPSAMPLE.CHM";
inline constexpr int kHostFaxDestinations = 3;

// Installs the built library `built` and the help file; false, with the
// reason on `err`, when they cannot be.
bool InstallHostFaxLibrary(compat::System& system, const std::filesystem::path& built, std::ostream& err);

}  // namespace kphost
