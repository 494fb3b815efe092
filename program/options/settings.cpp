#include "program/options/settings.h"

#include "program/bank/bank.h"
#include "program/bank/settings.h"
#include "program/options/options.h"
#include "program/services/text_font.h"
#include "program/sound/music.h"
#include "program/sound/sound_system.h"

void OptionsInit() {
  AllocateFontBuffer();
  EnableAllOptions();
}

void LoadSettings() {
  OptionsLocked = false;
  SettingsBytes record{};
  ReadSettingsRecord(SettingsOffset(), record);
  ApplySettings(record);
  LoadTextFont();
  ApplyMusicVolume();
  ApplyEffectVolume();
}

void RestoreDefaults() {
  SettingsBytes b{};
  ReadSettingsRecord(SettingsOffset() + kSettingsRecordSize, b);
  for (int i = 6; i >= 0; --i) b[size_t(i)] ^= uint8_t(bank::kSettingsMask ^ b[size_t((i + 6) % 7)]);
  ApplySettings(b);
  // The restored font takes effect at once, so the font shown and the one named in the menu agree.
  LoadTextFont();
  ApplyMusicVolume();
  ApplyEffectVolume();
  SaveSettings();
}
