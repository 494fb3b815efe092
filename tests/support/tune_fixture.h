// A booted machine with the tune player installed, and a small assembler for tunes in the stored form.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/chips/opl/opl.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "program/sound/adlib.h"
#include "program/sound/music.h"
#include "program/bank/settings.h"
#include "support/booted_machine.h"

namespace soundtest {

struct ChannelRecord {
  int channel;
  int note;  // 1..12, 15 key off, 0 none
  int octave;
  int instrument;
  int effect = 0;
  int parameter = 0;
};
struct RowRecord {
  int row;
  std::vector<ChannelRecord> channels;
};

// A plain organ-like instrument: carrier and modulator sustained, quick attack, no decay.
inline std::array<uint8_t, 11> TestInstrument(uint8_t connection = 0x00) {
  return {0x21, 0x21, 0x10, 0x20, 0xF0, 0xF0, 0x00, 0x00, connection, 0x00, 0x00};
}

struct TuneWriter {
  uint8_t flags = 6;
  std::map<int, std::array<uint8_t, 11>> instruments;
  std::vector<uint8_t> orders;
  std::map<int, std::vector<RowRecord>> patterns;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    b.push_back(flags);
    if (flags & 0x80) {
      for (char c : std::string("test tune")) b.push_back(uint8_t(c));
      b.push_back(0);
    }
    for (const auto& [n, bytes] : instruments) {
      b.push_back(uint8_t(n));
      b.insert(b.end(), bytes.begin(), bytes.end());
    }
    b.push_back(0);
    b.push_back(uint8_t(orders.size()));
    b.insert(b.end(), orders.begin(), orders.end());
    size_t table = b.size();
    b.resize(b.size() + 64, 0);
    for (const auto& [number, rows] : patterns) {
      uint16_t offset = uint16_t(b.size() + 17);
      b[table + 2 * size_t(number)] = uint8_t(offset);
      b[table + 2 * size_t(number) + 1] = uint8_t(offset >> 8);
      for (size_t r = 0; r < rows.size(); ++r) {
        b.push_back(uint8_t(rows[r].row | (r + 1 == rows.size() ? 0x80 : 0)));
        for (size_t k = 0; k < rows[r].channels.size(); ++k) {
          const ChannelRecord& c = rows[r].channels[k];
          b.push_back(uint8_t(c.channel | (k + 1 == rows[r].channels.size() ? 0x80 : 0)));
          b.push_back(uint8_t(c.note | c.octave << 4 | (c.instrument & 0x10) << 3));
          b.push_back(uint8_t((c.instrument & 0x0F) << 4 | c.effect));
          if (c.effect) b.push_back(uint8_t(c.parameter));
        }
      }
    }
    return b;
  }
};

constexpr pc::FarPtr kTuneAt{0x0000, 0x9000};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootMachine();
    pc::rt::ExitProc = nullptr;
    AutoNextTune = false;
    TuneChangePending = false;
    TunePaused = false;
    MasterVolume = 64;
    SwitchNoMusic = SwitchNoMod = false;
    InstallTunePlayer();
  }
  void TearDown() override {
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    pc::Shutdown();
  }
  void Load(const TuneWriter& tune) {
    auto bytes = tune.Bytes();
    std::memcpy(pc::Ptr(kTuneAt), bytes.data(), bytes.size());
    ASSERT_EQ(PlayTune(kTuneAt), 0);
  }
  static uint8_t Reg(uint8_t reg) { return pc::opl::Chip().Register(reg); }
  static bool KeyOn(int c) { return Reg(uint8_t(0xB0 + c)) & 0x20; }
  static uint16_t Fnum(int c) { return uint16_t((Reg(uint8_t(0xB0 + c)) & 3) << 8 | Reg(uint8_t(0xA0 + c))); }
  // Carrier's output level register of channel c.
  static uint8_t CarrierLevelReg(int c) {
    static const int kSlot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    return Reg(uint8_t(0x43 + kSlot[c]));
  }
  static uint8_t ModulatorLevelReg(int c) {
    static const int kSlot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    return Reg(uint8_t(0x40 + kSlot[c]));
  }
};

}  // namespace soundtest
