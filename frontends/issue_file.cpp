#include "frontends/issue_file.h"

#include <cerrno>
#include <cstring>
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

// A table with a bank size written in, whose bank is missing: a copy that broke off or was damaged.
bool CarriesAnIssueTable(const std::vector<uint8_t>& file) {
  const size_t need = bank::kIssueTableMarkerSize + bank::kIssueTableCapacity;
  for (size_t at = 0; at + need <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, bank::kIssueTableMarker, bank::kIssueTableMarkerSize) != 0) continue;
    bank::IssueTable table;
    bank::DecodeIssueTable(file.data() + at + bank::kIssueTableMarkerSize, table);
    if (table.BankSize != 0) return true;
  }
  return false;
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
    *error = CarriesAnIssueTable(file) ? "is damaged or cut short (its data bank is not where its table says)"
                                       : "is not a Zebrolux issue";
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
