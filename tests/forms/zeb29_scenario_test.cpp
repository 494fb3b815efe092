// The sample issue's readers' corner as a reader uses it: the built ZEB-29 runs headless in a scratch
// directory with a scenario script, from the contents menu into the quiz and the forms.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

class SampleCorner : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
    scratch_ = std::make_unique<testsupport::TempFolder>(
        std::string("zeb-corner-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }

  // Runs the issue with the script after the way into the corner; the exit status.
  int Run(const std::string& script) {
    std::ofstream(dir_ / "run.scn") << "until text \"CONTENTS\" within 30s\nkey h Enter\n"
                                       "until text \"R E A D E R S '   C O R N E R\"\n"
                                    << script;
    testsupport::ChildRun run = testsupport::RunChild(
        kIssue,
        {"--video=none", "--speed=fast", "--audio=off", "--machine=printer=LPT1.TXT", "--script=run.scn", "/nointro"},
        std::chrono::seconds(300), {.directory = dir_});
    testsupport::WriteWholeFile(dir_ / "stdout.txt", run.out);
    testsupport::WriteWholeFile(dir_ / "stderr.txt", run.err);
    return run.status;
  }
  std::string Text(const std::string& name) const { return testsupport::ReadWholeFile(dir_ / name); }
  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_;
};

TEST_F(SampleCorner, TheQuizReviewsWhatWasMissedAndScores) {
  // Right: C C A C A B B C D D. Given: A for question 2, D for 7, nothing for 9.
  const int given[10] = {3, 1, 1, 3, 1, 2, 4, 3, 0, 4};
  std::string script = "key 1 Enter\nuntil text \"Z E B R O L U X   Q U I Z\"\nkey Down\n";
  for (int g : given) {
    if (g == 0) script += "key Down Down Down Down\n";
    for (int k = 1; k < g; ++k) script += "key Down\n";
    if (g != 0) script += "key Enter\n";
    script += "wait 1s\n";
  }
  script +=
      "until text \"Are you done? (Y/N)\"\nkey y\n"
      "until text \"You missed #2:\"\nexpect text \"The correct answer was \\\"C\\\"\"\nkey Space\n"
      "until text \"You missed #7:\"\nkey Space\n"
      "until text \"You missed #9:\"\nexpect text \"You didn't give an answer.\"\nkey Space\n"
      "until text \"You scored 7/10.\"\nkey Space\n"
      "until text \"R E A D E R S '   C O R N E R\"\n";
  EXPECT_EQ(Run(script), 0) << Text("stderr.txt");
}

TEST_F(SampleCorner, TheVotingFormIsSavedAndASecondSaveAsksToOverwrite) {
  const std::string vote =
      "key 2 Enter\nuntil text \"V O T E\"\n"
      "key Down Down Down Enter\nkey Enter\nwait 1s\nkey Down Enter\nkey Enter\nwait 1s\nkey Down Enter\n"
      "key Enter\nwait 1s\nkey Down Enter\nkey Enter\nwait 1s\nkey Down Enter\nkey Enter\n"
      "until text \"F8-Save  F10-Abort  Esc-Resume\"\nkey F8\nuntil text \"Save VOTING.ZEB\"\nkey Enter\n";
  EXPECT_EQ(Run(vote + "until text \"R E A D E R S '   C O R N E R\"\n" + vote +
                "until text \"Overwrite VOTING.ZEB? [Y/N/Abort]\"\nkey y\n"
                "until text \"R E A D E R S '   C O R N E R\"\n"),
            0)
      << Text("stderr.txt");
  std::string saved = Text("VOTING.ZEB");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\xFB'), 10) << "one tick for each of the ten questions: " << saved;
}

TEST_F(SampleCorner, TheReaderFormIsSavedUnderTheAliasAndPrinted) {
  const std::string fill =
      "key 3 Enter\nuntil text \"T H E   R E A D E R   F O R M\"\n"
      "key Enter Space Space Space\n"  // post, the back issues, the tune disk: 17 units
      "type \"Mira\"\nkey Enter Enter Enter\n"
      "until text \"F5-Print  F8-Save  F10-Abort  Esc-Resume\"\n";
  EXPECT_EQ(Run(fill +
                "key F8\nuntil text \"Please enter your alias\"\ntype \"mira\"\nkey Enter\n"
                "until mode 13h\nkey Esc\n"  // the reader form picture follows the form
                "until text \"R E A D E R S '   C O R N E R\"\n" +
                fill + "key F5\nuntil mode 13h\nkey Esc\nuntil text \"R E A D E R S '   C O R N E R\"\n"),
            0)
      << Text("stderr.txt");
  std::string saved = Text("MIRA.FRM");
  EXPECT_NE(saved.find("Total units:  [17"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Mira"), std::string::npos);
  std::string printed = Text("LPT1.TXT");
  EXPECT_NE(printed.find("Total units:  [17"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\x0C');
}

TEST_F(SampleCorner, TheApplicationFormSavesOneLineMoreForEveryListRow) {
  EXPECT_EQ(Run("key 4 Enter\nuntil text \"A P P L Y\"\n"
                "type \"Mira\"\n"
                "key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab\n"  // to the list
                "wait 2s\n"
                "type \"Lantern\"\nkey Down\ntype \"The Tunnel\"\nkey Down\ntype \"Sixty-Four\"\n"
                "key Esc\nuntil text \"F8-Save  F10-Abort  Esc-Resume\"\nkey F8\n"
                "until text \"Please enter your alias\"\ntype \"mira\"\nkey Enter\n"
                "until text \"R E A D E R S '   C O R N E R\"\n"),
            0)
      << Text("stderr.txt");
  std::string saved = Text("MIRA.APP");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 44 + 2) << saved;
  EXPECT_NE(saved.find("\xB3\0\0\0\0The Tunnel"s), std::string::npos);
}

}  // namespace
