// Reading the manifest strictly: every table lists the keys it knows, so a misspelt key is an error and
// not a setting silently left at its default; every value is checked where it stands.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "tools/zeb-build/issue_model.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

struct Context {
  Problems& problems;
  std::string manifest;                // the manifest's path as given
  std::filesystem::path folder;        // file names in the manifest are relative to it
  std::map<std::string, Blob> loaded;  // by identity: a file named twice is read and checked once
  int menu_depth = 0;                  // sub-menus around the one being read
};

// Every pass over the menus (reading, checking, laying out, the engine's own walks) goes one level per
// sub-menu; a bound keeps each of them small whatever a manifest holds.
inline constexpr int kMostMenuDepth = 64;

class Fields {
 public:
  Fields(Context& ctx, const toml::table& table, std::string what, std::initializer_list<const char*> keys);
  ~Fields();  // reports the keys nobody asked for

  const toml::node* Get(std::string_view key);
  bool Has(std::string_view key) const { return table_.contains(key); }
  Where At(const toml::node* node) const;
  Where AtTable() const;
  const std::string& What() const { return what_; }
  Context& Ctx() { return ctx_; }

  // Each reports a wrong type or a value out of range as an error and then returns nullopt.
  std::optional<int64_t> Int(std::string_view key, int64_t min, int64_t max);
  int64_t Int(std::string_view key, int64_t min, int64_t max, int64_t fallback);
  std::optional<bool> Bool(std::string_view key);
  // A string converted to code page 437, at most max characters.
  std::optional<std::string> Text(std::string_view key, size_t max, std::string_view field_name);
  const toml::table* Table(std::string_view key);
  const toml::array* Array(std::string_view key);
  void Error(const toml::node* node, const std::string& text);
  void Error(std::string_view key, const std::string& text);

 private:
  Context& ctx_;
  const toml::table& table_;
  std::string what_;
  std::vector<std::string> keys_;
};

Where WhereOf(const Context& ctx, const toml::node& node);
// A manifest string in code page 437; reports characters without a form there.
std::optional<std::string> ToCp437(Context& ctx, const toml::node& node, std::string_view text);

// What an item's file becomes.
enum class Content {
  Screen,       // a character/attribute text: .ans, .bin and .txt are imported
  Chars,        // a character-only text: as Screen, keeping the characters
  Bytes,        // the file's bytes are the item's content
  Picture,      // a GIF or PNG file, in the form the engine shows (picture_import.h)
  GamePicture,  // as Picture, in the upper 128 colours only
  Stored,       // the bytes are already in their stored form
  Sound,        // a built-in effect's samples: an audio file converted (sound_import.h), or raw samples
  ItemSound,    // an on-demand effect: as Sound, in its stored form with the length words
};

// A source given as a file name (string) or as a table { file, format, rows, attribute }.
Blob LoadSource(Context& ctx, const toml::node& node, Content content, std::string_view what);
// The same keys (file, format, rows, attribute) read from a table that has other keys too.
Blob LoadSourceFields(Fields& fields, Content content);
// The source keys, to add to a table's known keys.
inline constexpr const char* kSourceKeys[] = {"file", "format", "rows", "attribute"};
// The one spelling of a source file's path that files given twice share, for storing them once. A name
// the system refuses to resolve (a part longer than it allows) keeps its own spelling; reading it says why.
std::string SourceIdentity(const std::filesystem::path& path);

}  // namespace zebbuild
