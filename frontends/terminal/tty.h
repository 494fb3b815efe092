// The host terminal: raw input, the alternate screen, and putting both back however the run ends.
#pragma once
#include <string>
#include <string_view>

namespace frontends::terminal {

// Raw mode on standard input (when it is a terminal), the alternate screen on standard output, and
// handlers that put the terminal back on a fatal signal or at exit.
bool EnterTerminal(std::string& error);
// Leaves the alternate screen and restores the input modes; safe to call twice.
void LeaveTerminal();
// After the process was stopped and continued, the shell may have changed the modes under us.
bool TakeResumed();
// SIGINT, SIGTERM or SIGHUP from outside: the run should end in an orderly way (0 when none came).
int PendingSignal();

// What is waiting on standard input, without blocking; false once input has ended.
bool ReadAvailable(std::string& out);
void WriteAll(int fd, std::string_view bytes);
// The terminal's size in cells (80x25 when standard output is not a terminal).
void TerminalSize(int& columns, int& rows);

}  // namespace frontends::terminal
