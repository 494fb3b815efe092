// A booted machine in a scratch directory, and a reader at its keyboard: a scenario script drives the
// keys and checks the screen while a form or the quiz runs in this process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/stage.h"
#include "program/display/display.h"
#include "frontends/scenario/runner.h"
#include "frontends/scenario/script.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace readertest {

struct RunResult {
  bool returned = false;  // the form came back by itself, before the script ran out
  std::string failures;   // what the script expected and did not see
};

class ReaderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-forms");
    dir_ = scratch_->Path();
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    pc::MachineConfig config;
    config.printer = (dir_ / "LPT1.TXT").string();
    testsupport::BootMachine(config);
    if (!pc::GetVector(0x21)) GTEST_SKIP() << "no DOS in this machine yet";
    if (pc::In8(0x3DA) == 0xFF) GTEST_SKIP() << "no VGA in this machine yet";
    pc::con::Init();
    DisplayInit();
    SetTextMode();
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
  }
  void TearDown() override {
    pc::host::ClearHooks();
    pc::Shutdown();
    std::filesystem::current_path(previous_dir_);
    scratch_.reset();
  }

  void PutItem(const std::vector<uint8_t>& bytes) {
    ASSERT_LE(bytes.size(), 65536u);
    std::copy(bytes.begin(), bytes.end(), pc::Ptr(WorkBuffer));
  }

  // Runs call while the script plays; a script that ends first stops the call as closing the window would.
  RunResult Run(const std::string& script, const std::function<void()>& call) {
    RunResult result;
    std::string error;
    auto commands = frontends::scenario::ParseScript(script, error);
    if (!commands) {
      result.failures = "bad script: " + error;
      return result;
    }
    frontends::scenario::Runner runner(*commands, [&](const std::string& m) { result.failures += m; });
    pc::host::SetRetraceHook([&] { runner.OnRetrace(); });
    runner.Start();
    try {
      call();
      result.returned = true;
    } catch (const pc::HostQuit&) {}
    runner.Stop();
    pc::host::SetRetraceHook(nullptr);
    // A key the stopped script held down would repeat into the next run.
    pc::keyboard::ReleaseAll();
    if (!pc::QuitRequested()) {
      pc::PassTime(pc::TicksFromMs(50));
      while (pc::con::KeyPressed()) pc::con::ReadKey();
    }
    return result;
  }

  std::string FileText(const std::string& name) const { return testsupport::ReadWholeFile(dir_ / name); }
  bool FileThere(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    testsupport::WriteWholeFile(dir_ / name, bytes);
  }
  std::vector<std::string> Lines(const std::string& name) const {
    std::string text = FileText(name);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << name << " does not end with CR LF";
    return lines;
  }
  // A cell of text video memory by 1-based column and row.
  static uint8_t* Cell(int column, int row) {
    return pc::Ptr(pc::kTextVideoSeg, uint16_t(((row - 1) * 80 + column - 1) * 2));
  }

  std::unique_ptr<testsupport::TempFolder> scratch_;
  std::filesystem::path dir_, previous_dir_;
};

// A text screen of the given rows: blank cells (20h, 07h), with text placed at (column, row).
struct Screen {
  explicit Screen(int rows) : cells(size_t(rows) * 160) {
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 0x20, cells[i + 1] = 0x07;
  }
  Screen& At(int column, int row, const std::string& text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      size_t at = (size_t(row - 1) * 80 + size_t(column - 1) + i) * 2;
      cells[at] = uint8_t(text[i]);
      cells[at + 1] = attribute;
    }
    return *this;
  }
  std::vector<uint8_t> cells;
};

}  // namespace readertest
