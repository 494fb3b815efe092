// The DSP on the bus: its four ports, the reset handshake, the read queue and the command parser.
#include <deque>

#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/chips/sb/output.h"
#include "pc/chips/sb/sb.h"

namespace pc::sb {
namespace {

constexpr uint16_t kReset = 0x06, kReadData = 0x0A, kWrite = 0x0C, kReadStatus = 0x0E;
constexpr uint8_t kResetAnswer = 0xAA;

// Commands and their argument bytes; `since` is the first version that knows them (major << 8 | minor).
struct Command {
  uint8_t code;
  int arguments;
  uint16_t since;
};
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

struct Dsp {
  bool present = false;
  CardSettings card;
  bool in_reset = false;
  std::deque<uint8_t> ready;  // bytes for the read data port
  uint8_t last_read = 0xFF;
  const Command* pending = nullptr;
  uint8_t arguments[2] = {0, 0};
  int arguments_got = 0;
  uint32_t block_size = 0x800;
} d;

uint16_t Version() { return uint16_t(d.card.version_major << 8 | d.card.version_minor); }

const Command* Find(uint8_t code) {
  for (const Command& c : kCommands)
    if (c.code == code) return Version() >= c.since ? &c : nullptr;
  return nullptr;
}

uint32_t Length() { return uint32_t(d.arguments[0] | d.arguments[1] << 8) + 1; }

void Execute(const Command& c) {
  switch (c.code) {
    case 0x14: output::StartSingleCycle(Length()); break;
    case 0x1C: output::StartAutoInit(d.block_size); break;
    case 0x40: output::SetTimeConstant(d.arguments[0]); break;
    case 0x48: d.block_size = Length(); break;
    case 0xD0: output::Halt(); break;
    case 0xD1: output::SetSpeaker(true); break;
    case 0xD3: output::SetSpeaker(false); break;
    case 0xD4: output::Continue(); break;
    case 0xD8: d.ready.push_back(output::Speaker() ? 0xFF : 0x00); break;
    case 0xDA: output::EndAutoInitAfterBlock(); break;
    case 0xE1:
      d.ready.push_back(d.card.version_major);
      d.ready.push_back(d.card.version_minor);
      break;
    case 0xF2: output::RaiseInterrupt(); break;
  }
}

void WriteByte(uint8_t value) {
  if (d.in_reset) return;
  if (d.pending) {
    d.arguments[d.arguments_got++] = value;
    if (d.arguments_got < d.pending->arguments) return;
    const Command* c = d.pending;
    d.pending = nullptr;
    Execute(*c);
    return;
  }
  const Command* c = Find(value);
  if (!c) return;
  if (c->arguments == 0) {
    Execute(*c);
    return;
  }
  d.pending = c;
  d.arguments_got = 0;
}

void Reset(uint8_t value) {
  bool was_in_reset = d.in_reset;
  d.in_reset = value & 1;
  if (d.in_reset || !was_in_reset) return;
  output::Reset();
  d.pending = nullptr;
  d.block_size = 0x800;
  d.ready.assign(1, kResetAnswer);
}

uint8_t InDsp(uint16_t port) {
  switch (port - d.card.port) {
    case kReadData:
      if (!d.ready.empty()) {
        d.last_read = d.ready.front();
        d.ready.pop_front();
      }
      return d.last_read;
    case kWrite: return 0x7F;  // never busy
    case kReadStatus:
      output::AcknowledgeInterrupt();
      return d.ready.empty() ? 0x7F : 0xFF;
    default: return 0xFF;
  }
}

void OutDsp(uint16_t port, uint8_t value) {
  switch (port - d.card.port) {
    case kReset: Reset(value); break;
    case kWrite: WriteByte(value); break;
    default: break;
  }
}

}  // namespace

void Init() {
  const MachineConfig& config = Config();
  d = Dsp{};
  d.present = config.sb && !config.blaster.empty();
  if (!d.present) return;
  d.card = CardFromBlaster(config.blaster);
  if (config.dsp_version) {
    d.card.version_major = uint8_t(config.dsp_version >> 8);
    d.card.version_minor = uint8_t(config.dsp_version);
  }
  // On the AT bus the card's IRQ 2 pin is wired to the second controller's line 9.
  output::Open(d.card.dma, d.card.irq == 2 ? 9 : d.card.irq);
  for (uint16_t offset : {kReset, kReadData, kWrite, kReadStatus})
    RegisterPorts(uint16_t(d.card.port + offset), uint16_t(d.card.port + offset), InDsp, OutDsp);
}

void Shutdown() {
  if (!d.present) return;
  for (uint16_t offset : {kReset, kReadData, kWrite, kReadStatus})
    UnregisterPorts(uint16_t(d.card.port + offset), uint16_t(d.card.port + offset));
  output::Close();
  d.present = false;
}

bool Present() { return d.present; }
const CardSettings& Card() { return d.card; }

}  // namespace pc::sb
