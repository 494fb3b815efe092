#include "frontends/window/key_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frontends::window::KeyFeed;
using pc::keyboard::Key;

constexpr Key kQ{0x10, false}, kA{0x1E, false}, kE{0x12, false}, k1{0x02, false};

// What reached the keyboard, in order: "down 10" / "down 10 '@'" / "up 10".
struct Recorder {
  std::vector<std::string> log;
  KeyFeed feed{[this](Key k, std::optional<uint8_t> typed) {
                 std::string line = "down " + std::to_string(k.code);
                 if (typed) line += " " + std::to_string(*typed);
                 log.push_back(line);
               },
               [this](Key k) { log.push_back("up " + std::to_string(k.code)); }};
};

TEST(KeyFeed, TypedCharacterTravelsWithItsKeyOnlyWhenTheLayoutDiffers) {
  struct Case {
    const char* name;
    Key key;
    bool shift;
    const char* text;  // nullptr: no text came
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"US letter", kQ, false, "q", {"down 16"}},
      {"US shifted digit", k1, true, "!", {"down 2"}},
      {"another layout's character on the Q key", kQ, false, "@", {"down 16 64"}},
      {"a letter that layout puts elsewhere", kA, false, "q", {"down 30 113"}},
      {"accented letter", kE, false, "\xc3\xa9", {"down 18 130"}},
      {"no text (a dead key, Ctrl)", kA, false, nullptr, {"down 30"}},
      {"text outside the code page", kE, false, "\xe2\x82\xac", {"down 18"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.feed.KeyDown(c.key, c.shift);
    EXPECT_TRUE(r.log.empty()) << "a press waits for its text";
    if (c.text) r.feed.Text(c.text);
    r.feed.EndBatch();
    EXPECT_EQ(r.log, c.expected);
  }
}

TEST(KeyFeed, OrderIsKeptAroundHeldBackPresses) {
  Recorder r;
  r.feed.KeyDown(kA, false);
  r.feed.KeyDown(kQ, false);  // the first had no text of its own
  r.feed.Text("q");
  r.feed.KeyUp(kA);
  r.feed.KeyDown(kE, false);
  r.feed.KeyUp(kE);  // released before its text: goes down first, then up
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 30", "down 16", "up 30", "down 18", "up 18"}));
}

TEST(KeyFeed, TextWithoutAPressIsTypedOnAKeyOfItsOwn) {
  Recorder r;
  r.feed.Text("a\xc3\xa9");  // an input method's result
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 30 97", "up 30", "down 86 130", "up 86"}));
}

}  // namespace
