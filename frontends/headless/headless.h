// The headless front end: no window and no sound device; the program's output goes to the host's.
#pragma once
#include <string>
#include <string_view>

#include "frontends/frontend.h"
#include "pc/core/clock.h"

namespace frontends {

// A headless run that nobody drives must still end: after this much virtual time it is stopped as the
// window's close button would, with this status.
constexpr pc::Ticks kHeadlessTimeLimit = pc::TicksFromMs(10 * 60 * 1000);
constexpr int kTimeLimitStatus = 71;

// The program's standard output as host text: UTF-8, DOS line ends (CR LF) as the host's (LF), the other
// control characters left as controls. A CR at the end of one piece waits for the next in *held_cr.
std::string HostTextFromDos(std::string_view cp437, bool* held_cr);

// Arms the limit on the virtual clock (after boot).
void ArmHeadlessTimeLimit(const char* program_name);

}  // namespace frontends
