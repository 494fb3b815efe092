/*
 * Converts the issue table, menu records and section tables between structs and packed bytes. Each
 * Walk function visits a record's fields in stored order, while the Layout passed along holds the
 * position and the direction, so encoding and decoding share one sequence. Reordering or resizing
 * a field changes both at once, and bytes stored earlier no longer match. Layout checks no bounds:
 * the caller's buffer must have the full stored size. FindIssueTableSlot separately locates where
 * the encoded table belongs in a program image.
 */
#include "program/bank/issue_layout.h"

#include <cstring>

namespace bank {
namespace {

// One walker serves both directions, so the field order is written down once per record.
class Layout {
 public:
  Layout(uint8_t* bytes, bool writing) : bytes_(bytes), writing_(writing) {}

  // Bytes go lowest first whatever the host's byte order: a uint16_t of 0x1234 is stored as 34 12,
  // and reading shifts the second byte up by 8.
  template <typename T>
  void Field(T& value) {
    if (writing_) {
      T v = value;
      for (size_t i = 0; i < sizeof(T); ++i) bytes_[pos_ + i] = uint8_t(uint64_t(v) >> (8 * i));
    } else {
      uint64_t v = 0;
      for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(bytes_[pos_ + i]) << (8 * i);
      value = T(v);
    }
    pos_ += sizeof(T);
  }
  template <typename T, size_t N>
  void Fields(std::array<T, N>& values) {
    for (T& v : values) Field(v);
  }
  // A string of up to max characters: a length byte, then max bytes.
  void String(std::string& text, size_t max) {
    // The slot takes 1 + max bytes whatever the text's length, so later fields stay put. Both
    // directions cut at max: with max 8, a ten-character name is stored with length 8, and a
    // stored length of 200 reads back as 8 characters.
    if (writing_) {
      size_t n = text.size() < max ? text.size() : max;
      bytes_[pos_] = uint8_t(n);
      std::memset(bytes_ + pos_ + 1, 0, max);
      std::memcpy(bytes_ + pos_ + 1, text.data(), n);
    } else {
      size_t n = bytes_[pos_] < max ? bytes_[pos_] : max;
      text.assign(reinterpret_cast<const char*>(bytes_ + pos_ + 1), n);
    }
    pos_ += 1 + max;
  }
  void Item(BankItem& item) {
    Field(item.offset);
    Field(item.size);
  }
  void Skip(size_t n) {
    if (writing_) std::memset(bytes_ + pos_, 0, n);
    pos_ += n;
  }
  size_t Position() const { return pos_; }

 private:
  uint8_t* bytes_;
  bool writing_;
  size_t pos_ = 0;
};

void WalkMenu(Layout& l, MenuRecord& m) {
  l.Field(m.LeftCount);
  l.Field(m.RightCount);
  l.Field(m.FirstRow);
  l.Field(m.LeftX);
  l.Field(m.LeftWidth);
  l.Field(m.RightX);
  l.Field(m.RightWidth);
  l.Fields(m.Offset);
  l.Fields(m.Size);
  l.Fields(m.PictureBeforeOffset);
  l.Fields(m.PictureAfterOffset);
  l.Fields(m.PictureBeforeSize);
  l.Fields(m.PictureAfterSize);
  l.Fields(m.SoundBefore);
  l.Fields(m.SoundAfter);
  l.Fields(m.TriggerSound);
  l.Fields(m.ItemKind);
  l.Fields(m.TriggerRow);
  l.Field(m.ExportFlag);
  l.Field(m.TickerOffset);
  l.Field(m.TickerSize);
}

void WalkSection(Layout& l, SectionTable& s) {
  l.String(s.Title, 15);
  for (SectionEntry& e : s.Entries) {
    l.String(e.Name, 12);
    l.Field(e.Offset);
  }
  // Written as zeros and ignored on reading; these bytes bring the record to 16 + 13 * 17 + 14 + 4
  // = 255, kSectionTableSize.
  l.Skip(14);
  l.Field(s.TextSize);
}

void WalkTune(Layout& l, TuneEntry& t) {
  l.String(t.Display, 30);
  l.Field(t.Kind);
  l.Field(t.Offset);
  l.Field(t.Size);
}

void WalkIssue(Layout& l, IssueTable& t) {
  WalkMenu(l, t.RootMenu);
  l.String(t.IssueName, 8);
  l.Item(t.ReaderFormPicture);
  l.Item(t.TitlePicture);
  l.Item(t.ClosingPicture);
  l.Item(t.IntroPictureA);
  l.Item(t.IntroPictureB);
  l.Item(t.OpeningText);
  l.Item(t.ClosingText);
  l.Item(t.ExitText);
  l.Item(t.EndScrollerText);
  l.Field(t.SoundEffectTableOffset);
  l.Field(t.FontTableOffset);
  l.Field(t.OptionsDefaultsOffset);
  l.Field(t.TuneDataOffset);
  l.Field(t.BankSize);
  l.Fields(t.GamePictureOffset);
  l.Fields(t.GamePictureSize);
  l.String(t.TitleText, 20);
  l.Field(t.EffectsXmsKb);
  l.Field(t.IdleTicks);
  l.Field(t.TuneCount);
  for (TuneEntry& tune : t.Tunes) WalkTune(l, tune);
  l.Fields(t.TuneNumbers);
  l.Fields(t.SectionOffset);
  for (SectionTable& s : t.Sections) WalkSection(l, s);
}
}  // namespace

// Measures by encoding an empty table: stored widths are fixed, so the position reached, 3199,
// holds for any contents. The scratch must have room for the whole table.
size_t IssueTableSize() {
  static const size_t size = [] {
    static uint8_t scratch[kIssueTableCapacity];
    IssueTable t;
    Layout l(scratch, true);
    WalkIssue(l, t);
    return l.Position();
  }();
  return size;
}

size_t FindIssueTableSlot(const uint8_t* image, size_t size) {
  size_t first = size;
  const size_t need = kIssueTableMarkerSize + kIssueTableCapacity;
  for (size_t at = 0; at + need <= size; ++at) {
    if (std::memcmp(image + at, kIssueTableMarker, kIssueTableMarkerSize) != 0) continue;
    const uint8_t* slot = image + at + kIssueTableMarkerSize;
    bool unwritten = true;
    for (size_t i = 0; i < kIssueTableCapacity && unwritten; ++i) unwritten = slot[i] == 0;
    if (unwritten) return at + kIssueTableMarkerSize;
    // Here size stands for "none yet", as a real slot starts at least 4096 bytes before the end.
    // An image whose table is already written gets this fallback, its slot no longer being all
    // zero.
    if (first == size) first = at + kIssueTableMarkerSize;
  }
  return first;
}

void EncodeMenuRecord(const MenuRecord& record, uint8_t* out) {
  Layout l(out, true);
  // The cast holds because a writing Layout only reads the fields it visits.
  WalkMenu(l, const_cast<MenuRecord&>(record));
}
void DecodeMenuRecord(const uint8_t* in, MenuRecord& record) {
  // A reading Layout never stores into the bytes, so the input stays unchanged.
  Layout l(const_cast<uint8_t*>(in), false);
  WalkMenu(l, record);
}
void EncodeSectionTable(const SectionTable& table, uint8_t* out) {
  Layout l(out, true);
  WalkSection(l, const_cast<SectionTable&>(table));
}
void DecodeSectionTable(const uint8_t* in, SectionTable& table) {
  Layout l(const_cast<uint8_t*>(in), false);
  WalkSection(l, table);
}
void EncodeIssueTable(const IssueTable& table, uint8_t* out) {
  Layout l(out, true);
  WalkIssue(l, const_cast<IssueTable&>(table));
}
void DecodeIssueTable(const uint8_t* in, IssueTable& table) {
  Layout l(const_cast<uint8_t*>(in), false);
  WalkIssue(l, table);
}

}  // namespace bank
