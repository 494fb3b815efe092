// Placeholder until this front end lands; delete this file when writing it.
#include "frontends/frontend.h"

namespace frontends {
std::unique_ptr<Frontend> MakeTerminalFrontend(const Options&) { return nullptr; }
}  // namespace frontends
