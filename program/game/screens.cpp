// The screens around a game: the title with the keys and the goal, the win screen that reveals the
// browser's text, and the entry point that runs them.
#include <string>

#include "program/game/game.h"
#include "program/game/rules.h"
#include "pc/runtime/console.h"
#include "pc/runtime/runtime.h"
#include "program/services/fade.h"
#include "program/common/state.h"

namespace {

constexpr uint16_t kMinimumShowTicks = 50;  // a key pressed before this does not end a screen
constexpr uint32_t kBackgroundBlockBytes = 64016;

struct ShadedLine {
  int16_t column, row;
  const char* text;
  uint8_t base;
};
constexpr ShadedLine kTitleLines[] = {
    {4, 16, "*      *", 112},
    {6, 16, "Keys", 96},
    {13, 23, "     Insert: drop        ", 0},
    {13, 22, " Down Arrow: slide down  ", 112},
    {13, 21, "      5 Key: rotate left ", 0},
    {13, 20, "   Up Arrow: rotate right", 112},
    {13, 19, "Right Arrow: move right  ", 0},
    {13, 18, " Left Arrow: move left   ", 110},
    {4, 12, "*      *", 112},
    {6, 12, "Goal", 96},
    {16, 14, "Get 30 lines to win", 112},
};

// Fades the screen in, keeps it at least 50 ticks whatever is pressed, then waits for a key and fades
// it out again.
void ShowUntilKey() {
  FadeStep = 2;
  TickCount = 0;
  for (;;) {
    SetBrightness(uint8_t(FadeLevel));
    if (TickCount < kMinimumShowTicks) DiscardWaitingKeys();
    else if (KeyWaiting()) break;
  }
  DiscardWaitingKeys();
  FadeAndWait(-4);
  // The tick that ends the fade comes while its last step is shown: the darkest step is shown too.
  SetBrightness(2);
}

void Tile(int16_t x, int16_t y, uint8_t tile) { PutImage(x, y, BlockTile(tile), ModeCopy); }

}  // namespace

void TitleScreen() {
  DrawSegment = kScreenSegment;
  ClearPage();
  WriteCentered(3, "ZEB Proudly Presents", 112, 6);
  DrawSegment = kScreenSegment;
  // Seven letters of 40 dots with 4 between them, centred on the 320-dot row.
  for (int i = 0; i < kTitleLetterCount; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k)
        if (TitleLetters[i * 25 + j * 5 + k]) Tile(int16_t(44 * i + 8 * k + 8), int16_t(8 * j + 32), uint8_t(i + 1));
  for (const ShadedLine& line : kTitleLines) WriteShaded(line.column, line.row, line.text, line.base, 6);
  ShowUntilKey();
}

void WinScreen(std::string_view message, std::string_view revealed) {
  DrawSegment = kScreenSegment;
  ClearPage();
  WriteCentered(11, message, 112, 6);
  WriteCentered(13, revealed, 112, 6);
  WriteCentered(15, "Press a key to continue", 80, 6);
  DrawSegment = kScreenSegment;
  for (int i = 0; i <= 26; ++i) {
    Tile(int16_t(48 + 8 * i), 60, 4);
    Tile(int16_t(48 + 8 * i), 132, 4);
  }
  for (int i = 1; i <= 8; ++i) {
    Tile(48, int16_t(60 + 8 * i), 3);
    Tile(256, int16_t(60 + 8 * i), 3);
  }
  ShowUntilKey();
}

void RunBlockGame(std::string_view message, std::string_view revealed) {
  const std::string shown_message(message.substr(0, 255));
  const std::string shown_text(revealed.substr(0, 255));
  // Without room for the backdrop there is no game; the reader is back at the menu at once.
  pc::FarPtr block = pc::rt::GetMem(kBackgroundBlockBytes);
  if (block.IsNull()) return;
  BackgroundPage = uint16_t(block.Linear() / 16 + 1);
  pc::rt::Randomize();
  const uint8_t text_attribute = pc::con::TextAttr;

  SetGraphicsMode();
  BlackOut();
  MakeLabels();
  WorkPalette = GamePalette;
  TitleScreen();

  FadeStep = 2;
  PlayGame();

  FadeAndWait(-4);
  BlackOut();
  if (Lines >= kLinesToWin) WinScreen(shown_message, shown_text);

  SetTextMode();
  pc::con::TextAttr = text_attribute;
  pc::rt::FreeMem(block, kBackgroundBlockBytes);
}
