#include "program/bank/bank.h"

// The builder finds the marker in the program image and writes the encoded table behind it. Reads go
// through volatile so the compiler can never fold them to the zeros the image starts with, and the
// array is kept whole even where nothing else refers to it.
extern "C" {
[[gnu::used]] volatile uint8_t ZebIssueTableImage[bank::kIssueTableMarkerSize + bank::kIssueTableCapacity] =
    "ZEBROLUX:ISSUE-TABLE:";
}

namespace {

// The marker is spelled once above; this keeps it equal to the builder's without placing a second copy
// in the image for the builder to find.
constexpr bool SameMarker() {
  constexpr char kSpelled[] = "ZEBROLUX:ISSUE-TABLE:";
  if (sizeof(kSpelled) != sizeof(bank::kIssueTableMarker)) return false;
  for (size_t i = 0; i < sizeof(kSpelled); ++i)
    if (kSpelled[i] != bank::kIssueTableMarker[i]) return false;
  return true;
}
static_assert(SameMarker());
static_assert(bank::kIssueTableMarkerSize + 1 <= sizeof(ZebIssueTableImage));

void DecodeImage(bank::IssueTable& table) {
  static uint8_t bytes[bank::kIssueTableCapacity];
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i) bytes[i] = ZebIssueTableImage[bank::kIssueTableMarkerSize + i];
  table = bank::IssueTable{};
  bank::DecodeIssueTable(bytes, table);
}

bank::IssueTable& BuiltInIssueTable() {
  static bank::IssueTable table = [] {
    bank::IssueTable decoded;
    DecodeImage(decoded);
    return decoded;
  }();
  return table;
}

}  // namespace

bank::IssueTable& IssueTable = BuiltInIssueTable();

void ReloadIssueTable() { DecodeImage(BuiltInIssueTable()); }
