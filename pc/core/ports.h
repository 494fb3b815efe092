// I/O ports: devices register plain handler functions for their port ranges.
#pragma once
#include <cstdint>

namespace pc {

using PortIn = uint8_t (*)(uint16_t port);
using PortOut = void (*)(uint16_t port, uint8_t value);
// A program waiting on a status bit reads its port in a tight loop until (value & mask) == want. A device
// may run such a loop itself, provided it makes the very reads the loop would, at the same times and with
// the same interrupts between them; it may pass over at once the reads that cannot end the loop.
using PortWait = uint8_t (*)(uint16_t port, uint8_t mask, uint8_t want);
// The same for `count` rising edges of the masked bits, each a wait for them clear and then for them set.
using PortEdgeWait = void (*)(uint16_t port, uint8_t mask, uint32_t count);

// Either handler may be null; an unhandled read gives FFh (an open bus) and passes a bus cycle's time,
// an unhandled write is lost.
void RegisterPorts(uint16_t first, uint16_t last, PortIn in, PortOut out);
void UnregisterPorts(uint16_t first, uint16_t last);
void ClearPorts();
void SetPortWait(uint16_t port, PortWait wait);          // until the port is registered again
void SetPortEdgeWait(uint16_t port, PortEdgeWait wait);  // likewise

uint8_t In8(uint16_t port);
uint8_t UndecodedRead();  // what a read of a port no device decodes gives, for devices that leave one open
void Out8(uint16_t port, uint8_t value);
// Reads the port until (value & mask) == want and returns that value, as a loop of In8 calls would.
uint8_t WaitIn8(uint16_t port, uint8_t mask, uint8_t want);
// `count` times WaitIn8(port, mask, 0) then WaitIn8(port, mask, mask), as those calls would run.
void WaitIn8Edges(uint16_t port, uint8_t mask, uint32_t count);
uint16_t In16(uint16_t port);               // low byte from port, high byte from port + 1
void Out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

}  // namespace pc
