/*
 * Walks the menu tree on a stack whose levels each hold a record copy and the next item number, so
 * Next resumes a parent where it stopped once Leave pops the child.
 */
#include "program/bank/menu_walk.h"

#include "program/common/state.h"

MenuWalk::MenuWalk(const MenuRecord& root) { stack_.push_back({root, 0, 0, false}); }

bool MenuWalk::Next(const MenuRecord** record, int* item) {
  while (!stack_.empty()) {
    Level& top = stack_.back();
    int count = top.record.LeftCount + top.record.RightCount;
    if (count > bank::kMaxItems) count = bank::kMaxItems;
    if (top.next_item <= count) {
      *record = &top.record;
      *item = top.next_item++;
      return true;
    }
    Leave();
  }
  return false;
}

bool MenuWalk::Enter(uint32_t offset) {
  // This test must precede the walked_ one: a record on the stack is in both sets, and a loop
  // would otherwise pass as a mere repeat.
  if (inside_.count(offset) != 0) Fatal("File Read Error");
  if (!walked_.insert(offset).second) return false;
  MenuRecord record;
  ReadMenuRecord(offset, record);
  stack_.push_back({record, offset, 0, true});
  inside_.insert(offset);
  return true;
}

void MenuWalk::Leave() {
  if (stack_.empty()) return;
  if (stack_.back().in_bank) inside_.erase(stack_.back().offset);
  stack_.pop_back();
}
