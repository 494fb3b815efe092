// A whole damaged issue: an issue table and the bank behind it, both the fuzzer's bytes, in a file on a
// booted virtual PC. The engine's readers walk it the way the browser would (menus and sub-menus, every
// kind of text, sections, tickers, passwords, the table's own items); each read either succeeds or ends in
// "File Read Error", and none reaches outside the bank or the machine's memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/bank.h"
#include "program/bank/menu_path.h"
#include "program/bank/static_area.h"
#include "program/display/display.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"

namespace {

using Kind = bank::ItemKind;

constexpr size_t kImageBytes = 512;  // stands in for the engine image in front of the bank
constexpr int kMaxDepth = 4;
constexpr int kMaxMenus = 24;  // a damaged bank can make every item a sub-menu

const std::string& IssuePath() {
  static const std::string path = "/tmp/zeb-fuzz-bank-" + std::to_string(::getpid()) + ".exe";
  return path;
}

void BootOnce() {
  static bool booted = [] {
    pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
    XmsInit();
    AllocateTextStage();
    WorkBuffer = DosAlloc(4096);
    DisplayInit();
    return true;
  }();
  (void)booted;
}

void ReadTicker(uint32_t offset, uint32_t size) {
  if (size == 0) return;
  SeekBank(offset);
  RequireBankBytes(size);
  for (uint32_t remaining = size; remaining > 0;) {
    uint16_t chunk = uint16_t(remaining > 4096 ? 4096 : remaining);
    ReadBank(WorkBuffer, chunk);
    remaining -= chunk;
  }
}

void ReadText(const bank::BankItem& item) {
  if (item.size == 0) return;
  SeekBank(item.offset);
  ReadTextScreen(WorkBuffer, item.size);
}

struct Walk {
  int menus = 0;
  std::vector<uint32_t> path;
  void Menu(const MenuRecord& menu, int depth) {
    if (!MenuCountsValid(menu)) __builtin_trap();  // the readers must refuse such a record
    ReadTicker(menu.TickerOffset, menu.TickerSize);
    int count = menu.LeftCount + menu.RightCount;
    for (int n = 1; n <= count; ++n) Item(menu, n, depth);
  }
  void Sub(uint32_t offset, int depth) {
    if (depth >= kMaxDepth || ++menus > kMaxMenus) return;
    MenuPathStep step(path, offset);
    MenuRecord sub;
    ReadMenuRecord(offset, sub);
    Menu(sub, depth + 1);
  }
  // Each item is read on its own: the first read error ends that item, as it would end the program.
  void Item(const MenuRecord& menu, int n, int depth) {
    uint32_t o = menu.Offset[size_t(n)], z = menu.Size[size_t(n)];
    try {
      switch (menu.KindOf(n)) {
        case Kind::kMenu: Sub(o, depth); break;
        case Kind::kLockedMenu:
          (void)ReadBankString(o, uint8_t(z & 0xFF));
          Sub(o + z, depth);
          break;
        case Kind::kArticle:
          SeekBank(o);
          ReadTextScreen(WorkBuffer, z);
          break;
        case Kind::kPlainArticle:
          SeekBank(o);
          ReadCharScreen(WorkBuffer, z);
          break;
        case Kind::kSectionArticle:
          SeekBank(o);
          (void)ReadSectionText(z);
          break;
        case Kind::kGame: (void)ReadBankString(o, uint8_t(z & 0xFF)); break;
        case Kind::kKeyedArticle:
          SeekBank(o);
          ReadKeyedScreen(WorkBuffer, "ZEBRA", z);
          break;
        default: break;
      }
    } catch (const pc::rt::HaltRequest&) {}
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootOnce();
  // The table as the builder stores it behind the marker, then the bank. The bank's size is what the
  // fuzzer gave, so every item the table or a record places past it is a damaged one.
  const size_t table_size = bank::kIssueTableCapacity;
  std::vector<uint8_t> table(table_size, 0);
  std::memcpy(table.data(), data, size < table_size ? size : table_size);
  IssueTable = bank::IssueTable{};
  bank::DecodeIssueTable(table.data(), IssueTable);
  IssueTable.BankSize = uint32_t(size > table_size ? size - table_size : 0);
  {
    std::ofstream out(IssuePath(), std::ios::binary | std::ios::trunc);
    std::string image(kImageBytes, '\x90');
    out.write(image.data(), std::streamsize(image.size()));
    if (size > table_size)
      out.write(reinterpret_cast<const char*>(data + table_size), std::streamsize(size - table_size));
  }
  if (!pc::rt::Reset(ProgramFile, IssuePath(), pc::rt::FileMode::kReadOnly)) return 0;
  uint32_t file_size = 0;
  // As at start-up: the bank is the last BankSize bytes of the file.
  if (pc::rt::FileSize(ProgramFile, &file_size) && IssueTable.BankSize >= bank::kBankSignatureSize &&
      MenuCountsValid(IssueTable.RootMenu)) {
    BankBase = int32_t(file_size - IssueTable.BankSize);
    Walk walk;
    try {
      walk.Menu(IssueTable.RootMenu, 0);
    } catch (const pc::rt::HaltRequest&) {}
    for (size_t i = 0; i < IssueTable.Sections.size(); ++i) {
      try {
        ReadText({IssueTable.SectionOffset[i], IssueTable.Sections[i].TextSize});
      } catch (const pc::rt::HaltRequest&) {}
    }
    for (const bank::BankItem* item : {&IssueTable.OpeningText, &IssueTable.ClosingText, &IssueTable.ExitText}) {
      try {
        ReadText(*item);
      } catch (const pc::rt::HaltRequest&) {}
    }
  }
  pc::rt::Close(ProgramFile);
  return 0;
}
