// The pictures as the issue stores them, decoded by giflib rather than by the engine, and what the screen
// must show for them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program/bank/issue_layout.h"
#include "issue_run.h"

namespace acceptance {

// The issue table the builder wrote into the issue, found where it lies in the engine image.
bool ReadIssueTable(const std::string& issue, bank::IssueTable& table, std::string& error);

// The bytes of a bank item: the bank is the last BankSize bytes of the issue.
std::string BankBytes(const std::string& issue, const bank::IssueTable& table, uint32_t offset, uint32_t size);

struct GifImage {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;        // row by row
  std::array<uint8_t, 768> palette{};  // the global colour table, 8 bits a component
};

bool DecodeWithGiflib(const std::string& gif, GifImage& image, std::string& error);

// The picture through a VGA DAC: each component cut to the DAC's 6 bits and widened back to 8 as the
// display does. step 1 is the whole picture; step 2 keeps the even columns of the even rows.
Image ExpectedScreen(const GifImage& gif, int step);

// Empty when the two agree; otherwise how many pixels differ and where the first one is.
std::string CompareImages(const Image& expected, const Image& seen);

}  // namespace acceptance
