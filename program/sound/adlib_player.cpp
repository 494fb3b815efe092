// The tune player proper: the tune's layout, the row and tick engine, the effects and the volume.
// Every shared item is a byte or a word; main-program calls tolerate a tick between any two steps.
#include <algorithm>
#include <array>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"
#include "pc/runtime/place_note.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/sound/adlib.h"
#include "program/sound/music.h"
#include "program/bank/settings.h"

uint8_t MasterVolume = 64;
bool TunePaused = false;
int16_t PlayingTuneEntry = -1;
uint32_t TuneTicksPlayed = 0;

namespace {

// Channel c's modulator register offset; the carrier's is 3 further.
constexpr std::array<uint8_t, 9> kModulatorSlot = {0, 1, 2, 8, 9, 10, 16, 17, 18};
constexpr uint8_t kCarrier = 3;
constexpr int kInstrumentBytes = 11;
// Instrument byte -> register group, and whether it is the modulator's.
enum InstrumentByte {
  InstCarrier20,
  InstModulator20,
  InstCarrier40,
  InstModulator40,
  InstCarrier60,
  InstModulator60,
  InstCarrier80,
  InstModulator80,
  InstChannelC0,
  InstCarrierE0,
  InstModulatorE0,
};
constexpr uint16_t kOffsetBias = 17;  // tune offsets count from this many bytes before the tune
constexpr int kPatternNumbers = 32;
constexpr int kRowsPerPattern = 64;
constexpr int kMaxPitch = 8 * kPitchOctave - 1;
// A jump that lands on a jump, so many times over, is a loop without a pattern: the tune ends.
constexpr int kMaxJumps = 128;

// Fading.
int16_t FadeStepQ8 = 0;  // signed 8.8
uint8_t FadeFraction = 0;
uint8_t FadeTarget = 0;

// Per channel.
std::array<uint8_t, 9> ModulatorLevel{}, CarrierLevel{}, FrequencyLow{}, KeyBlock{}, Connection{};
std::array<int8_t, 9> PitchSlide{}, VolumeSlide{};
std::array<bool, 9> PortamentoOn{};
std::array<uint8_t, 9> PortamentoSpeed{};
std::array<uint16_t, 9> PortamentoTarget{};

// The song.
uint16_t TuneSeg = 0, TuneBase = 0;       // offsets in the tune are from TuneSeg:TuneBase
std::array<uint16_t, 32> InstrumentAt{};  // 0: not defined
uint8_t OrderLength = 0;
uint16_t OrderListAt = 0, PatternTableAt = 0;
uint8_t OrderPosition = 0;
uint16_t NextRowAt = 0;
bool RowsLeft = false;
uint8_t Row = 0, Speed = 6, TickCountdown = 0;
bool Playing = false;

// The timer.
bool Installed = false;
pc::IntHandler KeptTimerVector;
uint16_t TimerDivisor = 0;
uint16_t TimerAccumulator = 0;
bool SlowTiming = false;
pc::rt::ExitProcedure PreviousExitProc = nullptr;

uint8_t TuneByte(uint16_t offset) { return pc::Peek8(TuneSeg, offset); }
uint16_t TuneWord(uint16_t offset) { return uint16_t(TuneByte(offset) | TuneByte(uint16_t(offset + 1)) << 8); }

uint8_t ModulatorReg(int c, uint8_t group) { return uint8_t(group + kModulatorSlot[size_t(c)]); }
uint8_t CarrierReg(int c, uint8_t group) { return uint8_t(group + kModulatorSlot[size_t(c)] + kCarrier); }

// Turns the register shadows into one linear scale. Octave 4 with frequency number 363 gives 4 *
// 344 + 363 - 342 = 1397.
int ChannelPitch(int c) {
  int octave = (KeyBlock[size_t(c)] >> 2) & 7;
  int fnum = (KeyBlock[size_t(c)] & 3) << 8 | FrequencyLow[size_t(c)];
  return octave * kPitchOctave + fnum - kPitchFnumBase;
}

// The inverse of ChannelPitch: 1397 splits into octave 4 and remainder 21, frequency number 363.
// Bit 0x20, the key-on bit, is carried over so that a slide neither strikes nor releases the note.
void WritePitch(int c, int pitch) {
  pitch = std::clamp(pitch, 0, kMaxPitch);
  int octave = pitch / kPitchOctave;
  int fnum = pitch % kPitchOctave + kPitchFnumBase;
  FrequencyLow[size_t(c)] = uint8_t(fnum);
  KeyBlock[size_t(c)] = uint8_t((KeyBlock[size_t(c)] & 0x20) | octave << 2 | fnum >> 8);
  WriteAdlib(uint8_t(0xA0 + c), FrequencyLow[size_t(c)]);
  WriteAdlib(uint8_t(0xB0 + c), KeyBlock[size_t(c)]);
}

uint8_t ChannelVolume(int c) { return uint8_t(63 - (CarrierLevel[size_t(c)] & 0x3F)); }
void ReapplyVolume(int c) { SetChannelLevel(c, ChannelVolume(c)); }
void ReapplyAllVolumes() {
  for (int c = 0; c < 9; ++c) ReapplyVolume(c);
}

// Besides writing the registers, this records the level and connection bytes, which
// SetChannelLevel needs later to keep the upper bits and to decide whether the modulator is scaled
// too.
void LoadInstrument(int c, uint16_t at) {
  uint8_t b[kInstrumentBytes];
  for (int i = 0; i < kInstrumentBytes; ++i) b[i] = TuneByte(uint16_t(at + i));
  CarrierLevel[size_t(c)] = b[InstCarrier40];
  ModulatorLevel[size_t(c)] = b[InstModulator40];
  Connection[size_t(c)] = b[InstChannelC0];
  const uint8_t groups[4] = {0x20, 0x40, 0x60, 0x80};
  for (int g = 0; g < 4; ++g) {
    WriteAdlib(ModulatorReg(c, groups[g]), b[g * 2 + 1]);
    WriteAdlib(CarrierReg(c, groups[g]), b[g * 2]);
  }
  WriteAdlib(ModulatorReg(c, 0xE0), b[InstModulatorE0]);
  WriteAdlib(CarrierReg(c, 0xE0), b[InstCarrierE0]);
  WriteAdlib(uint8_t(0xC0 + c), b[InstChannelC0]);
}

void StartPattern(uint8_t pattern) {
  uint16_t offset = pattern < kPatternNumbers ? TuneWord(uint16_t(PatternTableAt + 2 * pattern)) : 0;
  // A pattern number the tune stores no pattern for plays as an empty pattern.
  RowsLeft = offset != 0;
  NextRowAt = uint16_t(TuneBase + offset);
}

// Past one row record: its channel records and their parameters.
uint16_t SkipRowRecord(uint16_t at) {
  // Steps over the row byte; then each channel record takes 3 bytes, or 4 when its effect nibble
  // is not 0, and bit 7 of the channel byte marks the row's last record.
  ++at;
  for (;;) {
    uint8_t channel = TuneByte(at);
    uint8_t effect = TuneByte(uint16_t(at + 2)) & 0x0F;
    at = uint16_t(at + (effect ? 4 : 3));
    if (channel & 0x80) return at;
  }
}

// Moves to the next order entry and starts its pattern. An entry with bit 7 set is a jump to the
// position in its low seven bits. A jump or running off the end counts as the tune coming round,
// which with AutoNextTune begins a tune change.
void NextOrder() {
  bool wrapped = false;
  ++OrderPosition;
  if (OrderPosition >= OrderLength) {
    OrderPosition = 0;
    wrapped = true;
  }
  uint8_t entry = TuneByte(uint16_t(OrderListAt + OrderPosition));
  for (int jumps = 0; entry & 0x80; ++jumps) {
    if (jumps == kMaxJumps) {
      Playing = false;
      return;
    }
    OrderPosition = entry & 0x7F;
    if (OrderPosition >= OrderLength) OrderPosition = 0;
    wrapped = true;
    entry = TuneByte(uint16_t(OrderListAt + OrderPosition));
  }
  StartPattern(entry);
  if (wrapped && AutoNextTune) BeginTuneChange();
}

// One channel record; true when it breaks the pattern (to *break_row).
bool TuneNote(int c, uint8_t note_byte, uint8_t inst_effect, uint8_t p, uint8_t* break_row) {
  uint8_t effect = inst_effect & 0x0F;
  if (note_byte != 0) {
    // The note byte holds the note in bits 0-3, the octave in bits 4-6 and the instrument's fifth
    // bit in bit 7: bytes 0xC1 and 0x23 mean note 1, octave 4, instrument 18, effect 3.
    int note = note_byte & 0x0F;
    int octave = (note_byte >> 4) & 7;
    int instrument = (inst_effect >> 4) | ((note_byte & 0x80) >> 3);
    // With effect 3 the note is only the pitch to slide to: the key stays as it is and no
    // instrument is loaded. A zero parameter keeps the channel's earlier speed.
    if (effect == 3) {
      if (note >= 1 && note <= 12) {
        PortamentoTarget[size_t(c)] = uint16_t(octave * kPitchOctave + kNoteFnums[size_t(note - 1)] - kPitchFnumBase);
        PortamentoOn[size_t(c)] = true;
        if (p != 0) PortamentoSpeed[size_t(c)] = p;
      }
      return false;
    }
    // The key is released first, because the chip starts a new attack only when the key-on bit
    // goes from 0 to 1.
    KeyBlock[size_t(c)] &= uint8_t(~0x20);
    WriteAdlib(uint8_t(0xB0 + c), KeyBlock[size_t(c)]);
    if (instrument != 0 && InstrumentAt[size_t(instrument)] != 0) LoadInstrument(c, InstrumentAt[size_t(instrument)]);
    // Notes 13 and 14 name no pitch: like a key off, they strike nothing.
    if (note >= 1 && note <= 12) {
      ReapplyVolume(c);
      uint16_t fnum = kNoteFnums[size_t(note - 1)];
      FrequencyLow[size_t(c)] = uint8_t(fnum);
      KeyBlock[size_t(c)] = uint8_t(0x20 | octave << 2 | fnum >> 8);
      WriteAdlib(uint8_t(0xA0 + c), FrequencyLow[size_t(c)]);
      WriteAdlib(uint8_t(0xB0 + c), KeyBlock[size_t(c)]);
      ChannelLevels[size_t(c)] = uint8_t(std::min(0xFF, ChannelLevels[size_t(c)] + 0x80));
    }
  }
  switch (effect) {
    case 1: PitchSlide[size_t(c)] = int8_t(p); break;
    case 2: PitchSlide[size_t(c)] = int8_t(-p); break;
    case 3:
      if (p != 0) PortamentoSpeed[size_t(c)] = p;
      PortamentoOn[size_t(c)] = true;
      break;
    case 5:
    case 10:
      // RunEffects subtracts this value, so parameters below 50 lower the volume and those above
      // 50 raise it: 4 gives 4 down a tick, 54 gives 4 up.
      VolumeSlide[size_t(c)] = int8_t(p < 50 ? p : -(p - 50));
      if (effect == 5) PortamentoOn[size_t(c)] = true;
      break;
    case 12: SetChannelLevel(c, p); break;
    case 13:
      if (p < kRowsPerPattern) {
        *break_row = p;
        return true;
      }
      break;
    case 15: Speed = p; break;
    default: break;
  }
  return false;
}

void RunEffects() {
  for (int c = 0; c < 9; ++c) {
    size_t i = size_t(c);
    if (PitchSlide[i] != 0) WritePitch(c, ChannelPitch(c) + PitchSlide[i]);
    if (VolumeSlide[i] != 0) SetChannelLevel(c, uint8_t(std::clamp(ChannelVolume(c) - VolumeSlide[i], 0, 63)));
    if (PortamentoOn[i]) {
      int pitch = ChannelPitch(c);
      int target = PortamentoTarget[i];
      if (pitch < target) {
        pitch += PortamentoSpeed[i];
        // An overshoot is cut to the target: from 1397 towards 1420 at speed 10 the pitches are
        // 1407, 1417 and then 1420.
        if (pitch >= target) pitch = target, PortamentoOn[i] = false;
      } else {
        pitch -= PortamentoSpeed[i];
        if (pitch <= target) pitch = target, PortamentoOn[i] = false;
      }
      WritePitch(c, pitch);
    }
  }
}

void BreakTo(uint8_t row) {
  TickCountdown = Speed;
  Row = row;
  NextOrder();
  // Each record carries its own row number and rows may be missing, so records before the target
  // row are stepped over; the next one may lie at that row or after it.
  while (Playing && RowsLeft && (TuneByte(NextRowAt) & 0x7F) < row) {
    bool last = TuneByte(NextRowAt) & 0x80;
    NextRowAt = SkipRowRecord(NextRowAt);
    if (last) RowsLeft = false;
  }
}

// Returns false when the tick ends here.
bool FadeTick() {
  if (FadeStepQ8 == 0) return true;
  // The low byte carries the fraction from tick to tick and the high byte is the whole step. With
  // a step of 163 the first tick moves 0 and the second, at 326, moves 1 and keeps 70.
  uint16_t sum = uint16_t(FadeFraction + (FadeStepQ8 < 0 ? -FadeStepQ8 : FadeStepQ8));
  FadeFraction = uint8_t(sum);
  int move = sum >> 8;
  int volume = FadeStepQ8 > 0 ? MasterVolume - move : MasterVolume + move;
  bool passed = FadeStepQ8 > 0 ? volume < FadeTarget : volume > FadeTarget;
  if (passed || volume < 0 || volume > 255) {
    MasterVolume = FadeTarget;
    FadeStepQ8 = 0;
    // A tune change waiting on the fade starts now, and false keeps TuneTick from going on to a
    // row on this tick.
    if (TuneChangePending) {
      StartNextTuneSoon();
      return false;
    }
    return true;
  }
  MasterVolume = uint8_t(volume);
  ReapplyAllVolumes();
  return true;
}

// Runs at the rate set in the timer and passes on the machine's own. At 50 Hz the divisor is
// 23861, so the sum first overflows on the third interrupt, and the kept handler is called about
// 18.2 times a second.
void TunePlayerInterrupt(pc::Regs& regs) {
  if (!Installed) {  // taken out already: whatever still points here only passes the tick on
    if (KeptTimerVector) KeptTimerVector(regs);
    return;
  }
  uint16_t before = TimerAccumulator;
  TimerAccumulator = uint16_t(TimerAccumulator + TimerDivisor);
  bool wrapped = TimerAccumulator < before;
  if (!TunePaused && (!SlowTiming || wrapped)) TuneTick();
  if (wrapped && KeptTimerVector) KeptTimerVector(regs);
  else pc::Out8(0x20, 0x20);
}

void SetTimerRate(uint16_t rate_hz) {
  TimerDivisor = TimerDivisorFor(rate_hz);
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, uint8_t(TimerDivisor));
  pc::Out8(0x40, uint8_t(TimerDivisor >> 8));
  TimerAccumulator = 0;
}

void TunePlayerExit() {
  pc::rt::ExitProc = PreviousExitProc;
  // Taken before StopTune, which clears Playing.
  pc::rt::LeaveMusicNote({Playing ? PlayingTuneEntry : -1, TuneTicksPlayed});
  StopTune();
  pc::Cli();
  pc::SetVector(0x08, KeptTimerVector);
  pc::Out8(0x43, 0x36);  // divisor 65536: the BIOS's 18.2 Hz
  pc::Out8(0x40, 0);
  pc::Out8(0x40, 0);
  Installed = false;
  pc::Sti();
}

}  // namespace

// One player tick: the fade, then either the effects between rows or a new row and its effects.
// The fade comes before the Playing test, so it runs even with no tune playing.
void TuneTick() {
  if (!FadeTick()) return;
  if (!Playing) return;
  ++TuneTicksPlayed;
  if (TickCountdown != 0) {
    --TickCountdown;
    RunEffects();
    return;
  }
  // Slides last one row, so a row must name its effect again; portamento speed and target are
  // kept, and a bare effect 3 resumes the slide.
  PitchSlide.fill(0);
  VolumeSlide.fill(0);
  PortamentoOn.fill(false);
  // Bits 0-6 of a record's first byte are its row number, and bit 7 marks the pattern's last
  // record. A row without a record still takes its full time.
  if (RowsLeft && (TuneByte(NextRowAt) & 0x7F) == Row) {
    bool last_row = TuneByte(NextRowAt) & 0x80;
    uint16_t at = uint16_t(NextRowAt + 1);
    for (;;) {
      uint8_t channel = TuneByte(at);
      uint8_t note = TuneByte(uint16_t(at + 1));
      uint8_t inst_effect = TuneByte(uint16_t(at + 2));
      uint8_t p = (inst_effect & 0x0F) ? TuneByte(uint16_t(at + 3)) : 0;
      at = uint16_t(at + ((inst_effect & 0x0F) ? 4 : 3));
      uint8_t break_row = 0;
      int c = channel & 0x0F;
      if (c < 9 && TuneNote(c, note, inst_effect, p, &break_row)) {
        // BreakTo has already set NextRowAt, Row and the countdown for the new pattern, so the
        // normal end of the row must be skipped.
        BreakTo(break_row);
        RunEffects();
        return;
      }
      if (channel & 0x80) break;
    }
    NextRowAt = at;
    if (last_row) RowsLeft = false;
  }
  TickCountdown = uint8_t(Speed - 1);
  if (++Row == kRowsPerPattern) {
    Row = 0;
    NextOrder();
  }
  RunEffects();
}

void SkipTuneTicks(uint32_t ticks) {
  // A fade under way holds ticks back; the tune is played on however many calls that takes, within reason.
  for (uint32_t calls = 0; Playing && TuneTicksPlayed < ticks && calls < 2 * ticks + 1000; ++calls) TuneTick();
}

// Writes the volume as attenuation and keeps the register's top two bits. With MasterVolume 32 a
// volume of 63 scales to 31 and is written as 32.
void SetChannelLevel(int c, uint8_t volume) {
  size_t i = size_t(c);
  int scaled = std::min(63, MasterVolume * volume >> 6);
  CarrierLevel[i] = uint8_t((CarrierLevel[i] & 0xC0) | (63 - scaled));
  WriteAdlib(CarrierReg(c, 0x40), CarrierLevel[i]);
  // With connection bit 0 set both operators are heard, so the modulator must follow the volume;
  // otherwise its level shapes the tone and is left alone.
  if (Connection[i] & 1) {
    ModulatorLevel[i] = uint8_t((ModulatorLevel[i] & 0xC0) | (63 - scaled));
    WriteAdlib(ModulatorReg(c, 0x40), ModulatorLevel[i]);
  }
}

void InstallTunePlayer() {
  if (Installed) return;
  DetectAdlib();
  pc::Cli();
  KeptTimerVector = pc::GetVector(0x08);
  PreviousExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = TunePlayerExit;
  pc::SetVector(0x08, TunePlayerInterrupt);
  SetTimerRate(50);
  Installed = true;
  pc::Sti();
}

int PlayTune(pc::FarPtr tune) {
  if (!AdlibPresent) return 1;
  if (!Installed) return 2;
  StopTune();
  WriteAdlib(0x01, 0x20);
  WriteAdlib(0x08, 0x00);
  WriteAdlib(0xBD, 0x00);

  TuneSeg = tune.seg;
  TuneBase = uint16_t(tune.off - kOffsetBias);
  uint16_t at = tune.off;
  // Bits 0-4 are the speed, bit 6 picks slow timing, and bit 7 announces a run of bytes ending in
  // 0 that is passed over.
  uint8_t flags = TuneByte(at++);
  Speed = flags & 0x1F;
  SlowTiming = flags & 0x40;
  if (flags & 0x80) {
    while (TuneByte(at++) != 0) {}
  }
  InstrumentAt.fill(0);
  for (uint8_t number; (number = TuneByte(at++)) != 0;) {
    // Numbers above 31 are skipped with their bytes: no note can name them.
    if (number < InstrumentAt.size()) InstrumentAt[number] = at;
    at = uint16_t(at + kInstrumentBytes);
  }
  OrderLength = TuneByte(at++);
  OrderListAt = at;
  PatternTableAt = uint16_t(at + OrderLength);
  // The first entry's jump bit is dropped. With an empty order list, 32 is one past the last
  // pattern number and selects no pattern.
  StartPattern(OrderLength ? TuneByte(OrderListAt) & 0x7F : kPatternNumbers);

  PitchSlide.fill(0);
  VolumeSlide.fill(0);
  PortamentoOn.fill(false);
  PortamentoSpeed.fill(0);
  OrderPosition = 0;
  TickCountdown = 0;
  Row = 0;
  Playing = OrderLength != 0;
  TuneTicksPlayed = 0;
  return 0;
}

void StopTune() {
  Playing = false;
  ResetAdlib();
  ModulatorLevel.fill(0);
  CarrierLevel.fill(0);
  FrequencyLow.fill(0);
  KeyBlock.fill(0);
  Connection.fill(0);
}

bool TunePlaying() { return Playing; }

void SetTuneVolume(uint8_t volume) {
  if (volume > 64) return;
  FadeStepQ8 = 0;
  MasterVolume = volume;
  ReapplyAllVolumes();
}

void FadeTune(uint8_t target, uint8_t speed_ticks) {
  if (Playing && speed_ticks != 0 && target != MasterVolume && target <= 64) {
    FadeFraction = 0;
    // The step is 8.8 fixed point, positive when fading down: from 64 to 0 in 100 ticks it is 64 *
    // 256 / 100 = 163.
    FadeStepQ8 = int16_t((int(MasterVolume) - int(target)) * 256 / speed_ticks);
    FadeTarget = target;
    return;
  }
  // A request that cannot be faded, such as speed 0 or a target equal to the present volume, stops
  // the tune at once.
  StopTune();
}
