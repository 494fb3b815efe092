// The issue as a whole: its name and title, the items that belong to no menu, the settings, the sound
// effects, fonts, tunes and sections.
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/search_folders.h"

#include "program/effects/artwork_layout.h"

#include "pc/chips/vga/fonts/fonts.h"
#include "tools/zeb-build/content_checks.h"
#include "tools/zeb-build/font_import.h"
#include "tools/zeb-build/screen_import.h"
#include "tools/zeb-build/module_import.h"
#include "tools/zeb-build/tune_import.h"

namespace zebbuild {
namespace {

constexpr size_t kMaxExitRows = 24;                 // the DOS prompt comes back on the row below
constexpr size_t kEndScrollerBytes = 32768 - 4000;  // placed below the first page of text video memory
constexpr size_t kFontBytes = 4096;
constexpr size_t kFontCount = 12;
constexpr size_t kMaxTunes = 16;
constexpr size_t kMaxGamePictures = 10;
constexpr size_t kMaxSectionEntries = 13;

void ReadIssue(Context& ctx, const toml::table& table, Issue& issue) {
  Fields f(ctx, table, "[issue]",
           {"name", "title", "idle_ticks", "effects_xms_kb", "opening_text", "closing_text", "exit_text",
            "end_scroller", "title_picture", "closing_picture", "intro_picture_a", "intro_picture_b",
            "reader_form_picture", "game_pictures", "artwork"});
  if (auto name = f.Text("name", 8, "the issue name")) issue.name = *name;
  else if (!f.Has("name")) f.Error(nullptr, "[issue] needs the issue's name = \"...\" (up to 8 characters)");
  if (auto title = f.Text("title", 20, "the title text")) issue.title = *title;
  issue.idle_ticks = uint16_t(f.Int("idle_ticks", 0, 65535, 0));
  if (auto kb = f.Int("effects_xms_kb", 0, 65535)) {
    issue.effects_xms_kb = uint16_t(*kb);
    issue.effects_xms_given = true;
  }

  struct TextField {
    const char* key;
    Blob* blob;
  };
  for (TextField t : {TextField{"opening_text", &issue.opening_text}, TextField{"closing_text", &issue.closing_text},
                      TextField{"exit_text", &issue.exit_text}, TextField{"end_scroller", &issue.end_scroller}}) {
    const toml::node* node = f.Get(t.key);
    if (!node) continue;
    *t.blob = LoadSource(ctx, *node, Content::Screen, t.key);
    if (!t.blob->present || t.blob->verbatim) continue;
    size_t size = t.blob->bytes.size();
    std::string key = t.key;
    if (key == "exit_text" && size > kMaxExitRows * kRowBytes) {
      ctx.problems.Error(t.blob->where, "the exit text has " + std::to_string((size + kRowBytes - 1) / kRowBytes) +
                                            " rows; it shows at most 24 so the DOS prompt fits below it");
    } else if (key == "end_scroller" && size > kEndScrollerBytes) {
      ctx.problems.Error(t.blob->where, "the end scroller is " + std::to_string(size) +
                                            " bytes; it scrolls in "
                                            "text video memory, which holds " +
                                            std::to_string(kEndScrollerBytes) +
                                            " bytes below the first page: shorten it");
    } else if ((key == "opening_text" || key == "closing_text") && StagedBytes(size, false) > kStageBytes) {
      ctx.problems.Error(t.blob->where, "the " + key + " is " + std::to_string(size) + " bytes and would not fit the " +
                                            std::to_string(kStageBytes) + "-byte text stage");
    }
  }

  struct PictureField {
    const char* key;
    Blob* blob;
  };
  for (PictureField p :
       {PictureField{"title_picture", &issue.title_picture}, PictureField{"closing_picture", &issue.closing_picture},
        PictureField{"intro_picture_a", &issue.intro_picture_a},
        PictureField{"intro_picture_b", &issue.intro_picture_b},
        PictureField{"reader_form_picture", &issue.reader_form_picture}}) {
    if (const toml::node* node = f.Get(p.key)) *p.blob = LoadSource(ctx, *node, Content::Picture, p.key);
  }
  if (issue.intro_picture_b.present)
    WarnLightColourZero(issue.intro_picture_b.bytes, "intro_picture_b", issue.intro_picture_b.where, ctx.problems);
  if (const toml::node* node = f.Get("artwork")) {
    issue.artwork = LoadSource(ctx, *node, Content::Bytes, "artwork");
    const std::vector<uint8_t>& bytes = issue.artwork.bytes;
    const bool whole = bytes.size() == artwork::kFileHeaderSize + artwork::kArtworkBytes &&
                       std::equal(artwork::kFileHeader, artwork::kFileHeader + artwork::kFileHeaderSize, bytes.begin());
    if (issue.artwork.present && !whole) {
      ctx.problems.Error(issue.artwork.where, "this is not an artwork file of this engine (" +
                                                  std::to_string(bytes.size()) + " bytes, a header and " +
                                                  std::to_string(artwork::kArtworkBytes) +
                                                  " bytes expected): draw it with zeb-artwork (docs/artwork.md)");
      issue.artwork.present = false;
    }
  }
  if (const toml::array* games = f.Array("game_pictures")) {
    if (games->size() > kMaxGamePictures) {
      f.Error("game_pictures", "there are " + std::to_string(games->size()) + " game pictures; the game has 10 places");
    }
    for (const toml::node& node : *games) {
      if (issue.game_pictures.size() == kMaxGamePictures) break;
      issue.game_pictures.push_back(LoadSource(ctx, node, Content::GamePicture, "game picture"));
    }
  }
}

std::array<uint8_t, 7> ReadSettingsRecord(Fields& f, const std::array<uint8_t, 7>& fallback) {
  std::array<uint8_t, 7> r = fallback;
  r[0] = uint8_t(f.Int("music_volume", 0, 16, r[0]));
  r[1] = uint8_t(f.Int("effect_volume", 0, 16, r[1]));
  r[2] = uint8_t(f.Int("tune", 0, 15, r[2]));
  if (auto b = f.Bool("rotate_music")) r[3] = *b;
  if (auto b = f.Bool("mouse_support")) r[4] = *b;
  r[5] = uint8_t(f.Int("brightness", 0, 15, r[5]));
  r[6] = uint8_t(f.Int("font", 0, 11, r[6]));
  return r;
}

void ReadSettings(Context& ctx, const toml::table& table, Issue& issue) {
  Fields f(
      ctx, table, "[settings]",
      {"music_volume", "effect_volume", "tune", "rotate_music", "mouse_support", "brightness", "font", "defaults"});
  issue.has_settings = true;
  issue.settings = ReadSettingsRecord(f, {12, 12, 0, 0, 0, 7, 0});
  issue.defaults = issue.settings;
  if (const toml::table* d = f.Table("defaults")) {
    Fields df(ctx, *d, "[settings.defaults]",
              {"music_volume", "effect_volume", "tune", "rotate_music", "mouse_support", "brightness", "font"});
    issue.defaults = ReadSettingsRecord(df, issue.settings);
  }
}

void ReadEffects(Context& ctx, const toml::table& table, Issue& issue) {
  Fields f(ctx, table, "[sound_effects]", {"samples", "area"});
  issue.has_effects = true;
  const toml::array* samples = f.Array("samples");
  const toml::node* area = f.Get("area");
  if (samples && area) f.Error("area", "give either samples or area, not both");
  if (area) {
    issue.effects_area = LoadSource(ctx, *area, Content::Stored, "the sound effects area");
  } else if (samples) {
    if (samples->size() > issue.effect_samples.size()) {
      f.Error("samples", "there are " + std::to_string(samples->size()) + " samples; the built-in effects are 15");
    }
    size_t n = 0;
    for (const toml::node& node : *samples) {
      if (n == issue.effect_samples.size()) break;
      // An empty name leaves that effect silent.
      if (!(node.is_string() && node.as_string()->get().empty())) {
        issue.effect_samples[n] = LoadSource(ctx, node, Content::Sound, "sound effect " + std::to_string(n + 1));
      }
      ++n;
    }
  }
}

// Until the issue brings its own, every slot gets the machine's own character set.
void RomFonts(Issue& issue) {
  issue.fonts.clear();
  for (size_t k = 0; k < kFontCount; ++k) {
    Blob font;
    font.present = true;
    font.identity = "rom-font";
    font.bytes.assign(pc::fonts::Font8x16(), pc::fonts::Font8x16() + kFontBytes);
    issue.fonts.push_back(font);
  }
}

// A font drawn as glyph pictures: a ".font" file.
std::string GlyphFontName(const toml::node& node) {
  if (const auto* name = node.as_string()) return name->get();
  if (const auto* t = node.as_table()) {
    if (const auto* file = t->get_as<std::string>("file")) return file->get();
  }
  return {};
}
bool IsGlyphFontName(const toml::node& node) {
  std::string name = GlyphFontName(node);
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".font") == 0;
}

void ReadFonts(Context& ctx, const toml::table& table, Issue& issue) {
  Fields f(ctx, table, "[fonts]", {"rom", "files"});
  std::optional<bool> rom = f.Bool("rom");
  const toml::array* files = f.Array("files");
  if (rom && *rom && files) f.Error("rom", "give either rom = true or files, not both");
  if (files) {
    if (files->size() != kFontCount) {
      f.Error("files", "there are " + std::to_string(files->size()) + " fonts; the options menu offers 12");
    }
    for (const toml::node& node : *files) {
      Blob font = LoadSource(ctx, node, Content::Bytes, "font");
      if (font.present && IsGlyphFontName(node)) {
        std::string text(font.bytes.begin(), font.bytes.end());
        font.bytes = ImportGlyphFont(text, GlyphFontName(node), ctx.problems);
        if (font.bytes.empty()) continue;
      }
      if (font.present && font.bytes.size() != kFontBytes) {
        ctx.problems.Error(font.where, "a font is 4096 bytes (256 characters of 16 rows), this one is " +
                                           std::to_string(font.bytes.size()));
      }
      issue.fonts.push_back(std::move(font));
    }
  } else if (rom && *rom) {
    RomFonts(issue);
  } else {
    f.Error(nullptr, "[fonts] needs rom = true or files = [12 fonts]");
  }
}

// The options menu shows a tune as "title (c) author".
void ReadTuneTitle(Fields& tf, TuneModel& tune) {
  std::optional<std::string> title = tf.Text("title", 30, "the tune's title");
  std::optional<std::string> author = tf.Text("author", 30, "the tune's author");
  if (!tf.Has("title") && !tf.Has("author")) return;
  if (tf.Has("display")) return tf.Error("title", "give either display or title and author, not both");
  if (!title || !author) return tf.Error(nullptr, "a tune's title and author come together (\"title (c) author\")");
  std::string display = *title + " (c) " + *author;
  if (display.size() > 30)
    return tf.Error(
        "title", "\"" + display + "\" is " + std::to_string(display.size()) + " characters; the options menu shows 30");
  tune.display = display;
}

// A tune source (*.tune) is compiled; any other file is taken as a stored tune as it stands.
void CompileTuneSource(Fields& tf, TuneModel& tune) {
  const toml::node* file = tf.Get("file");
  const toml::node* format = tf.Get("format");
  if (!tune.data.present || !file || !file->is_string() || format) return;
  const std::string& name = file->as_string()->get();
  if (!IsTuneSourceName(name)) return;
  std::string text(tune.data.bytes.begin(), tune.data.bytes.end());
  tune.data.bytes = ImportTune(text, name, tf.Ctx().problems);
}

void ReadMusic(Context& ctx, const toml::table& table, Issue& issue) {
  Fields f(ctx, table, "[music]", {"opening", "opening_fallback", "closing", "closing_fallback", "tunes"});
  if (const toml::array* tunes = f.Array("tunes")) {
    if (tunes->size() > kMaxTunes) {
      f.Error("tunes", "there are " + std::to_string(tunes->size()) + " tunes; the tune table holds 16");
    }
    for (const toml::node& node : *tunes) {
      if (issue.tunes.size() == kMaxTunes) break;
      if (!node.is_table()) {
        ctx.problems.Error(WhereOf(ctx, node), "a tune must be a table: write it as [[music.tunes]]");
        continue;
      }
      Fields tf(ctx, *node.as_table(), "[[music.tunes]]", {"display", "title", "author", "kind", "file", "format"});
      TuneModel tune;
      tune.where = tf.AtTable();
      if (auto display = tf.Text("display", 30, "the tune's display text")) tune.display = *display;
      ReadTuneTitle(tf, tune);
      if (const toml::node* kind = tf.Get("kind")) {
        std::string k = kind->value_or(std::string());
        if (k == "adlib") tune.kind = 1;
        else if (k == "module") tune.kind = 0;
        else tf.Error(kind, "kind is \"adlib\" or \"module\"");
      }
      tune.data = LoadSourceFields(tf, Content::Bytes);
      std::string file_name;
      if (const toml::node* file = tf.Get("file"); file && file->is_string()) file_name = file->as_string()->get();
      if (!tf.Has("kind") && IsModuleName(file_name)) tune.kind = 0;
      if (tune.kind == 0) {
        if (tune.data.present) CheckModule(tune.data.bytes, file_name, tune.where, ctx.problems);
      } else {
        CompileTuneSource(tf, tune);
      }
      issue.tunes.push_back(std::move(tune));
    }
  }
  const char* keys[] = {"opening", "opening_fallback", "closing", "closing_fallback"};
  for (size_t k = 0; k < 4; ++k) {
    auto n = f.Int(keys[k], 0, 15);
    if (!n) continue;
    if (size_t(*n) >= issue.tunes.size()) {
      f.Error(keys[k], std::string(keys[k]) + " = " + std::to_string(*n) + " names no tune: there are " +
                           std::to_string(issue.tunes.size()) + " (numbered from 0)");
    }
    issue.tune_numbers[k] = uint8_t(*n);
  }
}

void ReadSections(Context& ctx, const toml::array& list, Issue& issue) {
  if (list.size() > issue.sections.size()) {
    ctx.problems.Error(WhereOf(ctx, list), "there are " + std::to_string(list.size()) + " sections; an issue has 4");
  }
  size_t n = 0;
  for (const toml::node& node : list) {
    if (n == issue.sections.size()) break;
    SectionModel& s = issue.sections[n++];
    if (!node.is_table()) {
      ctx.problems.Error(WhereOf(ctx, node), "a section must be a table: write it as [[sections]]");
      continue;
    }
    std::string what = "section " + std::to_string(n);
    Fields f(ctx, *node.as_table(), what, {"title", "file", "format", "rows", "attribute", "entries"});
    s.present = true;
    s.where = f.AtTable();
    if (auto title = f.Text("title", 15, "the section title")) s.title = *title;
    s.text = LoadSourceFields(f, Content::Screen);
    size_t size = s.text.bytes.size();
    if (s.text.present && !s.text.verbatim && StagedBytes(size, false) > kStageBytes) {
      ctx.problems.Error(s.text.where, what + " is " + std::to_string(size) + " bytes and would not fit the " +
                                           std::to_string(kStageBytes) + "-byte text stage: split it");
    }
    if (s.text.present && !s.text.verbatim) WarnShortText(ctx.problems, s.text.where, what, size / kRowBytes);
    const toml::array* entries = f.Array("entries");
    if (!entries) continue;
    if (entries->size() > kMaxSectionEntries) {
      f.Error("entries", what + " has " + std::to_string(entries->size()) + " entries; a section table holds 13");
    }
    uint32_t previous = 0;
    for (const toml::node& e : *entries) {
      if (s.entries.size() == kMaxSectionEntries) break;
      if (!e.is_table()) {
        ctx.problems.Error(WhereOf(ctx, e), "a section entry is a table { name = \"...\", row = N }");
        continue;
      }
      Fields ef(ctx, *e.as_table(), what + " entry", {"name", "row", "offset"});
      SectionEntryModel entry;
      if (auto name = ef.Text("name", 12, "the entry name")) entry.name = *name;
      auto row = ef.Int("row", 1, 65535);
      auto offset = ef.Int("offset", 0, UINT32_MAX);
      if (row && offset) ef.Error("offset", "give row or offset, not both");
      if (row) entry.offset = uint32_t((*row - 1) * kRowBytes);
      else if (offset) entry.offset = uint32_t(*offset);
      else if (!ef.Has("row") && !ef.Has("offset")) ef.Error(nullptr, "a section entry needs row = N (counted from 1)");
      if (entry.offset < previous) ef.Error(nullptr, "section entries must be in the order of their rows");
      if (s.text.present && entry.offset >= size && size > 0) {
        ef.Error(nullptr, "the entry starts at byte " + std::to_string(entry.offset) +
                              ", past the end of the "
                              "section's text (" +
                              std::to_string(size) + " bytes)");
      }
      previous = entry.offset;
      s.entries.push_back(entry);
    }
  }
}

}  // namespace

std::optional<Issue> ReadManifest(const std::string& manifest_path, Problems& problems) {
  // A manifest is text of a few kilobytes; anything else named in its place is refused before a byte of
  // it is parsed (a pipe would hang the parser, gigabytes would fill the memory).
  constexpr uintmax_t kMostManifestBytes = 16u << 20;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(manifest_path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    problems.Error({manifest_path, 0, 0},
                   "is not a regular file (a device, a pipe or a folder): name the "
                   "issue's .toml file");
    return std::nullopt;
  }
  if (!ec && std::filesystem::exists(status) && std::filesystem::file_size(manifest_path, ec) > kMostManifestBytes) {
    problems.Error({manifest_path, 0, 0}, "is larger than any manifest (16 MB): name the issue's .toml file");
    return std::nullopt;
  }
  toml::table root;
  try {
    root = toml::parse_file(manifest_path);
  } catch (const toml::parse_error& error) {
    std::string what(error.description());
    int line = int(error.source().begin.line);
    if (what.find("File could not be opened") != std::string::npos) line = 0;
    problems.Error({manifest_path, line, 0}, what);
    return std::nullopt;
  }
  Context ctx{problems, manifest_path, std::filesystem::path(manifest_path).parent_path(), {}};
  IssueRoot() = ctx.folder;
  Issue issue;
  {
    Fields f(ctx, root, "the manifest", {"issue", "menu", "settings", "sound_effects", "fonts", "music", "sections"});
    if (const toml::table* t = f.Table("issue")) ReadIssue(ctx, *t, issue);
    else if (!f.Has("issue")) f.Error(nullptr, "the manifest needs an [issue] table with the issue's name");
    // Tunes come before the settings, which name one of them.
    if (const toml::table* t = f.Table("music")) ReadMusic(ctx, *t, issue);
    if (const toml::table* t = f.Table("menu")) ReadMenu(ctx, *t, "the root menu", issue.root);
    else if (!f.Has("menu")) f.Error(nullptr, "the manifest needs a [menu] table: the root menu");
    if (const toml::table* t = f.Table("settings")) {
      ReadSettings(ctx, *t, issue);
      for (auto [record, name] :
           {std::pair{&issue.settings, "[settings]"}, std::pair{&issue.defaults, "[settings.defaults]"}}) {
        size_t count = issue.tunes.size();
        if ((*record)[2] >= std::max<size_t>(count, 1)) {
          problems.Error(WhereOf(ctx, *t), std::string(name) + " tune = " + std::to_string((*record)[2]) +
                                               " names no tune: there are " + std::to_string(count));
        }
      }
    }
    if (const toml::table* t = f.Table("sound_effects")) ReadEffects(ctx, *t, issue);
    if (const toml::table* t = f.Table("fonts")) ReadFonts(ctx, *t, issue);
    else RomFonts(issue);
    if (const toml::array* a = f.Array("sections")) ReadSections(ctx, *a, issue);
  }
  return issue;
}

}  // namespace zebbuild
