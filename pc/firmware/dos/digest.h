// SHA-256, to show a reader which program exactly they are asked to run.
#pragma once
#include <string>
#include <string_view>

namespace pc::dos {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace pc::dos
