#include "sound/sound_system.h"

#include <string_view>

#include "bank/bank.h"
#include "pc/console/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/runtime/runtime.h"
#include "shell/shell.h"
#include "options/settings.h"

bool SoundCardActive = false;
bool SoundEffectsOn = false;
uint8_t EffectLevel = 64;

namespace {

// Whether the environment DOS gave the program holds a BLASTER setting.
bool BlasterSet() {
  pc::Regs r;
  r.ah = 0x62;  // the program's PSP
  pc::Int(0x21, r);
  uint16_t env_seg = pc::Peek16(r.bx, 0x2C);
  for (uint32_t off = 0; off < 32768 && pc::Peek8(env_seg, uint16_t(off)) != 0;) {
    std::string_view entry(reinterpret_cast<const char*>(pc::Ptr(env_seg, uint16_t(off))));
    if (entry.substr(0, 8) == "BLASTER=" && entry.size() > 8) return true;
    off += uint32_t(entry.size()) + 1;
  }
  return false;
}

}  // namespace

void ResetSoundSettings() {
  MusicVolume = 12;
  EffectVolume = 12;
}

// With no Sound Blaster driver here, a BLASTER setting names a card that never answers its reset.
void SoundInit() {
  if (IssueTable.SoundEffectTableOffset == 0 || SwitchNoSoundFx) return;
  if (SoundCardActive) SoundShutdown();
  if (!BlasterSet()) return;
  pc::con::WriteLn("Error initializing sound card");
  pc::rt::Delay(2000);
}

void SoundShutdown() {
  SoundEffectsOn = false;
  SoundCardActive = false;
}

void ApplyEffectVolume() { EffectLevel = uint8_t(4 * EffectVolume); }

// Effects sound only through the digital sound system, which is never on without the card.
void PlaySoundEffect(uint16_t) {}
