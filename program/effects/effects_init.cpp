/*
 * Fills the trigonometry tables, 256 steps to a full turn, then loads the artwork.
 */
#include <cmath>

#include "program/effects/effects.h"

void EffectsInit() {
  for (int a = 0; a < 256; ++a) {
    CosTable[size_t(a)] = std::cos(a * 3.14159265358979323846 / 128);
    SinTable[size_t(a)] = std::sin(a * 3.14159265358979323846 / 128);
  }
  ReloadArtwork();
}
