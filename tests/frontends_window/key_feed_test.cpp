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
    r.feed.KeyDown(c.key, c.shift, true, 1000);
    r.feed.EndBatch(1000);
    EXPECT_TRUE(r.log.empty()) << "a press waits for its text";
    if (c.text) r.feed.Text(c.text);
    r.feed.EndBatch(1000 + KeyFeed::kTextWaitMs);
    EXPECT_EQ(r.log, c.expected);
  }
}

TEST(KeyFeed, OrderIsKeptAroundHeldBackPresses) {
  constexpr Key kF1{0x3B, false}, kUp{0x48, true};
  Recorder r;
  r.feed.KeyDown(kA, false, true, 0);
  r.feed.KeyDown(kQ, false, true, 1);  // the first had no text of its own
  r.feed.Text("q");
  r.feed.KeyUp(kA);
  r.feed.KeyDown(kE, false, true, 2);
  r.feed.KeyDown(kF1, false, false, 3);  // a key that makes no text goes at once, behind the held one
  r.feed.KeyUp(kF1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 30", "down 16", "up 30", "down 18", "down 59", "up 59"}));

  // A quick tap whose text comes a little later (an input method): one press, with the text, then the
  // release; not the key's US character and the text both.
  Recorder late;
  late.feed.KeyDown(kQ, false, true, 100);
  late.feed.KeyUp(kQ);
  late.feed.EndBatch(105);
  EXPECT_TRUE(late.log.empty());
  late.feed.Text("@");
  EXPECT_EQ(late.log, (std::vector<std::string>{"down 16 64", "up 16"}));

  // A text key whose text never comes goes when its time is up, release and all.
  Recorder never;
  never.feed.KeyDown(kA, false, true, 100);
  never.feed.KeyUp(kA);
  never.feed.EndBatch(100 + KeyFeed::kTextWaitMs - 1);
  EXPECT_TRUE(never.log.empty());
  never.feed.EndBatch(100 + KeyFeed::kTextWaitMs);
  EXPECT_EQ(never.log, (std::vector<std::string>{"down 30", "up 30"}));

  // Keys without text are not delayed at all.
  Recorder plain;
  plain.feed.KeyDown(kUp, false, false, 0);
  EXPECT_EQ(plain.log, (std::vector<std::string>{"down 72"}));
}

TEST(KeyFeed, TextWithoutAPressIsTypedOnAKeyOfItsOwn) {
  Recorder r;
  r.feed.Text("a\xc3\xa9");  // an input method's result
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 30 97", "up 30", "down 86 130", "up 86"}));
}

}  // namespace
