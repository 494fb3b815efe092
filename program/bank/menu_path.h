// The sub-menu records a walk of the menu tree is inside. A record that leads back to one of them is a
// loop that only a damaged bank holds: walking it would never end.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "program/common/state.h"

class MenuPathStep {
 public:
  MenuPathStep(std::vector<uint32_t>& path, uint32_t record_offset) : path_(path) {
    if (std::find(path.begin(), path.end(), record_offset) != path.end()) Fatal("File Read Error");
    path.push_back(record_offset);
  }
  ~MenuPathStep() { path_.pop_back(); }
  MenuPathStep(const MenuPathStep&) = delete;
  MenuPathStep& operator=(const MenuPathStep&) = delete;

 private:
  std::vector<uint32_t>& path_;
};
