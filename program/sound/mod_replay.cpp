// The song's clock: the timer interrupt, the song position and the reading of each row's cells.
#include "program/sound/mod_replay.h"

#include <algorithm>

#include "pc/core/ports.h"
#include "program/sound/mod_loader.h"

std::array<ModChannel, 4> ModChannels{};
uint8_t ModOrderPosition = 0, ModRow = 0, ModTickInRow = 0, ModSpeed = 6, ModNextOrder = 0, ModNextRow = 0;
bool ModJump = false, ModPlaying = false;
uint8_t ModTickIntervalMs = 20, ModCountdown = 20;
uint16_t ChainAccumulator = 0;

namespace {

constexpr uint8_t kDefaultSpeed = 6;
constexpr uint8_t kDefaultIntervalMs = 20;  // tempo 125
pc::IntHandler KeptTimerVector;

// 13 and 428 belong together: the thirteenth period of row 0 is 428.
const ModChannel kResetChannel = {0, 13, 428, 428, 0, kNoEffect, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

uint16_t LimitPeriod(int period) { return uint16_t(std::clamp(period, kMinPeriod, kMaxPeriod)); }

// A cell's period that is no note of row 0 (a finetuned tracker writes those) still gives the channel
// its note: the nearest one of the sample's own row, so that an arpeggio plays around the right pitch.
uint8_t NearestNote(const PeriodRow& row, uint16_t period) {
  // Only a strictly nearer period replaces the best one, so a tie keeps the lower note number:
  // 832, halfway between 856 and 808, gives note 1.
  uint8_t best = 1;
  for (size_t n = 0; n < row.size(); ++n)
    if (std::abs(row[n] - period) < std::abs(row[best - 1] - period)) best = uint8_t(n + 1);
  return best;
}

void NoteStepChannel(int c, const PatternCell& cell) {
  ModChannel& ch = ModChannels[size_t(c)];
  // An arpeggio may have left the rate on one of its upper notes, so the base note is put back
  // before the new row. The note is at least 1 here, which keeps the index in range.
  if (ch.effect == 0) SetChannelRate(c, RateTable[PeriodTable[ModSamples[ch.sample].finetune][ch.note - 1u]]);
  if (cell.period == 0 && cell.sample == 0) return;

  bool retrigger = false;
  uint8_t volume = ch.volume;
  uint16_t period = ch.period;
  uint8_t note = ch.note;
  uint32_t rate = RateTable[ch.period];
  ch.delay = 0;
  ch.retrigger_counter = 0;

  // A note without a sample number uses the channel's last one. A number above 31 falls back to
  // the empty record 0.
  uint8_t s = cell.sample != 0 ? cell.sample : ch.sample;
  if (s >= kModSampleRecords) s = 0;
  const ModSample& sample = ModSamples[s];
  uint8_t f = sample.finetune;
  uint8_t sub = cell.parameter >> 4, y = cell.parameter & 0x0F;
  if (cell.effect == 0x0E && sub == 5) f = y;

  // A tone portamento moves only the target, so the sounding note glides on unless the sample
  // changes.
  if (cell.effect == 3 || cell.effect == 5) {
    if (cell.note != 0) {
      note = cell.note;
      ch.target = LimitPeriod(PeriodTable[f][note - 1u]);
    }
  } else if (cell.period != 0) {
    // The finetune row replaces the period in the cell: note 13 at finetune 1 plays period 425
    // instead of 428.
    period = LimitPeriod(cell.note != 0 ? PeriodTable[f][cell.note - 1u] : cell.period);
    note = cell.note != 0 ? cell.note : NearestNote(PeriodTable[f], period);
    ch.target = ch.period = period;
    rate = RateTable[period];
    retrigger = true;
  }
  if (cell.sample != 0) {
    volume = sample.volume;
    if (s != ch.sample) retrigger = true;
  }
  uint32_t start = sample.length > 0 ? 2 : 0;

  ch.handled = 0;
  if (cell.effect == 9) {
    // Parameter 3 starts at byte 768, cut to the sample's length further down. The handled mark
    // keeps RowEffectsChannel from setting the position again.
    start = uint32_t(cell.parameter) * 256;
    ch.handled = 1;
    ch.effect = 9;
    ch.parameter = cell.parameter;
  } else if (cell.effect == 0x0C) {
    volume = std::min<uint8_t>(cell.parameter, 64);
    ch.handled = 1;
    // The row's effect is this volume: whatever ran on the channel before stops with the new note.
    ch.effect = 0x0C;
    ch.parameter = volume;
  } else if (cell.effect == 0x0E && sub == 4) {
    ch.effect = 0x0E;
    ch.parameter = uint8_t(0x40 + y);
    ch.waveform = y;
  } else if (cell.effect == 0x0E && sub == 0x0C && y == 0) {
    retrigger = false;
    StopChannel(c);
  } else if (cell.effect == 0x0E && sub == 0x0D) {
    // With y above 0 the note is only stored; RowEffectsChannel sets the delay and DelayedNote
    // starts it later. ED0 starts it at once.
    retrigger = y == 0;
  }

  ch.volume = volume;
  ch.note = note;
  // With the 4 set in waveform the vibrato carries on from where it was; otherwise the wave begins
  // again.
  if (!(ch.waveform & 4)) ch.vibrato_position = 0;
  ch.sample = s;
  ch.mixer_volume = volume;
  start = std::min<uint32_t>(start, sample.length);
  if (!retrigger) return;
  if (sample.loop_end > 2)
    StartChannelNote(c, ModSampleHandles[s], true, start, sample.loop_start, sample.loop_end, rate, volume);
  else StartChannelNote(c, ModSampleHandles[s], false, start, start, sample.length, rate, volume);
}

void RowEffectsChannel(int c, const PatternCell& cell) {
  ModChannel& ch = ModChannels[size_t(c)];
  if (ch.handled) {
    ch.handled = 0;
    return;
  }
  uint8_t e = cell.effect, p = cell.parameter;
  // Effect 0 with parameter 0 is an empty cell, not an arpeggio.
  if (e == 0 && p == 0) e = kNoEffect;
  uint8_t x = p >> 4, y = p & 0x0F;
  ch.delay = 0;
  ch.effect = e;
  ch.parameter = p;
  switch (e) {
    case 0x0:
      ch.arpeggio_x = x;
      ch.arpeggio_y = y;
      ch.arpeggio_step = 0;
      break;
    case 0x1:
    case 0x2: ch.delay = 2; break;
    case 0x3:
      // Parameter 0 goes on with the speed last given.
      if (p > 0) ch.portamento_speed = p;
      ch.parameter = ch.portamento_speed;
      ch.delay = 2;
      break;
    case 0x4: {
      // A zero digit keeps the channel's last value: 448 followed by 402 gives speed 4 and depth
      // 2.
      uint8_t speed = x ? x : uint8_t(ch.vibrato >> 4);
      uint8_t depth = y ? y : uint8_t(ch.vibrato & 0x0F);
      ch.vibrato = ch.parameter = uint8_t(speed << 4 | depth);
      break;
    }
    case 0x5:
      if (y) ch.parameter = y;
      break;
    case 0x9: SetChannelPosition(c, uint32_t(p) * 256); break;
    case 0xA:
      // When both digits are given the downward one wins. VolumeSlide subtracts its whole
      // argument, so A35 is cut to 05 and lowers the volume by 5 a tick.
      if (y) ch.parameter = y;
      ch.delay = 2;
      break;
    case 0xB:
      if (p < SongLength) {
        ModNextOrder = p;
        ModNextRow = 0;
        ModJump = true;
      }
      break;
    case 0xC: {
      uint8_t v = std::min<uint8_t>(p, 64);
      ch.parameter = ch.volume = v;
      ch.mixer_volume = v;
      SetChannelVolume(c, v);
      break;
    }
    case 0xD: {
      // The digits are read as decimal: D12 goes to row 12. Effects B and D each set both order
      // and row, so when a row has both, the later channel decides.
      ModNextOrder = uint8_t(ModOrderPosition + 1);
      // A row the pattern does not have is never read: the row's end wraps it to the top of the next order.
      ModNextRow = uint8_t(10 * x + y);
      ModJump = true;
      break;
    }
    case 0xE:
      switch (x) {
        case 0x1: SlidePeriod(c, y, true); break;
        case 0x2: SlidePeriod(c, y, false); break;
        case 0x4: ch.waveform = y; break;
        case 0x9:
          if (y > 0) ch.retrigger_counter = y;
          break;
        case 0xA:
          ch.volume = ch.mixer_volume = uint8_t(std::min(ch.volume + y, 64));
          SetChannelVolume(c, ch.volume);
          break;
        case 0xB:
          ch.volume = ch.mixer_volume = uint8_t(std::max(ch.volume - y, 0));
          SetChannelVolume(c, ch.volume);
          break;
        case 0xD:
          // The row's first tick counts too: y = 3 sets 4, and the note starts on the fourth tick.
          if (y > 0) ch.delay = uint8_t(y + 1);
          else ch.effect = kNoEffect;
          break;
        default: break;
      }
      break;
    case 0xF:
      // Up to 32 is the number of ticks in a row, above that a tempo. Tempo 125 gives (62 + 2500)
      // / 125 = 20 ms; 33 to 255 give 76 down to 10, so the interval is never 0.
      if (p <= 32) ModSpeed = p;
      else ModTickIntervalMs = uint8_t((p / 2 + 2500) / p);
      break;
    case kNoEffect: ch.parameter = 0; break;
    default: break;  // 6 needs nothing more; 7 and 8 are not played
  }
}

const PatternCell* CurrentRow() {
  const PatternCell* pattern = PatternStore->get(OrderTable[ModOrderPosition]);
  return pattern ? pattern + size_t(ModRow) * ModChannelCount : nullptr;
}

}  // namespace

void ResetModChannels() { ModChannels.fill(kResetChannel); }

void ResetSongPosition() {
  ModOrderPosition = ModRow = ModTickInRow = ModNextOrder = ModNextRow = 0;
  ModJump = false;
}

// Has to run before InstallModTimer, or RemoveModTimer would put the module's own handler back.
void SaveTimerVector() { KeptTimerVector = pc::GetVector(0x08); }

void InstallModTimer() {
  ModPlaying = false;
  // With interrupts off, no timer interrupt can fall between the new vector and the new divisor.
  // The mode byte goes first and announces the divisor's low byte, then its high byte.
  pc::Cli();
  pc::SetVector(0x08, ModTimerInterrupt);
  ModTickIntervalMs = ModCountdown = kDefaultIntervalMs;
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, uint8_t(kModTimerDivisor));
  pc::Out8(0x40, uint8_t(kModTimerDivisor >> 8));
  pc::Sti();
}

void RemoveModTimer() {
  pc::Cli();
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, 0xFF);
  pc::Out8(0x40, 0xFF);
  pc::SetVector(0x08, KeptTimerVector);
  pc::Sti();
}

void StartModule() {
  if (!ModuleLoaded) return;
  ResetModChannels();
  ModSpeed = kDefaultSpeed;
  ModTickIntervalMs = kDefaultIntervalMs;
  ResetSongPosition();
  ChainAccumulator = 0;
  // Set last, because the timer interrupt may tick the song as soon as this is true.
  ModPlaying = true;
}

void StopModule() {
  // Cleared before the voices stop, so that a tick in between cannot start a note again.
  ModPlaying = false;
  for (int c = 0; c < kMaxModChannels; ++c) StopChannel(c);
}

void ModTimerInterrupt(pc::Regs& regs) {
  if (--ModCountdown == 0) {
    if (ModPlaying) ModTick();
    // Reloaded after the tick, so a tempo set by that tick counts from the next interval.
    ModCountdown = ModTickIntervalMs;
  }
  pc::Sti();
  ChainAccumulator = uint16_t(ChainAccumulator + kModTimerDivisor);
  if (ChainAccumulator >= kChainCounts) {
    // Keeping the remainder stops the old handler's rate from drifting. That handler acknowledges
    // the interrupt itself, hence the return before the Out8 below.
    ChainAccumulator = uint16_t(ChainAccumulator - kChainCounts);
    if (KeptTimerVector) {
      KeptTimerVector(regs);
      return;
    }
  }
  pc::Out8(0x20, 0x20);
}

void ModTick() {
  if (ModOrderPosition >= SongLength) ModNextOrder = 0;
  ModOrderPosition = ModNextOrder;
  ModRow = ModNextRow;
  if (ModTickInRow >= ModSpeed && ModSpeed > 0) {
    ModTickInRow = 0;
    // A jump has already put its target row here, and adding one would skip it.
    if (!ModJump) ++ModRow;
    if (ModRow > kRowsPerModPattern - 1) {
      ++ModOrderPosition;
      ModRow = 0;
      if (ModOrderPosition >= SongLength) ModOrderPosition = ModNextOrder = 0;
    }
  }
  ModNextOrder = ModOrderPosition;
  ModNextRow = ModRow;
  // After F00 the song stands still here: no further row is read until StartModule sets the speed
  // again.
  if (ModSpeed == 0) return;
  if (++ModTickInRow == 1) {
    // NoteStep goes first, because its handled mark tells RowEffects which effects are already
    // done.
    NoteStep();
    RowEffects();
  }
  TickEffects();
}

void NoteStep() {
  const PatternCell* row = CurrentRow();
  if (!row) return;
  for (int c = 0; c < ModChannelCount; ++c) NoteStepChannel(c, row[c]);
}

void RowEffects() {
  ModNextOrder = ModOrderPosition;
  ModNextRow = ModRow;
  ModJump = false;
  const PatternCell* row = CurrentRow();
  if (!row) return;
  for (int c = 0; c < ModChannelCount; ++c) RowEffectsChannel(c, row[c]);
}
