#include "program/bank/settings.h"

#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/bank/bank.h"
#include "program/common/state.h"

// Until the stored settings are loaded: Brightness 7 leaves the palette as stored.
uint8_t MusicVolume = 12;
uint8_t EffectVolume = 12;
int16_t CurrentTune = 0;
bool AutoNextTune = false;
bool MouseSupport = false;
int16_t Brightness = 7;
int16_t TextFont = 0;
bool OptionsLocked = true;

namespace {

// What a value out of range becomes: the record as the issue is delivered.
constexpr uint8_t kDeliveredVolume = 12;
constexpr uint8_t kDeliveredTune = 8;
constexpr uint8_t kDeliveredBrightness = 7;
constexpr uint8_t kDeliveredFont = 10;
constexpr uint8_t kMaxVolume = 16, kMaxBrightness = 15;

uint8_t InRange(uint8_t value, uint8_t max, uint8_t delivered) { return value <= max ? value : delivered; }

int16_t TuneInRange(uint8_t value) {
  uint16_t count = IssueTable.TuneCount;
  if (value < count) return value;
  return kDeliveredTune < count ? kDeliveredTune : 0;
}

// The records pass through a buffer of their own: WorkBuffer may hold the article being read.
pc::FarPtr RecordBuffer() {
  static pc::FarPtr buffer = pc::rt::StaticAlloc(16);
  if (buffer.IsNull()) Fatal("File Read Error");
  return buffer;
}

}  // namespace

void ReadSettingsRecord(uint32_t offset, SettingsBytes& record) {
  SeekBank(offset);
  pc::FarPtr buffer = RecordBuffer();
  ReadBank(buffer, kSettingsRecordSize);
  for (uint32_t i = 0; i < kSettingsRecordSize; ++i) record[i] = pc::Ptr(buffer)[i];
}

void ApplySettings(const SettingsBytes& b) {
  MusicVolume = InRange(b[0], kMaxVolume, kDeliveredVolume);
  EffectVolume = InRange(b[1], kMaxVolume, kDeliveredVolume);
  CurrentTune = TuneInRange(b[2]);
  AutoNextTune = b[3] != 0;
  MouseSupport = b[4] != 0;
  Brightness = InRange(b[5], kMaxBrightness, kDeliveredBrightness);
  TextFont = InRange(b[6], kFontCount - 1, kDeliveredFont);
}

uint32_t SettingsOffset() { return IssueTable.OptionsDefaultsOffset; }

SettingsBytes CurrentSettings() {
  return {MusicVolume,
          EffectVolume,
          uint8_t(CurrentTune),
          uint8_t(AutoNextTune ? 1 : 0),
          uint8_t(MouseSupport ? 1 : 0),
          uint8_t(Brightness),
          uint8_t(TextFont)};
}

void SaveSettings() {
  SettingsBytes record = CurrentSettings();
  // The file already says so: a write would cost a copy of the whole issue and change nothing.
  SettingsBytes stored{};
  ReadSettingsRecord(SettingsOffset(), stored);
  if (stored == record) return;
  std::string own_name = pc::rt::ParamStr(0);
  if (!pc::rt::Close(ProgramFile)) Fatal("File Read Error");
  pc::rt::File file;
  if (pc::rt::Reset(file, own_name, pc::rt::FileMode::kWriteOnly)) {
    if (!pc::rt::Seek(file, uint32_t(BankBase) + SettingsOffset())) Fatal("File Read Error");
    pc::FarPtr buffer = RecordBuffer();
    for (uint32_t i = 0; i < kSettingsRecordSize; ++i) pc::Ptr(buffer)[i] = record[i];
    uint16_t done = 0;
    if (!pc::rt::BlockWrite(file, buffer, kSettingsRecordSize, &done) || done != kSettingsRecordSize)
      Fatal("File Write Error");
    if (!pc::rt::Close(file)) Fatal("File Read Error");
  }
  if (!pc::rt::Reset(ProgramFile, own_name, pc::rt::FileMode::kReadOnly)) Fatal("File Read Error");
}
