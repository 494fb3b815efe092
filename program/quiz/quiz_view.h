// What the quiz's parts share: the page's view, its scrolling, and cells addressed by screen place.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/core/memory.h"
#include "program/quiz/quiz.h"

extern QuizHeader Quiz;
extern int16_t ViewTop;  // the video row shown as screen row 1

// Waits for one blanking interval, then sets the start address (cells) and the preset row scan.
void QuizScroll(uint16_t start, uint16_t scan);
// Three rows at a time, until the cursor row lies on screen rows 10..16.
void QuizFollowCursor();
// One row at a time, until the cursor row lies on screen row 13 where the page allows.
void CentreCursor();

void ScoreQuiz();

// The cursor put out of sight, below the page.
void HideQuizCursor();
// Cells of video memory by 1-based column and 1-based video row.
uint8_t* QuizCell(int column, int video_row);
// Text at a 1-based column of a screen row (counted from 1 over the current view).
void QuizText(int column, int screen_row, std::string_view text, uint8_t attribute);
// A key, read whole: an extended key is 100h + its code.
uint16_t QuizKey();
