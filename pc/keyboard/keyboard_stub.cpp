// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/keyboard/keyboard.h"

namespace pc::keyboard {
void Init() {}
void Shutdown() {}
void Down(Key, std::optional<uint8_t>) {}
void Up(Key) {}
void PressPause() {}
void ReleaseAll() {}
std::optional<Key> KeyByName(std::string_view) { return std::nullopt; }
std::optional<Stroke> StrokeForChar(uint8_t) { return std::nullopt; }
}  // namespace pc::keyboard
