// Laying an issue out: every item in its stored form in the data bank, every offset and size resolved into
// the menu records and the issue table.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "program/bank/issue_layout.h"
#include "tools/zeb-build/issue_model.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

struct LaidOut {
  std::vector<uint8_t> bank;
  bank::IssueTable table;
};

LaidOut LayOut(const Issue& issue, Problems& problems);

}  // namespace zebbuild
