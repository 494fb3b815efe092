// A machine booted in a fresh, empty current directory, with helpers that call INT 21h as a program does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace dos_test {

// Below the arena, where nothing of the program lives: the tests' own strings and buffers.
constexpr uint16_t kScratchSeg = 0x0600;
constexpr uint16_t kNameOff = 0x0000;
constexpr uint16_t kBufferOff = 0x0400;

class DosFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    old_directory_ = std::filesystem::current_path();
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-dos");
    directory_ = scratch_->Path();
    std::filesystem::current_path(directory_);
    info_.program_path = (directory_ / "ZEB-29").string();
    info_.start = pc::DateTime{2026, 3, 4, 12, 30, 15};
  }
  void TearDown() override {
    pc::Shutdown();
    std::filesystem::current_path(old_directory_);
    std::error_code ignored;
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, ignored);
    scratch_.reset();
  }

  void Boot() { testsupport::BootMachine(config_, info_); }

  static pc::Regs Call(pc::Regs r) {
    pc::Int(0x21, r);
    return r;
  }

  // AH with an ASCIZ name at DS:DX.
  // The registers of 4B00h for the program at path with the command tail, its parameter block and the
  // tail laid out in scratch memory.
  static pc::Regs ExecCall(const std::string& path, const std::string& tail) {
    constexpr uint16_t kBlockOff = 0x200, kTailOff = 0x220;
    PutBytes(kScratchSeg, kTailOff, std::string(1, char(tail.size())) + tail + "\r");
    pc::Poke16(kScratchSeg, kBlockOff, 0);
    pc::Poke16(kScratchSeg, kBlockOff + 2, kTailOff);
    pc::Poke16(kScratchSeg, kBlockOff + 4, kScratchSeg);
    PutBytes(kScratchSeg, kNameOff, path + '\0');
    pc::Regs r;
    r.ax = 0x4B00;
    r.ds = kScratchSeg;
    r.dx = kNameOff;
    r.es = kScratchSeg;
    r.bx = kBlockOff;
    return r;
  }
  static pc::Regs NameCall(uint8_t ah, const std::string& name, uint8_t al = 0, uint16_t cx = 0) {
    PutBytes(kScratchSeg, kNameOff, name + '\0');
    pc::Regs r;
    r.ah = ah;
    r.al = al;
    r.cx = cx;
    r.ds = kScratchSeg;
    r.dx = kNameOff;
    return Call(r);
  }
  static pc::Regs HandleCall(uint8_t ah, uint16_t handle, uint16_t cx = 0, uint8_t al = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ah = ah;
    r.al = al;
    r.bx = handle;
    r.cx = cx;
    r.dx = dx;
    r.ds = kScratchSeg;
    if (ah == 0x3F || ah == 0x40) r.dx = kBufferOff;
    return Call(r);
  }
  static pc::Regs WriteBytes(uint16_t handle, const std::string& bytes) {
    PutBytes(kScratchSeg, kBufferOff, bytes);
    return HandleCall(0x40, handle, uint16_t(bytes.size()));
  }
  static std::string ReadBytes(uint16_t handle, uint16_t count, pc::Regs* result = nullptr) {
    pc::Regs r = HandleCall(0x3F, handle, count);
    if (result) *result = r;
    if (r.cf) return "<error " + std::to_string(r.ax) + ">";
    return std::string(reinterpret_cast<const char*>(pc::Ptr(kScratchSeg, kBufferOff)), r.ax);
  }

  static void PutBytes(uint16_t seg, uint16_t off, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) pc::Poke8(seg, uint16_t(off + i), uint8_t(bytes[i]));
  }
  static std::string HostFile(const std::string& name) { return testsupport::ReadWholeFile(name); }
  static void MakeHostFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  pc::MachineConfig config_;
  pc::BootInfo info_;
  std::unique_ptr<testsupport::TempFolder> scratch_;
  std::filesystem::path directory_;
  std::filesystem::path old_directory_;
};

}  // namespace dos_test
