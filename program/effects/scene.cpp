/*
 * Lets the scenes poll for an early end and use WorkBuffer as a drawing page.
 */
#include "program/effects/scene.h"

#include "program/services/mouse.h"
#include "pc/runtime/console.h"
#include "program/common/state.h"

bool SceneKeyWaiting() { return pc::con::KeyPressed(); }
bool SceneButtonDown() { return LeftPress || RightPress; }
// Empties the whole queue, so leftover keys do not end the next scene.
void DiscardSceneKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}
uint16_t ScenePage() { return uint16_t(WorkBuffer.seg + (WorkBuffer.off >> 4)); }
