// The reader forms: the voting form, the reader form and the application form, filled in on a text screen
// kept in video memory and saved as text files in the current directory.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

// The voting item: the header, then FormRows rows of 160 bytes. All fields 16-bit little-endian.
//   offset  field
//   0       FormRows
//   2       BoxColumn      1-based column of every box
//   4       BoxRow[0..100] BoxRow[0] the number of questions; BoxRow[i] the 1-based row of box i
//   206     GroupEnd[0..10] GroupEnd[0] = 0; GroupEnd[g] the last box of question g
//   228     the form screen
constexpr uint16_t kVotingFormRowsAt = 0, kVotingBoxColumnAt = 2, kVotingBoxRowAt = 4, kVotingGroupEndAt = 206,
                   kVotingHeaderBytes = 228;
constexpr int kVotingMaxBoxes = 100, kVotingMaxQuestions = 10;

struct VotingHeader {
  uint16_t FormRows = 0;
  uint16_t BoxColumn = 0;
  std::array<uint16_t, kVotingMaxBoxes + 1> BoxRow{};
  std::array<uint16_t, kVotingMaxQuestions + 1> GroupEnd{};
};
VotingHeader DecodeVotingHeader(const uint8_t* bytes);
void EncodeVotingHeader(const VotingHeader& header, uint8_t* bytes);  // kVotingHeaderBytes

// Video rows 197..199 hold the rows a menu band covers, so a form screen has at most 197 rows.
constexpr uint16_t kScratchRowsAt = 0x7B20;
constexpr uint16_t kMaxFormRows = 197;

// The application form's list: one row on the screen (row 40), four closing rows below it, and up to 67
// rows added.
constexpr int kFirstListField = 33, kLastListField = 100;
constexpr uint16_t kApplicationListRow = 40, kApplicationClosingRows = 4;

// Each runs its form until it is saved, printed or abandoned.
void VotingForm(pc::FarPtr item);
void ReaderForm(pc::FarPtr screen, uint16_t rows);
void ApplicationForm(pc::FarPtr screen, uint16_t rows);
