// The game's sound effects go to the sound system, which plays them when a card was found.
#include "program/game/rules.h"
#include "program/sound/sound_system.h"

namespace {
void PlayGameEffect(uint8_t effect) { PlaySoundEffect(effect); }
}  // namespace

void (*GameSoundEffect)(uint8_t effect) = PlayGameEffect;
