// Menus and their items.
#include <algorithm>
#include <cctype>

#include "tools/zeb-build/form_import.h"
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/quiz_import.h"
#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

// The limits fit together: 9 keys on the left and 23 on the right make 32. A menu without a right
// column may use all 32 on the left. The messages in CheckMenuLayout spell these numbers out and
// must change with them.
constexpr int kMaxItems = 32;
constexpr int kMaxLeftTwoColumn = 9;  // keys 1..9
constexpr int kMaxRight = 23;         // keys A..W
constexpr int kScreenRows = 25;
constexpr uint64_t kViewerRows = 24;    // the article rows above the viewer's status line
constexpr uint8_t kSubMenuMark = 0xAF;  // "»", how a title says that it opens a menu
constexpr size_t kMaxPassword = 24;     // the box takes 24 characters and compares 24
constexpr size_t kMaxFormBytes = 65535;
// The least sizes CheckItemData accepts for a voting form and a quiz.
constexpr size_t kVotingHeaderBytes = 228, kQuizHeaderBytes = 124;

// One row of the table that ReadKind searches by name and KindLabel by code, so a kind added there
// is known in both directions.
struct KindName {
  const char* name;
  Kind code;
};
// clang-format off
constexpr KindName kKinds[] = {
    {"menu", Kind::kMenu}, {"article", Kind::kArticle}, {"plain_article", Kind::kPlainArticle},
    {"section_article", Kind::kSectionArticle}, {"search", Kind::kSearch}, {"voting_form", Kind::kVotingForm},
    {"quiz", Kind::kQuiz}, {"program", Kind::kProgram}, {"game", Kind::kGame}, {"locked_menu", Kind::kLockedMenu},
    {"application_form", Kind::kApplicationForm}, {"reader_form", Kind::kReaderForm},
    {"keyed_article", Kind::kKeyedArticle}, {"exit", Kind::kExit},
};
// clang-format on

std::string KindLabel(Kind kind) {
  for (const KindName& k : kKinds) {
    if (k.code == kind) return k.name;
  }
  // kExitOld has no name in the table and can be given only by its number; messages call it "exit"
  // all the same. Another code missing from the table is shown as its number.
  return kind == Kind::kExitOld ? "exit" : "kind " + std::to_string(int(kind));
}

// The kinds that are incomplete without content. A section article is left out because its file is
// optional, which is what TakesFile adds.
bool NeedsFile(Kind kind) {
  switch (kind) {
    case Kind::kArticle:
    case Kind::kPlainArticle:
    case Kind::kVotingForm:
    case Kind::kQuiz:
    case Kind::kProgram:
    case Kind::kApplicationForm:
    case Kind::kReaderForm:
    case Kind::kKeyedArticle: return true;
    default: return false;
  }
}
bool TakesFile(Kind kind) { return NeedsFile(kind) || kind == Kind::kSectionArticle; }

// Accepts a name or a number. Nothing is returned after an error, and ReadItem then stops early,
// since the kind decides which other keys make sense.
std::optional<Kind> ReadKind(Fields& f) {
  const toml::node* node = f.Get("kind");
  if (!node) {
    f.Error(nullptr, f.What() + " needs a kind (article, menu, ... or a number 0..13, 127)");
    return std::nullopt;
  }
  if (node->is_integer()) {
    int64_t v = node->as_integer()->get();
    // The cast to Kind is made only after the number was found to be a known kind.
    if (bank::IsKnownKind(v)) return Kind(v);
    f.Error(node, "item kind " + std::to_string(v) + " is out of range: kinds are 0 to 13 and 127");
    return std::nullopt;
  }
  if (node->is_string()) {
    const std::string& name = node->as_string()->get();
    // Names are matched exactly: "Menu" with a capital is unknown.
    for (const KindName& k : kKinds) {
      if (name == k.name) return k.code;
    }
    f.Error(node, "unknown item kind \"" + name +
                      "\": use menu, article, plain_article, section_article, search, voting_form, quiz, "
                      "program, game, locked_menu, application_form, reader_form, keyed_article, exit "
                      "or a number 0..13, 127");
    return std::nullopt;
  }
  f.Error(node, "kind must be a name in quotes or a number");
  return std::nullopt;
}

// The pictures and sounds an item shows or plays around itself.
void ReadItemExtras(Context& ctx, Fields& f, const std::string& what, Item& item) {
  // All these keys are optional and independent of the kind, so they can be read even when the
  // kind was wrong.
  for (const char* key : {"picture_before", "picture_after"}) {
    if (const toml::node* n = f.Get(key)) {
      // A two-way choice: a key added to the list above would land in picture_after unless this
      // line is extended as well.
      Blob& b = std::string_view(key) == "picture_before" ? item.picture_before : item.picture_after;
      b = LoadSource(ctx, *n, Content::Picture, what + " " + key);
    }
  }
  for (const char* key : {"sound_before", "sound_after", "trigger_sound"}) {
    if (const toml::node* n = f.Get(key)) {
      std::string_view k = key;
      Blob& b = k == "sound_before" ? item.sound_before : k == "sound_after" ? item.sound_after : item.trigger_sound;
      b = LoadSource(ctx, *n, Content::ItemSound, what + " " + key);
    }
  }
}

// Keys that mean nothing for this kind are mistakes, not decoration.
void RefuseForeignKeys(Fields& f, const std::string& what, const Item& item, const std::string& kind_text) {
  // ReadItem gives Fields one key list for all kinds, so a password on an article passes the
  // unknown-key check and has to be caught here. Has is used because the key's mere presence is
  // the mistake, whatever its value.
  auto refuse = [&](const char* key, const char* use) {
    if (f.Has(key)) f.Error(key, std::string(key) + " has no meaning for " + what + " (" + kind_text + "): " + use);
  };
  if (!TakesFile(item.kind)) {
    for (const char* key : {"file", "format", "rows", "attribute"}) refuse(key, "remove it");
  }
  if (item.kind != Kind::kGame && item.kind != Kind::kLockedMenu) refuse("password", "remove it");
  if (item.kind != Kind::kKeyedArticle) refuse("key", "remove it");
  if (item.kind != Kind::kSectionArticle) refuse("section", "remove it");
  if (item.kind != Kind::kMenu && item.kind != Kind::kLockedMenu) refuse("menu", "give kind = \"menu\" for a sub-menu");
}

// The item's own file: a screen, characters or a program, or a quiz or voting form described in place.
void ReadItemFile(Fields& f, const std::string& what, Item& item) {
  // A missing file is let through to the loader for the kinds that need one, which then reports
  // it. For a section article without a file, nothing is loaded and nothing is said.
  if (TakesFile(item.kind) && (f.Has("file") || NeedsFile(item.kind))) {
    Content content = item.kind == Kind::kPlainArticle ? Content::Chars
                      : item.kind == Kind::kProgram    ? Content::Bytes
                                                       : Content::Screen;
    // A quiz or voting form may be written out in the manifest instead of naming a file; its
    // importer then builds the bytes from the same table.
    bool described = (item.kind == Kind::kQuiz || item.kind == Kind::kVotingForm) && IsDescription(f);
    if (described) item.data = item.kind == Kind::kQuiz ? ImportQuiz(f) : ImportVoting(f);
    else item.data = LoadSourceFields(f, content);
    // Present but empty is its own mistake. A source that could not be loaded is not present and
    // has already been reported.
    if (item.data.present && item.data.bytes.empty()) {
      f.Error("file", "'" + f.Get("file")->value_or(std::string()) + "' is empty: " + what + " needs content");
    }
  }
}

// What locks or places the item: a password, a key, a section.
void ReadItemLocks(Fields& f, const std::string& what, Item& item, const std::string& kind_text) {
  if (item.kind == Kind::kGame || item.kind == Kind::kLockedMenu) {
    // Text gives nothing both for a missing password and for a refused one. The Has test in the
    // else branch keeps a refused one from being reported a second time as missing.
    if (auto password = f.Text("password", kMaxPassword, "password")) {
      item.password = *password;
      if (item.password.empty()) f.Error("password", "the password is empty: give the word to type");
      bool lower = std::any_of(item.password.begin(), item.password.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      // The cast matters: where char is signed, code page 437 characters from 0x80 up would be
      // negative and count as control characters.
      if (std::any_of(item.password.begin(), item.password.end(), [](char c) { return uint8_t(c) < 0x20; })) {
        f.Error("password", "the password has a control character, which the reader cannot type");
      }
      // Applies to locked menus only; a game's password may have lower-case letters.
      if (lower && item.kind == Kind::kLockedMenu) {
        f.Error("password",
                "the password has lower-case letters, but the password box upper-cases what the "
                "reader types, so it could never be matched: write it in capitals");
      }
    } else if (!f.Has("password")) {
      f.Error(nullptr, what + " (" + kind_text + ") needs a password = \"...\"");
    }
  }
  if (item.kind == Kind::kKeyedArticle) {
    // The key shares the password's limit of 24 characters and the same tests for emptiness and
    // control characters, but lower-case letters are accepted.
    if (auto key = f.Text("key", kMaxPassword, "key")) {
      item.key = *key;
      if (item.key.empty()) f.Error("key", "the key is empty: an empty typed key leaves the article unopened");
      if (std::any_of(item.key.begin(), item.key.end(), [](char c) { return uint8_t(c) < 0x20; })) {
        f.Error("key", "the key has a control character, which the reader cannot type");
      }
    } else if (!f.Has("key")) {
      f.Error(nullptr, what + " (keyed_article) needs the key = \"...\" it is enciphered under");
    }
  }
  if (item.kind == Kind::kSectionArticle) {
    if (auto section = f.Int("section", 1, 4)) {
      item.section = int(*section);
    } else if (!f.Has("section")) {
      f.Error(nullptr, what + " (section_article) needs section = 1..4");
    }
  }
}

void ReadSubMenu(Context& ctx, Fields& f, const std::string& what, Item& item, const std::string& kind_text) {
  if (item.kind == Kind::kMenu || item.kind == Kind::kLockedMenu) {
    // The depth is tested before going down. The outermost menu is read at depth 0, so sub-menus
    // are read at depths 1 to 64, and a menu table inside one at depth 64 is refused unread.
    if (const toml::table* sub = f.Table("menu"); sub && ctx.menu_depth >= kMostMenuDepth) {
      f.Error(nullptr, what + ": menus nest more than " + std::to_string(kMostMenuDepth) +
                           " deep, far more than a reader can find a way back from: flatten them");
    } else if (sub) {
      item.menu = std::make_unique<Menu>();
      // ReadMenu comes back here through ReadItems and ReadItem for each deeper level. The
      // increment and decrement must stay paired around the call, or sibling menus would count as
      // nested.
      ++ctx.menu_depth;
      ReadMenu(ctx, *sub, what + " menu", *item.menu);
      --ctx.menu_depth;
    } else if (!f.Has("menu")) {
      f.Error(nullptr, what + " (" + kind_text +
                           ") needs its menu: give the item a table menu = { ... } (see docs/issue-format.md)");
    }
  }
}

// The item's data against what the engine can stage, read and show.
void CheckItemData(Context& ctx, const std::string& what, const Item& item) {
  size_t size = item.data.bytes.size();
  Where at = item.data.where;
  // The kinds treated as texts for the viewer, to which the stage limit and the row count apply.
  bool viewed = item.kind == Kind::kArticle || item.kind == Kind::kPlainArticle || item.kind == Kind::kSectionArticle ||
                item.kind == Kind::kKeyedArticle;
  // A screen of 2002 rows takes 320,320 + 160 = 320,480 bytes and fits the 320,512; 2003 rows
  // would take 320,640 and are refused. Stored data is skipped, as its length is not the length of
  // the text.
  if (viewed && !item.data.verbatim && StagedBytes(size, item.kind == Kind::kPlainArticle) > kStageBytes) {
    ctx.problems.Error(at, what + " is " + std::to_string(size) + " bytes and would take " +
                               std::to_string(StagedBytes(size, item.kind == Kind::kPlainArticle)) + " bytes of the " +
                               std::to_string(kStageBytes) + "-byte text stage: split it into two articles");
  }
  if (viewed && !item.data.verbatim) {
    // A plain article has one byte per cell, so its rows are 80 bytes and not 160: 1,840 bytes are
    // 23 rows and draw the warning, 1,920 are 24 and do not.
    WarnShortText(ctx.problems, at, what, item.kind == Kind::kPlainArticle ? size / 80 : size / kRowBytes);
  }
  bool form = item.kind == Kind::kVotingForm || item.kind == Kind::kQuiz || item.kind == Kind::kApplicationForm ||
              item.kind == Kind::kReaderForm;
  // Unlike the stage limit, this one also holds for data given in stored form.
  if (form && size > kMaxFormBytes) {
    ctx.problems.Error(at, what + " is " + std::to_string(size) +
                               " bytes; forms and quizzes are read in one "
                               "piece of at most 65535 bytes: shorten it");
  }
  // Only a warning, since the whole rows can still be shown: 4,010 bytes make 25 rows and 10 bytes
  // that are dropped.
  if ((item.kind == Kind::kApplicationForm || item.kind == Kind::kReaderForm) && size % kRowBytes != 0) {
    ctx.problems.Warning(at, what + " is " + std::to_string(size) +
                                 " bytes, not whole rows of 160: the form "
                                 "shows " +
                                 std::to_string(size / kRowBytes) + " rows and drops the rest");
  }
  if (item.kind == Kind::kVotingForm && size < kVotingHeaderBytes) {
    ctx.problems.Error(at, what + " is " + std::to_string(size) + " bytes, shorter than the voting form's " +
                               std::to_string(kVotingHeaderBytes) + "-byte header");
  }
  CheckFormScreen(item.kind, item.data, what, ctx.problems);
  if (item.kind == Kind::kQuiz && size < kQuizHeaderBytes) {
    ctx.problems.Error(at, what + " is " + std::to_string(size) + " bytes, shorter than the quiz's " +
                               std::to_string(kQuizHeaderBytes) + "-byte header");
  }
}

// Reads one item in an order that matters: first what does not depend on the kind, then the keys
// the kind forbids, then those it needs, and last the checks on the loaded data. The item is
// filled in place and may be left partly set after errors.
void ReadItem(Context& ctx, const toml::table& table, const std::string& what, Item& item) {
  Fields f(ctx, table, what,
           {"label", "kind", "file", "format", "rows", "attribute", "password", "key", "section", "menu",
            "picture_before", "picture_after", "sound_before", "sound_after", "trigger_sound", "trigger_row"});
  item.where = f.AtTable();
  if (auto label = f.Text("label", 80, "label")) item.label = *label;
  std::optional<Kind> kind = ReadKind(f);
  if (kind) item.kind = *kind;
  // Used in messages only. An item given by number is described by its name where it has one.
  std::string kind_text = kind ? KindLabel(*kind) : "item";

  ReadItemExtras(ctx, f, what, item);
  item.trigger_row = uint16_t(f.Int("trigger_row", 0, 65535, 0));
  // Without a kind, neither foreign nor missing keys can be told, and guessing would bury the one
  // real error. The destructor of f still reports unknown keys.
  if (!kind) return;

  RefuseForeignKeys(f, what, item, kind_text);
  ReadItemFile(f, what, item);
  ReadItemLocks(f, what, item, kind_text);
  ReadSubMenu(ctx, f, what, item, kind_text);
  // Skipped when nothing was loaded, as size checks on an empty blob would add errors that follow
  // from the first one.
  if (item.data.present) CheckItemData(ctx, what, item);
}

void ReadItems(Context& ctx, Fields& f, const char* side, const std::string& what, std::vector<Item>& items) {
  // A missing list is no error here: the right column is optional, and CheckMenuLayout complains
  // about an empty left one.
  const toml::array* list = f.Array(side);
  if (!list) return;
  int n = 0;
  for (const toml::node& node : *list) {
    // Counted before the type test, so the number in a message is the position in the manifest's
    // list even after a refused entry.
    ++n;
    std::string item_what = what + " " + side + " item " + std::to_string(n);
    if (!node.is_table()) {
      ctx.problems.Error(WhereOf(ctx, node), item_what + " must be a table: write it as [[..." + side + "]]");
      continue;
    }
    // The item is created first and read in place. The reference stays valid during the recursion
    // because sub-menus append to vectors of their own.
    items.emplace_back();
    ReadItem(ctx, *node.as_table(), item_what, items.back());
  }
}

// The title cells of an item as the screen draws them: from x + 4, up to width - 4 cells or a 255.
bool TitleHasMark(const Menu& menu, int row, int x, int width) {
  const std::vector<uint8_t>& cells = menu.screen.bytes;
  // Rows and columns count from 1. With x = 1 and width = 30 the title covers columns 5 to 30, and
  // the cell at row 5, column 5 lies at 4 * 160 + 4 * 2 = 648.
  for (int col = x + 4; col < x + width && col <= 80; ++col) {
    size_t at = size_t(row - 1) * kRowBytes + size_t(col - 1) * 2;
    // The bounds test also covers a menu whose first_row was refused and is 0: the offset of row 0
    // wraps round to a huge value, and the loop ends at once.
    if (at >= cells.size() || cells[at] == 0xFF) break;
    if (cells[at] == kSubMenuMark) return true;
  }
  return false;
}

// Where some titles of a menu say that they open a sub-menu, the others that open one should say so too.
void WarnUnmarkedSubMenus(Context& ctx, const std::string& what, const Menu& menu) {
  // A stored screen is not laid out as cells here, so there are no titles to look at.
  if (!menu.screen.present || menu.screen.verbatim) return;
  struct Seen {
    const Item* item;
    bool marked;
  };
  std::vector<Seen> seen;
  auto look = [&](const std::vector<Item>& items, int x, int width) {
    for (size_t n = 0; n < items.size(); ++n) {
      // Locked menus are not compared, neither as examples nor as offenders.
      if (items[n].kind != Kind::kMenu) continue;
      seen.push_back({&items[n], TitleHasMark(menu, menu.first_row + int(n), x, width)});
    }
  };
  look(menu.left, menu.left_x, menu.left_width);
  look(menu.right, menu.right_x, menu.right_width);
  // If no title has the mark, the menu does not use this convention and stays quiet. With two of
  // three sub-menus marked, the third gets the warning.
  if (std::none_of(seen.begin(), seen.end(), [](const Seen& s) { return s.marked; })) return;
  for (const Seen& s : seen) {
    if (s.marked) continue;
    std::string name = s.item->label.empty() ? "an item" : "'" + s.item->label + "'";
    ctx.problems.Warning(s.item->where, what + ": the title of " + name +
                                            " opens a sub-menu but has no » like the other sub-menu titles");
  }
}

}  // namespace

void WarnShortText(Problems& problems, const Where& where, const std::string& what, uint64_t rows) {
  // A text of exactly 24 rows fills the screen and is not mentioned.
  if (rows >= kViewerRows) return;
  problems.Warning(
      where, what + " has " + std::to_string(rows) + " rows, fewer than the " + std::to_string(kViewerRows) +
                 " the viewer shows: give rows = " + std::to_string(kViewerRows) + " to pad it, or fill the screen");
}

uint64_t StagedBytes(uint64_t size, bool character_only) {
  // A character-only text doubles, as each character gets an attribute; other texts are rounded up
  // to an even length. One row is added to both: 2,000 characters take 4,000 + 160 = 4,160 bytes,
  // and a 4,001-byte text takes 4,002 + 160 = 4,162.
  return (character_only ? 2 * size : size + (size & 1)) + kRowBytes;
}

namespace {

// The row the menu's screen may reach: 24 when the ticker takes row 25.
int LastScreenRow(const Menu& menu) { return menu.ticker.present ? kScreenRows - 1 : kScreenRows; }
// Both columns start on first_row with one item to a row, so the longer one decides: first_row 5
// with 9 and 12 items ends on row 16. The item lists must have been read before.
int LastItemRow(const Menu& menu) { return menu.first_row + int(std::max(menu.left.size(), menu.right.size())) - 1; }

// The ticker's messages, given in place or as a file of the stored form.
void ReadTicker(Context& ctx, Fields& f, const std::string& what, Menu& menu) {
  if (const toml::node* ticker = f.Get("ticker")) {
    // A list is built into the stored form here; a string or a table is loaded as a file whose
    // bytes are taken as they are.
    if (const toml::array* messages = ticker->as_array()) {
      // Set before the messages are read, so the ticker claims row 25 even when some of its
      // messages are refused.
      menu.ticker.present = true;
      menu.ticker.where = WhereOf(ctx, *ticker);
      for (const toml::node& m : *messages) {
        if (!m.is_string()) {
          ctx.problems.Error(WhereOf(ctx, m), "a ticker message must be a string");
          continue;
        }
        std::optional<std::string> text = ToCp437(ctx, m, m.as_string()->get());
        if (!text) continue;
        // Measured after conversion, because the length is stored in one byte: 255 is the most it
        // can say, and 0 is the end mark written after the loop.
        if (text->empty() || text->size() > 255) {
          ctx.problems.Error(WhereOf(ctx, m), "a ticker message holds 1 to 255 characters, this one has " +
                                                  std::to_string(text->size()) +
                                                  (text->empty() ? ": an empty one would end the list" : ""));
          continue;
        }
        // Each message is its length followed by its characters: "HELLO" becomes 5, H, E, L, L, O.
        // The 0 after the last message closes the list.
        menu.ticker.bytes.push_back(uint8_t(text->size()));
        menu.ticker.bytes.insert(menu.ticker.bytes.end(), text->begin(), text->end());
      }
      menu.ticker.bytes.push_back(0);
    } else {
      menu.ticker = LoadSource(ctx, *ticker, Content::Bytes, what + " ticker");
    }
  }
}

// What the browser's keys and rows can reach, and the columns within the screen.
void CheckMenuLayout(Fields& f, const std::string& what, const Menu& menu) {
  // Needs the items, positions and ticker already in the menu. The tests are independent of each
  // other, so several layout errors can be reported together.
  int left = int(menu.left.size()), right = int(menu.right.size());
  int last_screen_row = LastScreenRow(menu), last_item_row = LastItemRow(menu);
  if (left == 0) f.Error(nullptr, what + " has no items: give at least one [[...left]] item");
  if (left + right > kMaxItems) {
    f.Error(nullptr, what + " has " + std::to_string(left + right) + " items; a menu holds at most 32");
  }
  // The limit of 9 holds only beside a right column; a single column may be longer.
  if (right > 0 && left > kMaxLeftTwoColumn) {
    f.Error("left", what + " has " + std::to_string(left) +
                        " items in its left column; beside a right column it holds at most 9 (keys 1..9)");
  }
  if (right > kMaxRight) {
    f.Error("right",
            what + " has " + std::to_string(right) + " items in its right column; it holds at most 23 (keys A..W)");
  }
  // A first_row of 0 means it was missing or refused, which has been reported. Six items from row
  // 20 end on row 25, which is allowed without a ticker and an error with one.
  if (menu.first_row > 0 && last_item_row > last_screen_row) {
    f.Error("first_row", what + "'s items run from row " + std::to_string(menu.first_row) + " to row " +
                             std::to_string(last_item_row) + ", past row " + std::to_string(last_screen_row) +
                             (menu.ticker.present ? " (row 25 is the ticker's)" : "") +
                             ": start them higher or use fewer items");
  }
  auto column_fits = [&](const char* x_key, int x, int width) {
    // A 0 stands for a value that is absent or was refused. The last column is x + width - 1, so x
    // = 41 with width 40 ends on column 80 and fits, while width 41 does not.
    if (x > 0 && width > 0 && x + width - 1 > 80) {
      f.Error(x_key, what + ": a column at x " + std::to_string(x) + " with width " + std::to_string(width) +
                         " runs past column 80");
    }
  };
  column_fits("left_x", menu.left_x, menu.left_width);
  column_fits("right_x", menu.right_x, menu.right_width);
  // A left column at 1 with width 40 covers columns 1 to 40, so the right one may start at 41. A
  // right column placed to the left of the left one is caught by the same test.
  if (right > 0 && menu.left_x > 0 && menu.right_x > 0 && menu.right_x < menu.left_x + menu.left_width) {
    f.Error("right_x", what + ": the right column (x " + std::to_string(menu.right_x) +
                           ") overlaps the left one (columns " + std::to_string(menu.left_x) + " to " +
                           std::to_string(menu.left_x + menu.left_width - 1) + ")");
  }
}

void ReadMenuScreen(Context& ctx, Fields& f, const std::string& what, Menu& menu) {
  int last_screen_row = LastScreenRow(menu), last_item_row = LastItemRow(menu);
  if (const toml::node* screen = f.Get("screen")) {
    menu.screen = LoadSource(ctx, *screen, Content::Screen, what + " screen");
    // The row checks need cells, so a screen in stored form is taken without them.
    if (menu.screen.present && !menu.screen.verbatim) {
      size_t rows = menu.screen.bytes.size() / kRowBytes;
      if (menu.screen.bytes.size() % kRowBytes != 0) {
        ctx.problems.Error(menu.screen.where, what + "'s screen is not whole rows of 160 bytes");
      }
      // Row 25 belongs to the ticker when there is one; the design may still show it.
      if (menu.ticker.present && rows == size_t(kScreenRows)) {
        // Must come before the height test, which allows 24 rows beside a ticker and would refuse
        // a full 25-row design. Other heights are not cut, so 26 rows are still an error.
        menu.screen.bytes.resize(size_t(kScreenRows - 1) * kRowBytes);
        rows = kScreenRows - 1;
      }
      if (rows > size_t(last_screen_row)) {
        ctx.problems.Error(menu.screen.where, what + "'s screen has " + std::to_string(rows) +
                                                  " rows; a menu screen shows " + std::to_string(last_screen_row));
      } else if (int(rows) < last_item_row) {
        // A screen may be shorter than the display, but not so short that an item lies below its
        // last row.
        ctx.problems.Error(menu.screen.where, what + "'s screen has " + std::to_string(rows) +
                                                  " rows, but its items reach row " + std::to_string(last_item_row));
      }
    }
  } else {
    f.Error(nullptr, what + " needs its screen = \"....ans\"");
  }
}

}  // namespace

// The order of steps carries the result: the items come first because they decide whether the
// right column's position is required, and the ticker comes before the layout and screen checks
// because it takes a row from both. It calls itself through the items for sub-menus.
void ReadMenu(Context& ctx, const toml::table& table, const std::string& what, Menu& menu) {
  Fields f(ctx, table, what,
           {"first_row", "left_x", "left_width", "right_x", "right_width", "screen", "ticker", "export_flag", "left",
            "right"});
  menu.where = f.AtTable();
  ReadItems(ctx, f, "left", what, menu.left);
  ReadItems(ctx, f, "right", what, menu.right);
  // Counts the right items that were actually added, so an empty list asks for no right column
  // position.
  bool right_needed = !menu.right.empty();

  // Gives 0 for a missing or refused value. The minimums passed in are above 0, so the layout
  // checks can take 0 to mean unknown and stay silent.
  auto required = [&](const char* key, int64_t min, int64_t max) -> int {
    if (!f.Has(key)) {
      f.Error(nullptr, what + " needs " + key);
      return 0;
    }
    return int(f.Int(key, min, max, 0));
  };
  menu.first_row = uint16_t(required("first_row", 2, kScreenRows));
  menu.left_x = uint16_t(required("left_x", 1, 80));
  // Titles start four cells into the column, so a width of 5 is the least that leaves room for one
  // character.
  menu.left_width = uint16_t(required("left_width", 5, 80));
  // Without right items the position is optional and 0 is allowed.
  menu.right_x = uint16_t(right_needed ? required("right_x", 1, 80) : f.Int("right_x", 0, 80, 0));
  menu.right_width = uint16_t(right_needed ? required("right_width", 5, 80) : f.Int("right_width", 0, 80, 0));
  menu.export_flag = uint8_t(f.Int("export_flag", 0, 255, 0));

  ReadTicker(ctx, f, what, menu);
  CheckMenuLayout(f, what, menu);
  ReadMenuScreen(ctx, f, what, menu);
  // Last, because it looks up titles in the loaded screen by the item rows and columns set above.
  WarnUnmarkedSubMenus(ctx, what, menu);
}

}  // namespace zebbuild
