// The terminal a child program writes to: a terminal emulator of 80x25 whose screen is the text screen of
// the machine. What the child writes changes the cells, the cursor and the screen's own state; what the
// reader types is turned into the bytes a terminal's keyboard sends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pc::dos::child {

constexpr int kColumns = 80, kRows = 25;

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The child's output, in any pieces.
  void Feed(std::string_view bytes);
  // A key of the BIOS keyboard buffer (INT 16h 10h) with the shift flags at the time.
  void Press(uint16_t bios_key, uint8_t shift_flags);
  // What the terminal sends the child: its keys and its answers to the child's questions (cursor
  // position, device attributes), in order.
  std::string TakeReplies();
  // Writes the screen into text memory at B800:0000 and puts the cursor there, when something changed.
  void Draw();

  // One cell as text memory holds it: character low, attribute high.
  uint16_t CellAt(int column, int row) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc::dos::child
