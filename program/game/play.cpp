// The game loop: the screen is drawn between ticks, and then exactly as many game ticks run as timer
// ticks passed while it was drawn, so a slow update never slows the game down.
#include "program/game/game.h"
#include "program/game/rules.h"
#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "program/common/state.h"

uint32_t TicksPlayed = 0;
void (*GameScreenUpdate)() = UpdateScreen;

bool KeyWaiting() {
  pc::Regs r;
  r.ah = 0x01;
  pc::Int(0x16, r);
  return !r.zf;
}

void DiscardWaitingKeys() {
  while (KeyWaiting()) {
    pc::Regs r;
    r.ah = 0x00;
    pc::Int(0x16, r);
  }
}

void PlayGame() {
  ResetRules();
  TicksPlayed = 0;
  LoadBackground(BackgroundPage, 1);
  ResetShown();
  DrawFrame(true);
  CopyPage(WorkPage(), kScreenSegment);

  while (!KeyHeld[HeldEsc] && !GameOver) {
    if (LevelUpPending) LevelUp();
    ApplyBrightness();
    TickCount = 0;
    GameScreenUpdate();
    // Nothing in an update waits: with no tick yet the machine is given its next moment and the
    // screen is drawn again.
    while (TickCount == 0) {
      pc::Spin();
      GameScreenUpdate();
    }
    uint16_t ticks = TickCount;
    for (uint16_t i = 0; i < ticks; ++i) {
      DiscardWaitingKeys();
      GameTick();
      ++TicksPlayed;
    }
  }
  GameScreenUpdate();
}
