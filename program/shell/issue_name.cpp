/*
 * Decides whether a string can serve as a bare DOS file name: the length is checked first, then
 * each character, then the whole name against the reserved devices.
 */
#include "program/shell/issue_name.h"

#include <array>
#include <string>

namespace {

bool IsNameCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

bool IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", "CONFIG$"};
  // The device table is in capitals, so a name such as con is folded before the comparison; other
  // bytes pass unchanged.
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  for (std::string_view device : kDevices)
    if (upper == device) return true;
  return false;
}

}  // namespace

bool IsIssueFileName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!IsNameCharacter(static_cast<unsigned char>(c))) return false;
  return !IsDeviceName(name);
}
