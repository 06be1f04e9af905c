// The writer's output read back by the PCL XL reader of the host, which was
// written apart from the writer: a job's stream header, session, comments,
// page starts with a form overlay, pass-through data and the session's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"
#include "render/job/job_controller.h"
#include "render/job/work_files.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_start.h"
#include "render/pclxl/stream_encoder.h"
#include "render/pclxl/stream_header.h"
#include "render/testing/fake_form_folder_model.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace render {
namespace {

namespace pclxl = kphost::pclxl;

class StreamReaderTest : public testing::PclXlStreamTest {
 protected:
  void SetUp() override {
    testing::PclXlStreamTest::SetUp();
    auto model = std::make_unique<testing::FakeFormFolderModel>();
    model_ = model.get();
    UseModel(std::move(model));
    model_->values[20] = 600;
    model_->values[21] = 600;
    model_->values[1336] = 1;
    model_->values[8205] = 0x02010000;
    sys_->clock().SetVirtual();
  }
  pclxl::Job ReadBack() {
    const std::vector<BYTE> bytes = Printed();
    pclxl::Job job;
    pclxl::ReadError error;
    EXPECT_TRUE(pclxl::ReadJob(bytes, job, error)) << error.Text();
    return job;
  }

  testing::FakeFormFolderModel* model_ = nullptr;
};

TEST_F(StreamReaderTest, AJobWithAFormOverlayReadsBackOperatorByOperator) {
  std::vector<BYTE> form(3000);
  for (size_t i = 0; i < form.size(); ++i) form[i] = static_cast<BYTE>(i * 7);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr));
  HANDLE file = OpenWorkFile(u"C:\\Forms\\logo.frm", kWorkFileCreate);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteWorkFile(file, form.data(), static_cast<DWORD>(form.size()), &written));
  CloseHandle(file);
  model_->texts[kDdmOverlayFormName] = u"logo";
  Pdev()->JobSettings.formOverlayOn = 1;
  Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted;
  Pdev()->JobPage.directionCode = 1;

  int result = LogComment(Pdev(), nullptr, kLogStartTick);
  result |= PclXlStreamHeader(Pdev());
  result |= EmitBeginSession(Pdev());
  result |= JobIdComment(Pdev());
  const float a4[2] = {210.0f, 297.0f};
  result |= DownloadFormMacro(Pdev(), 0x32, 1, 2, a4);
  const BYTE passThrough[] = {0x03, 0x00, 'P', 'J', 'L'};
  result |= EmitPassThrough(Pdev(), sizeof passThrough, passThrough) == 3 ? 0 : -1;
  result |= EmitByte(Pdev(), kOpEndPage);
  Pdev()->JobPage.physicalPageIndex = 1;
  result |= DownloadFormMacro(Pdev(), 0x01, -1, kMediaSizeCustom, a4);
  result |= EmitByte(Pdev(), kOpEndPage);
  result |= LogComment(Pdev(), kLogEndJob, kLogElapsed);
  result |= EmitByte(Pdev(), kOpCloseDataSource);
  result |= EmitByte(Pdev(), kOpEndSession);
  ASSERT_EQ(result, 0);

  const pclxl::Job job = ReadBack();
  EXPECT_EQ(pclxl::testing::StructureFaults(job), std::vector<std::string>{});
  EXPECT_EQ(job.Pages().size(), 2u);
  EXPECT_EQ(job.header.binding, ')');
  EXPECT_EQ(job.header.protocolClass, "2");
  EXPECT_EQ(job.header.revision, "1");
  EXPECT_EQ(job.header.comment, "KPZQL2-1.0.0,WINNT-a.0,ZQL2DRV-6.4.5.1");
  EXPECT_EQ(job.Names(),
            (std::vector<std::string>{"BeginSession", "OpenDataSource", "Comment", "BeginStream", "ReadStream",
                                      "EndStream", "Comment", "Comment", "BeginPage", "PushGS", "ExecStream",
                                      "PopGS", "PassThrough", "EndPage", "Comment", "Comment", "BeginPage",
                                      "PushGS", "ExecStream", "PopGS", "EndPage", "Comment", "CloseDataSource",
                                      "EndSession"}));
  const pclxl::Operator* session = job.First("BeginSession");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->XyOf("UnitsPerMeasure"), (pclxl::Xy{600, 600}));
  EXPECT_EQ(session->Int("Measure"), 0);
  EXPECT_EQ(session->Int("ErrorReport"), 3);
  EXPECT_EQ(job.First("OpenDataSource")->Int("DataOrg"), 1);
  EXPECT_EQ(job.First("OpenDataSource")->Int("SourceType"), 0);

  const pclxl::Operator* read = job.First("ReadStream");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Int("StreamDataLength"), 3000);
  EXPECT_EQ(read->data, form);
  EXPECT_EQ(job.First("BeginStream")->Text("StreamName"), "MACRO");
  EXPECT_EQ(job.First("ExecStream")->Text("StreamName"), "MACRO");

  const auto comments = job.All("Comment");
  ASSERT_EQ(comments.size(), 6u);
  EXPECT_EQ(comments[1]->Text("CommentData"), "KPPC=03");
  EXPECT_EQ(comments[2]->Text("CommentData"), "KPDD=01");
  EXPECT_EQ(comments[3]->Text("CommentData"), "KPPC=01");
  EXPECT_EQ(comments[5]->Text("CommentData"), "\"[0ms]EndJob\"");

  const auto pages = job.All("BeginPage");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->Int("Orientation"), 0);
  EXPECT_EQ(pages[0]->Int("MediaSource"), 1);
  EXPECT_EQ(pages[0]->Int("MediaSize"), 2);
  EXPECT_FALSE(pages[1]->Has("MediaSource"));
  EXPECT_FALSE(pages[1]->Has("MediaSize"));
  EXPECT_EQ(pages[1]->XyOf("CustomMediaSize"), (pclxl::Xy{210, 297}));
  EXPECT_EQ(pages[1]->Int("CustomMediaSizeUnits"), 1);

  const pclxl::Operator* pass = job.First("PassThrough");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->data, (std::vector<uint8_t>{'P', 'J', 'L'}));
}

}  // namespace
}  // namespace render
