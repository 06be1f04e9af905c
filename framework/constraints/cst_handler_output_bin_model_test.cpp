// The output-bin handler over a real description, manager and main handler:
// the A finisher's paper sizes come from the description's macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {
namespace {

class OutputBinModelTest : public CstModelTest {
 protected:
  void TearDown() override {
    bin_.reset();
    main_.reset();
    CstModelTest::TearDown();
  }
  void Make() {
    DescriptionBuilder d;
    d.Feature("JobType", {"NormalPrint", "SaveToMailBox"});
    d.Feature("OutputMethod", {"None", "FaceUp"});
    d.Feature("Finisher", {"None", "AFinisher"}, "AFinisher");
    d.Feature("Stacker", {"False", "True"});
    d.Feature("OffsetStacking", {"None", "Shift"});
    d.Feature("SideOutputTray", {"True", "False"});
    d.Feature("PDLKind", {"PCL", "PS", "QWL"});
    d.Feature("FitToNewPage", {"On", "Off"});
    d.Feature("PaperSize", {"A4", "Letter"});
    d.Feature("OutputPaperSize", {"A4", "A3", "B5", "SameAsPaperSize"});
    d.Feature("OutputBin", {"CenterTray", "FinisherTray", "SideTray"});
    // Only sheets of A4 and A3 reach the finisher tray.
    d.Macro("CM_PaperSize_All_CanOutput_OutputBin_AFinisher")
        .Child("*Switch:", "FitToNewPage")
        .Child("*Case:", "LIST(On)")
        .With("*Return:", "LIST(A4,A3)");
    Start(d);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    main_ = CCstHandler::Create(Description(), &Manager());
    ASSERT_NE(main_, nullptr);
    bin_ = CreateOutputBinHandler(main_.get(), &Manager());
    ASSERT_NE(bin_, nullptr);
  }
  std::vector<CstSolution> Solve() {
    CFinalSolutionsInfo solutions;
    EXPECT_TRUE(bin_->Solve(nullptr, 0, "", "", solutions));
    return solutions.GetSolutions();
  }

  std::unique_ptr<ICstHandler> main_;
  std::unique_ptr<ICstHandler> bin_;
};

TEST_F(OutputBinModelTest, AFinisherSizesFromTheDescriptionsMacro) {
  Make();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> sizes;
  ASSERT_TRUE(bin_->EvaluateMacro("@CM_PaperSize_All_CanOutput_OutputBin_AFinisher", "OutputPaperSize", sizes));
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], "A4");
  EXPECT_EQ(sizes[1], "A3");
  EXPECT_EQ(std::find(sizes.begin(), sizes.end(), "B5"), sizes.end());

  // A4 is listed: the finisher tray.
  EXPECT_EQ(Solve(), (std::vector<CstSolution>{{"OutputBin", "FinisherTray", 0}}));
  SetCurrent("OutputBin", "FinisherTray");
  EXPECT_TRUE(Solve().empty());
  // B5 is not: the side tray.
  SetCurrent("OutputPaperSize", "B5");
  EXPECT_EQ(Solve(), (std::vector<CstSolution>{{"OutputBin", "SideTray", 0}}));
  // Without a side tray the finisher tray whatever the size.
  SetCurrent("SideOutputTray", "False");
  EXPECT_TRUE(Solve().empty());
  // A mailbox job: the A finisher's tray without looking further.
  SetCurrent("SideOutputTray", "True");
  SetCurrent("JobType", "SaveToMailBox");
  SetCurrent("OutputMethod", "FaceUp");
  EXPECT_TRUE(Solve().empty());
  SetCurrent("JobType", "NormalPrint");
  EXPECT_EQ(Solve(), (std::vector<CstSolution>{{"OutputBin", "SideTray", 0}}));
}

}  // namespace
}  // namespace Kppf::testing
