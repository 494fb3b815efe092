#include "effects/scene.h"

#include "services/mouse.h"
#include "pc/console/console.h"
#include "shell/shell.h"

bool SceneKeyWaiting() { return pc::con::KeyPressed(); }
bool SceneButtonDown() { return LeftPress || RightPress; }
void DiscardSceneKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}
uint16_t ScenePage() { return uint16_t(WorkBuffer.seg + (WorkBuffer.off >> 4)); }
