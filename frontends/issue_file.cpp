#include "frontends/issue_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include "frontends/issue_note.h"
#include "pc/host/host_files.h"

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "program/effects/artwork_layout.h"

extern "C" volatile uint8_t ZebIssueTableImage[];
extern "C" volatile uint8_t ZebArtworkImage[];

namespace frontends {

std::optional<size_t> FindWrittenIssueTable(const std::vector<uint8_t>& file) {
  const size_t need = bank::kIssueTableMarkerSize + bank::kIssueTableCapacity;
  for (size_t at = 0; at + need <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, bank::kIssueTableMarker, bank::kIssueTableMarkerSize) != 0) continue;
    const uint8_t* slot = file.data() + at + bank::kIssueTableMarkerSize;
    bank::IssueTable table;
    bank::DecodeIssueTable(slot, table);
    if (table.BankSize < bank::kBankSignatureSize || table.BankSize > file.size()) continue;
    const uint8_t* bank_start = file.data() + (file.size() - table.BankSize);
    if (std::memcmp(bank_start, bank::kBankSignature, bank::kBankSignatureSize) == 0) return at + bank::kIssueTableMarkerSize;
  }
  return std::nullopt;
}

// The marker can also stand in the program's constants, so the block is the one whose first letter
// record has the first letter's size.
std::optional<size_t> FindWrittenArtwork(const std::vector<uint8_t>& file) {
  const size_t need = artwork::kImageMarkerSize + artwork::kArtworkBytes;
  for (size_t at = 0; at + need <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, artwork::kImageMarker, artwork::kImageMarkerSize) != 0) continue;
    const uint8_t* block = file.data() + at + artwork::kImageMarkerSize;
    uint16_t width = uint16_t(block[0] | block[1] << 8), height = uint16_t(block[2] | block[3] << 8);
    if (width == artwork::kLetterWidths[0] && height == artwork::kLetterHeight) return at + artwork::kImageMarkerSize;
  }
  return std::nullopt;
}

// What a file that holds no readable issue is: an issue that broke off or was damaged (it carries the
// builder's note, or begins as an issue kept as data does), the bare engine, or something else.
static std::string WhyNoIssue(const std::vector<uint8_t>& file) {
  auto holds_early = [&](const char* text) {
    const size_t within = std::min(file.size(), kNoteWithin);
    return std::search(file.begin(), file.begin() + long(within), text, text + kNoteSize) != file.begin() + long(within);
  };
  const bool data_form = file.size() >= bank::kIssueTableMarkerSize &&
                         std::memcmp(file.data(), bank::kIssueTableMarker, bank::kIssueTableMarkerSize) == 0;
  if (data_form || holds_early(kIssueNote)) return "is damaged or cut short (its data bank is not where its table says)";
  if (holds_early(kEngineNote)) return "is the engine alone, with no issue built into it";
  return "is not a Zebrolux issue";
}

bool EngineHasNoIssue() { return IssueTable.BankSize == 0; }

bool TakeIssueTableFrom(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = pc::hostfile::Read(path);
  if (!bytes) {
    *error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  std::vector<uint8_t> file(bytes->begin(), bytes->end());
  std::optional<size_t> at = FindWrittenIssueTable(file);
  if (!at) {
    *error = WhyNoIssue(file);
    return false;
  }
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i)
    ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = file[*at + i];
  ReloadIssueTable();
  // The introduction's letters, the title's font and the lens travel in the image beside the table.
  if (std::optional<size_t> art = FindWrittenArtwork(file))
    for (size_t i = 0; i < artwork::kArtworkBytes; ++i) ZebArtworkImage[artwork::kImageMarkerSize + i] = file[*art + i];
  return true;
}

}  // namespace frontends
