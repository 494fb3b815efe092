#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "program/bank/bank.h"
#include "support/files.h"

extern "C" volatile uint8_t ZebIssueTableImage[];

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

MenuRecord SampleMenu() {
  MenuRecord m;
  m.LeftCount = 9;
  m.RightCount = 9;
  m.FirstRow = 12;
  m.LeftX = 7;
  m.LeftWidth = 30;
  m.RightX = 52;
  m.RightWidth = 26;
  for (int i = 0; i <= 32; ++i) {
    m.Offset[i] = 0x01000000u + i;
    m.Size[i] = 0x02000000u + i;
  }
  for (int i = 0; i < 32; ++i) {
    m.PictureBeforeOffset[i] = 0x03000000u + i;
    m.PictureAfterOffset[i] = 0x04000000u + i;
    m.PictureBeforeSize[i] = 0x05000000u + i;
    m.PictureAfterSize[i] = 0x06000000u + i;
    m.SoundBefore[i] = 0x07000000u + i;
    m.SoundAfter[i] = 0x08000000u + i;
    m.TriggerSound[i] = 0x09000000u + i;
    m.ItemKind[i] = uint16_t(0x0A00 + i);
    m.TriggerRow[i] = uint16_t(0x0B00 + i);
  }
  m.ExportFlag = 0xEF;
  m.TickerOffset = 3840;
  m.TickerSize = 278;
  return m;
}

// Where each field lies in the 1311-byte record: the field sizes in their order.
TEST(MenuRecordLayout, FieldPlaces) {
  MenuRecord m = SampleMenu();
  std::vector<uint8_t> b(bank::kMenuRecordSize + 16, 0xCC);
  bank::EncodeMenuRecord(m, b.data());
  EXPECT_EQ(bank::kMenuRecordSize, 1311u);
  struct Place {
    size_t at, bytes;
    uint32_t value;
  };
  const Place places[] = {
      {0, 2, 9},
      {2, 2, 9},
      {4, 2, 12},
      {6, 2, 7},
      {8, 2, 30},
      {10, 2, 52},
      {12, 2, 26},
      {14, 4, 0x01000000},           // offset[0], the menu screen
      {14 + 32 * 4, 4, 0x01000020},  // offset[32]
      {146, 4, 0x02000000},          // size[0]
      {278, 4, 0x03000000},          // picture before: offset, item 1
      {406, 4, 0x04000000},          // picture after: offset
      {534, 4, 0x05000000},          // picture before: size
      {662, 4, 0x06000000},          // picture after: size
      {790, 4, 0x07000000},          // sound before
      {918, 4, 0x08000000},          // sound after
      {1046, 4, 0x09000000},         // trigger sound
      {1174, 2, 0x0A00},             // item kind, item 1
      {1174 + 31 * 2, 2, 0x0A1F},    // item kind, item 32
      {1238, 2, 0x0B00},             // trigger row
      {1302, 1, 0xEF},               // export flag
      {1303, 4, 3840},               // ticker offset
      {1307, 4, 278},                // ticker size
  };
  for (const Place& p : places) EXPECT_EQ(Le(b, p.at, p.bytes), p.value) << "at " << p.at;
  EXPECT_EQ(b[1311], 0xCC) << "the record wrote past its 1311 bytes";
}

TEST(MenuRecordLayout, RoundTrip) {
  MenuRecord m = SampleMenu();
  std::vector<uint8_t> b(bank::kMenuRecordSize);
  bank::EncodeMenuRecord(m, b.data());
  MenuRecord back;
  bank::DecodeMenuRecord(b.data(), back);
  std::vector<uint8_t> again(bank::kMenuRecordSize);
  bank::EncodeMenuRecord(back, again.data());
  EXPECT_EQ(again, b);
  EXPECT_EQ(back.TriggerRow[31], 0x0B1F);
  EXPECT_EQ(back.Size[32], 0x02000020u);
}

TEST(SectionTableLayout, FieldPlacesAndRoundTrip) {
  SectionTable s;
  s.Title = "24.12.1994";
  for (int i = 0; i < 13; ++i) {
    s.Entries[i].Name = "Entry" + std::to_string(i);
    s.Entries[i].Offset = 1000u * i + 1;
  }
  s.TextSize = 22081;
  std::vector<uint8_t> b(bank::kSectionTableSize + 1, 0xCC);
  bank::EncodeSectionTable(s, b.data());
  EXPECT_EQ(bank::kSectionTableSize, 255u);
  EXPECT_EQ(b[0], 10);  // title length byte, then 15 characters of room
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[1]), 10), "24.12.1994");
  EXPECT_EQ(b[16], 6);               // entry 1: name length, 12 characters of room
  EXPECT_EQ(Le(b, 16 + 13, 4), 1u);  // then its offset
  EXPECT_EQ(b[16 + 17 * 12], 7);     // entry 13
  EXPECT_EQ(Le(b, 16 + 17 * 12 + 13, 4), 12001u);
  for (size_t i = 237; i < 251; ++i) EXPECT_EQ(b[i], 0) << "spare byte " << i;
  EXPECT_EQ(Le(b, 251, 4), 22081u);
  EXPECT_EQ(b[255], 0xCC);
  SectionTable back;
  bank::DecodeSectionTable(b.data(), back);
  EXPECT_EQ(back.Title, s.Title);
  EXPECT_EQ(back.Entries[12].Name, "Entry12");
  EXPECT_EQ(back.Entries[12].Offset, 12001u);
  EXPECT_EQ(back.TextSize, 22081u);
}

bank::IssueTable SampleIssue() {
  bank::IssueTable t;
  t.RootMenu = SampleMenu();
  t.IssueName = "ZEB-29";
  t.TitlePicture = {1756526, 127368};
  t.ClosingPicture = {1883894, 150243};
  t.IntroPictureB = {1729748, 26778};
  t.ExitText = {2116083, 3360};
  t.SoundEffectTableOffset = 1710196;
  t.FontTableOffset = 2119443;
  t.OptionsDefaultsOffset = 1729734;
  t.TuneDataOffset = 2167953;
  t.BankSize = 2283392;
  t.GamePictureOffset[0] = 11;
  t.GamePictureSize[9] = 22;
  t.TitleText = "ZEB ISSUE #29";
  t.EffectsXmsKb = 20;
  t.IdleTicks = 0;
  t.TuneCount = 13;
  t.Tunes[0] = {"Title (c) Author", 1, 100, 200};
  t.Tunes[15] = {"Last", 0, 300, 400};
  t.TuneNumbers = {7, 7, 0, 0};
  t.SectionOffset = {652686, 674767, 700528, 722769};
  t.Sections[3].Title = "Section 4";
  t.Sections[3].TextSize = 777;
  return t;
}

TEST(IssueTableLayout, FieldPlaces) {
  bank::IssueTable t = SampleIssue();
  ASSERT_LE(bank::IssueTableSize(), bank::kIssueTableCapacity);
  // 1311 + 9 + 9*8 + 4*4 + 4 + 20*4 + 21 + 2 + 2 + (2 + 16*40) + 4 + 4*4 + 4*255
  EXPECT_EQ(bank::IssueTableSize(), 3199u);
  std::vector<uint8_t> b(bank::IssueTableSize());
  bank::EncodeIssueTable(t, b.data());
  struct Place {
    size_t at, bytes;
    uint32_t value;
  };
  // clang-format off
  const Place places[] = {
      {1303, 4, 3840},  // the root menu's ticker
      {1311, 1, 6},     // issue name length
      {1328, 4, 1756526}, {1332, 4, 127368},  // title picture
      {1376, 4, 2116083}, {1380, 4, 3360},    // exit text
      {1392, 4, 1710196}, {1396, 4, 2119443}, {1400, 4, 1729734}, {1404, 4, 2167953},
      {1408, 4, 2283392},  // BankSize
      {1412, 4, 11},       // game picture offsets
      {1452 + 36, 4, 22},  // game picture size 10
      {1492, 1, 13},       // title text length
      {1513, 2, 20},       // XMS for the effects
      {1517, 2, 13},       // tune count
      {1519, 1, 16},       // tune 1 display text length
      {1519 + 31, 1, 1},   // kind
      {1519 + 32, 4, 100}, {1519 + 36, 4, 200},
      {1519 + 15 * 40 + 36, 4, 400},
      {2159, 1, 7}, {2161, 1, 0},     // tune numbers
      {2163, 4, 652686}, {2175, 4, 722769},  // section offsets
      {2179 + 3 * 255, 1, 9},         // section 4 title length
      {2179 + 3 * 255 + 251, 4, 777},  // its text size
  };
  // clang-format on
  for (const Place& p : places) EXPECT_EQ(Le(b, p.at, p.bytes), p.value) << "at " << p.at;
}

TEST(IssueTableLayout, RoundTrip) {
  bank::IssueTable t = SampleIssue();
  std::vector<uint8_t> b(bank::IssueTableSize());
  bank::EncodeIssueTable(t, b.data());
  bank::IssueTable back;
  bank::DecodeIssueTable(b.data(), back);
  std::vector<uint8_t> again(b.size());
  bank::EncodeIssueTable(back, again.data());
  EXPECT_EQ(again, b);
  EXPECT_EQ(back.IssueName, "ZEB-29");
  EXPECT_EQ(back.TitleText, "ZEB ISSUE #29");
  EXPECT_EQ(back.Tunes[15].Display, "Last");
  EXPECT_EQ(back.Sections[3].TextSize, 777u);
}

// The program sees exactly what the builder wrote behind the marker in its image.
TEST(BuiltInIssueTable, DecodesTheBytesBehindTheMarker) {
  for (size_t i = 0; i < bank::kIssueTableMarkerSize; ++i)
    ASSERT_EQ(ZebIssueTableImage[i], uint8_t(bank::kIssueTableMarker[i]));
  std::vector<uint8_t> saved(bank::kIssueTableCapacity);
  for (size_t i = 0; i < saved.size(); ++i) saved[i] = ZebIssueTableImage[bank::kIssueTableMarkerSize + i];

  std::vector<uint8_t> b(bank::IssueTableSize());
  bank::EncodeIssueTable(SampleIssue(), b.data());
  for (size_t i = 0; i < b.size(); ++i) ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = b[i];
  ReloadIssueTable();
  EXPECT_EQ(IssueTable.IssueName, "ZEB-29");
  EXPECT_EQ(IssueTable.BankSize, 2283392u);
  EXPECT_EQ(IssueTable.RootMenu.RightWidth, 26);
  EXPECT_EQ(IssueTable.SectionOffset[3], 722769u);

  for (size_t i = 0; i < saved.size(); ++i) ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = saved[i];
  ReloadIssueTable();
  EXPECT_EQ(IssueTable.BankSize, 0u);
}

// The slot is in the file itself (initialised data, not zero-filled memory), where the builder can
// find it even though the debugging sections repeat the marker.
TEST(BuiltInIssueTable, SlotIsInTheExecutableFile) {
  std::vector<uint8_t> image = testsupport::ReadFileBytes("/proc/self/exe");
  ASSERT_FALSE(image.empty());
  size_t slot = bank::FindIssueTableSlot(image.data(), image.size());
  ASSERT_LT(slot, image.size());
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i) ASSERT_EQ(image[slot + i], 0) << i;
}

TEST(BuiltInIssueTable, FindSlotPrefersTheUnwrittenOne) {
  const size_t marker = bank::kIssueTableMarkerSize, cap = bank::kIssueTableCapacity;
  std::vector<uint8_t> image(3 * (marker + cap) + 100, 0);
  auto put_marker = [&](size_t at) { std::memcpy(&image[at], bank::kIssueTableMarker, marker); };
  put_marker(10);  // a repeat, with other bytes behind it
  image[10 + marker + 5] = 0x42;
  put_marker(10 + marker + cap + 20);
  EXPECT_EQ(bank::FindIssueTableSlot(image.data(), image.size()), 10 + 2 * marker + cap + 20);
  image[10 + 2 * marker + cap + 20 + 1] = 1;  // both written: the first one with room
  EXPECT_EQ(bank::FindIssueTableSlot(image.data(), image.size()), 10 + marker);
  std::vector<uint8_t> none(500, 0);
  EXPECT_EQ(bank::FindIssueTableSlot(none.data(), none.size()), none.size());
}

}  // namespace
