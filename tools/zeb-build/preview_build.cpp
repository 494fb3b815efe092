/*
 * Makes one preview build: the manifest is read and laid out, assembled into an issue file in
 * memory, given the reader's settings from the build before, and only then put on disk. The
 * settings are found in a file by searching for its table marker and reckoning from the bank at
 * its end. The PreviewBuild returned is also the input of the next round, which compares tunes and
 * settings against it.
 */
#include "tools/zeb-build/preview_build.h"

#include <fstream>
#include <sstream>

#include "program/bank/issue_layout.h"
#include "program/effects/artwork_layout.h"
#include "tools/zeb-build/builder.h"
#include "tools/zeb-build/layout.h"
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/search_folders.h"

namespace zebbuild {
namespace {

// The record is compared and copied as one block of this length, without looking at its single
// settings.
constexpr size_t kSettingsBytes = 7;

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string s = buffer.str();
  out.assign(s.begin(), s.end());
  return true;
}

// The settings record's place in an issue file: behind the start of the bank, which ends the file.
std::optional<size_t> SettingsAt(const std::vector<uint8_t>& file, const bank::IssueTable& table) {
  // An offset of 0 stands for no settings record. The size test keeps the subtraction below from
  // wrapping when the table claims a bank larger than the file.
  if (table.OptionsDefaultsOffset == 0 || table.BankSize > file.size()) return std::nullopt;
  // For example, a file of 1000 bytes with a bank of 300 and an offset of 20 has its record at
  // 720.
  size_t at = file.size() - table.BankSize + table.OptionsDefaultsOffset;
  if (at + kSettingsBytes > file.size()) return std::nullopt;
  return at;
}

std::optional<bank::IssueTable> TableOf(const std::vector<uint8_t>& file) {
  // Takes the first marker that still has room for a whole table behind it, so decoding stays
  // within the file.
  for (size_t at = 0; at + bank::kIssueTableMarkerSize + bank::IssueTableSize() <= file.size(); ++at) {
    if (std::equal(bank::kIssueTableMarker, bank::kIssueTableMarker + bank::kIssueTableMarkerSize,
                   file.begin() + long(at))) {
      bank::IssueTable table;
      bank::DecodeIssueTable(file.data() + at + bank::kIssueTableMarkerSize, table);
      return table;
    }
  }
  return std::nullopt;
}

// What the reader chose in the build on screen goes into the new one (the options menu writes it there).
// Settings the reader left as they were built give way to the manifest's, which the editor may have changed.
void CarrySettings(const PreviewBuild& before, std::vector<uint8_t>& file, const bank::IssueTable& table) {
  std::vector<uint8_t> old;
  // Without a readable earlier file, table or record, the new file just keeps the settings it was
  // built with.
  if (!ReadWhole(before.path, old)) return;
  std::optional<bank::IssueTable> old_table = TableOf(old);
  if (!old_table) return;
  // The position is worked out for each file from its own table, since the record moves when the
  // bank changes.
  std::optional<size_t> from = SettingsAt(old, *old_table), to = SettingsAt(file, table);
  if (!from || !to) return;
  std::vector<uint8_t> chosen(old.begin() + long(*from), old.begin() + long(*from + kSettingsBytes));
  if (chosen != before.built_settings) std::copy(chosen.begin(), chosen.end(), file.begin() + long(*to));
}

// Writes the bytes to a file beside the target and renames it over the target, so that a program
// opening the path does not meet a half-written issue.
bool WriteReplacing(const std::string& path, const std::vector<uint8_t>& bytes, Problems& problems) {
  std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The flush brings out errors that buffering would hide until later; a file that could not be
    // opened ends up here too. The block around the stream closes it before the rename.
    if (!out.flush()) {
      problems.Error({path, 0, 0}, "cannot write the preview's issue file: check the space left");
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) problems.Error({path, 0, 0}, "cannot put the preview's issue file in place (" + ec.message() + ")");
  return !ec;
}

}  // namespace

void CarrySettings(const PreviewBuild& from, const PreviewBuild& into) {
  std::vector<uint8_t> file;
  if (!from.ok || !into.ok || !ReadWhole(into.path, file)) return;
  std::optional<bank::IssueTable> table = TableOf(file);
  if (!table) return;
  // Kept for comparison, so that the file is replaced only when carrying the settings over altered
  // a byte.
  std::vector<uint8_t> before = file;
  CarrySettings(from, file, *table);
  Problems ignored;
  if (file != before) WriteReplacing(into.path, file, ignored);
}

// Compares tunes by position, counting from 0: a, b, c against a, x, y gives "1,2". Only a
// different number of tunes gives "*"; two that changed places are listed by both their numbers.
std::string ChangedTunes(const PreviewBuild& before, const PreviewBuild& after) {
  if (before.tunes.size() != after.tunes.size()) return "*";
  std::string changed;
  for (size_t i = 0; i < after.tunes.size(); ++i)
    if (before.tunes[i] != after.tunes[i]) changed += (changed.empty() ? "" : ",") + std::to_string(i);
  return changed;
}

PreviewBuild BuildPreview(const std::string& manifest, const std::string& folder, const PreviewBuild* before,
                          const std::string& engine, const std::string& output) {
  PreviewBuild build;
  Problems problems;
  // The list is shared and grows as sources are looked at, so it is emptied before the manifest is
  // read; otherwise files from the last build would stay in it.
  SourcesLookedAt().clear();
  std::optional<Issue> issue = ReadManifest(manifest, problems);
  // The sources are gathered before the result is tested, so a failed build still tells which
  // files it depends on.
  build.sources.push_back(std::filesystem::path(manifest).lexically_normal());
  for (const auto& source : SourcesLookedAt()) build.sources.push_back(source);
  if (issue && !problems.Failed()) {
    build.map = PlaceMapOf(*issue);
    for (const TuneModel& tune : issue->tunes)
      build.tunes.push_back(std::to_string(tune.kind) + "|" +
                            std::string(tune.data.bytes.begin(), tune.data.bytes.end()));
    LaidOut laid = LayOut(*issue, problems);
    std::vector<uint8_t> table(bank::IssueTableSize());
    if (table.size() <= bank::kIssueTableCapacity) bank::EncodeIssueTable(laid.table, table.data());
    // The issue as data: the table and the artwork, each behind its marker, then the bank.
    std::vector<uint8_t> stub(bank::kIssueTableMarker, bank::kIssueTableMarker + bank::kIssueTableMarkerSize);
    // This space and the artwork's below are only zeros in the stub; the table and the picture go
    // to Assemble as separate arguments.
    stub.resize(stub.size() + bank::kIssueTableCapacity, 0);
    stub.insert(stub.end(), artwork::kImageMarker, artwork::kImageMarker + artwork::kImageMarkerSize);
    stub.resize(stub.size() + artwork::kArtworkBytes, 0);
    std::vector<uint8_t> artwork;
    // The picture is passed on without its file header, and stays empty when the issue has none.
    if (issue->artwork.present)
      artwork.assign(issue->artwork.bytes.begin() + long(artwork::kFileHeaderSize), issue->artwork.bytes.end());
    std::vector<uint8_t> file;
    if (!problems.Failed() && Assemble(stub, manifest, table, laid.bank, file, problems, artwork) &&
        !problems.Failed()) {
      // The record has to be saved before CarrySettings writes over it. Taken afterwards, it would
      // hold the reader's choices, and the next build would mistake them for settings left as
      // built.
      if (std::optional<size_t> at = SettingsAt(file, laid.table))
        build.built_settings.assign(file.begin() + long(*at), file.begin() + long(*at + kSettingsBytes));
      if (before && before->ok) CarrySettings(*before, file, laid.table);
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      build.path =
          (std::filesystem::path(folder) / (issue->name.empty() ? std::string("issue") : issue->name)).string();
      build.ok = WriteReplacing(build.path, file, problems);
    }
  }
  if (build.ok && !output.empty()) {
    // The executable an editor hands on, kept in step with what the preview shows.
    BuildOptions options;
    options.engine = engine;
    options.output = output;
    options.manifest = manifest;
    // A separate list, so that errors in writing the executable become one warning here and the
    // preview itself still counts as built.
    Problems again;
    if (Build(options, again) != 0) problems.Warning({output, 0, 0}, "not written: " + again.Text());
  }
  // The text is taken only now so that it includes the warning from the executable's build.
  build.text = problems.Text();
  if (!build.ok) {
    build.text += "zeb-build: " + std::to_string(problems.ErrorCount()) +
                  (problems.ErrorCount() == 1 ? " problem" : " problems") + " in " + manifest +
                  "; the preview shows the last good build until the next save mends " +
                  (problems.ErrorCount() == 1 ? "it" : "them") + "\n";
  }
  return build;
}

}  // namespace zebbuild
