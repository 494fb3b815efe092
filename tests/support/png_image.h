// Reading back the PNG screenshots a run wrote.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};

bool ReadPng(const std::filesystem::path& path, Image& image);

}  // namespace testsupport
