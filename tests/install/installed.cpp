#include "installed.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace installtest {

namespace fs = std::filesystem;

Ran RunProgram(const std::vector<std::string>& argv, const fs::path& dir, int limit_s, const std::vector<std::string>* env) {
  Ran ran;
  ScratchDir io("zeb-install-run");
  const fs::path out = io / "out", err = io / "err";
  pid_t child = fork();
  if (child == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (env) {
      for (const auto& v : *env) vars.push_back(const_cast<char*>(v.c_str()));
      vars.push_back(nullptr);
      execvpe(args[0], args.data(), vars.data());
    } else {
      execvp(args[0], args.data());
    }
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  int wstatus = 0;
  for (;;) {
    pid_t done = waitpid(child, &wstatus, WNOHANG);
    if (done == child) break;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &wstatus, 0);
      ran.out = ReadFile(out);
      ran.err = ReadFile(err) + "\n(killed: still running after " + std::to_string(limit_s) + " s)";
      return ran;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ran.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  ran.out = ReadFile(out);
  ran.err = ReadFile(err);
  return ran;
}

ScratchDir::ScratchDir(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
  path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}
ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool InstallInto(const fs::path& prefix, std::string& error) {
  Ran ran = RunProgram({"cmake", "--install", ZEB_BINARY_DIR, "--prefix", prefix.string()}, ZEB_BINARY_DIR, 120);
  error = ran.err;
  return ran.status == 0;
}

void WriteSmallIssue(const fs::path& folder) {
  std::string menu;
  for (int row = 1; row <= 24; ++row) menu += "row " + std::to_string(row) + "\n";
  WriteFile(folder / "menu.txt", menu);
  WriteFile(folder / "a.txt", std::string("An article.\n") + kSmallIssueArticleLine + "\n");
  WriteFile(folder / "issue.toml", R"([issue]
name = "SMALL"
title = "SMALL ISSUE"
[menu]
first_row = 3
left_x = 2
left_width = 20
screen = "menu.txt"
[[menu.left]]
kind = "article"
file = "a.txt"
)");
}

std::string SmallIssueScenario(const std::string& dump) {
  return std::string("until text \"row 5\" within 30s\nkey 1 Enter\nuntil text \"") + kSmallIssueArticleLine +
         "\" within 10s\ndump " + dump + "\n";
}

}  // namespace installtest
