#include "frontends/issue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "frontends/issue_note.h"

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "program/effects/artwork_layout.h"

extern "C" volatile uint8_t ZebIssueTableImage[];
extern "C" volatile uint8_t ZebArtworkImage[];

namespace frontends {
namespace {

// count bytes of the issue at a position into out; false when they are not all there.
using ReadAt = std::function<bool(uint64_t at, size_t count, uint8_t* out)>;

// The table and the artwork stand in the program image, a few megabytes at the file's start; only that
// much is looked through, so a file of gigabytes costs no more than a small one.
constexpr uint64_t kMostImageBytes = 64u << 20;
constexpr size_t kScanChunk = 1u << 20;

// The first place in the image part where `marker` stands and `accept` takes it.
std::optional<uint64_t> Scan(const ReadAt& read, uint64_t size, std::string_view marker,
                             const std::function<bool(uint64_t)>& accept) {
  uint64_t end = size < kMostImageBytes ? size : kMostImageBytes;
  std::vector<uint8_t> chunk(kScanChunk + marker.size());
  for (uint64_t from = 0; from + marker.size() <= end; from += kScanChunk) {
    size_t count = size_t(std::min<uint64_t>(chunk.size(), end - from));
    if (!read(from, count, chunk.data())) return std::nullopt;
    for (size_t at = 0; at + marker.size() <= count && at < kScanChunk; ++at) {
      const void* hit = std::memchr(chunk.data() + at, marker[0], std::min(count, kScanChunk) - at);
      if (!hit) break;
      at = size_t(static_cast<const uint8_t*>(hit) - chunk.data());
      if (at + marker.size() > count) break;
      if (std::memcmp(chunk.data() + at, marker.data(), marker.size()) == 0 && accept(from + at)) return from + at;
    }
  }
  return std::nullopt;
}

// A table is the one naming a bank that begins with the bank's signature where the file's end says.
std::optional<uint64_t> FindTable(const ReadAt& read, uint64_t size) {
  std::string_view marker(bank::kIssueTableMarker, bank::kIssueTableMarkerSize);
  std::vector<uint8_t> slot(bank::kIssueTableCapacity), signature(bank::kBankSignatureSize);
  auto found = Scan(read, size, marker, [&](uint64_t at) {
    uint64_t table_at = at + marker.size();
    if (table_at + slot.size() > size || !read(table_at, slot.size(), slot.data())) return false;
    bank::IssueTable table;
    bank::DecodeIssueTable(slot.data(), table);
    if (table.BankSize < bank::kBankSignatureSize || table.BankSize > size) return false;
    if (!read(size - table.BankSize, signature.size(), signature.data())) return false;
    return std::memcmp(signature.data(), bank::kBankSignature, bank::kBankSignatureSize) == 0;
  });
  if (!found) return std::nullopt;
  return *found + marker.size();
}

// The marker can also stand in the program's constants, so the block is the one whose first letter
// record has the first letter's size.
std::optional<uint64_t> FindArtwork(const ReadAt& read, uint64_t size) {
  std::string_view marker(artwork::kImageMarker, artwork::kImageMarkerSize);
  auto found = Scan(read, size, marker, [&](uint64_t at) {
    uint64_t block_at = at + marker.size();
    uint8_t block[4];
    if (block_at + artwork::kArtworkBytes > size || !read(block_at, sizeof block, block)) return false;
    uint16_t width = uint16_t(block[0] | block[1] << 8), height = uint16_t(block[2] | block[3] << 8);
    return width == artwork::kLetterWidths[0] && height == artwork::kLetterHeight;
  });
  if (!found) return std::nullopt;
  return *found + marker.size();
}

ReadAt FromBytes(const std::vector<uint8_t>& file) {
  return [&file](uint64_t at, size_t count, uint8_t* out) {
    if (at > file.size() || count > file.size() - at) return false;
    std::memcpy(out, file.data() + at, count);
    return true;
  };
}

bool ReadWhole(int fd, uint64_t at, size_t count, uint8_t* out) {
  while (count > 0) {
    ssize_t n = pread(fd, out, count, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    at += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

}  // namespace

std::optional<size_t> FindWrittenIssueTable(const std::vector<uint8_t>& file) {
  auto at = FindTable(FromBytes(file), file.size());
  return at ? std::optional<size_t>(size_t(*at)) : std::nullopt;
}

std::optional<size_t> FindWrittenArtwork(const std::vector<uint8_t>& file) {
  auto at = FindArtwork(FromBytes(file), file.size());
  return at ? std::optional<size_t>(size_t(*at)) : std::nullopt;
}

// What a file that holds no readable issue is: an issue that broke off or was damaged (it carries the
// builder's note, or begins as an issue kept as data does), the bare engine, or something else.
static std::string WhyNoIssue(const ReadAt& read, uint64_t size) {
  std::vector<uint8_t> start(size_t(std::min<uint64_t>(size, kNoteWithin)));
  if (!read(0, start.size(), start.data())) start.clear();
  auto holds_early = [&](const char* text) {
    return std::search(start.begin(), start.end(), text, text + kNoteSize) != start.end();
  };
  const bool data_form = start.size() >= bank::kIssueTableMarkerSize &&
                         std::memcmp(start.data(), bank::kIssueTableMarker, bank::kIssueTableMarkerSize) == 0;
  if (data_form || holds_early(kIssueNote))
    return "is damaged or cut short (its data bank is not where its table says)";
  if (holds_early(kEngineNote)) return "is the engine alone, with no issue built into it";
  return "is not a Zebrolux issue";
}

// A bare engine's table is all zeros; any table written into it, even a damaged one, makes it an issue.
bool EngineHasNoIssue() {
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i)
    if (ZebIssueTableImage[bank::kIssueTableMarkerSize + i] != 0) return false;
  return true;
}

bool TakeIssueTableFrom(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = std::string("cannot be read (") + std::strerror(errno) + ")";
    if (fd >= 0) close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    *error = S_ISDIR(st.st_mode) ? "is a folder, not an issue" : "is not a regular file";
    return false;
  }
  uint64_t size = uint64_t(st.st_size);
  ReadAt read = [fd](uint64_t at, size_t count, uint8_t* out) { return ReadWhole(fd, at, count, out); };
  std::optional<uint64_t> at = FindTable(read, size);
  std::vector<uint8_t> slot(bank::kIssueTableCapacity);
  if (!at || !read(*at, slot.size(), slot.data())) {
    *error = WhyNoIssue(read, size);
    close(fd);
    return false;
  }
  for (size_t i = 0; i < slot.size(); ++i) ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = slot[i];
  ReloadIssueTable();
  // The introduction's letters, the title's font and the lens travel in the image beside the table.
  std::vector<uint8_t> art(artwork::kArtworkBytes);
  if (std::optional<uint64_t> art_at = FindArtwork(read, size); art_at && read(*art_at, art.size(), art.data()))
    for (size_t i = 0; i < art.size(); ++i) ZebArtworkImage[artwork::kImageMarkerSize + i] = art[i];
  close(fd);
  return true;
}

}  // namespace frontends
