// The application form's own operations, apart from running it.
#pragma once
#include <cstdint>

#include "program/forms/form_screen.h"

extern uint8_t ListCount;  // the number of the last list field, 33..100

// Where field 1..100 starts (1-based column and row).
FormPlace ApplicationFieldPlace(int field);
// The field a move leads to from field cur, past the sub-fields of grid rows whose main box is empty.
int ApplicationMove(int cur, int move);
// Opens an empty list row for field f, pushing the rows from its place on down; false beyond field 100.
bool InsertListRow(uint16_t field);
