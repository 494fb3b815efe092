// Ctrl+C in the terminal the window was started from, or a polite kill: the first asks the program to
// end through its exit procedures (so it can save what the reader made); a second, when the program is
// not listening, ends the process at once.
#pragma once

namespace frontends::window {

void CatchStopSignals();
void ReleaseStopSignals();
int PendingStopSignal();  // 0 when none came

}  // namespace frontends::window
