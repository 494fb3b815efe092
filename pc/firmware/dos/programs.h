// Programs the machine runs on the host, for the program that asks for one.
#pragma once
#include <string>

namespace pc::dos {

// What the reader is told the next program to be executed is (its menu label, code page 437), when the
// platform asks before running it.
void NameNextProgram(std::string label);

// Whether a program runs on the machine's screen now, with the keyboard its own: a front end then sends it
// Ctrl+C as a key, as a terminal does, instead of taking it as the reader closing the magazine.
bool ChildOnScreen();

}  // namespace pc::dos
