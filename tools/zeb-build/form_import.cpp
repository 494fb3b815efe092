#include "tools/zeb-build/form_import.h"

#include "program/forms/forms.h"
#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

// The reader form's last field is its third text line, on row 47.
constexpr int kReaderLastFieldRow = 47;

}  // namespace

void CheckFormScreen(Kind kind, const Blob& screen, const std::string& what, Problems& problems) {
  if (!screen.present || screen.verbatim) return;
  int rows = int(screen.bytes.size() / kRowBytes);
  if (kind == Kind::kReaderForm) {
    if (rows > kMaxFormRows) {
      problems.Error(screen.where, what + "'s screen has " + std::to_string(rows) + " rows; a form holds at most " +
                                       std::to_string(kMaxFormRows) + " (the rows below keep what its menus cover)");
    } else if (rows < kReaderLastFieldRow) {
      problems.Error(screen.where, what + "'s screen has " + std::to_string(rows) +
                                       " rows, but the reader form's fields reach row " +
                                       std::to_string(kReaderLastFieldRow) + ": draw the whole form");
    }
  }
  if (kind == Kind::kApplicationForm) {
    int most = kApplicationListRow + kApplicationClosingRows;
    if (rows < kApplicationListRow || rows > most) {
      problems.Error(screen.where, what + "'s screen has " + std::to_string(rows) +
                                       " rows; an application form "
                                       "ends with its list row (row " +
                                       std::to_string(kApplicationListRow) + ") and at most " +
                                       std::to_string(kApplicationClosingRows) +
                                       " closing rows below it, which move down as the list grows: give it " +
                                       std::to_string(kApplicationListRow) + " to " + std::to_string(most) + " rows");
    }
  }
}

}  // namespace zebbuild
