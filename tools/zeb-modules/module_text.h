// The note text our modules are written in (docs/issue-format.md, "Module sources"), read into a module.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zebmodules {

struct Cell {
  uint16_t period = 0;
  uint8_t sample = 0, effect = 0, parameter = 0;
};

struct SampleDef {
  std::string name;
  std::vector<int8_t> data;
  bool loops = false;
  uint8_t volume = 64;
};

struct Module {
  std::string title;
  std::map<int, SampleDef> samples;  // 1..31
  std::vector<uint8_t> orders;
  std::map<int, std::array<std::array<Cell, 4>, 64>> patterns;
};

// Throws std::runtime_error "LINE: what is wrong".
Module ReadModuleText(const std::string& text);
// The module file: 31 samples, tag M.K., four channels.
std::vector<uint8_t> WriteModule(const Module& module);

}  // namespace zebmodules
