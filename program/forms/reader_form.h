// The reader form's own operations, apart from running it.
#pragma once
#include <cstdint>

// The total of the four boxes, written into the six cells from (27, 41).
void ShowTotal();
// The form as the screen shows it, to the printer, then a form feed.
void PrintForm(uint16_t rows);
