#include "tools/zeb-build/strip_image.h"

#include <algorithm>
#include <string>

namespace zebbuild {
namespace {

// ELF64 file header, program header and section header fields used here: offset, width.
constexpr size_t kPhOff = 0x20, kShOff = 0x28, kPhEntSize = 0x36, kPhNum = 0x38, kShEntSize = 0x3A, kShNum = 0x3C,
                 kShStrNdx = 0x3E, kFileHeaderSize = 0x40;
constexpr size_t kPhEntryBytes = 56, kPType = 0, kPOffset = 8, kPFileSize = 32;
constexpr size_t kShEntryBytes = 64, kShName = 0, kShType = 4, kShFlags = 8, kShOffset = 24, kShSize = 32, kShLink = 40,
                 kShInfo = 44, kShAlign = 48;
constexpr uint32_t kPtNull = 0, kShtNobits = 8, kShtStrtab = 3, kShtRel = 9, kShtRela = 4;
constexpr uint64_t kShfAlloc = 0x2, kShfInfoLink = 0x40;

uint64_t Get(const std::vector<uint8_t>& b, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}
void Put(std::vector<uint8_t>& b, size_t at, int width, uint64_t v) {
  for (int i = 0; i < width; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool IsElf64LittleEndian(const std::vector<uint8_t>& b) {
  return b.size() >= kFileHeaderSize && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F' && b[4] == 2 &&
         b[5] == 1;
}

void PadTo8(std::vector<uint8_t>& b) { b.resize((b.size() + 7) / 8 * 8, 0); }

}  // namespace

std::vector<uint8_t> StrippedEngineImage(const std::vector<uint8_t>& image) {
  if (!IsElf64LittleEndian(image)) return image;
  const uint64_t ph_off = Get(image, kPhOff, 8), sh_off = Get(image, kShOff, 8);
  const uint64_t ph_num = Get(image, kPhNum, 2), sh_num = Get(image, kShNum, 2);
  const uint64_t sh_strndx = Get(image, kShStrNdx, 2);
  if (Get(image, kPhEntSize, 2) != kPhEntryBytes || Get(image, kShEntSize, 2) != kShEntryBytes || ph_num == 0 ||
      sh_num == 0 || sh_strndx >= sh_num || ph_off > image.size() || ph_num * kPhEntryBytes > image.size() - ph_off ||
      sh_off > image.size() || sh_num * kShEntryBytes > image.size() - sh_off)
    return image;

  // Everything up to the end of the last byte a segment loads stays as it is.
  uint64_t loaded_end = ph_off + ph_num * kPhEntryBytes;
  for (uint64_t i = 0; i < ph_num; ++i) {
    size_t at = size_t(ph_off + i * kPhEntryBytes);
    if (Get(image, at + kPType, 4) == kPtNull) continue;
    uint64_t offset = Get(image, at + kPOffset, 8), size = Get(image, at + kPFileSize, 8);
    if (offset > image.size() || size > image.size() - offset) return image;
    loaded_end = std::max(loaded_end, offset + size);
  }

  const uint64_t names_at = Get(image, size_t(sh_off + sh_strndx * kShEntryBytes) + kShOffset, 8);
  const uint64_t names_size = Get(image, size_t(sh_off + sh_strndx * kShEntryBytes) + kShSize, 8);
  if (names_at > image.size() || names_size > image.size() - names_at) return image;
  auto name_of = [&](size_t header) {
    uint64_t at = Get(image, header + kShName, 4);
    std::string name;
    while (at < names_size && image[size_t(names_at + at)] != 0) name += char(image[size_t(names_at + at++)]);
    return name;
  };

  std::vector<uint32_t> new_index(sh_num, 0);
  std::vector<size_t> kept;  // the old headers kept, in order
  for (uint64_t i = 1; i < sh_num; ++i) {
    size_t header = size_t(sh_off + i * kShEntryBytes);
    if (!(Get(image, header + kShFlags, 8) & kShfAlloc)) continue;
    uint64_t offset = Get(image, header + kShOffset, 8), size = Get(image, header + kShSize, 8);
    if (Get(image, header + kShType, 4) != kShtNobits && (offset > loaded_end || size > loaded_end - offset))
      return image;  // a loaded section outside every segment: not a layout to cut
    new_index[i] = uint32_t(kept.size() + 1);
    kept.push_back(header);
  }

  std::vector<uint8_t> out(image.begin(), image.begin() + long(loaded_end));
  std::string names(1, '\0');
  std::vector<uint32_t> name_at;
  for (size_t header : kept) {
    name_at.push_back(uint32_t(names.size()));
    names += name_of(header) + '\0';
  }
  const uint32_t own_name_at = uint32_t(names.size());
  names += std::string(".shstrtab") + '\0';
  PadTo8(out);
  const uint64_t new_names_at = out.size();
  out.insert(out.end(), names.begin(), names.end());
  PadTo8(out);
  const uint64_t new_sh_off = out.size();
  out.resize(out.size() + (kept.size() + 2) * kShEntryBytes, 0);  // the null section first, names last
  for (size_t k = 0; k < kept.size(); ++k) {
    size_t to = size_t(new_sh_off + (k + 1) * kShEntryBytes);
    std::copy(image.begin() + long(kept[k]), image.begin() + long(kept[k] + kShEntryBytes), out.begin() + long(to));
    Put(out, to + kShName, 4, name_at[k]);
    uint64_t link = Get(out, to + kShLink, 4);
    if (link < sh_num) Put(out, to + kShLink, 4, new_index[link]);
    uint64_t type = Get(out, to + kShType, 4), info = Get(out, to + kShInfo, 4);
    bool info_is_section = type == kShtRel || type == kShtRela || (Get(out, to + kShFlags, 8) & kShfInfoLink);
    if (info_is_section && info < sh_num) Put(out, to + kShInfo, 4, new_index[info]);
  }
  size_t own = size_t(new_sh_off + (kept.size() + 1) * kShEntryBytes);
  Put(out, own + kShName, 4, own_name_at);
  Put(out, own + kShType, 4, kShtStrtab);
  Put(out, own + kShOffset, 8, new_names_at);
  Put(out, own + kShSize, 8, names.size());
  Put(out, own + kShAlign, 8, 1);
  Put(out, kShOff, 8, new_sh_off);
  Put(out, kShNum, 2, kept.size() + 2);
  Put(out, kShStrNdx, 2, kept.size() + 1);
  return out;
}

}  // namespace zebbuild
