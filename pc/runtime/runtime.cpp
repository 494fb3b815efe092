// Halting and the exit procedures, parameters, standard output, delays and the random generator.
#include "pc/runtime/runtime.h"

#include <algorithm>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/runtime/heap.h"
#include "pc/runtime/startup.h"

namespace pc::rt {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;

namespace {
uint32_t seed = 0;
// Standard output leaves through DOS from conventional memory, a buffer's worth at a time.
constexpr uint32_t kOutputBufferBytes = 256;
FarPtr output_buffer;
FarPtr file_name_buffer;

// Each procedure is taken off the chain before it runs, so one that fails to put the previous value
// back ends the chain rather than running itself again.
void RunExitProcedures() {
  SuppressQuit(true);
  while (ExitProcedure procedure = ExitProc) {
    ExitProc = nullptr;
    try {
      procedure();
    } catch (const HaltRequest& halt) {
      // Halt inside an exit procedure sets the new exit code and the chain goes on.
      ExitCode = halt.exit_code;
    } catch (const HostQuit&) {
      // Cannot happen while quitting is suppressed; if it does, the chain still goes on.
    }
  }
  SuppressQuit(false);
}
}  // namespace

void Halt(int exit_code) { throw HaltRequest{exit_code}; }

int RunProgram(void (*main_procedure)()) {
  ExitCode = 0;
  bool host_stopped = false;
  int host_status = 0;
  try {
    main_procedure();
  } catch (const HaltRequest& halt) {
    ExitCode = halt.exit_code;
  } catch (const HostQuit& quit) {
    host_stopped = true;
    host_status = quit.exit_status;
  }
  RunExitProcedures();
  return host_stopped ? host_status : ExitCode;
}

int ParamCount() { return int(Info().args.size()); }

std::string ParamStr(int index) {
  if (index == 0) return Info().program_path;
  if (index < 0 || index > ParamCount()) return {};
  return Info().args[size_t(index - 1)];
}

void Write(std::string_view text) {
  if (output_buffer.IsNull()) return;
  while (!text.empty()) {
    size_t n = std::min<size_t>(text.size(), kOutputBufferBytes);
    std::copy_n(text.data(), n, reinterpret_cast<char*>(Ptr(output_buffer)));
    Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(n);
    r.ds = output_buffer.seg;
    r.dx = output_buffer.off;
    Int(0x21, r);
    // Output that cannot be written is dropped, as the original's Write with I/O checking off did.
    text.remove_prefix(n);
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Delay(uint32_t ms) { PassTime(TicksFromMs(ms)); }

void RandSeed(uint32_t new_seed) { seed = new_seed; }
uint32_t GetRandSeed() { return seed; }

uint32_t Random(uint32_t range) {
  seed = seed * 134775813u + 1u;
  return uint32_t((uint64_t(seed) * range) >> 32);
}

void Randomize() {
  Regs r;
  r.ah = 0x2C;
  Int(0x21, r);
  seed = uint32_t(r.cx) << 16 | r.dx;
}

namespace detail {
void StartUp() {
  ExitProc = nullptr;
  ExitCode = 0;
  seed = 0;
  StartHeap();
  output_buffer = StaticAlloc(kOutputBufferBytes);
  file_name_buffer = StaticAlloc(kFileNameBufferBytes);
}

FarPtr FileNameBuffer() { return file_name_buffer; }
void Shutdown() {}
}  // namespace detail

}  // namespace pc::rt
