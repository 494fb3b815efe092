// What a menu item is, as a menu record stores it. A damaged bank may store any other number; such an
// item does nothing when chosen.
#pragma once
#include <cstdint>

namespace bank {

enum class ItemKind : uint16_t {
  kMenu = 0,
  kArticle = 1,
  kPlainArticle = 2,  // characters only, shown in one colour
  kSectionArticle = 3,
  kSearch = 4,
  kVotingForm = 5,
  kQuiz = 6,
  kProgram = 7,
  kGame = 8,
  kLockedMenu = 9,  // a password, the sub-menu's record right behind it
  kApplicationForm = 10,
  kReaderForm = 11,
  kKeyedArticle = 12,
  kExit = 13,
  kExitOld = 127,  // the exit of older issues
};

constexpr bool IsKnownKind(int64_t value) { return (value >= 0 && value <= 13) || value == 127; }

}  // namespace bank
