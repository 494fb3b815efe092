// The field editors of the reader form and the application form. Each starts at the text cursor, takes
// that cell as the field's first, and returns the move: +1 the next field, -1 the previous, 0 the menu.
#pragma once
#include <cstdint>

enum class FieldVariant : uint8_t { kReaderText, kApplicationText, kApplicationDigits };

int PassField();
int ToggleBox();
int EditField(uint8_t length, FieldVariant variant);
