// The stored layouts shared by the engine and the issue builder: the built-in issue table, the menu record,
// the section records, and the fixed masks stored values are XORed with. One place, so the two can never
// disagree.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "program/bank/item_kind.h"

namespace bank {

// Every scrambled byte of the data bank is XORed with this.
constexpr uint8_t kScrambleKey = 0xA7;
// The options defaults and the sound effect lengths are stored XORed with these.
constexpr uint8_t kSettingsMask = 0x3C;
constexpr uint32_t kEffectLengthMask = 0x5AC3E19Bu;
// An on-demand effect's two length words (high, then low) are each stored XORed with this.
constexpr uint16_t kEffectWordMask = 0x6E29;

// The data bank begins with these bytes. The engine looks for them where BankBase says the bank starts,
// so a file cut short, or an issue whose bank has come loose from its engine, is refused before anything
// is read from the wrong place.
constexpr char kBankSignature[] = "ZEBROLUX-BANK\r\n\x1A";
constexpr size_t kBankSignatureSize = sizeof(kBankSignature) - 1;

constexpr size_t kMenuRecordSize = 1311;
constexpr size_t kSectionTableSize = 255;
constexpr int kMaxItems = 32;

struct BankItem {
  uint32_t offset = 0;
  uint32_t size = 0;  // 0: the issue has no such item
};

struct MenuRecord {
  uint16_t LeftCount = 0, RightCount = 0, FirstRow = 0;
  uint16_t LeftX = 0, LeftWidth = 0, RightX = 0, RightWidth = 0;
  std::array<uint32_t, 33> Offset{};  // entry 0: the menu screen
  std::array<uint32_t, 33> Size{};
  std::array<uint32_t, 32> PictureBeforeOffset{}, PictureAfterOffset{};
  std::array<uint32_t, 32> PictureBeforeSize{}, PictureAfterSize{};
  std::array<uint32_t, 32> SoundBefore{}, SoundAfter{}, TriggerSound{};
  std::array<uint16_t, 32> ItemKind{}, TriggerRow{};  // index n-1 for item n
  uint8_t ExportFlag = 0;
  uint32_t TickerOffset = 0, TickerSize = 0;

  bank::ItemKind KindOf(int n) const { return bank::ItemKind(ItemKind[size_t(n - 1)]); }  // item n, from 1
};

struct SectionEntry {
  std::string Name;  // up to 12 characters
  uint32_t Offset = 0;
};
struct SectionTable {
  std::string Title;  // up to 15 characters
  std::array<SectionEntry, 13> Entries{};
  uint32_t TextSize = 0;
};

struct TuneEntry {
  std::string Display;  // up to 30 characters: title, " (c) ", author
  uint8_t Kind = 1;     // 1 = AdLib tune, 0 = module
  uint32_t Offset = 0;  // from the start of the bank's music area
  uint32_t Size = 0;
};

struct IssueTable {
  MenuRecord RootMenu;
  std::string IssueName;  // up to 8 characters
  BankItem ReaderFormPicture, TitlePicture, ClosingPicture, IntroPictureA, IntroPictureB;
  BankItem OpeningText, ClosingText, ExitText, EndScrollerText;
  uint32_t SoundEffectTableOffset = 0, FontTableOffset = 0, OptionsDefaultsOffset = 0, TuneDataOffset = 0;
  uint32_t BankSize = 0;
  std::array<uint32_t, 10> GamePictureOffset{}, GamePictureSize{};
  std::string TitleText;  // up to 20 characters
  uint16_t EffectsXmsKb = 0;
  uint16_t IdleTicks = 0;
  uint16_t TuneCount = 0;
  std::array<TuneEntry, 16> Tunes{};
  std::array<uint8_t, 4> TuneNumbers{};  // opening, opening fallback, closing, closing fallback
  std::array<uint32_t, 4> SectionOffset{};
  std::array<SectionTable, 4> Sections{};
};

// Sizes of the stored forms.
size_t IssueTableSize();

void EncodeMenuRecord(const MenuRecord& record, uint8_t* out);  // kMenuRecordSize bytes
void DecodeMenuRecord(const uint8_t* in, MenuRecord& record);
void EncodeSectionTable(const SectionTable& table, uint8_t* out);  // kSectionTableSize bytes
void DecodeSectionTable(const uint8_t* in, SectionTable& table);
void EncodeIssueTable(const IssueTable& table, uint8_t* out);  // IssueTableSize() bytes
void DecodeIssueTable(const uint8_t* in, IssueTable& table);

// The engine image carries its issue table right behind this marker; the builder finds the marker and
// writes the table after it.
constexpr char kIssueTableMarker[] = "ZEBROLUX:ISSUE-TABLE:";
constexpr size_t kIssueTableMarkerSize = sizeof(kIssueTableMarker) - 1;
constexpr size_t kIssueTableCapacity = 4096;

// Where the table goes in an engine image: the byte after the marker whose kIssueTableCapacity bytes
// are still all zero (the debugging sections of an unstripped image repeat the marker, followed by other
// bytes), else after the first marker with that much room behind it; size when there is none.
size_t FindIssueTableSlot(const uint8_t* image, size_t size);

}  // namespace bank
