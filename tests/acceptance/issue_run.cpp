#include "issue_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <fstream>
#include <iterator>

namespace acceptance {
namespace {

// Leaves the scratch directory behind only when something failed, so the screenshots can be looked at.
class ScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!::testing::UnitTest::GetInstance()->Failed()) {
      std::error_code ignored;
      fs::remove_all(RunDir(), ignored);
    }
  }
};
[[maybe_unused]] ::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

}  // namespace

const fs::path& IssuePath() {
  static const fs::path path = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
  return path;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const fs::path& RunDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zeb-acceptance-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

RunResult RunIssue(const std::string& script, const std::vector<std::string>& args) {
  return RunIssue(script, args, IssuePath());
}

RunResult RunIssue(const std::string& script, const std::vector<std::string>& args, const fs::path& issue) {
  const fs::path dir = RunDir();
  const fs::path exe = dir / issue.filename();
  fs::copy_file(issue, exe, fs::copy_options::overwrite_existing);
  fs::permissions(exe, fs::perms::owner_all);
  std::ofstream(dir / "run.scn", std::ios::binary | std::ios::trunc) << script;

  std::vector<std::string> all = {exe.string(), "--video=none", "--speed=fast", "--script=run.scn"};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::ChildRun run = testsupport::RunChild(exe, std::vector<std::string>(all.begin() + 1, all.end()),
                                                    std::chrono::seconds(180), {dir, "", {"HOME=/tmp", "TERM=dumb"}});
  testsupport::WriteWholeFile(dir / "stdout.txt", run.out);
  testsupport::WriteWholeFile(dir / "stderr.txt", run.err);
  RunResult r;
  r.status = run.status;
  r.out = run.out;
  r.err = run.err;
  return r;
}


}  // namespace acceptance
