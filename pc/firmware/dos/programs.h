// Programs the machine runs on the host, for the program that asks for one.
#pragma once
#include <string>

namespace pc::dos {

// What the reader is told the next program to be executed is (its menu label, code page 437), when the
// platform asks before running it.
void NameNextProgram(std::string label);

}  // namespace pc::dos
