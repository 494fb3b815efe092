#include "tools/zeb-build/layout.h"

#include "tools/zeb-build/module_import.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include "tools/zeb-build/sound_import.h"
#include "tools/zeb-build/stored_forms.h"

namespace zebbuild {
namespace {

constexpr uint8_t kDefaultSettings[7] = {12, 12, 0, 0, 0, 7, 0};

class BankWriter {
 public:
  bank::BankItem Put(const Blob& blob, StoredForm form, const std::string& key = std::string()) {
    if (!blob.present || blob.bytes.empty()) return {};
    std::string identity = blob.identity.empty() || form == StoredForm::Keyed
                               ? std::string()
                               : blob.identity + "|" + std::to_string(int(form));
    if (!identity.empty()) {
      auto found = shared_.find(identity);
      if (found != shared_.end()) return found->second;
    }
    std::vector<uint8_t> stored = blob.bytes;
    if (!blob.verbatim) {
      if (form == StoredForm::Scrambled) Scramble(stored);
      if (form == StoredForm::Keyed) EncipherKeyed(stored, key);
    }
    bank::BankItem item{PutOnce(stored), uint32_t(stored.size())};
    if (!identity.empty()) shared_[identity] = item;
    return item;
  }
  // Where bytes the same as these already lie (at or past `from`), else appended: an item is only ever
  // read, so two items alike in their stored bytes share them, whatever files they came from. The
  // settings, the fonts and the menu records, which are written or read as runs, go in by Append.
  uint32_t PutOnce(const std::vector<uint8_t>& stored, uint32_t from = 0) {
    uint64_t hash = Fnv1a(stored.data(), stored.size());
    auto [first, last] = by_content_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      uint32_t at = it->second;
      if (at >= from && at + stored.size() <= bytes_.size() &&
          std::equal(stored.begin(), stored.end(), bytes_.begin() + at)) {
        return at;
      }
    }
    // Bytes that lie inside something stored before (a picture inside a longer one, a text inside a
    // screen) are found there too; below a few dozen bytes the search costs more than it could save.
    constexpr size_t kWorthSearching = 64;
    if (stored.size() >= kWorthSearching && bytes_.size() > from) {
      auto found = std::search(bytes_.begin() + from, bytes_.end(),
                               std::boyer_moore_horspool_searcher(stored.begin(), stored.end()));
      if (found != bytes_.end()) {
        uint32_t at = uint32_t(found - bytes_.begin());
        by_content_.emplace(hash, at);
        return at;
      }
    }
    uint32_t at = Here();
    Append(stored);
    by_content_.emplace(hash, at);
    return at;
  }
  bank::BankItem PutScrambled(std::vector<uint8_t> bytes) {
    Scramble(bytes);
    bank::BankItem item{Here(), uint32_t(bytes.size())};
    Append(bytes);
    return item;
  }
  uint32_t Reserve(size_t n) {
    uint32_t at = Here();
    bytes_.resize(bytes_.size() + n);
    return at;
  }
  void Patch(uint32_t at, const uint8_t* p, size_t n) { std::copy(p, p + n, bytes_.begin() + at); }
  void Append(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Append32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  uint32_t Here() const { return uint32_t(bytes_.size()); }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  static uint64_t Fnv1a(const uint8_t* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ n;
  }

  std::vector<uint8_t> bytes_;
  std::map<std::string, bank::BankItem> shared_;
  std::unordered_multimap<uint64_t, uint32_t> by_content_;  // offsets of what Put stored, by its bytes' hash
};

class Layout {
 public:
  Layout(const Issue& issue, Problems& problems) : issue_(issue), problems_(problems) {}

  LaidOut Run() {
    LaidOut out;
    bank::IssueTable& t = out.table;
    // The signature comes first, which also keeps every item off offset 0, which means "none".
    w_.Append(std::vector<uint8_t>(bank::kBankSignature, bank::kBankSignature + bank::kBankSignatureSize));
    t.RootMenu = LayMenu(issue_.root);
    t.IssueName = issue_.name;
    t.TitleText = issue_.title;
    t.IdleTicks = issue_.idle_ticks;

    t.OpeningText = w_.Put(issue_.opening_text, StoredForm::Scrambled);
    t.ClosingText = w_.Put(issue_.closing_text, StoredForm::Scrambled);
    t.ExitText = w_.Put(issue_.exit_text, StoredForm::Scrambled);
    t.EndScrollerText = w_.Put(issue_.end_scroller, StoredForm::Scrambled);

    for (size_t i = 0; i < issue_.sections.size(); ++i) {
      const SectionModel& s = issue_.sections[i];
      if (!s.present) continue;
      bank::BankItem text = SectionText(int(i) + 1);
      t.SectionOffset[i] = text.offset;
      bank::SectionTable& table = t.Sections[i];
      table.Title = s.title;
      for (size_t e = 0; e < s.entries.size() && e < table.Entries.size(); ++e) {
        table.Entries[e].Name = s.entries[e].name;
        table.Entries[e].Offset = s.entries[e].offset;
      }
      table.TextSize = text.size;
    }

    t.SoundEffectTableOffset = LayEffects(t);

    t.OptionsDefaultsOffset = w_.Here();
    std::array<uint8_t, 7> settings, defaults;
    if (issue_.has_settings) {
      settings = issue_.settings;
      defaults = issue_.defaults;
    } else {
      std::copy(std::begin(kDefaultSettings), std::end(kDefaultSettings), settings.begin());
      defaults = settings;
    }
    w_.Append(std::vector<uint8_t>(settings.begin(), settings.end()));
    std::array<uint8_t, 7> stored_defaults = EncodeDefaults(defaults);
    w_.Append(std::vector<uint8_t>(stored_defaults.begin(), stored_defaults.end()));

    t.IntroPictureA = w_.Put(issue_.intro_picture_a, StoredForm::Plain);
    t.IntroPictureB = w_.Put(issue_.intro_picture_b, StoredForm::Plain);
    t.TitlePicture = w_.Put(issue_.title_picture, StoredForm::Plain);
    t.ClosingPicture = w_.Put(issue_.closing_picture, StoredForm::Plain);
    t.ReaderFormPicture = w_.Put(issue_.reader_form_picture, StoredForm::Plain);
    for (size_t g = 0; g < issue_.game_pictures.size() && g < t.GamePictureOffset.size(); ++g) {
      bank::BankItem p = w_.Put(issue_.game_pictures[g], StoredForm::Plain);
      t.GamePictureOffset[g] = p.offset;
      t.GamePictureSize[g] = p.size;
    }

    // Fonts lie one after the other, so every slot is written even where two are alike.
    t.FontTableOffset = w_.Here();
    for (const Blob& font : issue_.fonts) w_.Append(font.bytes);

    t.TuneDataOffset = w_.Here();
    t.TuneCount = uint16_t(issue_.tunes.size());
    for (size_t k = 0; k < issue_.tunes.size() && k < t.Tunes.size(); ++k) {
      const TuneModel& tune = issue_.tunes[k];
      t.Tunes[k].Display = tune.display;
      t.Tunes[k].Kind = tune.kind;
      // Tunes are found from the start of their area, so only an earlier tune can lend its bytes.
      t.Tunes[k].Offset = w_.PutOnce(tune.data.bytes, t.TuneDataOffset) - t.TuneDataOffset;
      t.Tunes[k].Size = uint32_t(tune.data.bytes.size());
    }
    t.TuneNumbers = issue_.tune_numbers;

    if (w_.Size() > std::numeric_limits<uint32_t>::max()) {
      problems_.Error({issue_.root.where.file, 0, 0}, "the data bank would be larger than 4 GB");
    }
    t.BankSize = uint32_t(w_.Size());
    out.bank = w_.Take();
    return out;
  }

 private:
  bank::MenuRecord LayMenu(const Menu& m) {
    bank::MenuRecord r;
    r.LeftCount = uint16_t(m.left.size());
    r.RightCount = uint16_t(m.right.size());
    r.FirstRow = m.first_row;
    r.LeftX = m.left_x;
    r.LeftWidth = m.left_width;
    r.RightX = m.right_x;
    r.RightWidth = m.right_width;
    r.ExportFlag = m.export_flag;
    bank::BankItem screen = w_.Put(m.screen, StoredForm::Scrambled);
    r.Offset[0] = screen.offset;
    r.Size[0] = screen.size;
    bank::BankItem ticker = w_.Put(m.ticker, StoredForm::Plain);
    r.TickerOffset = ticker.offset;
    r.TickerSize = ticker.size;

    std::vector<const Item*> items;
    for (const Item& item : m.left) items.push_back(&item);
    for (const Item& item : m.right) items.push_back(&item);
    for (size_t i = 0; i < items.size() && i < size_t(bank::kMaxItems); ++i) LayItem(*items[i], i, r);
    return r;
  }

  void LayItem(const Item& item, size_t i, bank::MenuRecord& r) {
    size_t n = i + 1;
    r.ItemKind[i] = uint16_t(item.kind);
    r.TriggerRow[i] = item.trigger_row;
    r.SoundBefore[i] = PutOnDemandEffect(item.sound_before);
    r.SoundAfter[i] = PutOnDemandEffect(item.sound_after);
    r.TriggerSound[i] = PutOnDemandEffect(item.trigger_sound);
    bank::BankItem before = w_.Put(item.picture_before, StoredForm::Plain);
    bank::BankItem after = w_.Put(item.picture_after, StoredForm::Plain);
    r.PictureBeforeOffset[i] = before.offset;
    r.PictureBeforeSize[i] = before.size;
    r.PictureAfterOffset[i] = after.offset;
    r.PictureAfterSize[i] = after.size;

    bank::BankItem data;
    switch (item.kind) {
      case Kind::kMenu:
        if (item.menu) data = SubMenu(*item.menu);
        break;
      case Kind::kLockedMenu:
        if (item.menu) {
          // The record sits right behind the password: the browser reads it at offset + size.
          data = w_.PutScrambled(std::vector<uint8_t>(item.password.begin(), item.password.end()));
          SubMenu(*item.menu);
        }
        break;
      case Kind::kGame: data = w_.PutScrambled(std::vector<uint8_t>(item.password.begin(), item.password.end())); break;
      case Kind::kSectionArticle:
        if (item.data.present) {
          data = PutSectioned(item.data, item.section);
        } else if (item.section >= 1 && item.section <= 4) {
          if (!issue_.sections[item.section - 1].present || !issue_.sections[item.section - 1].text.present) {
            problems_.Error(item.where, "section " + std::to_string(item.section) +
                                            " has no text: give the item its own file or the section one");
          } else {
            data = SectionText(item.section);
          }
        }
        break;
      case Kind::kKeyedArticle: data = w_.Put(item.data, StoredForm::Keyed, item.key); break;
      case Kind::kSearch:
      case Kind::kExit:
      case Kind::kExitOld: break;
      default: data = w_.Put(item.data, StoredForm::Scrambled); break;
    }
    r.Offset[n] = data.offset;
    r.Size[n] = data.size;
  }

  bank::BankItem SubMenu(const Menu& menu) {
    uint32_t at = w_.Reserve(bank::kMenuRecordSize);
    bank::MenuRecord record = LayMenu(menu);
    std::vector<uint8_t> bytes(bank::kMenuRecordSize);
    bank::EncodeMenuRecord(record, bytes.data());
    Scramble(bytes);
    w_.Patch(at, bytes.data(), bytes.size());
    return {at, uint32_t(bank::kMenuRecordSize)};
  }

  // A section's text, followed by its number as a section article's is, so such items can share it.
  bank::BankItem SectionText(int section) {
    auto found = sections_.find(section);
    if (found != sections_.end()) return found->second;
    const SectionModel& s = issue_.sections[section - 1];
    bank::BankItem item;
    if (s.text.present) item = PutSectioned(s.text, section);
    sections_[section] = item;
    return item;
  }

  // A character/attribute text and one byte behind it, the section number; stored bytes bring their own.
  bank::BankItem PutSectioned(const Blob& text, int number) {
    bank::BankItem item{w_.Here(), 0};
    if (text.verbatim) {
      w_.Append(text.bytes);
      item.size = text.bytes.empty() ? 0 : uint32_t(text.bytes.size() - 1);
    } else {
      std::vector<uint8_t> bytes = text.bytes;
      bytes.push_back(uint8_t(number));
      Scramble(bytes);
      w_.Append(bytes);
      item.size = uint32_t(text.bytes.size());
    }
    return item;
  }

  // Every on-demand effect the reader meets stays loaded in the sample pool until the end of the run.
  uint32_t PutOnDemandEffect(const Blob& sound) {
    bank::BankItem placed = w_.Put(sound, StoredForm::Plain);
    if (placed.offset != 0) {
      if (auto length = OnDemandEffectLength(sound.bytes)) on_demand_lengths_[placed.offset] = *length;
    }
    return placed.offset;
  }

  uint32_t LayEffects(bank::IssueTable& t) {
    // Without an effects area the engine leaves the digital sound off altogether.
    if (!issue_.has_effects) {
      t.EffectsXmsKb = issue_.effects_xms_kb;
      return 0;
    }
    uint32_t start = w_.Here();
    if (issue_.effects_area.present) {
      w_.Append(issue_.effects_area.bytes);
      t.EffectsXmsKb = issue_.effects_xms_kb;
      return start;
    }
    uint64_t total = 0;
    for (const auto& [offset, length] : on_demand_lengths_) total += length;
    for (const Blob& sample : issue_.effect_samples) {
      uint32_t length = sample.present ? uint32_t(sample.bytes.size()) : 0;
      w_.Append32(EncodeEffectLength(length, w_.Here() - start));
      if (length > 0) w_.Append(sample.bytes);
      total += length;
    }
    uint64_t need_kb = (total + 1023) / 1024;
    if (!issue_.effects_xms_given && need_kb > 0xFFFF) {
      problems_.Error({issue_.root.where.file, 0, 0}, "the sound effects need " + std::to_string(need_kb) +
                                                          " KB of XMS, more than the engine can ask for (65535 KB)");
    }
    t.EffectsXmsKb = issue_.effects_xms_given ? issue_.effects_xms_kb : uint16_t(std::min<uint64_t>(need_kb, 0xFFFF));
    return start;
  }

  const Issue& issue_;
  Problems& problems_;
  BankWriter w_;
  std::map<int, bank::BankItem> sections_;
  std::map<uint32_t, uint32_t> on_demand_lengths_;  // by bank offset, so a shared sound counts once
};

}  // namespace

LaidOut LayOut(const Issue& issue, Problems& problems) { return Layout(issue, problems).Run(); }

}  // namespace zebbuild
