// The moves of the viewer's main loop, shared by the article view and the search's hit view: one pass
// of the held-key and mouse checks over a position and scan line.
#pragma once
#include <cstdint>

struct ViewMotion {
  int32_t pos = 0;       // top screen row * 80
  uint16_t scan = 0;     // 0..15 scan lines scrolled up
  int32_t last = 0;      // the position of the last page
  bool trigger = false;  // steps down test the trigger row
  void (*redisplay)() = nullptr;
  bool redisplay_after_steps = false;  // the hit view shows each single step itself
  bool redisplayed = false;            // set by the redisplay hook during a pass
};

// The trigger row of the current viewing (0: none) and how often it has fired.
extern uint16_t TriggerRow;
extern uint32_t TriggerPlays;

void StepUp(ViewMotion& m);
void StepDown(ViewMotion& m);
// The checks of one pass, in the main loop's order.
void MotionChecks(ViewMotion& m);
void WaitBlanks(int count);
