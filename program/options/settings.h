// The stored settings taking effect: the font loaded, the volumes set, the options entries enabled.
#pragma once

#include "program/bank/settings.h"

void OptionsInit();      // start-up: the font buffer, every options entry enabled
void LoadSettings();     // the stored record applied; the options unlocked
void RestoreDefaults();  // the defaults record applied and saved
