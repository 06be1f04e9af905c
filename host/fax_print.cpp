/*
 * Does the work around a fax job on the sample printer: it prepares the driver, builds the list of
 * destinations and checks what was spooled. InstallFaxVariant, LoadFaxCoreTables and
 * InstallHostFaxLibrary supply the description, feature tables and library, and BuildFaxSendList
 * lays out the destinations as bytes. Afterwards FaxSpoolJobs collects the jobs, ReportFaxJobs
 * counts them against the destinations and ShowFaxJobs parses them again; the last two take a
 * job's position in the list as its destination.
 */
#include "host/fax_print.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/temp_folder.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/show.h"

namespace kphost {
namespace {

constexpr char kFaxDescription[] = "KPSAMPLE_FAX.dxdt";
constexpr char kFaxCoreFeatures[] = "KPSAMPLE_FAX_UNIDRV.features";

// Byte sizes of the list's fixed part and of one destination. Entry i starts at 1442 + 742 * i, so
// a list of two is 2926 bytes long.
constexpr size_t kHeaderBytes = 1442;
constexpr size_t kEntryBytes = 742;

// Writes ASCII text as little-endian UTF-16 by setting only every second byte. The high bytes and
// the closing null are the zeros already in the buffer, so it must be zero-filled. A write past
// the end throws through at(); keeping a text within its field is up to the caller.
void PutText(std::vector<BYTE>& bytes, size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) bytes.at(at + 2 * i) = static_cast<BYTE>(text[i]);
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream all;
  all << file.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

bool InstallFaxVariant(compat::System& system, const std::filesystem::path& data, std::ostream& err) {
  const std::filesystem::path source = data / "fax" / kFaxDescription;
  const std::u16string file = system.driverDirectory() + u"\\" + Kppf::Utf8ToWide(kFaxDescription);
  const std::filesystem::path target = system.MapPath(file);
  std::error_code ec;
  // The write time is kept, as for the sample's files: the description
  // cache stays current while nothing changed.
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::last_write_time(target, std::filesystem::last_write_time(source, ec), ec);
  if (ec) {
    err << "kphost: print: cannot install the fax variant " << source.string() << ": " << ec.message() << "\n";
    return false;
  }
  std::optional<compat::SpoolerDriver> driver = system.spooler().FindDriver(kSampleDriver);
  if (!driver) {
    err << "kphost: print: the sample driver is not installed\n";
    return false;
  }
  // FindDriver hands out a copy, so the added file counts only once AddDriver has registered the
  // driver again.
  driver->dependentFiles.push_back(file);
  if (!system.spooler().AddDriver(*driver)) {
    err << "kphost: print: the sample driver does not take the fax variant's description\n";
    return false;
  }
  return true;
}

bool LoadFaxCoreTables(const std::filesystem::path& data, CoreTables& tables, std::ostream& err) {
  std::string sample, fax, error;
  const std::filesystem::path samplePath = data / "sample" / "KPSAMPLE_UNIDRV.features";
  const std::filesystem::path faxPath = data / "fax" / kFaxCoreFeatures;
  if (!ReadText(samplePath, sample) || !ReadText(faxPath, fax)) {
    err << "kphost: print: cannot read " << samplePath.string() << " and " << faxPath.string() << "\n";
    return false;
  }
  // Without this line break the first line of the fax tables would be joined to the last line of
  // the sample's, as both are parsed as one text with the sample first.
  if (!sample.empty() && sample.back() != '\n') sample += '\n';
  if (ParseCoreTables(sample + fax, tables, error)) return true;
  err << "kphost: print: cannot read the fax variant's core driver features: " << error << "\n";
  return false;
}

std::string FaxDestinationName(int index) { return "Destination " + std::to_string(index + 1); }
std::string FaxDestinationNumber(int index) { return "0100-555-" + std::to_string(1000 + index + 1); }

std::vector<BYTE> BuildFaxSendList(int destinations) {
  // A negative count would turn into a huge size in the cast to size_t below.
  if (destinations < 0) destinations = 0;
  std::vector<BYTE> list(kHeaderBytes + kEntryBytes * static_cast<size_t>(destinations), 0);
  PutText(list, 0, "QFAX001");
  // The count goes in as two bytes, low byte first: 300 gives 44 and 1. Two bytes hold up to
  // 65535.
  list[16] = static_cast<BYTE>(destinations);
  list[17] = static_cast<BYTE>(destinations >> 8);
  PutText(list, 18, "kphost print");
  PutText(list, 100, "The sample page follows.");
  for (int i = 0; i < destinations; ++i) {
    // For the second destination (i = 1) the entry starts at 2184, its number at 2186 and its name
    // at 2446. The third text begins 82 bytes after the name, which leaves the name 40 characters
    // and a null.
    const size_t entry = kHeaderBytes + kEntryBytes * static_cast<size_t>(i);
    PutText(list, entry + 2, FaxDestinationNumber(i));
    PutText(list, entry + 262, FaxDestinationName(i));
    PutText(list, entry + 344, "Kesto Palvane");
  }
  return list;
}

std::vector<FaxSpoolJob> FaxSpoolJobs(const std::u16string& printer, DWORD firstId) {
  std::vector<FaxSpoolJob> jobs;
  const auto state = compat::System::Current().spooler().FindPrinter(printer);
  if (!state) return jobs;
  for (const compat::SpoolerJob& job : state->jobs) {
    // Ids below firstId are left out, so that jobs already on the printer are not taken for
    // destinations.
    if (job.id < firstId) continue;
    jobs.push_back({job.id, job.dataType, job.documentEnded, job.data});
  }
  return jobs;
}

void ListFaxRecords(const pclxl::Job& job, std::ostream& out) {
  if (job.faxRecords.empty()) {
    out << "  no fax records\n";
    return;
  }
  for (const pclxl::FaxRecord& record : job.faxRecords) {
    if (record.kind == pclxl::FaxRecord::Kind::DocumentName) {
      out << "  document name \"" << record.name << "\"\n";
      continue;
    }
    for (const pclxl::FaxTextElement& e : record.elements) {
      if (e.kind != 'd') continue;
      out << "  text \"" << e.text << "\" at " << std::lround(e.x) << ", " << std::lround(e.y) << "\n";
    }
  }
}

int ReportFaxJobs(int destinations, const std::vector<FaxSpoolJob>& jobs, std::ostream& out, std::ostream& err) {
  out << "fax to " << destinations << (destinations == 1 ? " destination: " : " destinations: ") << jobs.size()
      << (jobs.size() == 1 ? " spool job" : " spool jobs") << " on " << Kppf::WideToUtf8(kSamplePrinter) << "\n";
  // The jobs are printed before the verdict, so a failed run still shows which ones there are.
  // Three destinations with two jobs answer 1, and so does a full count with one job not ended.
  bool allEnded = true;
  for (size_t k = 0; k < jobs.size(); ++k) {
    out << "  spool job " << jobs[k].id << ", destination " << k + 1 << " ("
        << (k == 0 ? "the document's own job" : "a further " + Kppf::WideToUtf8(jobs[k].dataType) + " job")
        << "): " << jobs[k].bytes.size() << " bytes" << (jobs[k].ended ? "" : ", not ended") << "\n";
    allEnded = allEnded && jobs[k].ended;
  }
  if (jobs.size() != static_cast<size_t>(destinations) || !allEnded) {
    err << "kphost: print: the plug-in did not write an ended spool job for each of the " << destinations
        << " destinations\n";
    return 1;
  }
  return 0;
}

int ShowFaxJobs(const std::vector<FaxSpoolJob>& jobs, std::ostream& out, std::ostream& err) {
  for (size_t k = 0; k < jobs.size(); ++k) {
    pclxl::Job read;
    pclxl::ReadError error;
    // The result is tested only after the listing, so that whatever was read before the error is
    // still shown. The first job gets only its destination page here, further ones their full
    // listing too.
    const bool ok = pclxl::ReadJob(jobs[k].bytes, read, error);
    if (k > 0) {
      out << "spool job " << k + 1 << " of " << jobs.size() << " (destination " << k + 1 << "):\n";
      ListJob(read, out);
    }
    out << "destination page of spool job " << k + 1 << " (destination " << k + 1 << "):\n";
    ListFaxRecords(read, out);
    if (!ok) {
      err << "kphost: print: spool job " << k + 1 << " does not read back: " << error.Text() << "\n";
      return 1;
    }
  }
  return 0;
}

std::filesystem::path FaxJobFile(const std::filesystem::path& out, size_t k) {
  if (k == 0) return out;
  std::filesystem::path file = out;
  // For `out/fax.prn` and k = 1 this gives `out/fax-2.prn`, with the same number as in the
  // reports; the folder and the extension are kept.
  file.replace_filename(out.stem().string() + "-" + std::to_string(k + 1) + out.extension().string());
  return file;
}

bool PlaceOneTimeFaxFile(const std::filesystem::path& file, std::u16string& path, size_t& bytes, std::ostream& err) {
  std::string text;
  if (!ReadText(file, text)) {
    err << "kphost: print: --fax-file: cannot read " << file.string() << "\n";
    return false;
  }
  if (text.empty() || text.size() > kMostOneTimeFaxBytes) {
    err << "kphost: print: --fax-file: " << file.string() << " holds " << text.size()
        << " bytes; a fax job takes 1 to " << kMostOneTimeFaxBytes << " bytes of destinations\n";
    return false;
  }
  std::u16string folder;
  if (!Kppf::GetUserTempFolder(folder) || folder.empty()) {
    err << "kphost: print: --fax-file: the user has no temporary folder\n";
    return false;
  }
  if (folder.back() != u'\\') folder += u'\\';
  path = folder + compat::Utf8ToUtf16(kOneTimeFaxFileName);
  Kppf::CKpFile target;
  // A short write counts as a failure, since Write has to return the full size. Close comes before
  // the test so that the file is closed on both ways out.
  const bool written = target.Open(reinterpret_cast<LPCWSTR>(path.c_str()), 1) &&
                       target.Write(text.data(), static_cast<DWORD>(text.size())) == text.size();
  target.Close();
  if (!written) {
    err << "kphost: print: --fax-file: cannot write " << compat::Utf16ToUtf8(path) << "\n";
    return false;
  }
  bytes = text.size();
  return true;
}

bool OneTimeFaxFileLeft(const std::u16string& path) {
  // A path that cannot be queried counts as gone, so true means that something was found there.
  return GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str())) != INVALID_FILE_ATTRIBUTES;
}

bool InstallHostFaxLibrary(compat::System& system, const std::filesystem::path& built, std::ostream& err) {
  const std::u16string library = system.driverDirectory() + u"\\" + kHostFaxLibraryName;
  const std::u16string help = system.driverDirectory() + u"\\" + kSampleHelpFileName;
  std::error_code ec;
  std::filesystem::copy_file(built, system.MapPath(library), std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || built.empty()) {
    err << "kphost: print: --fax-cover: cannot install the host's fax library " << built.string() << ": "
        << (ec ? ec.message() : std::string("not built")) << "\n";
    return false;
  }
  {
    std::ofstream file(system.MapPath(help), std::ios::binary | std::ios::trunc);
    file << "The sample printer's help.\n";
    if (!file) {
      err << "kphost: print: --fax-cover: cannot write the driver's help file\n";
      return false;
    }
  }
  // The files are in place before the driver names them. Both go in with one AddDriver call on the
  // copy that FindDriver returned.
  std::optional<compat::SpoolerDriver> driver = system.spooler().FindDriver(kSampleDriver);
  if (!driver) {
    err << "kphost: print: the sample driver is not installed\n";
    return false;
  }
  driver->dependentFiles.push_back(library);
  driver->dependentFiles.push_back(help);
  if (!system.spooler().AddDriver(*driver)) {
    err << "kphost: print: --fax-cover: the sample driver does not take the fax library\n";
    return false;
  }
  return true;
}

}  // namespace kphost
