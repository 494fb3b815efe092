// The two one-line memory reports on standard output.
#pragma once
#include <cstdint>
#include <string>

std::string MemoryAvailableLine(uint32_t largest_free_bytes);
std::string MemoryRequiredLine(uint32_t largest_free_bytes);

void WriteMemoryAvailable();
void WriteMemoryRequired();
