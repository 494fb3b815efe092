// The DSP on the bus: its four ports, the reset handshake, the read queue and the command parser.
#include <deque>

#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/chips/sb/output.h"
#include "pc/chips/sb/sb.h"
#include "pc/chips/sb/sb_state.h"

namespace pc::sb {

State state_record;

namespace {

// Offsets from the card's base port: at base 220h the reset port is 226h.
constexpr uint16_t kReset = 0x06, kReadData = 0x0A, kWrite = 0x0C, kReadStatus = 0x0E;
constexpr uint8_t kResetAnswer = 0xAA;

// Each entry holds the command byte, the number of argument bytes that follow it, and the lowest
// DSP version that knows it, major number in the high byte. A version 1.5 card (0105h) therefore
// ignores 1Ch, which needs 0200h.
constexpr Command kCommands[] = {
    {0x14, 2, 0x0100},  // single-cycle 8-bit output, length - 1
    {0x1C, 0, 0x0200},  // auto-initialised 8-bit output
    {0x40, 1, 0x0100},  // time constant
    {0x48, 2, 0x0200},  // block size - 1
    {0xD0, 0, 0x0100},  // halt DMA
    {0xD1, 0, 0x0100},  // speaker on
    {0xD3, 0, 0x0100},  // speaker off
    {0xD4, 0, 0x0100},  // continue DMA
    {0xD8, 0, 0x0200},  // speaker status
    {0xDA, 0, 0x0200},  // end auto-initialised output after this block
    {0xE1, 0, 0x0100},  // version
    {0xF2, 0, 0x0100},  // raise the interrupt
};

uint16_t Version() { return uint16_t(S().dsp.card.version_major << 8 | S().dsp.card.version_minor); }

const Command* Find(uint8_t code) {
  for (const Command& c : kCommands)
    if (c.code == code) return Version() >= c.since ? &c : nullptr;
  return nullptr;
}

// The arguments come low byte first and hold the length less one: FFh, 07h gives 7FFh + 1 = 2048.
// The result is 1 to 65536, never 0.
uint32_t Length() { return uint32_t(S().dsp.arguments[0] | S().dsp.arguments[1] << 8) + 1; }

void Execute(const Command& c) {
  switch (c.code) {
    case 0x14: output::StartSingleCycle(Length()); break;
    // Takes no length of its own: the block size is the one left by the last 48h, or by a reset.
    case 0x1C: output::StartAutoInit(S().dsp.block_size); break;
    case 0x40: output::SetTimeConstant(S().dsp.arguments[0]); break;
    case 0x48: S().dsp.block_size = Length(); break;
    case 0xD0: output::Halt(); break;
    case 0xD1: output::SetSpeaker(true); break;
    case 0xD3: output::SetSpeaker(false); break;
    case 0xD4: output::Continue(); break;
    case 0xD8: S().dsp.ready.push_back(output::Speaker() ? 0xFF : 0x00); break;
    case 0xDA: output::EndAutoInitAfterBlock(); break;
    case 0xE1:
      S().dsp.ready.push_back(S().dsp.card.version_major);
      S().dsp.ready.push_back(S().dsp.card.version_minor);
      break;
    case 0xF2: output::RaiseInterrupt(); break;
  }
}

// A byte is an argument while a command is pending and a command otherwise, so D1h straight after
// 40h is a time constant and does not turn the speaker on. Bytes written while the reset is held
// are dropped.
void WriteByte(uint8_t value) {
  if (S().dsp.in_reset) return;
  if (S().dsp.pending) {
    S().dsp.arguments[S().dsp.arguments_got++] = value;
    if (S().dsp.arguments_got < S().dsp.pending->arguments) return;
    const Command* c = S().dsp.pending;
    // Cleared once the last argument is in, so that the next byte is looked up as a command again.
    S().dsp.pending = nullptr;
    Execute(*c);
    return;
  }
  const Command* c = Find(value);
  if (!c) return;
  if (c->arguments == 0) {
    Execute(*c);
    return;
  }
  S().dsp.pending = c;
  S().dsp.arguments_got = 0;
}

// The reset takes effect when bit 0 falls: a program writes 1, then 0. A 0 with no 1 before it
// does nothing.
void Reset(uint8_t value) {
  bool was_in_reset = S().dsp.in_reset;
  S().dsp.in_reset = value & 1;
  if (S().dsp.in_reset || !was_in_reset) return;
  output::Reset();
  S().dsp.pending = nullptr;
  S().dsp.block_size = 0x800;
  // Replaces whatever answers were still unread, so AAh is the next byte the program gets.
  S().dsp.ready.assign(1, kResetAnswer);
}

uint8_t InDsp(uint16_t port) {
  switch (port - S().dsp.card.port) {
    case kReadData:
      if (!S().dsp.ready.empty()) {
        S().dsp.last_read = S().dsp.ready.front();
        S().dsp.ready.pop_front();
      }
      // With the queue empty, the last byte read is given again.
      return S().dsp.last_read;
    case kWrite: return 0x7F;  // never busy
    // Reading the status also acknowledges the card's interrupt, whether or not data is waiting.
    // Bit 7 tells that a byte is ready.
    case kReadStatus: output::AcknowledgeInterrupt(); return S().dsp.ready.empty() ? 0x7F : 0xFF;
    default: return 0xFF;
  }
}

void OutDsp(uint16_t port, uint8_t value) {
  switch (port - S().dsp.card.port) {
    case kReset: Reset(value); break;
    case kWrite: WriteByte(value); break;
    default: break;
  }
}

}  // namespace

void Init() {
  const MachineConfig& config = Config();
  S().dsp = Dsp{};
  S().dsp.present = config.sb && !config.blaster.empty();
  if (!S().dsp.present) return;
  S().dsp.card = CardFromBlaster(config.blaster);
  // A configured version overrides the one the card type gave: 0201h makes it 2.1, and 0 keeps the
  // type's.
  if (config.dsp_version) {
    S().dsp.card.version_major = uint8_t(config.dsp_version >> 8);
    S().dsp.card.version_minor = uint8_t(config.dsp_version);
  }
  // On the AT bus the card's IRQ 2 pin is wired to the second controller's line 9.
  output::Open(S().dsp.card.dma, S().dsp.card.irq == 2 ? 9 : S().dsp.card.irq);
  // The four ports are registered one by one, leaving those between them unclaimed.
  for (uint16_t offset : {kReset, kReadData, kWrite, kReadStatus})
    RegisterPorts(uint16_t(S().dsp.card.port + offset), uint16_t(S().dsp.card.port + offset), InDsp, OutDsp);
}

void Shutdown() {
  // With no card present, Init opened no output and registered no ports, so there is nothing to
  // undo.
  if (!S().dsp.present) return;
  for (uint16_t offset : {kReset, kReadData, kWrite, kReadStatus})
    UnregisterPorts(uint16_t(S().dsp.card.port + offset), uint16_t(S().dsp.card.port + offset));
  output::Close();
  S().dsp.present = false;
}

bool Present() { return S().dsp.present; }
const CardSettings& Card() { return S().dsp.card; }

}  // namespace pc::sb
