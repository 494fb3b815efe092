// A depth-first walk over a menu and the sub-menu records below it, in item order, without recursion:
// the records it is inside live on a stack of its own on the heap, so a chain thousands of records deep
// costs memory in proportion, never the host's stack.
//
// A record that leads back to one the walk is inside is a loop only a damaged bank holds: it ends with
// "File Read Error". A record the walk has already been through (two items opening the same record) is
// not walked again, so records that each open the next one twice cannot make the walk exponential.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "program/bank/bank.h"

class MenuWalk {
 public:
  explicit MenuWalk(const MenuRecord& root);

  // The next step: item 0 when a record has just been entered (its screen), then its items 1..count.
  // False when the walk is over. The record stays valid until the next call of Next or Enter.
  bool Next(const MenuRecord** record, int* item);
  // Reads the sub-menu record at the bank offset and walks it next, before the rest of the current
  // record's items. False (nothing read) when the walk has been through it already.
  bool Enter(uint32_t offset);
  // Leaves the record entered last without walking its items.
  void Leave();

 private:
  struct Level {
    MenuRecord record;
    uint32_t offset;  // in the bank; the root's is none
    int next_item;
    bool in_bank;
  };
  std::vector<Level> stack_;
  std::unordered_set<uint32_t> inside_;  // the bank offsets of the records on the stack
  std::unordered_set<uint32_t> walked_;
};
