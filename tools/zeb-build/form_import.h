// The reader form and the application form are text screens without a header; the engine places their
// fields at fixed cells, so the builder checks that each screen has the rows those fields need.
#pragma once
#include <string>

#include "tools/zeb-build/issue_model.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

void CheckFormScreen(Kind kind, const Blob& screen, const std::string& what, Problems& problems);

}  // namespace zebbuild
