// The sample issue on machines other than the default one, run to its root menu and out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// A VGA driving a mono display answers at 3B4h/3BAh: the issue must find its retrace there.
TEST(MachineRun, VgaWithAMonoDisplayRunsToTheMenu) {
  testsupport::TempFolder dir("zeb-issue-test");
  fs::copy_file(fs::path(ZEB_BINARY_DIR) / "ZEB-29", dir / "ZEB-29");
  fs::permissions(dir / "ZEB-29", fs::perms::owner_all);
  testsupport::WriteWholeFile(dir / "run.scn", "until text \"Press F1 for Options\" within 20s\nkey Esc\nwait 20s\n");
  testsupport::ChildRun run = testsupport::RunChild(
      dir / "ZEB-29", {"--video=none", "--speed=fast", "--script=run.scn", "--machine=video=vga-mono", "/nointro"},
      std::chrono::seconds(120), {.directory = dir.Path()});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Additional Memory Available"), std::string::npos) << run.out << run.err;
}

}  // namespace
