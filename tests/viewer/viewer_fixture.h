// A booted machine with what a viewing needs: text mode, the stage, WorkBuffer, the shell's handlers and
// the mouse; articles are staged straight into the stage, and keys are pressed at virtual times.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/services/text_display.h"
#include "program/bank/bank.h"
#include "program/bank/stage.h"
#include "program/services/mouse.h"
#include "program/display/display.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "program/shell/handlers.h"
#include "program/shell/shell.h"
#include "program/bank/settings.h"
#include "support/files.h"
#include "program/viewer/viewer.h"
#include "support/booted_machine.h"

namespace viewertest {

// Row r of a test article: its number in the text, so any row on screen tells where it came from.
inline std::vector<uint8_t> ArticleRow(int r, const std::string& extra = "") {
  std::string text = "Row " + std::to_string(r) + extra;
  std::vector<uint8_t> cells(160);
  for (int c = 0; c < 80; ++c) {
    cells[2 * c] = c < int(text.size()) ? uint8_t(text[c]) : ' ';
    cells[2 * c + 1] = 0x07;
  }
  return cells;
}

inline pc::keyboard::Key KeyNamed(const char* name) { return *pc::keyboard::KeyByName(name); }

class ViewerMachine : public ::testing::Test {
 public:
  static std::string VideoRowText(int v) { return VideoRow(v); }

 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.printer = printer_;
    testsupport::BootMachine(config);
    pc::SetSpeed(pc::Speed::kFast);
    previous_exit_ = pc::rt::ExitProc;
    DisplayInit();
    pc::con::Init();
    XmsInit();
    AllocateTextStage();
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
    SaveKeyboardVector();
    InstallTimerHandler();
    KeyHeld.fill(false);
    InstallKeyboardHandler();
    MouseInit();
    SetTextMode();
    BuildTextPalette();
    OptionsLocked = false;
    FadeLevel = 2;
    FadeStep = 0;
  }
  void TearDown() override {
    RestoreKeyboardVector();
    while (pc::rt::ExitProc != nullptr && pc::rt::ExitProc != previous_exit_) {
      pc::rt::ExitProcedure procedure = pc::rt::ExitProc;
      pc::rt::ExitProc = nullptr;
      procedure();
    }
    pc::Shutdown();
  }

  // Stages rows as ReadTextScreen does: the rows, a blank row, the first 200 rows from video row 1.
  uint32_t Stage(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> bytes;
    for (const auto& r : rows) bytes.insert(bytes.end(), r.begin(), r.end());
    uint32_t size = uint32_t(bytes.size());
    bytes.resize(bytes.size() + 160, 0);
    for (uint32_t at = 0; at < bytes.size(); at += 64000) {
      uint32_t n = std::min<uint32_t>(64000, uint32_t(bytes.size()) - at);
      std::memcpy(pc::Ptr(WorkBuffer), bytes.data() + at, n);
      MoveToStage(WorkBuffer, at, n);
    }
    ShowStagedRows(WorkBuffer, 0, pc::FarPtr{160, pc::kTextVideoSeg}, 32000);
    return size;
  }
  uint32_t StageNumbered(int rows) {
    std::vector<std::vector<uint8_t>> all;
    for (int r = 0; r < rows; ++r) all.push_back(ArticleRow(r));
    return Stage(all);
  }

  // At `ms` from now: hold a key (with modifiers) for hold_ms.
  void PressAt(uint64_t ms, const char* name, uint64_t hold_ms = 30, std::vector<const char*> modifiers = {}) {
    pc::Ticks at = pc::Now() + pc::TicksFromMs(ms);
    std::vector<pc::keyboard::Key> mods;
    for (const char* m : modifiers) mods.push_back(KeyNamed(m));
    pc::keyboard::Key key = KeyNamed(name);
    pc::Schedule(at, [=] {
      for (auto m : mods) pc::keyboard::Down(m);
      pc::keyboard::Down(key);
    });
    pc::Schedule(at + pc::TicksFromMs(hold_ms), [=] {
      pc::keyboard::Up(key);
      for (auto m : mods) pc::keyboard::Up(m);
    });
  }
  void TypeAt(uint64_t ms, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      auto stroke = pc::keyboard::StrokeForChar(uint8_t(text[i]));
      ASSERT_TRUE(stroke);
      std::vector<const char*> mods;
      if (stroke->shift) mods.push_back("LShift");
      pc::keyboard::Key key = stroke->key;
      pc::Ticks at = pc::Now() + pc::TicksFromMs(ms + 70 * i);
      pc::Schedule(at, [=] {
        if (!mods.empty()) pc::keyboard::Down(KeyNamed("LShift"));
        pc::keyboard::Down(key);
      });
      pc::Schedule(at + pc::TicksFromMs(30), [=] {
        pc::keyboard::Up(key);
        if (!mods.empty()) pc::keyboard::Up(KeyNamed("LShift"));
      });
    }
  }
  // Runs something at ms from now, in the middle of a viewing.
  void At(uint64_t ms, std::function<void()> action) { pc::Schedule(pc::Now() + pc::TicksFromMs(ms), action); }

  static uint8_t Crtc(uint8_t index) {
    pc::Out8(CrtcPort, index);
    return pc::In8(uint16_t(CrtcPort + 1));
  }
  static uint16_t StartAddress() { return uint16_t(Crtc(0x0C) << 8 | Crtc(0x0D)); }
  // The text of video row v (0-based) as a string of its 80 characters.
  static std::string VideoRow(int v) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(v * 160 + 2 * c)));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }
  // The article row shown at the top of the screen, through the CRTC start address.
  static std::string TopRowShown() { return VideoRow(StartAddress() / 80); }

  testsupport::TempFolder scratch_{"zeb-viewer"};
  std::string printer_ = (scratch_ / "printer.txt").string();
  pc::rt::ExitProcedure previous_exit_ = nullptr;
};

}  // namespace viewertest
