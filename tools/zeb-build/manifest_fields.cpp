/*
 * Turns entries of a parsed TOML manifest into checked values and imported file contents. A Fields
 * object wraps one table: its getters check type and range and report to the shared Problems, and
 * its destructor reports keys outside the list it was given. LoadSource and LoadSourceFields
 * collect a source's keys into a SourceGiven; Load settles the format, refuses combinations that
 * cannot work and looks for an earlier result before LoadFile reads and converts the file. Results
 * are shared through the map in Context, keyed by content, format, options and resolved path.
 * Failures are recorded and reading goes on, so one run can report several.
 */
#include "tools/zeb-build/manifest_fields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pc/host/cp437/cp437.h"
#include "tools/zeb-build/content_checks.h"
#include "tools/zeb-build/import_cache.h"
#include "tools/zeb-build/picture_import.h"
#include "tools/zeb-build/screen_import.h"
#include "tools/zeb-build/search_folders.h"
#include "tools/zeb-build/sound_import.h"

namespace zebbuild {
namespace {

// Levenshtein distance kept in a single row: after pass i, row[j] is the cost of turning the first
// i characters of a into the first j of b. A swap of neighbours costs two, so "lable" is 2 away
// from "label".
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The value above must be saved before it is overwritten, because the next column needs it
      // as its diagonal.
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Worded to follow "must be ..., not" in the type errors of Fields. The default branch takes the
// TOML date and time types.
std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a decimal number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "a list";
    default: return "a date or time";
  }
}

// Blank means that nothing would show: a space, 0 or 255 on a black background. The foreground is
// ignored, so a space with attribute 0x07 is blank, while one with 0x17 is a visible coloured
// cell.
bool IsBlankRow(const std::vector<uint8_t>& cells, int row) {
  for (int col = 0; col < kColumns; ++col) {
    uint8_t c = cells[size_t(row) * kRowBytes + size_t(col) * 2];
    uint8_t a = cells[size_t(row) * kRowBytes + size_t(col) * 2 + 1];
    if ((c != ' ' && c != 0 && c != 0xFF) || (a & 0x70) != 0) return false;
  }
  return true;
}

// The ending is compared in lower case, so LOGO.ANS is read as ansi. The lambda takes unsigned
// char because std::tolower is undefined for negative values.
std::string ExtensionFormat(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".ans") return "ansi";
  if (ext == ".bin") return "bin";
  if (ext == ".txt") return "text";
  return "data";
}

// What the manifest says about one source, before the file is touched. The node pointers lead into
// the parsed document, which must outlive this struct; they are kept so that an error can name the
// line of the file or of the format.
struct SourceGiven {
  const toml::node* file = nullptr;
  std::string name;
  std::string format;  // empty: from the file name
  const toml::node* format_node = nullptr;
  std::optional<int64_t> rows;
  std::optional<int64_t> attribute;
};

// Declared ahead because Load, which decides whether the file has to be read at all, comes before
// the definition.
Blob LoadFile(Context& ctx, const SourceGiven& given, Content content, const std::filesystem::path& path,
              const std::string& format, bool text_format, std::string_view what);

// The most a source of each content can hold, checked before a byte of it is read. Each is far above
// what the item can become (an article fills at most the viewer's 313 KB stage, a picture is at most
// 640 x 480): only a file named by mistake is refused, before it costs its size in memory.
uint64_t MostSourceBytes(Content content) {
  // There is no default label, so a compiler can warn when a new Content value has no limit here.
  // Bytes and Stored leave the switch and get the general limit of 1 GB.
  switch (content) {
    case Content::Screen:
    case Content::Chars: return 16u << 20;
    case Content::Picture:
    case Content::GamePicture:
    case Content::Sound:
    case Content::ItemSound: return 64u << 20;
    case Content::Bytes:
    case Content::Stored: break;
  }
  return 1u << 30;
}

// The file's bytes, read once into place: 0, EFBIG when it holds more than `most`, or why it could not.
int ReadSource(const std::filesystem::path& path, uint64_t most, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno;
  struct stat st;
  // The size is asked of the open handle and not of the path, so it belongs to the file that is
  // then read.
  if (fstat(fileno(f), &st) != 0) {
    int error = errno;
    std::fclose(f);
    return error;
  }
  if (uint64_t(st.st_size) > most) {
    std::fclose(f);
    return EFBIG;
  }
  // The size is a guess at most: the file may grow or shrink while it is read.
  bytes.resize(size_t(st.st_size));
  // A file that shrank gives fewer bytes than were asked for, and the resize drops the unread
  // tail. One that grew is picked up by the loop below.
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  bytes.resize(got);
  char more[65536];
  size_t n;
  while ((n = std::fread(more, 1, sizeof more, f)) > 0) {
    // Written as a subtraction so that the sum cannot overflow. It cannot go below zero either,
    // since bytes never holds more than most at this point.
    if (n > most - bytes.size()) {
      std::fclose(f);
      return EFBIG;
    }
    bytes.append(more, n);
  }
  // The stream's error flag has to be read before fclose, after which f may not be used.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? EIO : 0;
}

bool IsSound(Content content) { return content == Content::Sound || content == Content::ItemSound; }

// A sound file is converted; .raw is the samples themselves; a menu item's sound in any other file is
// taken to be in its stored form already, as before sounds were imported.
std::string SoundFormat(const std::filesystem::path& path, Content content) {
  // For an ending that is neither an audio one nor .raw, the content decides: a built-in effect is
  // read as plain samples, a menu item's sound as its stored form.
  if (IsAudioFileName(path)) return "audio";
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".raw" || content == Content::Sound ? "data" : "stored";
}

// Settles everything that can be decided without opening the file, then tries the results of this
// run, then a kept import, and calls LoadFile last. The refusals return a blob that was never
// marked present, which is how callers tell that there is nothing to check further.
Blob Load(Context& ctx, const SourceGiven& given, Content content, std::string_view what) {
  Blob blob;
  blob.where = WhereOf(ctx, *given.file);
  std::filesystem::path path = ResolveSource(ctx.folder, given.name);
  if (std::string refused = RefusedSource(ctx.folder, path); !refused.empty()) {
    ctx.problems.Error(blob.where, "'" + given.name + "' " + refused);
    return blob;
  }
  std::string format = given.format.empty() ? ExtensionFormat(path) : given.format;
  // Only text screens are imported by their file's ending; anything else is bytes, whatever it is called.
  if (given.format.empty() && content != Content::Screen && content != Content::Chars) {
    format = IsSound(content) ? SoundFormat(path, content) : content == Content::Stored ? "stored" : "data";
  }
  // Complaints about the format point at the format key when there is one, otherwise at the file
  // name that implied it.
  Where format_where = given.format_node ? WhereOf(ctx, *given.format_node) : blob.where;

  bool text_format = format == "ansi" || format == "bin" || format == "text";
  if (text_format && content != Content::Screen && content != Content::Chars) {
    ctx.problems.Error(format_where, std::string(what) + " is not a text screen, so '" + given.name +
                                         "' cannot be read as " + format +
                                         ": give format = \"data\" (its bytes) or \"stored\"");
    return blob;
  }
  if (format == "audio" && !IsSound(content)) {
    ctx.problems.Error(format_where, std::string(what) + " is not a sound, so '" + given.name +
                                         "' cannot be read as audio: give format = \"data\" or \"stored\"");
    return blob;
  }
  if (format == "stored" && content == Content::Sound) {
    ctx.problems.Error(format_where, std::string(what) +
                                         " is a built-in effect, whose samples are stored "
                                         "plain: give a WAV file or its 8-bit signed samples (format = \"data\")");
    return blob;
  }
  if (format == "data" && content == Content::Stored) {
    ctx.problems.Error(format_where, std::string(what) +
                                         " has no importer yet: give the file in its stored form with "
                                         "format = \"stored\"");
    return blob;
  }
  // This does not return: the file is still loaded, so problems inside it come out in the same
  // run.
  if ((given.rows || given.attribute) && !text_format) {
    ctx.problems.Error(blob.where, "rows and attribute apply only to text screens (.ans, .bin, .txt)");
  }

  // All that changes the result is part of the key. A screen logo.ans with rows = 25 and no
  // attribute gives "0|ansi|25|-1|" and the resolved path, while the same file as a character-only
  // text starts with 1 and is imported separately. The -1 keeps a missing attribute apart from
  // attribute 0.
  std::string identity = std::to_string(int(content)) + "|" + format + "|" + std::to_string(given.rows.value_or(0)) +
                         "|" + std::to_string(given.attribute.value_or(-1)) + "|" + SourceIdentity(path);
  auto cached = ctx.loaded.find(identity);
  if (cached != ctx.loaded.end()) {
    Blob again = cached->second;
    // The stored blob remembers the place of its first use. Later checks of this item must point
    // at its own line, so the place is replaced.
    again.where = blob.where;
    return again;
  }
  if (std::optional<Blob> kept = KeptImport(identity, path)) {
    kept->where = blob.where;
    ctx.loaded[identity] = *kept;
    return *kept;
  }
  // Counted so that an import which added messages is not handed to KeepImport. A kept result
  // skips LoadFile, and its messages would then be missing from the next run.
  size_t problems_before = ctx.problems.Lines().size();
  blob = LoadFile(ctx, given, content, path, format, text_format, what);
  blob.identity = identity;
  // Failed imports are stored here too, so a second use of a broken file does not repeat the
  // messages of the first.
  ctx.loaded[identity] = blob;
  if (ctx.problems.Lines().size() == problems_before) KeepImport(identity, path, blob);
  return blob;
}

Blob LoadFile(Context& ctx, const SourceGiven& given, Content content, const std::filesystem::path& path,
              const std::string& format, bool text_format, std::string_view what) {
  Blob blob;
  blob.where = WhereOf(ctx, *given.file);
  std::string shown = path.generic_string();
  // Returns the blob as it stands, not yet marked present, so a caller can report and leave in one
  // statement.
  auto cannot_read = [&](int error) {
    ctx.problems.Error(blob.where, "cannot read '" + given.name + "' (" + std::strerror(error) + "; looked for " +
                                       shown + "): check the name, which is relative to the manifest's folder");
    return blob;
  };
  // A sound file is read by the sound importer, which looks at its length before its samples.
  if (format == "audio" && IsSound(content)) {
    if (access(path.c_str(), R_OK) != 0) return cannot_read(errno);
    std::vector<uint8_t> samples;
    if (!ImportSound(path, given.name, std::string(what), blob.where, ctx.problems, samples)) return blob;
    // Checked while samples still holds the data, since for a built-in effect the vector is moved
    // into the blob two lines below.
    WarnSoundFaults(samples, std::string(what) + " ('" + given.name + "')", blob.where, ctx.problems);
    blob.present = true;
    blob.bytes = content == Content::ItemSound ? OnDemandEffect(samples) : std::move(samples);
    return blob;
  }
  std::string bytes;
  uint64_t most = MostSourceBytes(content);
  int error = ReadSource(path, most, bytes);
  if (error == EFBIG) {
    ctx.problems.Error(blob.where, "'" + given.name + "' is larger than " + std::string(what) + " can hold (" +
                                       std::to_string(most >> 20) + " MB of source at most): shorten it");
    return blob;
  }
  if (error != 0) return cannot_read(error);

  blob.present = true;
  // Stored bytes pass through unconverted. The verbatim mark tells later checks, such as the stage
  // size and the menu screen's rows, that the length says nothing about rows of cells.
  if (format == "stored") {
    blob.verbatim = true;
    blob.bytes.assign(bytes.begin(), bytes.end());
    if (content == Content::ItemSound && !OnDemandEffectLength(blob.bytes)) {
      ctx.problems.Warning(blob.where, std::string(what) + ": the length words of '" + given.name +
                                           "' do not match the bytes behind them, so the engine would stop "
                                           "with File Read Error: give the sound as a WAV file instead");
    }
    return blob;
  }
  if (IsSound(content)) {
    std::vector<uint8_t> samples;
    // The length is judged before the samples are copied. The blob was already marked present
    // above, so a refusal has to take that back.
    if (!CheckSampleLength(bytes.size(), given.name, std::string(what), blob.where, ctx.problems)) {
      blob.present = false;
      return blob;
    }
    samples.assign(bytes.begin(), bytes.end());
    WarnSoundFaults(samples, std::string(what) + " ('" + given.name + "')", blob.where, ctx.problems);
    blob.bytes = content == Content::ItemSound ? OnDemandEffect(samples) : std::move(samples);
    return blob;
  }
  if (!text_format) {
    if (content == Content::Picture || content == Content::GamePicture) {
      // A game picture may use the upper 128 colours only, so its first colour is 128; an ordinary
      // picture starts at 0.
      int first = content == Content::GamePicture ? 128 : 0;
      if (!ImportPicture(bytes, given.name, blob.where, ctx.problems, blob.bytes, first)) blob.present = false;
      return blob;
    }
    blob.bytes.assign(bytes.begin(), bytes.end());
    return blob;
  }

  // The text importers hand back a screen and no success flag, so failure is recognised by a grown
  // error count. Warnings alone leave the blob present.
  size_t errors_before = ctx.problems.ErrorCount();
  TextScreen screen;
  if (format == "ansi") screen = ImportAnsi(bytes, shown, ctx.problems);
  else if (format == "bin") screen = ImportBin(bytes, shown, ctx.problems);
  else screen = ImportUtf8Text(bytes, shown, uint8_t(given.attribute.value_or(kBlankAttribute)), ctx.problems);
  if (ctx.problems.ErrorCount() != errors_before) blob.present = false;
  else WarnControlCodes(screen.cells, std::string(what) + " ('" + given.name + "')", blob.where, ctx.problems);

  // Makes the screen exactly the asked height where that costs no content. With rows = 24, a
  // 25-row screen whose last row is blank is cut to 24, one of 20 rows gets 4 blank rows, and 25
  // filled rows are an error.
  if (given.rows) {
    int rows = int(*given.rows);
    // Goes up from the bottom and stops at the first row with something on it, so blank rows
    // inside the design stay.
    while (screen.Rows() > rows && IsBlankRow(screen.cells, screen.Rows() - 1)) {
      screen.cells.resize(screen.cells.size() - kRowBytes);
    }
    if (screen.Rows() > rows) {
      ctx.problems.Error(blob.where, "'" + given.name + "' has " + std::to_string(screen.Rows()) +
                                         " rows, more than rows = " + std::to_string(rows) +
                                         ": shorten the screen or raise rows");
    }
    while (screen.Rows() < rows) {
      for (int col = 0; col < kColumns; ++col) {
        screen.cells.push_back(kBlankCharacter);
        screen.cells.push_back(kBlankAttribute);
      }
    }
  }
  if (content == Content::Chars) {
    // Cells are pairs of character and attribute, so taking the even offsets turns a 160-byte row
    // into 80 characters.
    for (size_t k = 0; k < screen.cells.size(); k += 2) blob.bytes.push_back(screen.cells[k]);
  } else {
    blob.bytes = std::move(screen.cells);
  }
  return blob;
}

// The names a manifest may give. The two messages in ReadSourceKeys spell the list out and must
// change with it.
const char* kFormats[] = {"ansi", "bin", "text", "data", "stored", "audio"};

// Reads the keys without opening the file; whether file is there and is a string is left to the
// caller. A format of the wrong type leaves the name empty, so the file's ending decides.
void ReadSourceKeys(Fields& fields, SourceGiven& given) {
  given.file = fields.Get("file");
  if (const toml::node* f = fields.Get("format")) {
    given.format_node = f;
    if (!f->is_string()) {
      fields.Error(f, "format must be one of \"ansi\", \"bin\", \"text\", \"data\", \"stored\", \"audio\"");
    } else {
      given.format = f->as_string()->get();
      if (std::find(std::begin(kFormats), std::end(kFormats), given.format) == std::end(kFormats)) {
        fields.Error(f, "unknown format \"" + given.format +
                            "\": use \"ansi\", \"bin\", \"text\", \"data\", \"stored\" or \"audio\"");
        // The error is already recorded. "data" lets loading go on without sending the file to a
        // text importer.
        given.format = "data";
      }
    }
  }
  // 2048 rows of 160 bytes are 327,680 bytes, just above the 320,512 of the text stage, so the
  // bound does not stand in the way of an article that fits.
  given.rows = fields.Int("rows", 0, 2048);
  given.attribute = fields.Int("attribute", 0, 255);
}

}  // namespace

Where WhereOf(const Context& ctx, const toml::node& node) { return {ctx.manifest, int(node.source().begin.line), 0}; }

// Returns nothing after reporting the first character that cannot be converted. The position in
// the message counts from 1, hence bad + 1.
std::optional<std::string> ToCp437(Context& ctx, const toml::node& node, std::string_view text) {
  size_t bad = 0;
  std::optional<std::string> converted = pc::cp437::FromUtf8(text, &bad);
  if (!converted) {
    ctx.problems.Error(WhereOf(ctx, node), "the character at position " + std::to_string(bad + 1) + " of \"" +
                                               std::string(text) + "\" has no form in code page 437: replace it");
  }
  return converted;
}

// Keeps references to the context and the table, so both must outlive the object. The key names
// are copied into strings.
Fields::Fields(Context& ctx, const toml::table& table, std::string what, std::initializer_list<const char*> keys)
    : ctx_(ctx), table_(table), what_(std::move(what)), keys_(keys.begin(), keys.end()) {}

// Runs at the end of the scope on each way out, early returns included, so a reader needs no
// closing call. What counts is the list given to the constructor, not the calls to Get: a key that
// is read but not listed is still reported as unknown.
Fields::~Fields() {
  for (auto&& [key, value] : table_) {
    std::string_view name = key.str();
    if (std::find(keys_.begin(), keys_.end(), name) != keys_.end()) continue;
    std::string hint;
    // Starting at 3 admits hints at distance 1 or 2 only. Among equally near keys the first listed
    // one wins, because the comparison is strict.
    size_t best = 3;
    for (const std::string& known : keys_) {
      size_t d = EditDistance(name, known);
      if (d < best) best = d, hint = known;
    }
    std::string text = "unknown key '" + std::string(name) + "' in " + what_ + ": ";
    text += hint.empty() ? "remove it (known keys are listed in docs/issue-format.md)" : "did you mean '" + hint + "'?";
    ctx_.problems.Error({ctx_.manifest, int(key.source().begin.line), 0}, text);
  }
}

const toml::node* Fields::Get(std::string_view key) { return table_.get(key); }

// A null node stands for a missing key, whose error goes to the line of the table instead.
Where Fields::At(const toml::node* node) const { return node ? WhereOf(ctx_, *node) : AtTable(); }
Where Fields::AtTable() const { return WhereOf(ctx_, table_); }

void Fields::Error(const toml::node* node, const std::string& text) { ctx_.problems.Error(At(node), text); }
void Fields::Error(std::string_view key, const std::string& text) { Error(Get(key), text); }

// Both bounds are allowed values. A missing key and a refused one look the same to the caller, who
// asks Has when the difference matters. A decimal such as 24.0 is refused and not rounded.
std::optional<int64_t> Fields::Int(std::string_view key, int64_t min, int64_t max) {
  const toml::node* node = Get(key);
  if (!node) return std::nullopt;
  if (!node->is_integer()) {
    Error(node, std::string(key) + " must be a whole number, not " + TypeName(*node));
    return std::nullopt;
  }
  int64_t v = node->as_integer()->get();
  if (v < min || v > max) {
    Error(node, std::string(key) + " = " + std::to_string(v) + " is out of range: it must be " + std::to_string(min) +
                    " to " + std::to_string(max));
    return std::nullopt;
  }
  return v;
}

// The fallback also replaces a refused value, after the error, and is not itself checked against
// the range. ReadMenu uses this to get 0 for a required value whose minimum is 1 or more.
int64_t Fields::Int(std::string_view key, int64_t min, int64_t max, int64_t fallback) {
  return Int(key, min, max).value_or(fallback);
}

std::optional<bool> Fields::Bool(std::string_view key) {
  const toml::node* node = Get(key);
  if (!node) return std::nullopt;
  if (!node->is_boolean()) {
    Error(node, std::string(key) + " must be true or false, not " + TypeName(*node));
    return std::nullopt;
  }
  return node->as_boolean()->get();
}

// The limit applies to the converted text, where a character is one byte: "é" takes two bytes in
// UTF-8 but counts once. The message quotes the manifest's own spelling.
std::optional<std::string> Fields::Text(std::string_view key, size_t max, std::string_view field_name) {
  const toml::node* node = Get(key);
  if (!node) return std::nullopt;
  if (!node->is_string()) {
    Error(node, std::string(key) + " must be a string, not " + TypeName(*node));
    return std::nullopt;
  }
  std::optional<std::string> text = ToCp437(ctx_, *node, node->as_string()->get());
  if (text && text->size() > max) {
    Error(node, std::string(field_name) + " \"" + node->as_string()->get() + "\" is " + std::to_string(text->size()) +
                    " characters long; the field holds " + std::to_string(max) + ": shorten it");
    return std::nullopt;
  }
  return text;
}

// The result points into the parsed document and is null for a missing key as well as for a wrong
// type, the latter having been reported.
const toml::table* Fields::Table(std::string_view key) {
  const toml::node* node = Get(key);
  if (!node) return nullptr;
  if (!node->is_table()) {
    Error(node, std::string(key) + " must be a table, not " + TypeName(*node));
    return nullptr;
  }
  return node->as_table();
}

const toml::array* Fields::Array(std::string_view key) {
  const toml::node* node = Get(key);
  if (!node) return nullptr;
  if (!node->is_array()) {
    Error(node, std::string(key) + " must be a list, not " + TypeName(*node));
    return nullptr;
  }
  return node->as_array();
}

// The short form, a plain string, leaves format, rows and attribute unset. The table form goes
// through its own Fields, so a misspelt key in it is reported when this function returns.
Blob LoadSource(Context& ctx, const toml::node& node, Content content, std::string_view what) {
  SourceGiven given;
  if (node.is_string()) {
    given.file = &node;
    given.name = node.as_string()->get();
    return Load(ctx, given, content, what);
  }
  if (!node.is_table()) {
    ctx.problems.Error(WhereOf(ctx, node), std::string(what) + " must be a file name or a table { file = ... }");
    return {};
  }
  Fields fields(ctx, *node.as_table(), std::string(what), {"file", "format", "rows", "attribute"});
  return LoadSourceFields(fields, content);
}

std::string SourceIdentity(const std::filesystem::path& path) {
  std::error_code error;
  // Resolves links and dots as far as the path exists, so "art/../logo.ans" and "logo.ans"
  // normally share one identity. With the error_code argument, a path that cannot be resolved
  // gives an error and not an exception.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return (error ? path.lexically_normal() : resolved).string();
}

// Uses the caller's Fields and so leaves the judgement of the table's other keys to it. The source
// keys must be in that object's list, or its destructor would call them unknown.
Blob LoadSourceFields(Fields& fields, Content content) {
  SourceGiven given;
  ReadSourceKeys(fields, given);
  if (!given.file) {
    fields.Error(nullptr, fields.What() + " needs a file = \"...\"");
    return {};
  }
  if (!given.file->is_string()) {
    fields.Error(given.file, "file must be a file name in quotes");
    return {};
  }
  given.name = given.file->as_string()->get();
  return Load(fields.Ctx(), given, content, fields.What());
}

}  // namespace zebbuild
