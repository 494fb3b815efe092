// Whole-file reads and writes, and scratch folders that go when their owner does.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

std::string ReadWholeFile(const std::filesystem::path& path);  // empty when it cannot be read
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh folder under the system's temporary folder, removed with everything in it when the object
// goes, unless the test failed, so what a failing run left can be looked at.
class TempFolder {
 public:
  explicit TempFolder(std::string_view stem = "zeb-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
