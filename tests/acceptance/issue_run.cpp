#include "issue_run.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::alarm(180);  // a run that hangs fails the test instead of stalling the suite
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("HOME=/tmp"), const_cast<char*>("TERM=dumb"), nullptr};
    ::execve(exe.c_str(), argv.data(), envp);
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = Slurp(dir / "stdout.txt");
  r.err = Slurp(dir / "stderr.txt");
  return r;
}

bool ReadPng(const fs::path& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return true;
}

}  // namespace acceptance
