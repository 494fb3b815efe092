// The test support's own promises, which every other test leans on: a child that outlives its time limit
// goes with everything it started, its streams and status come back whole, and scratch folders go.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Gone, or a zombie waiting for init to reap it: nothing of it runs any more.
bool Ended(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::string stat = testsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunChild, AtTheTimeLimitTheChildAndWhatItStartedAreKilled) {
  testsupport::TempFolder dir("zeb-support");
  auto started = std::chrono::steady_clock::now();
  testsupport::ChildRun run = testsupport::RunChild("/bin/sh", {"-c", "sleep 60 & echo $! > grandchild; wait"},
                                                    seconds(1), {.directory = dir.Path()});
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(30));
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.status, 128 + SIGKILL);
  std::string grandchild = testsupport::ReadWholeFile(dir / "grandchild");
  ASSERT_FALSE(grandchild.empty());
  EXPECT_TRUE(Ended(std::stoi(grandchild))) << "the grandchild runs on";
}

TEST(RunChild, InputOutputStatusDirectoryAndEnvironmentReachTheChild) {
  testsupport::TempFolder dir("zeb-support");
  const std::string script = "read line; echo \"out:$line:$(pwd):$ZEB_SET:${ZEB_GONE-unset}\"; echo err >&2; exit 4";
  setenv("ZEB_GONE", "here", 1);
  testsupport::ChildOptions options;
  options.directory = dir.Path();
  options.input = "typed\n";
  options.environment = testsupport::EnvironmentWith({"ZEB_SET=set", "ZEB_GONE"});
  testsupport::ChildRun run = testsupport::RunChild("sh", {"-c", script}, seconds(30), options);
  unsetenv("ZEB_GONE");
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "out:typed:" + fs::canonical(dir.Path()).string() + ":set:unset\n");
  EXPECT_EQ(run.err, "err\n");

  options.err_into_out = true;
  run = testsupport::RunChild("sh", {"-c", "echo one; echo two >&2; echo three"}, seconds(30), options);
  EXPECT_EQ(run.out, "one\ntwo\nthree\n");
  EXPECT_EQ(run.err, "");
}

TEST(Child, RunsUntilSignalledAndIsKilledWhenItsOwnerGoes) {
  pid_t pid = 0;
  {
    testsupport::Child child("sleep", {"60"});
    ASSERT_TRUE(child.Started());
    pid = child.Pid();
    EXPECT_TRUE(child.Running());
  }
  EXPECT_TRUE(Ended(pid)) << "a child left running when its owner went";

  testsupport::Child child("sleep", {"60"});
  child.Signal(SIGTERM);
  testsupport::ChildRun run = child.Wait(std::chrono::milliseconds(30000));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 128 + SIGTERM);
}

TEST(TempFolder, EachIsFreshAndGoesWithEverythingInIt) {
  fs::path first, second;
  {
    testsupport::TempFolder a("zeb-support"), b("zeb-support");
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_empty(first));
    fs::create_directories(a / "deep" / "er");
    testsupport::WriteWholeFile(a / "deep" / "er" / "file", "bytes");
    EXPECT_EQ(testsupport::ReadWholeFile(a / "deep" / "er" / "file"), "bytes");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
