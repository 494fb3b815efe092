// What closing the options menu costs the reader: the 7 settings bytes saved into a 12 MB issue file,
// written in place (the issue read as data) and by a copy renamed into place (the issue running itself,
// which the host will not let anyone write). The reference is a bare 7-byte write to the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace {

namespace fs = std::filesystem;
constexpr uint16_t kSeg = 0x9000;
constexpr size_t kIssueBytes = 12u << 20;

fs::path MakeIssue(const char* name) {
  fs::path path = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(kIssueBytes, '\0');
  return path;
}

bool SaveSeven(const std::string& path) {
  std::memcpy(pc::Ptr(kSeg, 0), path.c_str(), path.size() + 1);
  pc::Regs open;
  open.ax = 0x3D01;
  open.ds = kSeg;
  open.dx = 0;
  pc::Int(0x21, open);
  if (open.cf) return false;
  pc::Regs seek;
  seek.ax = 0x4200;
  seek.bx = open.ax;
  seek.cx = 0x00B0;
  pc::Int(0x21, seek);
  std::memcpy(pc::Ptr(kSeg, 0x200), "1234567", 7);
  pc::Regs write;
  write.ah = 0x40;
  write.bx = open.ax;
  write.cx = 7;
  write.ds = kSeg;
  write.dx = 0x200;
  pc::Int(0x21, write);
  pc::Regs close;
  close.ah = 0x3E;
  close.bx = open.ax;
  pc::Int(0x21, close);
  return !close.cf;
}

// The file as a running program; once replaced, the name leads to a copy nobody runs, so each round
// starts it again (outside the timing).
pid_t Start(const fs::path& issue) {
  pid_t child = fork();
  if (child == 0) {
    execl(issue.c_str(), "sleep", "600", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 1000; ++i) {
    int fd = open(issue.c_str(), O_WRONLY);
    if (fd < 0 && errno == ETXTBSY) break;
    if (fd >= 0) close(fd);
    usleep(1000);
  }
  return child;
}

void Stop(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

void SaveBench(benchmark::State& state, bool running) {
  fs::path issue = MakeIssue(running ? "zeb-bench-running" : "zeb-bench-data");
  pc::BootInfo info;
  info.program_path = issue.string();
  pc::Boot(pc::MachineConfig{}, info);
  for (auto _ : state) {
    pid_t child = 0;
    if (running) {
      state.PauseTiming();
      child = Start(issue);
      state.ResumeTiming();
    }
    if (!SaveSeven(issue.string())) state.SkipWithError("the save was refused");
    if (running) {
      state.PauseTiming();
      Stop(child);
      state.ResumeTiming();
    }
  }
  pc::Shutdown();
  fs::remove(issue);
}

void BM_SettingsSaveInPlace(benchmark::State& state) { SaveBench(state, false); }
void BM_SettingsSaveByReplacement(benchmark::State& state) { SaveBench(state, true); }

void BM_ReferenceBareWrite(benchmark::State& state) {
  fs::path issue = MakeIssue("zeb-bench-bare");
  for (auto _ : state) {
    int fd = open(issue.c_str(), O_WRONLY);
    if (pwrite(fd, "1234567", 7, 0xB00000) != 7) state.SkipWithError("write failed");
    close(fd);
  }
  fs::remove(issue);
}

BENCHMARK(BM_ReferenceBareWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsSaveInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsSaveByReplacement)->Unit(benchmark::kMillisecond);

}  // namespace
