// Quizzes and voting forms from a readable description (a small TOML file beside the page's text screen):
// the boxes, the questions' options and the right answers, checked against the page and laid out as the
// header the engine reads in front of the page.
#pragma once
#include <string>

#include "tools/zeb-build/manifest_fields.h"

namespace zebbuild {

// True when the item's file is a description rather than the item's data (a .toml file, no format).
bool IsDescription(Fields& item);
// The item's data, read from the description named by the item's file; problems name its lines.
Blob ImportQuiz(Fields& item);
Blob ImportVoting(Fields& item);

}  // namespace zebbuild
