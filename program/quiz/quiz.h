// The quiz: ten questions of four options on a designed text page kept in text video memory, answered in
// boxes, marked, reviewed and scored.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

constexpr int kQuizQuestions = 10;
constexpr int kQuizOptions = 4;
constexpr int kQuizBoxes = kQuizQuestions * kQuizOptions;
constexpr uint16_t kQuizMaxRows = 175;  // the video rows from 175 on hold the saved screens

// The quiz item: the header, then Rows rows of 160 bytes. All fields 16-bit little-endian.
//   offset  field
//   0       Rows
//   2       BoxColumn        1-based screen column of every box
//   4       BoxRow[40]       1-based video row of box 1..40; question q owns boxes 4q-3..4q (A..D)
//   84      Height[10]       rows the review frame of question q is stretched by
//   104     Correct[10]      the right option of question q, 1..4
//   124     the page
constexpr uint16_t kQuizRowsAt = 0, kQuizBoxColumnAt = 2, kQuizBoxRowAt = 4, kQuizHeightAt = 84, kQuizCorrectAt = 104,
                   kQuizHeaderBytes = 124;

struct QuizHeader {
  uint16_t Rows = 0;
  uint16_t BoxColumn = 0;
  std::array<uint16_t, kQuizBoxes> BoxRow{};
  std::array<uint16_t, kQuizQuestions> Height{};
  std::array<uint16_t, kQuizQuestions> Correct{};
};
QuizHeader DecodeQuizHeader(const uint8_t* bytes);
void EncodeQuizHeader(const QuizHeader& header, uint8_t* bytes);  // kQuizHeaderBytes

// Runs the quiz item at data (read and unscrambled); returns when the reader aborts or after the score.
void RunQuiz(pc::FarPtr data);
