/*
 * Runs publication against fake status managers bound to printer nodes and checks which node got
 * which value, and what is left in the table afterwards. A typical test adds nodes and jobs, fills
 * rows, publishes once or twice and compares the return value with the values the fakes accepted.
 * The changed marks carry over from one publication to the next inside a test, so the order of the
 * calls is part of what is tested. The port status tests read PortLog instead, where a skipped
 * update shows as a missing entry and a cleared status as an entry of zeros.
 */
#include "jobmon/status/status_publication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "compat/kernel.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using PublicationTest = StatusTest;

// Must share no bit with the port's model mask, otherwise these nodes would get the real values
// and the tests of other models would prove nothing.
constexpr uint64_t kOtherModel = 0x0000000000000100;

// The node may be null, which gives a listed job that has nowhere to send to.
JobNode& AddJob(PortContext& port, DWORD jobId, PrinterNode* node) {
  JobNode* job = AppendJobNode(port, jobId);
  job->node = node;
  return *job;
}

void SetJobRecord(StatusVariable& row, DWORD jobId) {
  PrintingJobInfoRecord r{};
  std::strcpy(r.document, "report");
  r.jobId = jobId;
  // SendingJobInfo takes only the front part of the longer record, 292 of 320 bytes. That works
  // because the document name and the job id are read from the same places in both.
  if (row.size == sizeof(SendingJobInfoRecord))
    SetVariableBytes(&row, &r, sizeof(SendingJobInfoRecord), true);
  else
    SetVariableData(&row, &r, true);
}

TEST_F(PublicationTest, RefusedValueStaysMarkedAndIsSentAgain) {
  AddNode(&fakeA_);
  AddNode(&fakeB_);
  // Refuses once only, so the second round can succeed without any further setup.
  fakeB_.Refuse("PageCount", 1);
  ASSERT_TRUE(SetVariableDword(*port_, "PageCount", 12));
  // The result counts rows, not deliveries: fakeA_ has the value already, yet the row is
  // unfinished because fakeB_ refused it.
  EXPECT_EQ(PublishChangedVariables(*port_), 0);
  EXPECT_EQ(Row("PageCount").changed, 1u);
  EXPECT_EQ(fakeA_.Count("PageCount"), 1u);
  EXPECT_EQ(fakeB_.refused(), std::vector<std::string>{"PageCount"});
  // The whole row is sent again, so fakeA_ gets the value a second time as well.
  EXPECT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_EQ(Row("PageCount").changed, 0u);
  EXPECT_EQ(fakeB_.LastWords("PageCount"), std::vector<DWORD>{12});
  EXPECT_EQ(PublishChangedVariables(*port_), 0);  // nothing left to send
  // The fakes count accepted values only; the refusal of the first round is listed in refused()
  // instead.
  EXPECT_EQ(fakeB_.Count("PageCount"), 1u);
}

TEST_F(PublicationTest, JobRecordsLoseTheirDataPrinterStatusKeepsIt) {
  PrinterNode& node = AddNode(&fakeA_);
  AddJob(*port_, 41, &node);
  StatusVariable& printing = Row("PrintingJobInfo2");
  StatusVariable& sending = Row("SendingJobInfo");
  SetJobRecord(printing, 41);
  SetJobRecord(sending, 41);
  SetWords(0, 0, 0x4000000);
  // Three rows by three routes: PrintingJobInfo2 by the job-information rules, SendingJobInfo to
  // the node of job 41, and PrinterStatus to all nodes.
  EXPECT_EQ(PublishChangedVariables(*port_), 3);
  EXPECT_FALSE(printing.data);
  EXPECT_FALSE(sending.data);
  EXPECT_TRUE(Row("PrinterStatus").data);
  ASSERT_EQ(fakeA_.Last("PrintingJobInfo2").size(), 320u);
  ASSERT_EQ(fakeA_.Last("SendingJobInfo").size(), 292u);
  EXPECT_STREQ(reinterpret_cast<const char*>(fakeA_.Last("SendingJobInfo").data()), "report");
  EXPECT_EQ(fakeA_.LastWords("PrinterStatus"), Words(0, 0, 0x4000000));
}

TEST_F(PublicationTest, JobRecordWaitsForItsJob) {
  PrinterNode& node = AddNode(&fakeA_);
  StatusVariable& printing = Row("PrintingJobInfo2");
  SetJobRecord(printing, 7);
  // An id that isn't listed leaves the record and its mark in place, so it can still go out once
  // the job appears.
  EXPECT_EQ(PublishChangedVariables(*port_), 0);  // no job 7 listed
  EXPECT_TRUE(printing.changed);
  AddJob(*port_, 7, &node);
  fakeA_.Refuse("PrintingJobInfo2");
  // One publication later the record is gone although fakeA_ never accepted it: finding the job
  // settles the record, not the node's answer.
  EXPECT_EQ(PublishChangedVariables(*port_), 1);  // found: published even though refused
  EXPECT_FALSE(printing.data);
  EXPECT_EQ(fakeA_.Count("PrintingJobInfo2"), 0u);
}

TEST_F(PublicationTest, OtherModelReceivesTheNeutralRecord) {
  AddNode(&fakeA_, kSupportedModelMask);
  AddNode(&fakeB_, kOtherModel);
  SetWords(0, 0, 0x4000000);
  ASSERT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_EQ(fakeA_.LastWords("PrinterStatus"), Words(0, 0, 0x4000000));
  // The second word is 0 here and has no bit that would let the real status through to another
  // model.
  EXPECT_EQ(fakeB_.LastWords("PrinterStatus"), Words(0, 512, 0));
  // A silent device is told to every node as it is.
  SetWords(0, kPrinterStatusSilent, 0x8);
  // The silent bit in the second word is one of the pass bits, so fakeB_ gets the third word 0x8
  // as well.
  PublishChangedVariables(*port_);
  EXPECT_EQ(fakeB_.LastWords("PrinterStatus"), Words(0, kPrinterStatusSilent, 0x8));
  // FWStatus has no second word: the neutral record comes in its own size.
  SetVariableDword(*port_, "FWStatus", 172);
  // A 4-byte value has no second word to test. Another model therefore gets the first 4 bytes of
  // {0, 512, 0}, which is 0 and not 172.
  PublishChangedVariables(*port_);
  EXPECT_EQ(fakeA_.LastWords("FWStatus"), std::vector<DWORD>{172});
  EXPECT_EQ(fakeB_.LastWords("FWStatus"), std::vector<DWORD>{0});
}

TEST_F(PublicationTest, UnsupportedPortPublishesTheNeutralStatus) {
  // The port's device is not the supported model (mask 0): every node gets
  // {0, 512, 0} whatever the words say.
  port_->device.modelMask = 0;
  AddNode(&fakeA_, kSupportedModelMask);
  SetWords(0, 0, 0x4000000);
  // Mask 0 shares no bit even with a supported node, and the second word is 0, so no condition for
  // the real value holds.
  PublishChangedVariables(*port_);
  EXPECT_EQ(fakeA_.LastWords("PrinterStatus"), Words(0, 512, 0));
}

TEST_F(PublicationTest, SameModelValuesSkipOtherModels) {
  AddNode(&fakeA_, kSupportedModelMask);
  AddNode(&fakeB_, kOtherModel);
  SetVariableDword(*port_, "PrinterMemory", 131072);
  // Leaving out fakeB_ is not a refusal: the row counts as published and is not kept back for that
  // node.
  EXPECT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_EQ(fakeA_.Count("PrinterMemory"), 1u);
  EXPECT_EQ(fakeB_.Count("PrinterMemory"), 0u);
}

TEST_F(PublicationTest, NodeWithoutManagerFailsTheRoundPublishingOffAccepts) {
  PrinterNode& off = AddNode(&fakeA_);
  off.flags |= kNodePublishOff;
  SetVariableDword(*port_, "IconState", 1);
  // The node with publishing off is the only one, and the row still counts as published.
  EXPECT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_TRUE(fakeA_.accepted().empty());  // accepted without a call

  // The order of the nodes matters: this one stands between the switched-off node and fakeB_, and
  // the round ends when it is reached.
  AddNode(nullptr);  // no status manager
  AddNode(&fakeB_);
  SetVariableDword(*port_, "IconState", 2);
  EXPECT_EQ(PublishChangedVariables(*port_), 0);
  EXPECT_EQ(fakeB_.Count("IconState"), 0u);  // nothing after the unbound node
  // The value stays pending for all nodes, so fakeB_ can get it in a later round once the node in
  // the middle no longer fails.
  EXPECT_EQ(Row("IconState").changed, 1u);
}

TEST_F(PublicationTest, QueueGoesOnceToEachJobsNode) {
  PrinterNode& a = AddNode(&fakeA_);
  PrinterNode& b = AddNode(&fakeB_);
  AddNode(&fakeC_);
  AddJob(*port_, 1, &a);
  // The second job on the same node; it must not lead to a second call.
  AddJob(*port_, 2, &a);
  AddJob(*port_, 3, &b);
  SetPrinterQueue(*port_, 3);
  EXPECT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_EQ(fakeA_.Count("PrinterQueue"), 1u);
  EXPECT_EQ(fakeB_.Count("PrinterQueue"), 1u);
  // The node is in the port's list but has no job, so the queue length isn't sent to it.
  EXPECT_EQ(fakeC_.Count("PrinterQueue"), 0u);
  EXPECT_FALSE(Row("PrinterQueue").data);  // not kept
  // A flag left set here would make the node miss the next queue value.
  EXPECT_EQ(a.flags & kNodeRoundAccepted, 0u);

  AddJob(*port_, 4, nullptr);  // a job without a node fails the round
  SetPrinterQueue(*port_, 4);
  // Nodes a and b do take the value 4 before job 4 is reached; the job without a node then fails
  // the row, which stays marked for another round.
  EXPECT_EQ(PublishChangedVariables(*port_), 0);
  EXPECT_EQ(Row("PrinterQueue").changed, 1u);
}

TEST_F(PublicationTest, CurrentNodeKindGoesToTheCurrentNodeOnly) {
  AddNode(&fakeA_);
  PrinterNode& current = AddNode(&fakeB_);
  ASSERT_TRUE(SetVariableDword(*port_, "JobStatus", kJobStatusStarted));
  // Not sent to any other node in place of the current one; the value waits in the row.
  EXPECT_EQ(PublishChangedVariables(*port_), 0);  // no current node yet
  port_->currentNode = &current;
  EXPECT_EQ(PublishChangedVariables(*port_), 1);
  EXPECT_EQ(fakeA_.Count("JobStatus"), 0u);
  EXPECT_EQ(fakeB_.Count("JobStatus"), 1u);
}

TEST_F(PublicationTest, StatusManagerIsCalledWithThePortSectionHeld) {
  PrinterNode& node = AddNode(&fakeA_);
  AddJob(*port_, 9, &node);
  port_->currentNode = &node;
  // The five values set from here on take different routes (all nodes, current node, job nodes,
  // the job's own node), so the lock is checked on each of them.
  SetWords(0, 0, 1);
  SetVariableDword(*port_, "IconState", 2);
  SetVariableDword(*port_, "JobStatus", 1);
  SetPrinterQueue(*port_, 1);
  SetJobRecord(Row("PrintingJobInfo2"), 9);
  EXPECT_EQ(PublishChangedVariables(*port_), 5);
  PublishAllToNode(*port_, node);
  // Without this check the loop below would also pass if nothing had been received.
  ASSERT_GE(fakeA_.accepted().size(), 5u);
  for (const auto& v : fakeA_.accepted()) EXPECT_TRUE(v.lockHeld) << v.name;
}

TEST_F(PublicationTest, NewNodeReceivesTheFullSet) {
  SetWords(0, 0, 0x4000000);
  SetVariableDword(*port_, "IconState", 1);
  SetVariableDword(*port_, "PrinterMemory", 65536);
  SetVariableDword(*port_, "JobStatus", 1);
  SetPrinterQueue(*port_, 2);                        // flags 0: not in the set
  FindVariable(*port_, "SpooledFileInfo", true);     // never in the set
  SetJobRecord(Row("PrintingJobInfo2"), 3);          // kind 2: not in the set
  PrinterNode& same = AddNode(&fakeA_);
  PrinterNode& other = AddNode(&fakeB_, kOtherModel);
  // Counted from the table with the same conditions that PublishAllToNode applies, so the expected
  // number follows the table when rows are added to it.
  const int inTable = [&] {
    int n = 0;
    for (StatusVariable* r = port_->status.table->rows; r->name; ++r)
      n += (r->flags & kVarSendToNewNode) && r->data && VariableDataSize(*r) != 0 &&
           VariableDataSize(*r) != kVariableSize && std::string(r->name) != "SpooledFileInfo";
    return n;
  }();
  EXPECT_EQ(PublishAllToNode(*port_, same), inTable);
  EXPECT_EQ(fakeA_.Count("PrinterMemory"), 1u);
  // Arrives although no current node is set: the full set gives this kind to the new node
  // directly.
  EXPECT_EQ(fakeA_.Count("JobStatus"), 1u);
  EXPECT_EQ(fakeA_.Count("PrinterQueue"), 0u);
  EXPECT_EQ(fakeA_.Count("SpooledFileInfo"), 0u);
  EXPECT_EQ(fakeA_.Count("PrintingJobInfo2"), 0u);
  // One less because PrinterMemory goes only to nodes of the port's model. PrinterStatus still
  // counts, since its neutral record is accepted.
  EXPECT_EQ(PublishAllToNode(*port_, other), inTable - 1);
  EXPECT_EQ(fakeB_.Count("PrinterMemory"), 0u);
  EXPECT_EQ(fakeB_.LastWords("PrinterStatus"), Words(0, 512, 0));
}

TEST_F(PublicationTest, SnapshotMarksKindsWithBitZeroOrThree) {
  SetWords(0, 0, 0);
  SetVariableDword(*port_, "IconState", 1);
  SetVariableDword(*port_, "PageCount", 1);
  SetVariableDword(*port_, "JobStatus", 1);
  SetPrinterQueue(*port_, 1);
  // Setting a value marks its row, so without this step the marks found below would not prove
  // anything.
  ClearChanged();
  EXPECT_EQ(MarkSnapshotVariablesChanged(*port_->status.table), 1);
  EXPECT_EQ(Row("PrinterStatus").changed, 1u);
  EXPECT_EQ(Row("IconState").changed, 1u);
  EXPECT_EQ(Row("PageCount").changed, 1u);
  EXPECT_EQ(Row("PrinterQueue").changed, 1u);
  // 6 is binary 110 and has neither bit 0 nor bit 3, so the row stays unmarked although it has
  // data.
  EXPECT_EQ(Row("JobStatus").changed, 0u);   // kind 6
  EXPECT_EQ(Row("ServiceTag").changed, 0u);  // no data
}

// --- Port status ----------------------------------------------------------

TEST_F(PublicationTest, PaperOutBecomesAPaperProblem) {
  PrinterNode& node = AddNode(&fakeA_);
  DWORD icon = 0, words[3];
  // Status 28 is carried through the whole chain: it gives 0x4000000 in the third word, which the
  // port status rows turn into a paper problem.
  StatusCodeWords(28, &icon, words);
  EXPECT_EQ(icon, 1u);
  EXPECT_EQ(std::vector<DWORD>(words, words + 3), Words(0, 0, 0x4000000));
  PublishPortStatus(*port_, &node, words);
  ASSERT_EQ(PortLog().size(), 1u);
  EXPECT_EQ(PortLog()[0].status, DWORD{PORT_STATUS_PAPER_PROBLEM});
  EXPECT_EQ(PortLog()[0].severity, DWORD{PORT_STATUS_TYPE_ERROR});
  EXPECT_TRUE(PortLog()[0].text.empty());
  // The severity is also remembered in the port, not only passed to the spooler.
  EXPECT_EQ(port_->status.portStatusSeverity, 1u);
  // With no job listed and the tray empty it is told as paper out.
  port_->status.idlePaperOut = TRUE;
  // The same words now end differently, because 0x4000000 is replaced by 0x800000 before the
  // lookup.
  PublishPortStatus(*port_, &node, words);
  EXPECT_EQ(PortLog().back().status, DWORD{PORT_STATUS_PAPER_OUT});
}

TEST_F(PublicationTest, PortStatusAdjustsOfflineAndTonerWhileNotBusy) {
  PrinterNode& node = AddNode(&fakeA_);
  struct Case {
    DWORD word2;
    BOOL busy;
    DWORD status, severity;
  } cases[] = {
      {0x2, FALSE, 8, 2},      // offline → 0x800
      {0x2, TRUE, 10, 2},      // busy: as it is
      {0x20000, FALSE, 8, 2},  // → 0x800
      {0x4000, FALSE, 8, 2},   // toner low → 0x80000
      {0x4000, TRUE, 6, 2},    // busy: as it is
      {0x0, FALSE, 0, 0},      // no row applies
  };
  for (const Case& c : cases) {
    port_->status.deviceBusy = c.busy;
    const DWORD words[3] = {0, 0, c.word2};
    PublishPortStatus(*port_, &node, words);
    // Guards the back() calls below, which must not be made on an empty log. Each case adds an
    // entry, even the one without a matching row, so back() belongs to the current case.
    ASSERT_FALSE(PortLog().empty());
    EXPECT_EQ(PortLog().back().status, c.status) << std::hex << c.word2 << " " << c.busy;
    EXPECT_EQ(PortLog().back().severity, c.severity) << std::hex << c.word2 << " " << c.busy;
  }
}

TEST_F(PublicationTest, StatusNotUnderstoodIsNeverAPortStatus) {
  PrinterNode& node = AddNode(&fakeA_);
  DWORD icon = 0, words[3];
  StatusCodeWords(kStatusNotUnderstood, &icon, words);
  EXPECT_EQ(std::vector<DWORD>(words, words + 3), Words(0x80000, 0x200, 0));
  // The 0x80000 in the first word stops the call before the mutex is taken. The log stays empty,
  // whereas a status without a matching row would add an entry of zeros.
  PublishPortStatus(*port_, &node, words);
  SetWords(words[0], words[1], words[2]);
  // The same words again, this time read from the table and offered to every node.
  PublishPortStatusAll(*port_);
  EXPECT_TRUE(PortLog().empty());
}

TEST_F(PublicationTest, PortStatusNeedsABoundNodeOfThePortsModel) {
  const DWORD words[3] = {0, 0, 0x4000000};
  PrinterNode& unbound = AddNode(nullptr);
  // Without a manager handle, and in the next call without a node, nothing is written at all, not
  // even a cleared status.
  PublishPortStatus(*port_, &unbound, words);
  PublishPortStatus(*port_, nullptr, words);
  EXPECT_TRUE(PortLog().empty());

  // The port's first node is of another model: the status is cleared.
  unbound.modelMask = kOtherModel;
  PrinterNode& bound = AddNode(&fakeA_);
  // The node passed in is of the port's model, but the lookup asks the first node in the list. The
  // call is made all the same and writes 0, 0 instead of the paper problem.
  PublishPortStatus(*port_, &bound, words);
  ASSERT_EQ(PortLog().size(), 1u);
  EXPECT_EQ(PortLog()[0].status, 0u);
  EXPECT_EQ(PortLog()[0].severity, 0u);
}

TEST_F(PublicationTest, BusyMutexSkipsTheUpdate) {
  PrinterNode& node = AddNode(&fakeA_);
  const DWORD words[3] = {0, 0, 0x4000000};
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The mutex has to be held by a second thread: a Windows mutex can be taken again by the thread
  // that owns it, so holding it here would not make it busy.
  std::thread other([&] {
    // Created as owned, so the mutex is already taken when the event below is set.
    HANDLE m = CreateMutexW(nullptr, TRUE, kSetPortMutexName);
    SetEvent(taken);
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(m);
    CloseHandle(m);
  });
  ASSERT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
  // Returns at once. A version that waited would hang here, because the other thread lets go only
  // after the event that is set further down.
  PublishPortStatus(*port_, &node, words);
  EXPECT_TRUE(PortLog().empty());
  SetEvent(release);
  // Joining makes sure that the mutex has been released before the next attempt.
  other.join();
  PublishPortStatus(*port_, &node, words);  // free again
  EXPECT_EQ(PortLog().size(), 1u);
  CloseHandle(taken);
  CloseHandle(release);
}

}  // namespace
}  // namespace jobmon::testing
