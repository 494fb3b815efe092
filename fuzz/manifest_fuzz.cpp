// Manifests of any bytes: read or refused with problems, never a crash. The manifest sits in a scratch
// folder beside a few small files its seeds name, so the fuzzer reaches the importers behind the fields.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/zeb-build/manifest.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

const std::filesystem::path& ManifestPath() {
  static const std::filesystem::path path = [] {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zeb-fuzz-manifest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Write(dir / "a.txt", "An article\nof two rows\n");
    Write(dir / "menu.txt", "  1 First\n  2 Second\n");
    Write(dir / "bye.txt", "Goodbye\n");
    Write(dir / "a.ans", "\x1b[1;33mHello\x1b[0m\r\n\x1b[44m  \x1b[5Cx\r\n");
    return dir / "issue.toml";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Write(ManifestPath(), std::string(reinterpret_cast<const char*>(data), size));
  zebbuild::Problems problems;
  zebbuild::ReadManifest(ManifestPath().string(), problems);
  return 0;
}
