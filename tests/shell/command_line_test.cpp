#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/cp437/cp437.h"
#include "program/shell/command_line.h"
#include "program/shell/memory_report.h"
#include "program/shell/shell.h"

namespace {

void ClearSwitches() {
  SwitchDefault = SwitchTxtFile = SwitchNoIntro = SwitchNoGif = SwitchLowRes = SwitchNoMod = SwitchNoMusic =
      SwitchNoSoundFx = false;
}

TEST(CommandLine, SwitchesInEitherFormAndCase) {
  struct Case {
    std::vector<std::string> params;
    bool accepted;
  };
  const Case cases[] = {
      {{"/nointro"}, true},
      {{"-NOINTRO"}, true},
      {{"/NoGif", "-lowres", "/nomod", "/nomusic", "/nosndfx", "/default", "/txtfile"}, true},
      {{"/?"}, false},
      {{"/no"}, false},
      {{"/nointro", "x"}, false},
      {{"/"}, false},
      {{"nointro"}, false},
      {{"/nointrox"}, false},
      {{""}, false},
  };
  for (const Case& c : cases) {
    ClearSwitches();
    EXPECT_EQ(ParseSwitches(c.params), c.accepted) << c.params[0];
  }
}

TEST(CommandLine, EachSwitchSetsItsOwnFlag) {
  struct Case {
    const char* param;
    bool* flag;
  };
  const Case cases[] = {{"/default", &SwitchDefault}, {"/txtfile", &SwitchTxtFile},  {"/nointro", &SwitchNoIntro},
                        {"/nogif", &SwitchNoGif},     {"/lowres", &SwitchLowRes},    {"/nomod", &SwitchNoMod},
                        {"/nomusic", &SwitchNoMusic}, {"/nosndfx", &SwitchNoSoundFx}};
  for (const Case& c : cases) {
    ClearSwitches();
    ASSERT_TRUE(ParseSwitches({c.param}));
    int set = SwitchDefault + SwitchTxtFile + SwitchNoIntro + SwitchNoGif + SwitchLowRes + SwitchNoMod + SwitchNoMusic +
              SwitchNoSoundFx;
    EXPECT_TRUE(*c.flag) << c.param;
    EXPECT_EQ(set, 1) << c.param;
  }
}

TEST(CommandLine, HelpScreenExactly) {
  std::vector<std::string> utf8;
  for (const std::string& line : HelpScreenLines()) utf8.push_back(pc::cp437::ToUtf8(line));
  const std::vector<std::string> expected = {
      "┌────────────┐───────────────┐─────────────────┐",
      "│  Zebrolux  │  Commandline  │  Configuration  │",
      "└────────────┘───────────────┘─────────────────┘",
      "  /default - Restore options to default",
      "  /txtfile - Create text version",
      "  /nointro - Skip introduction",
      "  /nogif   - Disable VGA graphics",
      "  /lowres  - Use only low resolution graphics",
      "  /nomusic - Disable music",
      "  /nomod   - Disable digital music",
      "  /nosndfx - Disable sound effects",
  };
  EXPECT_EQ(utf8, expected);
}

TEST(MemoryReport, LinesInKilobytesTruncatingTowardZero) {
  EXPECT_EQ(MemoryAvailableLine(400 * 1024 + 1023), "Additional Memory Available : 400 kb");
  struct Case {
    uint32_t free_bytes;
    const char* line;
  };
  const Case cases[] = {
      {82176 - 1024, "Additional Memory Required : 2 kb"},
      {82176 - 1, "Additional Memory Required : 1 kb"},  // -1 div 1024 is 0
      {82176, "Additional Memory Required : 1 kb"},
      {65536, "Additional Memory Required : 17 kb"},
      {0, "Additional Memory Required : 81 kb"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoryRequiredLine(c.free_bytes), c.line) << c.free_bytes;
}

}  // namespace
