#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <thread>

#include "support/files.h"

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

Child::Child(const fs::path& program, const std::vector<std::string>& args, const ChildOptions& options)
    : scratch_(std::make_unique<TempFolder>("zeb-child")) {
  const fs::path in_path = scratch_->Path() / "stdin", out_path = scratch_->Path() / "stdout",
                 err_path = scratch_->Path() / "stderr";
  WriteWholeFile(in_path, options.input);
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = options.environment;
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    if (options.address_space_bytes != 0) {
      struct rlimit limit = {rlim_t(options.address_space_bytes), rlim_t(options.address_space_bytes)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.terminal >= 0) {
      if (::login_tty(options.terminal) != 0) ::_exit(126);
    } else {
      int in = ::open(in_path.c_str(), O_RDONLY);
      int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = options.err_into_out ? out : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::setpgid(0, 0);  // its own group, so the time limit also ends what it started
    }
    if (env.empty()) ::execvp(argv[0], argv.data());
    else ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

Child::~Child() {
  if (Started() && !ended_) Kill();
}

bool Child::Running() {
  if (!Started() || ended_) return false;
  pid_t done = ::waitpid(pid_, &wstatus_, WNOHANG);
  if (done == pid_) ended_ = true;
  if (done < 0) ended_ = lost_ = true;
  return !ended_;
}

void Child::Signal(int signal) {
  if (Running()) ::kill(pid_, signal);
}

std::string Child::Out() const { return ReadWholeFile(scratch_->Path() / "stdout"); }
std::string Child::Err() const { return ReadWholeFile(scratch_->Path() / "stderr"); }

ChildRun Child::Wait(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ChildRun run = Kill();
      run.timed_out = true;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Collect(wstatus_, false);
}

ChildRun Child::Kill() {
  if (Running()) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &wstatus_, 0);
    ended_ = true;
  }
  return Collect(wstatus_, false);
}

ChildRun Child::Collect(int wstatus, bool timed_out) {
  ChildRun run;
  if (!Started() || lost_) return run;
  run.timed_out = timed_out;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = Out();
  run.err = Err();
  return run;
}

ChildRun RunChild(const fs::path& program, const std::vector<std::string>& args, std::chrono::seconds limit,
                  const ChildOptions& options) {
  return Child(program, args, options).Wait(limit);
}

}  // namespace testsupport
