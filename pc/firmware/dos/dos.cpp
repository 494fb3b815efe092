/*
 * Sets up the DOS part of the machine and answers INT 21h. Init builds the memory arena, places
 * the environment and the program's block with its segment prefix in it, resets handles and
 * program starting, and installs Service last, when all it relies on is ready. Service chooses by
 * AH: dates, memory, the current directory and character output are dealt with here, while file
 * handles, renaming and running programs are passed on. Results go back in the caller's registers,
 * with Succeed and Fail setting the carry flag. The program's segment in the global state is set
 * by Init, used as the owner of allocations, and zeroed by Shutdown.
 */
#include "pc/firmware/dos/dos.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "pc/core/clock.h"
#include "pc/host/cp437/cp437.h"
#include "pc/firmware/dos/arena.h"
#include "pc/firmware/dos/dos_state.h"
#include "pc/firmware/dos/services.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace pc::dos {

DosState state;

namespace {
// Program segment prefix, the paragraphs in front of the program:
//   00h  INT 20h                      16h  parent PSP            18h  job file table (20 bytes)
//   02h  first segment beyond the block                          2Ch  environment segment
//   32h  job file table size          34h  job file table far pointer
//   50h  INT 21h, RETF                80h  command tail: count byte, characters, CR
constexpr uint16_t kPspTop = 0x02, kPspParent = 0x16, kPspJobFileTable = 0x18, kPspEnvironment = 0x2C,
                   kPspJftSize = 0x32, kPspJftPointer = 0x34, kPspDispatch = 0x50, kPspTail = 0x80;
constexpr uint16_t kJobFileTableSize = 20;
// The count byte, 126 characters and the closing CR fill the 128 bytes from 80h to the end of the
// prefix at FFh.
constexpr size_t kMaxTail = 126;
constexpr uint16_t kOwnerDos = 8;
constexpr uint16_t kTopOfConventional = 0xA000;

bool IsBlasterEntry(const std::string& entry) {
  static const std::string kName = "BLASTER=";
  if (entry.size() < kName.size()) return false;
  for (size_t i = 0; i < kName.size(); ++i)
    if (std::toupper(uint8_t(entry[i])) != kName[i]) return false;
  return true;
}

// Strings, the empty string that ends them, the count word 0001h and the program's own path.
std::string BuildEnvironment(size_t limit) {
  // The part that must be present is built first, so that its size can be held back from the limit
  // while the host's entries are added.
  std::string tail;
  if (!Config().blaster.empty()) tail += "BLASTER=" + Config().blaster + '\0';
  tail += '\0';
  tail += std::string("\x01\x00", 2);
  tail += Info().program_path + '\0';
  std::string block;
  for (const std::string& entry : Info().environment) {
    // The host's own BLASTER never gets in; the configured one, if there is one, is already in the
    // tail.
    if (entry.empty() || IsBlasterEntry(entry)) continue;
    // An entry that does not fit is skipped rather than ending the loop, since a shorter one after
    // it may still fit.
    if (block.size() + entry.size() + 1 + tail.size() > limit) continue;
    block += entry + '\0';
  }
  return block + tail;
}

// The name for the memory blocks' owner: folder and everything from the first dot removed, cut to
// eight characters, in capitals. "/games/longprogram.exe" becomes "LONGPROG".
std::string ProgramName() {
  std::string path = Info().program_path;
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string name;
  for (char c : base.substr(0, 8)) name += char(std::toupper(uint8_t(c)));
  return name;
}

void WritePsp(uint16_t psp, uint16_t paragraphs, uint16_t environment) {
  Poke8(psp, 0, 0xCD);
  Poke8(psp, 1, 0x20);
  Poke16(psp, kPspTop, uint16_t(psp + paragraphs));
  // The program is its own parent, as a DOS command interpreter at the top of the chain is.
  Poke16(psp, kPspParent, psp);
  Poke16(psp, kPspEnvironment, environment);
  Poke16(psp, kPspJftSize, kJobFileTableSize);
  // Offset first, then segment: the far pointer leads to the table inside this same prefix.
  Poke16(psp, kPspJftPointer, kPspJobFileTable);
  Poke16(psp, kPspJftPointer + 2, psp);
  Poke8(psp, kPspDispatch, 0xCD);
  Poke8(psp, kPspDispatch + 1, 0x21);
  Poke8(psp, kPspDispatch + 2, 0xCB);
  std::string tail;
  for (const std::string& arg : Info().args) tail += " " + arg;
  if (tail.size() > kMaxTail) tail.resize(kMaxTail);
  // The count leaves out the CR written after the characters.
  Poke8(psp, kPspTail, uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) Poke8(psp, uint16_t(kPspTail + 1 + i), uint8_t(tail[i]));
  Poke8(psp, uint16_t(kPspTail + 1 + tail.size()), '\r');
}

// ---- time of day ----

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that the leap day falls at the end of a year. 1 January 1970
  // becomes year 1969, day 306; that is era 4, day 135080 of it, and 4 * 146097 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil: day 0 gives era 4, year 369 of it, day 306 and month 10 counted
// from March, so 1 January 1970.
void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  // Division truncates towards zero, so negative values are shifted first to round down.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(int64_t(yoe) + era * 400 + (*month <= 2));
}

constexpr uint64_t kHundredthsPerDay = 24ull * 60 * 60 * 100;

// Days since 1970 and hundredths into the day, now.
void Clock(int64_t* days, uint64_t* hundredths) {
  const DateTime& s = Info().start;
  uint64_t since_start = Now() * 100 / kPitHz;
  // Machine time is added to the configured start, and what passes midnight is carried into the
  // days: a start at 23:59:59 and two seconds more make 8640100 hundredths, one day and 00:00:01.
  uint64_t total = uint64_t((s.hour * 60 + s.minute) * 60 + s.second) * 100 + since_start;
  *days = DaysFromCivil(s.year, unsigned(s.month), unsigned(s.day)) + int64_t(total / kHundredthsPerDay);
  *hundredths = total % kHundredthsPerDay;
}

void GetDate(Regs& r) {
  int64_t days;
  uint64_t hundredths;
  Clock(&days, &hundredths);
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  r.cx = uint16_t(year);
  r.dh = uint8_t(month);
  r.dl = uint8_t(day);
  // Adding 7 keeps the remainder positive before 1970: day -1 gives 10 % 7 = 3, a Wednesday, with
  // Sunday as 0.
  r.al = uint8_t(((days % 7) + 7 + 4) % 7);  // 1 January 1970 was a Thursday
}

void GetTime(Regs& r) {
  int64_t days;
  uint64_t hundredths;
  Clock(&days, &hundredths);
  r.ch = uint8_t(hundredths / 360000);
  r.cl = uint8_t(hundredths / 6000 % 60);
  r.dh = uint8_t(hundredths / 100 % 60);
  r.dl = uint8_t(hundredths % 100);
}

// ---- the rest ----

void CurrentDirectory(Regs& r) {
  if (r.dl != 0 && r.dl != 3) return Fail(r, Error::kInvalidDrive);  // only drive C: exists
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return Fail(r, Error::kPathNotFound);
  std::string path = buffer;
  // DOS expects the path without a drive or leading separator, so "/games/demo" is returned as
  // "games\demo" and the root as an empty string.
  auto dos = cp437::FromUtf8(path.substr(path.empty() ? 0 : 1));
  // The buffer holds 64 bytes; a directory DOS cannot name is not named wrongly.
  if (!dos || dos->size() > 63) return Fail(r, Error::kPathNotFound);
  std::replace(dos->begin(), dos->end(), '/', '\\');
  for (size_t i = 0; i < dos->size(); ++i) Poke8(r.ds, uint16_t(r.si + i), uint8_t((*dos)[i]));
  Poke8(r.ds, uint16_t(r.si + dos->size()), 0);
  Succeed(r);
}

void Memory(Regs& r) {
  uint16_t error = 0, segment = 0, largest = 0;
  switch (r.ah) {
    case 0x48: error = arena::Allocate(r.bx, state.program_psp, &segment, &largest); break;
    case 0x49: error = arena::Free(r.es); break;
    case 0x4A: error = arena::Resize(r.es, r.bx, &largest); break;
  }
  if (error) {
    Fail(r, Error(error));
    // BX carries the largest block only for this error, so a program can ask again for that much;
    // other errors leave BX as it was.
    if (error == uint16_t(Error::kInsufficientMemory)) r.bx = largest;
    return;
  }
  if (r.ah == 0x48) r.ax = segment;
  Succeed(r);
}

// Functions 02h and 09h write to standard output as a program's handle writes do.
void CharacterOutput(const uint8_t* bytes, uint16_t count) {
  // A separate register set takes the result of the write, so the caller's AX and carry flag are
  // untouched and a failed write goes unreported.
  Regs write;
  WriteToHandle(1, bytes, count, write);
}

void Service(Regs& r) {
  switch (r.ah) {
    case 0x02: {
      uint8_t c = r.dl;
      CharacterOutput(&c, 1);
      r.al = c;
      return;
    }
    case 0x09: {
      // The offset wraps within the segment, and the count stops at 0xFFFF if no '$' is found.
      uint16_t n = 0;
      while (n < 0xFFFF && Peek8(r.ds, uint16_t(r.dx + n)) != '$') ++n;
      CharacterOutput(Ptr(r.ds, r.dx), n);
      r.al = '$';
      return;
    }
    case 0x19: r.al = 2; return;  // C:
    case 0x2A: return GetDate(r);
    case 0x2C: return GetTime(r);
    case 0x30:
      r.al = 5;
      r.ah = 0;
      r.bx = 0xFF00;  // MS-DOS
      r.cx = 0;
      return;
    case 0x33:
      if (r.al == 0) r.dl = state.break_check ? 1 : 0;
      else if (r.al == 1) state.break_check = r.dl != 0;
      return;
    case 0x47: return CurrentDirectory(r);
    case 0x48:
    case 0x49:
    case 0x4A: return Memory(r);
    case 0x4B: return ExecService(r);
    case 0x4D: return ReturnCodeService(r);
    case 0x56: return RenameService(r);
    // These two create files like 3Ch but lie outside the range that the default case passes on.
    case 0x5A:
    case 0x5B: return HandleService(r);
    case 0x51:
    case 0x62: r.bx = state.program_psp; return;
    default:
      if (r.ah >= 0x3C && r.ah <= 0x44) return HandleService(r);
      return Fail(r, Error::kInvalidFunction);
  }
}
}  // namespace

// Replaces all of AX, so AH no longer holds the function number afterwards.
void Fail(Regs& r, Error error) {
  r.ax = uint16_t(error);
  r.cf = true;
}
void Succeed(Regs& r) { r.cf = false; }

void Init() {
  // Sixty-four paragraphs make a kilobyte: 640 KB gives 0xA000, where video memory begins, and
  // larger settings are held to that.
  uint32_t top = std::min<uint32_t>(Config().dosmem_kb * 64, kTopOfConventional);
  arena::Build(kArenaBaseSeg, uint16_t(top));
  state.break_check = true;

  uint32_t free_paragraphs = top - kArenaBaseSeg - 1;
  uint32_t program_minimum = 1 + kPspParagraphs + kStaticParagraphs;
  // The environment may use only what remains once the program's minimum is set aside. The
  // comparison comes first because the unsigned subtraction would wrap.
  size_t limit = free_paragraphs > program_minimum ? (free_paragraphs - program_minimum) * 16 : 0;
  std::string environment = BuildEnvironment(std::min<size_t>(limit, kMaxEnvironmentBytes));
  uint16_t environment_seg = 0, unused = 0;
  // Rounded up to whole paragraphs, so 161 bytes take 11. DOS owns the block for now, because the
  // program's segment is not known until the next allocation.
  arena::Allocate(uint16_t((environment.size() + 15) / 16), kOwnerDos, &environment_seg, &unused);
  for (size_t i = 0; i < environment.size(); ++i) Poke8(environment_seg, uint16_t(i), uint8_t(environment[i]));

  // As DOS loads an EXE: all it asks for when that is there, otherwise the largest free block.
  uint16_t largest = 0;
  if (arena::Allocate(kProgramParagraphs, kOwnerDos, &state.program_psp, &largest) != 0)
    arena::Allocate(largest, kOwnerDos, &state.program_psp, &unused);
  std::string name = ProgramName();
  arena::SetOwner(environment_seg, state.program_psp, name.c_str());
  arena::SetOwner(state.program_psp, state.program_psp, name.c_str());
  // Uses the size really granted, which is smaller than kProgramParagraphs when the fallback was
  // taken.
  WritePsp(state.program_psp, arena::SizeOf(state.program_psp), environment_seg);

  ResetHandles(state.program_psp);
  if (!Info().program_path.empty()) RemoveLeftoverCopies(Info().program_path);
  ResetExec();
  SetVector(0x21, Service);
}

void Shutdown() {
  // Handles are closed before the scratch folder goes, and the vector is removed before the
  // program's segment is cleared.
  CloseAllHandles();
  RemoveScratchFolder();
  SetVector(0x21, nullptr);
  state.program_psp = 0;
}

}  // namespace pc::dos
