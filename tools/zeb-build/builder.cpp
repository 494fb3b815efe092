#include "tools/zeb-build/builder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/bank/issue_layout.h"
#include "frontends/issue_note.h"
#include "program/effects/artwork_layout.h"
#include "tools/zeb-build/layout.h"
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/strip_image.h"

namespace zebbuild {
namespace {

// An engine image is a few megabytes; anything far larger is not one and is not read.
constexpr uint64_t kMostEngineBytes = 256u << 20;

// Read once into place; false (errno saying why) when it cannot be read or is larger than an engine.
bool ReadEngine(const std::string& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    errno = ec ? ec.value() : EINVAL;
    return false;
  }
  uint64_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMostEngineBytes) {
    errno = ec ? ec.value() : EFBIG;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(size_t(size));
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  out.resize(size_t(in.gcount()));
  return true;
}

// Written beside the target and renamed over it, so a failed build never leaves half an issue.
bool WriteExecutable(const std::string& path, const std::vector<uint8_t>& bytes, Problems& problems) {
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) out.flush();
    if (!out) {
      problems.Error({path, 0, 0}, std::string("cannot write the issue (") + std::strerror(errno) +
                                       "): check that the folder exists and is writable");
      out.close();
      std::filesystem::remove(temporary);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::permissions(temporary,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec,
                               ec);
  if (!ec) std::filesystem::rename(temporary, path, ec);
  if (ec) {
    problems.Error({path, 0, 0}, "cannot put the issue in place (" + ec.message() + ")");
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

bool Assemble(const std::vector<uint8_t>& engine, const std::string& engine_name, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& bank, std::vector<uint8_t>& out, Problems& problems,
              const std::vector<uint8_t>& artwork) {
  if (table.size() > bank::kIssueTableCapacity) {
    problems.Error({engine_name, 0, 0}, "the issue table (" + std::to_string(table.size()) +
                                            " bytes) is larger than the engine's place for it (" +
                                            std::to_string(bank::kIssueTableCapacity) + " bytes)");
    return false;
  }
  size_t at = bank::FindIssueTableSlot(engine.data(), engine.size());
  if (at >= engine.size()) {
    problems.Error({engine_name, 0, 0}, std::string("is not a Zebrolux engine: it has no issue table marker \"") +
                                            bank::kIssueTableMarker +
                                            "\" with room for the table behind it "
                                            "(give the zebrolux-engine this repository builds)");
    return false;
  }
  if (std::any_of(engine.begin() + long(at), engine.begin() + long(at + bank::kIssueTableCapacity),
                  [](uint8_t b) { return b != 0; })) {
    problems.Error({engine_name, 0, 0},
                   "already carries an issue table: it is an issue, not the bare engine "
                   "(give the zebrolux-engine this repository builds)");
    return false;
  }
  size_t art_at = engine.size();
  if (!artwork.empty()) {
    art_at = artwork::FindArtworkSlot(engine.data(), engine.size());
    if (art_at >= engine.size() || artwork.size() != artwork::kArtworkBytes) {
      problems.Error({engine_name, 0, 0}, "has no place for the presentation artwork (marker \"" +
                                              std::string(artwork::kImageMarker) +
                                              "\"): give the zebrolux-engine this repository builds");
      return false;
    }
  }
  out = engine;
  // The desktop tells an issue from the bare engine by its note (frontends/issue_note.h).
  auto note = std::search(out.begin(), out.begin() + long(std::min(out.size(), frontends::kNoteWithin)),
                          frontends::kEngineNote, frontends::kEngineNote + frontends::kNoteSize);
  if (note != out.begin() + long(std::min(out.size(), frontends::kNoteWithin)))
    std::copy(frontends::kIssueNote, frontends::kIssueNote + frontends::kNoteSize, note);
  std::copy(table.begin(), table.end(), out.begin() + long(at));
  if (!artwork.empty()) std::copy(artwork.begin(), artwork.end(), out.begin() + long(art_at));
  out.insert(out.end(), bank.begin(), bank.end());
  return true;
}

// The shared artwork, checked as a manifest's own would be; a bad one leaves the scenes blank, as before.
static std::vector<uint8_t> DefaultArtwork(const std::string& path, Problems& problems) {
  std::vector<uint8_t> bytes;
  const bool whole = ReadEngine(path, bytes) && bytes.size() == artwork::kFileHeaderSize + artwork::kArtworkBytes &&
                     std::equal(artwork::kFileHeader, artwork::kFileHeader + artwork::kFileHeaderSize, bytes.begin());
  if (!whole) {
    problems.Warning({path, 0, 0}, "the default artwork cannot be used: the issue's scenes stay blank");
    return {};
  }
  return std::vector<uint8_t>(bytes.begin() + long(artwork::kFileHeaderSize), bytes.end());
}

int Build(const BuildOptions& options, Problems& problems) {
  std::optional<Issue> issue = ReadManifest(options.manifest, problems);
  std::vector<uint8_t> engine;
  if (options.data_only) {
    // The issue as data: the table and the artwork, each behind its marker, then the bank.
    engine.assign(bank::kIssueTableMarker, bank::kIssueTableMarker + bank::kIssueTableMarkerSize);
    engine.resize(engine.size() + bank::kIssueTableCapacity, 0);
    engine.insert(engine.end(), artwork::kImageMarker, artwork::kImageMarker + artwork::kImageMarkerSize);
    engine.resize(engine.size() + artwork::kArtworkBytes, 0);
  } else if (!ReadEngine(options.engine, engine)) {
    problems.Error({options.engine, 0, 0}, std::string("cannot read the engine (") + std::strerror(errno) +
                                               "): give --engine the path of zebrolux-engine");
  }
  if (!issue || problems.Failed()) return 1;
  engine = StrippedEngineImage(engine);

  LaidOut laid = LayOut(*issue, problems);
  std::vector<uint8_t> table(bank::IssueTableSize());
  if (table.size() <= bank::kIssueTableCapacity) bank::EncodeIssueTable(laid.table, table.data());
  std::vector<uint8_t> file;
  std::vector<uint8_t> artwork;
  if (issue->artwork.present)
    artwork.assign(issue->artwork.bytes.begin() + long(artwork::kFileHeaderSize), issue->artwork.bytes.end());
  else if (!options.default_artwork.empty()) artwork = DefaultArtwork(options.default_artwork, problems);
  if (!Assemble(engine, options.engine, table, laid.bank, file, problems, artwork) || problems.Failed()) return 1;
  if (options.check_only) return 0;
  return WriteExecutable(options.output, file, problems) ? 0 : 1;
}

}  // namespace zebbuild
