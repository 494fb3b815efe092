#include "issue_run.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <fstream>

namespace acceptance {

const fs::path& IssuePath() {
  static const fs::path path = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
  return path;
}

// Left behind only when something failed, so the screenshots can be looked at.
const fs::path& RunDir() {
  static const testsupport::TempFolder dir("zeb-acceptance");
  return dir.Path();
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
