// The BIOS services beside video: the data area, INT 08h (tick count), INT 09h (scan codes into the
// keyboard buffer and shift state), INT 16h and INT 1Ah.
#pragma once
#include <cstdint>

namespace pc::bios {

void Init();
void Shutdown();

// Places in the data area (segment 0040h) that these services own.
namespace bda {
constexpr uint16_t kEquipment = 0x10;
constexpr uint16_t kMemoryKb = 0x13;
constexpr uint16_t kShiftFlags = 0x17;   // Ins Caps Num Scroll Alt Ctrl LShift RShift (bit 7..0)
constexpr uint16_t kShiftFlags2 = 0x18;  // keys down: Ins Caps Num Scroll Hold SysReq LAlt LCtrl
constexpr uint16_t kAltKeypad = 0x19;    // the number typed on the keypad while Alt is down
constexpr uint16_t kBufferHead = 0x1A;
constexpr uint16_t kBufferTail = 0x1C;
constexpr uint16_t kBufferRing = 0x1E;
constexpr uint16_t kTickCount = 0x6C;  // 32-bit
constexpr uint16_t kMidnight = 0x70;
constexpr uint16_t kBreakFlag = 0x71;  // bit 7: Ctrl+Break was pressed
constexpr uint16_t kBufferStart = 0x80;
constexpr uint16_t kBufferEnd = 0x82;
constexpr uint16_t kKeyboardFlags3 = 0x96;  // 101-key keyboard, RAlt, RCtrl down, last byte E0, E1
constexpr uint16_t kLedFlags = 0x97;
}  // namespace bda

constexpr uint32_t kTicksPerDay = 0x1800B0;

namespace detail {
void InstallKeyboardServices();  // INT 09h and INT 16h
}

}  // namespace pc::bios
