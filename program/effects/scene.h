// What every scene shares: the reader's ways of ending it, and the segment of WorkBuffer as a page.
#pragma once
#include <cstdint>

bool SceneKeyWaiting();
bool SceneButtonDown();
void DiscardSceneKeys();
uint16_t ScenePage();  // WorkBuffer starts a paragraph, so its segment names it as a page
