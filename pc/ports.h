// I/O ports: devices register plain handler functions for their port ranges.
#pragma once
#include <cstdint>

namespace pc {

using PortIn = uint8_t (*)(uint16_t port);
using PortOut = void (*)(uint16_t port, uint8_t value);

// Either handler may be null; an unhandled read gives FFh (an open bus) and passes a bus cycle's time,
// an unhandled write is lost.
void RegisterPorts(uint16_t first, uint16_t last, PortIn in, PortOut out);
void UnregisterPorts(uint16_t first, uint16_t last);
void ClearPorts();

uint8_t In8(uint16_t port);
uint8_t UndecodedRead();  // what a read of a port no device decodes gives, for devices that leave one open
void Out8(uint16_t port, uint8_t value);
uint16_t In16(uint16_t port);             // low byte from port, high byte from port + 1
void Out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

}  // namespace pc
