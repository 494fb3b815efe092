// A host file name as a message may print it. Names come from outside (a downloaded issue, a folder
// someone else made), so a control byte in one would otherwise reach the reader's terminal as a command:
// a title change, a cleared screen, a hidden line.
#pragma once
#include <string>
#include <string_view>

namespace pc::host {

// The name with every control character (C0, DEL, C1) and every byte that is not UTF-8 written as
// \xHH, and a backslash as \\ so that the quoting itself cannot be forged. Printable UTF-8 stays as it is.
std::string QuotedName(std::string_view name);

}  // namespace pc::host
