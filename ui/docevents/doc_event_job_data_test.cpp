// The job data the job object hands the render plug-in: its items, and the
// road it takes (the escape on the DC, the job-information file, the
// separate job) by process, phase, printer and system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/combase.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/wmi.h"
#include "compat/winddiui.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/temp_folder.h"
#include "ui/docevents/data_job.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/job_info_file.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/secret_memory.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/job_data_block_reader.h"

namespace {

using sheetui::testing::DocEventTest;
using sheetui::testing::JobDataItem;
using sheetui::testing::ReadJobDataBlock;

// The items of a sample job under the Unidrv core, in their order: the job
// information, the device options, the header/footer record and the page
// marks (no cover sheet, and the stand-in render device has no attribute
// block to give).
const std::vector<int32_t> kUnidrvJobItems = {sheetui::kJobDataJobInfo, sheetui::kJobDataFeatureOptions,
                                              sheetui::kJobDataHeaderFooter, sheetui::kJobDataPageMarks};

// Keeps the block's order and any duplicates, so comparing the result with a list checks the
// sequence as well as the presence of the items.
std::vector<int32_t> Ids(const std::vector<JobDataItem>& items) {
  std::vector<int32_t> ids;
  for (const JobDataItem& item : items) ids.push_back(item.id);
  return ids;
}

// Built from the byte range and not from a C string, so the NULs inside an option list survive.
std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Returns the first match as a pointer into `items`, so the vector must outlive it; null when the
// id is absent.
const JobDataItem* Find(const std::vector<JobDataItem>& items, int32_t id) {
  for (const JobDataItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// Reads back what a printed document left behind: the block the fake render device received, the
// job-information file in the temp folder and the spooler's job list. The tests print through the
// fixture and then compare these three to tell which road was taken.
class JobDataTest : public DocEventTest {
 protected:
  // A block that does not parse marks the test as failed but does not stop it, so callers check
  // the ids before they index the result.
  std::vector<JobDataItem> Items(const std::vector<BYTE>& block) {
    std::vector<JobDataItem> items;
    std::string error;
    EXPECT_TRUE(ReadJobDataBlock(block, items, error)) << error;
    return items;
  }
  std::u16string TempFolder() {
    std::u16string folder;
    EXPECT_TRUE(Kppf::GetUserTempFolder(folder));
    return folder;
  }
  // Builds the path from the same name function and temp folder as the code under test. It
  // therefore shows whether a file was written for this job, not whether its name is right.
  std::u16string JobInfoFile(DWORD job) {
    std::u16string name;
    EXPECT_EQ(sheetui::GetJobInfoFileName(printer_, job, name), S_OK);
    return TempFolder() + name;
  }
  // A copy of the list at this moment, so a count taken before a print can be compared with one
  // taken after it.
  std::vector<compat::SpoolerJob> Jobs() { return sys_->spooler().FindPrinter(sheetui::testing::kSamplePrinterName)->jobs; }
};

TEST_F(JobDataTest, TheBlockCarriesTheJobInformationAndTheDeviceOptions) {
  Prepare();
  const int job = PrintDocument();
  ASSERT_EQ(render_.devices.size(), 1u);
  ASSERT_EQ(render_.devices[0].jobData.size(), 1u);
  const std::vector<JobDataItem> items = Items(render_.devices[0].jobData[0]);
  // Asserted before anything else because items[0] is read as the job information below.
  ASSERT_EQ(Ids(items), kUnidrvJobItems);
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
  ASSERT_TRUE(table.Parse(items[0].data.data(), items[0].data.size()));
  int32_t id = 0;
  EXPECT_TRUE(table.GetInt32(Kppf::kJobInfoJobId, id));
  // The id in the table equals the one StartDocW returned, so the table was serialised after the
  // job got its number.
  EXPECT_EQ(id, job);
  EXPECT_EQ(table.GetString(Kppf::kJobInfoPrinterName), "KP Sample");
  EXPECT_EQ(table.GetString(Kppf::kJobInfoDocumentName), "report");
  EXPECT_EQ(table.GetString(Kppf::kJobInfoJobType), "NormalPrint");
  // The device options: keyword NUL option NUL ..., one more NUL.
  const JobDataItem* options = Find(items, sheetui::kJobDataFeatureOptions);
  ASSERT_NE(options, nullptr);
  const std::string list = Text(options->data);
  // The NULs are appended as characters, since a literal with a NUL inside would be cut off at it
  // on conversion to a string.
  EXPECT_NE(list.find(std::string("Finisher") + '\0' + "None" + '\0'), std::string::npos);
  EXPECT_NE(list.find(std::string("HardDisk") + '\0'), std::string::npos);
  // The special pages go with the document settings outside the DEVMODE:
  // here the empty list, its 8283 bytes in hexadecimal.
  EXPECT_NE(list.find(std::string("SpecialPagesSummary") + '\0' + std::string(2 * 8283, '0') + '\0'),
            std::string::npos);
  EXPECT_EQ(list.find("JobType"), std::string::npos) << "a DEVMODE feature is no device option";
  // Guards the substr below: with fewer than two bytes, size() - 2 would wrap around to a huge
  // position.
  ASSERT_GE(list.size(), 2u);
  // The first of the two NULs ends the last option, the second ends the list.
  EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
}

// With these features taken out nothing qualifies, CollectFeatureOptions returns false, and the
// item is missing altogether instead of carrying a lone NUL. The other items keep their order.
TEST_F(JobDataTest, WithoutDeviceOptionsTheBlockHasNoOptionItem) {
  Prepare(false, "", {"HardDisk", "RamDisk", "DuplexOption", "InstalledMemory", "SecurePrintPassword", "Finisher",
                      "AccountingSystem", "AccountIDSelection", "SpecialPagesSummary"});
  PrintDocument();
  ASSERT_EQ(render_.devices[0].jobData.size(), 1u);
  const std::vector<JobDataItem> items = Items(render_.devices[0].jobData[0]);
  ASSERT_EQ(Ids(items), (std::vector<int32_t>{sheetui::kJobDataJobInfo, sheetui::kJobDataHeaderFooter,
                                              sheetui::kJobDataPageMarks}));
}

// The roads of the job data by where the document events run and what the
// printer and the system are.
TEST_F(JobDataTest, TheJobDataTakesTheRoadOfItsProcessPrinterAndSystem) {
  enum class Road { Escape, File, SeparateJob };
  // How the management service answers: None lists feature 2, One lists feature 130, which the
  // cases expect to be found, and Failing makes the query itself fail.
  enum class Wmi { None, One, Failing };
  struct Case {
    const char* what;
    bool host32;
    bool confirmed;  // the render plug-in confirms the DC (phase 3)
    bool sharedNetwork;
    bool vista;
    DWORD emfDespooling;  // 0: the value is absent
    Wmi wmi;
    Road road;
  };
  // The rows follow the questions of SendJobData and CanWriteJobInfoFile in their order. The first
  // two keep a shared network printer, despooling and the server feature, which would rule the
  // file out, and still expect the escape: the process and the phase decide first. The local
  // printer keeps despooling and the feature too, yet takes the file, because its attributes
  // settle the matter.
  const std::vector<Case> cases = {
      {"in the application's process", false, true, true, true, 1, Wmi::One, Road::Escape},
      {"32-bit host, not confirmed", true, false, true, true, 1, Wmi::One, Road::Escape},
      {"32-bit host, a local printer", true, true, false, true, 1, Wmi::One, Road::File},
      {"shared network printer, before Vista", true, true, true, false, 0, Wmi::None, Road::SeparateJob},
      {"shared network printer, metafiles despooled on the server", true, true, true, true, 1, Wmi::None,
       Road::SeparateJob},
      {"shared network printer, no server feature", true, true, true, true, 0, Wmi::None, Road::File},
      {"shared network printer, the server feature installed", true, true, true, true, 0, Wmi::One,
       Road::SeparateJob},
      {"shared network printer, the management service failing", true, true, true, true, 0, Wmi::Failing,
       Road::SeparateJob},
  };
  Prepare();
  auto wmi = compat::TestWmi::Install(*sys_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render_.devices.clear();
    sys_->debugOutput().Clear();
    wmi->setServerFeatures(c.wmi == Wmi::One ? std::vector<LONG>{130} : std::vector<LONG>{2});
    wmi->setFailure(compat::TestWmi::Step::Query, c.wmi == Wmi::Failing ? std::optional<HRESULT>(WBEM_E_FAILED)
                                                                        : std::nullopt);
    compat::OsVersionSettings version = sys_->osVersion();
    // 10.0 counts as Vista or later and 5.1 as earlier; Vista itself is 6.0.
    version.major = c.vista ? 10 : 5;
    version.minor = c.vista ? 0 : 1;
    sys_->setOsVersion(version);
    // The host detection caches its answers, so without this a case could still see the version
    // set for the one before it.
    Kppf::ResetHostDetectionCaches();
    sys_->spooler().EditPrinter(sheetui::testing::kSamplePrinterName, [&](compat::SpoolerPrinter& p) {
      p.attributes = c.sharedNetwork ? PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL;
    });
    // The value stays on the printer from one case to the next, so a case with 0 has to delete it.
    // That result is not checked, as the value may already be absent.
    if (c.emfDespooling) {
      DWORD value = c.emfDespooling;
      ASSERT_EQ(SetPrinterDataExW(printer_, reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                                  reinterpret_cast<LPCWSTR>(u"EMFDespoolingSetting"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof value),
                ERROR_SUCCESS);
    } else {
      DeletePrinterDataExW(printer_, reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                           reinterpret_cast<LPCWSTR>(u"EMFDespoolingSetting"));
    }
    // Unset, the fake render plug-in confirms the DC as it does by default; with 0 it does not,
    // the job object stays out of phase 3 and the escape is used even in the 32-bit host.
    render_.jobDataState.reset();
    if (!c.confirmed) render_.jobDataState = 0;
    // The 32-bit host is switched on for this one print and off again before any check, so a
    // failing assertion cannot leave it on for later code.
    sys_->printerDcs().SetPrintHost32(c.host32);
    const size_t jobsBefore = Jobs().size();
    const int job = PrintDocument();
    sys_->printerDcs().SetPrintHost32(false);
    ASSERT_GT(job, 0);
    const std::u16string file = JobInfoFile(static_cast<DWORD>(job));
    const std::filesystem::path host = sys_.Host(file);
    const bool fileWritten = std::filesystem::exists(host);
    const std::vector<compat::SpoolerJob> jobs = Jobs();
    // The application's own document adds one job on every road, so a separate job shows as two
    // more: from 3 jobs before to 5 after.
    const bool separate = jobs.size() == jobsBefore + 2;
    EXPECT_EQ(render_.devices[0].jobData.size(), c.road == Road::Escape ? 1u : 0u);
    EXPECT_EQ(fileWritten, c.road == Road::File);
    EXPECT_EQ(separate, c.road == Road::SeparateJob);
    if (fileWritten) {
      // The block itself, readable by its owner alone.
      const std::string bytes = compat::testing::ReadFileBytes(host);
      EXPECT_EQ(Ids(Items(std::vector<BYTE>(bytes.begin(), bytes.end()))), kUnidrvJobItems);
      const auto perms = std::filesystem::status(host).permissions();
      EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                std::filesystem::perms::none);
      // Nothing despools this job here, so the test itself has to clear the file away.
      std::filesystem::remove(host);
    }
    if (separate) {
      // The separate job is started while the application's StartDocW is still running, after that
      // job got its id, so it is the last in the list.
      const compat::SpoolerJob& data = jobs.back();
      EXPECT_EQ(data.document, u"KP Sample");
      EXPECT_EQ(data.dataType, u"emf");
      EXPECT_EQ(data.priority, 99u);
      // Device 0 is the application's DC and device 1 the one made for the separate job.
      ASSERT_EQ(render_.devices.size(), 2u);
      const auto& device = render_.devices[1];
      ASSERT_EQ(device.jobDataFiles.size(), 1u);
      // The separate job passes a bare file name. With the temp folder in front it is the path the
      // file road would have used, although no file was written by the print process here.
      EXPECT_EQ(TempFolder() + device.jobDataFiles[0], file);
      ASSERT_EQ(device.jobData.size(), 1u);
      EXPECT_EQ(Ids(Items(device.jobData[0])), kUnidrvJobItems);
      // The file name (its NUL included) goes before the block.
      std::vector<ULONG> codes = render_.Codes(1);
      const auto name = std::find(codes.begin(), codes.end(), sheetui::kEscOpenJobDataFile);
      ASSERT_NE(name, codes.end());
      // The block must be the very next escape after the name, with nothing sent in between.
      EXPECT_EQ(*(name + 1), sheetui::kEscJobData);
      // Two bytes for each UTF-16 unit and one more unit for the NUL: a name of 10 units makes 22
      // bytes.
      EXPECT_EQ(device.escapes[static_cast<size_t>(name - codes.begin())].input.size(),
                2 * (device.jobDataFiles[0].size() + 1));
    }
    EXPECT_EQ(sys_->com().TotalInitializeCount(), 0) << "COM left initialised";
    EXPECT_EQ(wmi->liveObjects(), 0);
    const bool wmiFailed = sys_->debugOutput().Joined().find(u"WMI interface called failed.") != std::u16string::npos;
    // The message belongs to the last question asked, so every earlier one must have let the job
    // through: 32-bit host, confirmed DC, shared network printer, Vista or later, no despooling.
    // Among the cases just the last row gets that far and fails.
    EXPECT_EQ(wmiFailed, c.wmi == Wmi::Failing && c.host32 && c.confirmed && c.sharedNetwork && c.vista &&
                             c.emfDespooling == 0);
  }
}

// The separate job is made inside the application's StartDocW, so its failure has to stay there:
// the application's document must still start and get its job.
TEST_F(JobDataTest, TheSeparateJobsDcIsDeletedWithoutEndDocWhenItsPageFails) {
  Prepare();
  sys_->spooler().EditPrinter(sheetui::testing::kSamplePrinterName, [](compat::SpoolerPrinter& p) {
    p.attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  });
  compat::OsVersionSettings version = sys_->osVersion();
  // A system before Vista with a shared network printer makes CanWriteJobInfoFile answer no, which
  // forces the separate job.
  version.major = 5;
  sys_->setOsVersion(version);
  Kppf::ResetHostDetectionCaches();
  sys_->printerDcs().SetPrintHost32(true);
  const HDC dc = Create();
  // Taken after the application's DC was created, so the events counted from here hold the
  // creation and deletion of the separate job's DC alone.
  const size_t firstDc = driver_->events.size();
  compat::SpoolerDocumentFaults faults;
  // The application starts no page of its own while the fault is set, so the refused page is the
  // separate job's.
  faults.startPageError = ERROR_NOT_ENOUGH_MEMORY;
  sys_->spooler().SetDocumentFaults(sheetui::testing::kSamplePrinterName, faults);
  const size_t jobs = Jobs().size();
  ASSERT_GT(StartDocument(dc), 0);
  // The separate job's DC: made, its document started, its page refused,
  // deleted without ENDDOC (its document and job are dropped with it).
  std::vector<int> codes;
  for (size_t i = firstDc; i < driver_->events.size(); ++i) codes.push_back(driver_->events[i].event);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DOCUMENTEVENT_DELETEDC), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DOCUMENTEVENT_CREATEDCPRE), 1);
  EXPECT_EQ(Jobs().size(), jobs + 1) << "only the application's job";
  // The second device exists, but the page failed before the block was sent on it.
  EXPECT_TRUE(render_.devices[1].jobData.empty());
  // Cleared before the application's document ends, so the fault is not met by anything but the
  // separate job.
  sys_->spooler().SetDocumentFaults(sheetui::testing::kSamplePrinterName, {});
  EndDoc(dc);
  DeleteDC(dc);
}

// Each call is wrong in one respect, and each must fail before a job reaches the spooler; the job
// count is compared after the DC calls and again after the print calls.
TEST_F(JobDataTest, ADevmodeWithoutALoadableSectionMakesNoSeparateJob) {
  Prepare();
  std::vector<BYTE> bare(devmode_.begin(), devmode_.begin() + sizeof(DEVMODEW));
  // The DEVMODE is cut to its public part, and the size of the private part is set to match, so
  // there is no section to load.
  reinterpret_cast<DEVMODEW*>(bare.data())->dmDriverExtra = 0;
  const size_t jobs = Jobs().size();
  EXPECT_EQ(sheetui::CreateDataJobDC(printer_, reinterpret_cast<const DEVMODEW*>(bare.data()), 3), nullptr);
  std::vector<BYTE> broken = devmode_;
  broken[sizeof(DEVMODEW) + Uni().PrivateLength() + 4] ^= 0xFF;  // the section's signature
  EXPECT_EQ(sheetui::CreateDataJobDC(printer_, reinterpret_cast<const DEVMODEW*>(broken.data()), 3), nullptr);
  // The DEVMODE is the good one here, so the refusal comes from the core driver number: 7 in place
  // of the 3 used above.
  EXPECT_EQ(sheetui::CreateDataJobDC(printer_, reinterpret_cast<const DEVMODEW*>(devmode_.data()), 7), nullptr)
      << "an unknown core driver";
  EXPECT_EQ(Jobs().size(), jobs);
  // The content does not matter: the first call fails on its DEVMODE, the second on the empty
  // block.
  const BYTE block[28] = {};
  sheetui::DataJobInput input{printer_, 3, 1, reinterpret_cast<const DEVMODEW*>(bare.data())};
  EXPECT_EQ(sheetui::PrintDataJob(input, sizeof block, block), E_FAIL);
  input.devmode = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  EXPECT_EQ(sheetui::PrintDataJob(input, 0, nullptr), E_FAIL);
  EXPECT_EQ(Jobs().size(), jobs);
}

// Every wiped buffer, and whether one held anything but zeros.
struct Released {
  // The hook is a plain function pointer without a context argument, so the counts have to be
  // static; a test sets them to zero before each use.
  static inline size_t buffers = 0;
  static inline size_t nonZero = 0;
  static void Hook(const BYTE* bytes, size_t size) {
    ++buffers;
    // The comparison adds 1 for each byte that is not zero, so the total counts bytes and not
    // buffers.
    for (size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
  }
};

TEST_F(JobDataTest, TheJobDatasBuffersAreWipedOnEveryRoad) {
  Prepare();
  // Without the 32-bit host the job data goes by the escape, with it by the job-information file.
  for (bool host32 : {false, true}) {
    Released::buffers = Released::nonZero = 0;
    // Installed around the print alone and taken out before the checks, so buffers released
    // elsewhere are not counted.
    sheetui::SetSecretReleaseHookForTesting(&Released::Hook);
    sys_->printerDcs().SetPrintHost32(host32);
    const int job = PrintDocument();
    sys_->printerDcs().SetPrintHost32(false);
    sheetui::SetSecretReleaseHookForTesting(nullptr);
    // A lower bound, so that a further wiped buffer does not break the test. Without it the check
    // for zeros would also pass if nothing had been wiped at all.
    EXPECT_GE(Released::buffers, 4u) << "the serialised table, the items and the block";
    EXPECT_EQ(Released::nonZero, 0u);
    // On the escape road there is no such file, and remove then just returns false.
    std::filesystem::remove(sys_.Host(JobInfoFile(static_cast<DWORD>(job))));
  }
}


using sheetui::testing::AnyFileHolds;

// A job-information file that the render plug-in never reads, because its
// document never ended (cancelled, or its DC deleted with it open), goes
// with the job; one whose document ended stays for the despool.
TEST_F(JobDataTest, AnUnreadJobInformationFileGoesWhenItsJobEndsUnfinished) {
  // DeletedOpen has no branch of its own below: the document is left open and DeleteDC is the one
  // call that finishes it.
  enum class End { Ended, Aborted, DeletedOpen, NextDocument };
  Prepare();
  for (End end : {End::Ended, End::Aborted, End::DeletedOpen, End::NextDocument}) {
    SCOPED_TRACE(static_cast<int>(end));
    sys_->printerDcs().SetPrintHost32(true);
    const HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const int job = StartDocument(dc);
    ASSERT_GT(job, 0);
    // Taken while the document is open: this proves that there was a file, without which its
    // absence later would mean nothing.
    const std::filesystem::path file = sys_.Host(JobInfoFile(static_cast<DWORD>(job)));
    ASSERT_TRUE(std::filesystem::exists(file)) << "the file road was taken";
    StartPage(dc);
    EndPage(dc);
    // Stays 0 unless a second document is started, and so also tells the cleanup whether there is
    // a second file.
    int next = 0;
    if (end == End::Ended) EndDoc(dc);
    if (end == End::Aborted) AbortDoc(dc);
    if (end == End::NextDocument) {
      // The application gives the first document up and starts another on
      // the same DC.
      AbortDoc(dc);
      next = StartDocument(dc);
      ASSERT_GT(next, 0);
      // Checked before EndDoc and DeleteDC, so it is the start of the second document that removed
      // the first one's file.
      EXPECT_FALSE(std::filesystem::exists(file)) << "the given-up document's file goes when the next starts";
      EndDoc(dc);
    }
    // The driver does not ask for ABORTDOC: a cancelled document's file
    // goes when its DC does (or the DC's next document starts).
    if (end == End::Ended) EXPECT_TRUE(std::filesystem::exists(file)) << "before the DC is deleted";
    DeleteDC(dc);
    sys_->printerDcs().SetPrintHost32(false);
    // True for the ended document alone; in the other three rounds the file must be gone by the
    // time the DC is.
    EXPECT_EQ(std::filesystem::exists(file), end == End::Ended);
    std::filesystem::remove(file);
    // The second document did end, so its file stays by the same rule and is removed here.
    if (next) std::filesystem::remove(sys_.Host(JobInfoFile(static_cast<DWORD>(next))));
    sys_->printerDcs().Despool(sheetui::testing::kSamplePrinterName);
  }
}

// A secure-print job's passcode travels in the job information on every
// road, and no log or other file keeps it, with the debug and trace logs
// on; the job-information file, once read, leaves nothing behind.
TEST_F(JobDataTest, NoLogKeepsTheSecurePrintPasscodeOnAnyRoad) {
  enum class Road { Escape, File, SeparateJob };
  // The value is searched for in whole files, so it should be one that does not turn up there by
  // chance.
  const std::string passcode = "73915";
  Prepare();
  const std::filesystem::path config = sys_.Host(u"C:\\data\\log.cfg");
  std::filesystem::create_directories(config.parent_path());
  compat::testing::WriteHostFile(config, "[Log]\r\nLog=0xFFFFFFFF\r\n");
  // The log is closed, pointed at the new configuration and opened again in this order, so that
  // InitDebugLog works from that path.
  Kppf::CloseDebugLog();
  Kppf::SetDebugLogConfigPath(u"C:\\data\\log.cfg");
  Kppf::InitDebugLog();
  // With the logs off the searches below would pass without testing anything, so the test stops
  // here if they did not come on.
  ASSERT_NE(Kppf::GetDebugLogSwitches(), 0u);
  Kppf::SetTraceLogThreshold(Kppf::kTraceInfo);
  ASSERT_TRUE(Kppf::SetTraceLogBaseName(u"docevents"));
  // The secure-print job as the printing preferences and the passcode
  // prompt leave it.
  const std::vector<BYTE> secureJob = DevmodeWith({{"HardDisk", "True"},
                                                   {"JobType", "SecurePrint"},
                                                   {"SecurePrintUserID", "ann"},
                                                   {"SecurePrintPasscode", passcode}});
  const std::vector<BYTE> plainJob = devmode_;
  // The documents below print with devmode_, so the secure job is put in its place for the three
  // rounds and the plain one is restored afterwards.
  devmode_ = secureJob;
  for (Road road : {Road::Escape, Road::File, Road::SeparateJob}) {
    SCOPED_TRACE(static_cast<int>(road));
    render_.devices.clear();
    sys_->debugOutput().Clear();
    compat::OsVersionSettings version = sys_->osVersion();
    // A round gets its road from three settings: Escape from a host that is not 32-bit, File from
    // the 32-bit host with a local printer, SeparateJob from that host with a shared network
    // printer and a system before Vista.
    version.major = road == Road::SeparateJob ? 5 : 10;
    sys_->setOsVersion(version);
    Kppf::ResetHostDetectionCaches();
    sys_->spooler().EditPrinter(sheetui::testing::kSamplePrinterName, [&](compat::SpoolerPrinter& p) {
      p.attributes = road == Road::SeparateJob ? PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK
                                               : PRINTER_ATTRIBUTE_LOCAL;
    });
    sys_->printerDcs().SetPrintHost32(road != Road::Escape);
    const int job = PrintDocument();
    sys_->printerDcs().SetPrintHost32(false);
    ASSERT_GT(job, 0);

    // The block that went, wherever it went.
    std::vector<BYTE> block;
    const std::filesystem::path file = sys_.Host(JobInfoFile(static_cast<DWORD>(job)));
    if (road == Road::Escape) {
      // Exactly one block is expected, so a second send on the same DC would fail the test as
      // well.
      ASSERT_EQ(render_.devices[0].jobData.size(), 1u);
      block = render_.devices[0].jobData[0];
    } else if (road == Road::File) {
      ASSERT_TRUE(std::filesystem::exists(file));
      const std::string bytes = compat::testing::ReadFileBytes(file);
      block.assign(bytes.begin(), bytes.end());
      // Read by the render plug-in at despool, which deletes it.
      std::filesystem::remove(file);
    } else {
      ASSERT_EQ(render_.devices.size(), 2u);
      ASSERT_EQ(render_.devices[1].jobData.size(), 1u);
      block = render_.devices[1].jobData[0];
    }
    const std::vector<JobDataItem> items = Items(block);
    const JobDataItem* info = Find(items, sheetui::kJobDataJobInfo);
    ASSERT_NE(info, nullptr);
    Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
    ASSERT_TRUE(table.Parse(info->data.data(), info->data.size()));
    EXPECT_EQ(table.GetString(Kppf::kJobInfoJobType), "SecurePrint");
    // Shows that the passcode really passed through this road; otherwise finding it nowhere would
    // prove nothing.
    EXPECT_EQ(table.GetString(Kppf::kJobInfoSecurePasscode), passcode) << "the job carries its passcode";

    // The job-information file rightly holds the passcode while it waits, so it has to be gone
    // before the search of all files begins.
    EXPECT_FALSE(std::filesystem::exists(file));
    std::string where;
    EXPECT_FALSE(AnyFileHolds(sys_->root(), passcode, where)) << where;
    const std::u16string debug = sys_->debugOutput().Joined();
    // The passcode is plain digits, so widening it character by character gives the same text in
    // UTF-16.
    EXPECT_EQ(debug.find(std::u16string(passcode.begin(), passcode.end())), std::u16string::npos);
  }
  devmode_ = plainJob;
  // The log settings outlive the test's own objects, so they are turned off again for the tests
  // that follow.
  Kppf::SetTraceLogThreshold(Kppf::kTraceNone);
  Kppf::CloseDebugLog();
}

}  // namespace
