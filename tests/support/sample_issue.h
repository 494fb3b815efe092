// The built sample issue for tests that run the program inside the test: its bytes, and its issue table
// put into this test program's own image (which carries an empty one) at the place the builder found.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "program/bank/bank.h"
#include "support/files.h"

extern "C" volatile uint8_t ZebIssueTableImage[];

namespace testsupport {

inline std::filesystem::path SampleIssuePath() { return std::filesystem::path(ZEB_BINARY_DIR) / "ZEB-29"; }

// Copies the issue's encoded table into this program's image and decodes it; false when the engine the
// issue was built on has no place for a table or the issue is too short to hold one there.
inline bool AdoptIssueTable(const std::string& issue) {
  std::string engine = ReadWholeFile(std::filesystem::path(ZEB_BINARY_DIR) / "zebrolux-engine");
  size_t at = bank::FindIssueTableSlot(reinterpret_cast<const uint8_t*>(engine.data()), engine.size());
  if (at >= engine.size() || at + bank::kIssueTableCapacity > issue.size()) return false;
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i)
    ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = uint8_t(issue[at + i]);
  ReloadIssueTable();
  return true;
}

// Back to the empty table the test program was built with.
inline void ForgetIssueTable() {
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i) ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = 0;
  ReloadIssueTable();
}

}  // namespace testsupport
