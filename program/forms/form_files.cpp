// The saved forms: what a typed name may be, whether it is taken, and the rows written as text lines.
#include <array>
#include <string>

#include "program/forms/form_screen.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"

namespace {

// DOS opens these as devices whatever extension follows, so a form saved under one would go to the
// printer, the console or nowhere instead of a file.
constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONFIG$"};

bool IsDevice(std::string_view base) {
  for (std::string_view d : kDevices)
    if (base == d) return true;
  if (base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT") && base[3] >= '1' &&
      base[3] <= '9')
    return true;
  return false;
}

}  // namespace

bool NameAllowed(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;  // ".", ".." and names without a base
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || uint8_t(c) < 0x20) return false;
  }
  std::string base(name.substr(0, name.find('.')));
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return !IsDevice(base);
}

bool FileExists(std::string_view name) {
  pc::rt::File file;
  if (!pc::rt::Reset(file, name, pc::rt::FileMode::kReadOnly)) return false;
  pc::rt::Close(file);
  return true;
}

bool SaveFormRows(std::string_view name, uint16_t rows) {
  constexpr uint16_t kLineBytes = 82;
  pc::FarPtr line = pc::rt::GetMem(kLineBytes);
  if (line.IsNull()) return false;
  pc::rt::File file;
  bool ok = pc::rt::Rewrite(file, name);
  for (uint16_t row = 0; row < rows && ok; ++row) {
    const uint8_t* cells = FormCell(1, row + 1);
    uint16_t length = 80;
    while (length > 0 && (cells[2 * (length - 1)] == 0x00 || cells[2 * (length - 1)] == 0x20)) --length;
    uint8_t* bytes = pc::Ptr(line);
    for (uint16_t i = 0; i < length; ++i) bytes[i] = cells[2 * i];
    bytes[length] = 13;
    bytes[length + 1] = 10;
    ok = pc::rt::BlockWrite(file, line, uint16_t(length + 2), nullptr);
  }
  if (file.IsOpen() && !pc::rt::Close(file)) ok = false;
  pc::rt::FreeMem(line, kLineBytes);
  return ok;
}
