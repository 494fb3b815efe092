/*
 * Keeps visit marks in a tree of heap tables, 5 bytes an item: a visited byte, then the offset and
 * segment of the sub-menu's own table, which is made on first request.
 */
#include <cstring>

#include "program/browser/browser.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"

namespace {
// Items count from 1, so item 3 starts at byte 10.
uint8_t* Entry(pc::FarPtr table, int item) { return pc::Ptr(table) + 5 * (item - 1); }
}  // namespace

pc::FarPtr NewVisitTable() {
  pc::FarPtr table = pc::rt::GetMem(kVisitTableBytes);
  // The heap holds 304 KB and a table is 160 bytes: running out means the machine is too small.
  if (table.IsNull()) Fatal("Not enough memory");
  // Zeros mean no item visited and no sub-menu table yet.
  std::memset(pc::Ptr(table), 0, kVisitTableBytes);
  return table;
}

bool Visited(pc::FarPtr table, int item) { return item >= 1 && item <= 32 && Entry(table, item)[0] != 0; }

void MarkVisited(pc::FarPtr table, int item) {
  if (item >= 1 && item <= 32) Entry(table, item)[0] = 1;
}

pc::FarPtr SubMenuTable(pc::FarPtr table, int item) {
  uint8_t* e = Entry(table, item);
  pc::FarPtr sub{uint16_t(e[1] | e[2] << 8), uint16_t(e[3] | e[4] << 8)};
  if (sub.IsNull()) {
    sub = NewVisitTable();
    e[1] = uint8_t(sub.off);
    e[2] = uint8_t(sub.off >> 8);
    e[3] = uint8_t(sub.seg);
    e[4] = uint8_t(sub.seg >> 8);
  }
  return sub;
}
