// The reader's settings, as the options menu keeps them and the other modules apply them, and the
// 7-byte record in the issue's own file they are read from and saved to.
#pragma once
#include <array>
#include <cstdint>

// The twelve text fonts the bank stores; TextFont indexes them.
constexpr int kFontCount = 12;

extern uint8_t MusicVolume;   // 0..16
extern uint8_t EffectVolume;  // 0..16
extern int16_t CurrentTune;
extern bool AutoNextTune;
extern bool MouseSupport;
extern int16_t Brightness;  // 0..15: the text palette is scaled by (Brightness + 1) / 8
extern int16_t TextFont;    // 0..11
extern bool OptionsLocked;  // until the settings have been loaded

// SettingsRecord, at bank offset IssueTable.OptionsDefaultsOffset; the defaults record follows it.
//   0 MusicVolume   1 EffectVolume   2 CurrentTune (low byte)   3 AutoNextTune (0/1)
//   4 MouseSupport (0/1)   5 Brightness (low byte)   6 TextFont (low byte)
using SettingsBytes = std::array<uint8_t, 7>;
constexpr uint32_t kSettingsRecordSize = 7;

// The seven variables from a record; a value out of its range is replaced by the delivered one.
void ApplySettings(const SettingsBytes& record);
SettingsBytes CurrentSettings();

// The record at a bank offset, as stored (the defaults record is kept masked).
void ReadSettingsRecord(uint32_t offset, SettingsBytes& record);
uint32_t SettingsOffset();
// The record written back into the issue's own file; a file that cannot be opened for writing keeps
// its old values and the settings stay in effect for this run.
void SaveSettings();
