// The presentation as a reader meets it: /nointro starts at the menus with no graphics on the way, and a
// closing picture that is not 320x200 is looked at as it is, with the switch-off after it.
#include <gtest/gtest.h>

#include "issue_run.h"

namespace acceptance {
namespace {

std::string TextModeUntilTheMenu() {
  std::string watch;
  for (int i = 0; i < 150; ++i) watch += "expect mode text\nwait 2f\n";
  return watch + "until text \"Press F1 for Options\" within 10s\n";
}

TEST(Presentation, NoIntroStartsAtTheMenusAndTheIntroductionOtherwise) {
  ASSERT_TRUE(fs::exists(IssuePath())) << "build the sample issue first";
  RunResult skipped = RunIssue(TextModeUntilTheMenu(), {"/nointro", "--clock=2026-01-01T12:00:00"});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  RunResult shown = RunIssue("until mode 13h within 3s\nwait 1s\nexpect mode 13h\nexpect no text \"Press F1\"\n",
                             {"--clock=2026-01-01T12:00:00"});
  EXPECT_EQ(shown.status, 0) << shown.err;
}

TEST(Presentation, AVesaClosingPictureIsViewedThenTheScreenSwitchesOff) {
  const fs::path issue = fs::path(ZEB_BINARY_DIR) / "tests" / "issues" / "CLOSE-V";
  ASSERT_TRUE(fs::exists(issue)) << "build the test issue CLOSE-V first";
  RunResult run = RunIssue(
      "until text \"Press F1 for Options\" within 30s\nwait 1s\nkey Esc\nuntil mode vesa within 10s\n"
      // The switch-off runs in mode 13h; then the exit screen and the end, at once, with nothing to wait for.
      "wait 3s\nexpect mode vesa\nkey Space\nuntil mode 13h within 5s\nwait 5s\n",
      {"/nointro", "--clock=2026-01-01T12:00:00"}, issue);
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace acceptance
