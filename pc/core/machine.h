// The machine as a whole: its configuration, boot and shutdown.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class CpuClass { k286, k386, k486 };
enum class Adapter { kVga, kVgaMono, kEga };

// A well-equipped PC unless a test or a --machine option says otherwise.
struct MachineConfig {
  CpuClass cpu = CpuClass::k486;
  Adapter video = Adapter::kVga;
  bool vesa = true;
  bool xms = true;
  uint32_t xms_kb = 16384;
  uint32_t dosmem_kb = 640;
  bool mouse = true;
  bool adlib = true;
  // The usual card, and the BLASTER variable that says where it is. Empty: no card and no variable.
  std::string blaster = "A220 I5 D1 T4";
  // The card the BLASTER string describes is in the machine (false: the variable names a card that is not
  // there, so its reset never answers).
  bool sb = true;
  uint16_t dsp_version = 0;          // major << 8 | minor the DSP reports; 0: what cards of the string's T type report
  std::string printer = "LPT1.TXT";  // where LPT1's lines go, appended; a host path
};

// Applies "key=value,key=value". Returns an error message naming the bad key or value.
std::optional<std::string> ApplyMachineOptions(MachineConfig& config, std::string_view list);

struct DateTime {
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// Parses YYYY-MM-DDTHH:MM:SS.
std::optional<DateTime> ParseDateTime(std::string_view text);

// Whether a program the machine is asked to run may run on the host: always after asking the reader,
// always, or never.
enum class ProgramPolicy { kAsk, kYes, kNo };

struct BootInfo {
  ProgramPolicy programs = ProgramPolicy::kNo;
  std::string program_path;              // the running program's host path, as DOS records it
  std::vector<std::string> args;         // the program's parameters, code page 437
  std::vector<std::string> environment;  // "NAME=VALUE"; BLASTER is added from the configuration
  DateTime start;                        // the local date and time at virtual tick 0
  // Where a program restarted by a live preview stands again (pc/runtime/place_note.h); empty otherwise.
  std::string resume_note;
  int resume_tune = -1;            // and the tune that goes on playing there (-1: none), this far in:
  uint32_t resume_tune_ticks = 0;  // in the player's ticks
};

// Resets memory, ports, vectors and the clock, then starts every device in order.
void Boot(const MachineConfig& config, const BootInfo& info);
// Stops every device, in reverse order.
void Shutdown();

const MachineConfig& Config();
const BootInfo& Info();
// The front end that came up decides who can be asked before a program runs.
void SetProgramPolicy(ProgramPolicy policy);

}  // namespace pc
