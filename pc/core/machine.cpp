/*
 * Turns option text into a machine configuration and brings the machine up and down.
 * ApplyMachineOptions splits the list and hands each pair to ApplyOne, which changes the caller's
 * record; a running machine sees nothing of it until Boot copies that record. Config and Info
 * return references to the stored copies, so devices read what the last Boot was given, save the
 * program policy, which can be changed afterwards.
 */
#include "pc/core/machine.h"

#include "pc/core/clock.h"
#include "pc/core/devices.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace pc {
namespace {
MachineConfig current_config;
BootInfo current_info;
bool booted = false;

std::optional<uint32_t> ParseNumber(std::string_view text) {
  // Nine digits at most keep the value below 2^32, so the multiplication cannot overflow; signs
  // and spaces fail.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint32_t(c - '0');
  }
  return value;
}

// "X.YY": major X (up to 255), minor YY (two digits).
std::optional<uint16_t> ParseDspVersion(std::string_view text) {
  size_t dot = text.find('.');
  // Exactly two characters must follow the dot, so 2.1 is refused, while 2.01 gives 2 << 8 | 1, or
  // 0x0201.
  if (dot == std::string_view::npos || text.size() - dot - 1 != 2) return std::nullopt;
  auto major = ParseNumber(text.substr(0, dot)), minor = ParseNumber(text.substr(dot + 1));
  if (!major || !minor || *major < 1 || *major > 255) return std::nullopt;
  return uint16_t(*major << 8 | *minor);
}

std::optional<bool> ParseSwitch(std::string_view text) {
  if (text == "on" || text == "yes" || text == "1") return true;
  if (text == "off" || text == "no" || text == "none" || text == "0") return false;
  return std::nullopt;
}

// Returns nothing on success and the message on failure; a refused value leaves its field as it
// was.
std::optional<std::string> ApplyOne(MachineConfig& c, std::string_view key, std::string_view value) {
  auto bad = [&] { return "--machine: bad value '" + std::string(value) + "' for " + std::string(key); };
  if (key == "cpu") {
    if (value == "286") c.cpu = CpuClass::k286;
    else if (value == "386") c.cpu = CpuClass::k386;
    else if (value == "486") c.cpu = CpuClass::k486;
    else return bad() + " (286, 386 or 486)";
  } else if (key == "video") {
    if (value == "vga") c.video = Adapter::kVga;
    else if (value == "vga-mono") c.video = Adapter::kVgaMono;
    else if (value == "ega") c.video = Adapter::kEga;
    else return bad() + " (vga, vga-mono or ega)";
  } else if (key == "vesa" || key == "mouse" || key == "adlib") {
    auto on = ParseSwitch(value);
    if (!on) return bad() + " (on or off)";
    (key == "vesa" ? c.vesa : key == "mouse" ? c.mouse : c.adlib) = *on;
  } else if (key == "xms") {
    if (value == "none" || value == "off") {
      c.xms = false;
    } else {
      auto kb = ParseNumber(value);
      if (!kb || *kb > 65535) return bad() + " (KB up to 65535, or none)";
      // A size also switches XMS on, so a later xms=4096 undoes an earlier xms=none.
      c.xms = true;
      c.xms_kb = *kb;
    }
  } else if (key == "dosmem") {
    auto kb = ParseNumber(value);
    if (!kb || *kb < 64 || *kb > 640) return bad() + " (KB from 64 to 640)";
    c.dosmem_kb = *kb;
  } else if (key == "blaster") {
    // The text is stored unchecked; none, off and an empty value all give the empty string that
    // stands for no card.
    c.blaster = (value == "none" || value == "off") ? std::string() : std::string(value);
  } else if (key == "sb") {
    if (value != "absent" && value != "present") return bad() + " (absent or present)";
    c.sb = value == "present";
  } else if (key == "dsp") {
    auto version = ParseDspVersion(value);
    if (!version) return bad() + " (X.YY, e.g. 2.01)";
    c.dsp_version = *version;
  } else if (key == "printer") {
    if (value.empty()) return bad() + " (a file to append the printed lines to)";
    c.printer = std::string(value);
  } else {
    return "--machine: unknown key '" + std::string(key) +
           "' (cpu, video, vesa, xms, dosmem, mouse, adlib, blaster, sb, dsp, printer)";
  }
  return std::nullopt;
}
}  // namespace

// Items apply in order, so a later duplicate wins, and those before a bad item stay applied when
// the error comes back.
std::optional<std::string> ApplyMachineOptions(MachineConfig& config, std::string_view list) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    // A trailing comma ends the loop without an error, whereas an empty item between two commas is
    // refused for lacking '='.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // The BLASTER string has spaces, never commas; take it whole.
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) return "--machine: '" + std::string(item) + "' is not KEY=VALUE";
    if (auto error = ApplyOne(config, item.substr(0, eq), item.substr(eq + 1))) return error;
  }
  return std::nullopt;
}

std::optional<DateTime> ParseDateTime(std::string_view t) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
  auto num = [&](size_t at, size_t len) { return ParseNumber(t.substr(at, len)); };
  auto y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  if (*y < 1980 || *y > 2099 || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *s > 59)
    return std::nullopt;
  return DateTime{int(*y), int(*mo), int(*d), int(*h), int(*mi), int(*s)};
}

void Boot(const MachineConfig& config, const BootInfo& info) {
  // The old devices stop before the new configuration is stored, so their shutdown still sees the
  // one they ran with.
  if (booted) Shutdown();
  current_config = config;
  current_info = info;
  // Clearing comes before every init, since it would wipe events and vectors a device had set up.
  ResetClock(0);
  ClearMemory();
  ClearPorts();
  detail::ResetCpu();
  for (const Device& device : DeviceList()) device.init();
  booted = true;
}

void Shutdown() {
  // A repeated call does nothing, so the devices are stopped once for each completed Boot.
  if (!booted) return;
  const auto& list = DeviceList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) it->shutdown();
  booted = false;
}

const MachineConfig& Config() { return current_config; }
const BootInfo& Info() { return current_info; }
void SetProgramPolicy(ProgramPolicy policy) { current_info.programs = policy; }

}  // namespace pc
