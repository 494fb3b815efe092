// An issue as its manifest describes it, with every file already read and imported: what the layout turns
// into the data bank and the issue table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/bank/item_kind.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

// The content of one bank item.
struct Blob {
  bool present = false;
  std::vector<uint8_t> bytes;  // the item's content before its stored form is applied...
  bool verbatim = false;       // ...unless the editor gave the stored bytes themselves
  std::string identity;        // equal identities are stored once and shared
  Where where;                 // the manifest line that named it
};

using Kind = bank::ItemKind;

struct Menu;

struct Item {
  Where where;
  std::string label;           // the editor's name for it, used in messages only
  Kind kind = Kind::kArticle;  // stays so when the kind was refused: the build has failed then
  Blob data;
  std::string password;        // a game or a locked menu, code page 437
  std::string key;             // a keyed article
  int section = 0;             // a section article: 1..4
  std::unique_ptr<Menu> menu;  // a menu or a locked menu
  Blob picture_before, picture_after, sound_before, sound_after, trigger_sound;
  uint16_t trigger_row = 0;
};

struct Menu {
  Where where;
  uint16_t first_row = 0, left_x = 0, left_width = 0, right_x = 0, right_width = 0;
  Blob screen;
  Blob ticker;  // plain ticker bytes
  uint8_t export_flag = 0;
  std::vector<Item> left, right;
};

struct SectionEntryModel {
  std::string name;
  uint32_t offset = 0;
};

struct SectionModel {
  bool present = false;
  Where where;
  std::string title;
  Blob text;
  std::vector<SectionEntryModel> entries;
};

struct TuneModel {
  Where where;
  std::string display;
  uint8_t kind = 1;  // 1 AdLib tune, 0 module
  Blob data;
};

struct Issue {
  std::string name, title;
  uint16_t idle_ticks = 0;
  uint16_t effects_xms_kb = 0;
  bool effects_xms_given = false;
  Menu root;
  Blob reader_form_picture, title_picture, closing_picture, intro_picture_a, intro_picture_b;
  std::vector<Blob> game_pictures;
  Blob opening_text, closing_text, exit_text, end_scroller;
  Blob artwork;  // the presentation artwork block (effects/artwork_layout.h); none leaves the engine's blank
  bool has_effects = false;
  std::array<Blob, 15> effect_samples;
  Blob effects_area;  // the whole area, stored bytes
  bool has_settings = false;
  std::array<uint8_t, 7> settings{}, defaults{};
  std::vector<Blob> fonts;  // 12 or none
  std::vector<TuneModel> tunes;
  std::array<uint8_t, 4> tune_numbers{};  // opening, opening fallback, closing, closing fallback
  std::array<SectionModel, 4> sections;
};

}  // namespace zebbuild
