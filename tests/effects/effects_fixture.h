// A booted machine with the shell's handlers and the timer at 50 ticks a second, as the scenes run in the
// issue; every retrace is recorded with the tick count and the fade level it found.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "program/display/display.h"
#include "program/effects/effects.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/host/host.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "pc/chips/vga/vga.h"
#include "program/shell/handlers.h"
#include "program/shell/shell.h"
#include "support/program_screens.h"

namespace effectstest {

struct Frame {
  uint16_t tick;
  int16_t level, step;
};

class Scene : public testsupport::ProgramScreens {
 protected:
  void SetUp() override {
    ProgramScreens::SetUp();
    EffectsInit();
    pc::host::SetRetraceHook([this] { frames.push_back({TickCount, FadeLevel, FadeStep}); });
  }
  // A key pressed and released this far from now in virtual time.
  static void KeyAfter(uint64_t ms, const char* name = "Space") {
    const pc::keyboard::Key key = *pc::keyboard::KeyByName(name);
    pc::Schedule(pc::Now() + pc::TicksFromMs(ms), [key] {
      pc::keyboard::Down(key);
      pc::Schedule(pc::Now() + pc::TicksFromMs(10), [key] { pc::keyboard::Up(key); });
    });
  }
  // The first recorded tick at which the level had fallen below the level of the retrace before.
  int FirstFall() const {
    for (size_t i = 1; i < frames.size(); ++i)
      if (frames[i].level < frames[i - 1].level) return frames[i - 1].tick;
    return -1;
  }
  int16_t HighestLevel() const {
    int16_t top = 0;
    for (const Frame& f : frames) top = std::max(top, f.level);
    return top;
  }
  std::vector<Frame> frames;
};

}  // namespace effectstest
