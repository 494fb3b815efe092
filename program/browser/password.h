// The password box of a locked menu and the key box of an enciphered article.
#pragma once
#include <cstdint>
#include <string>

// Shows the box with the hint, reads the reader's text (upper-cased) and compares it with the password
// stored at the bank offset (size bytes, at most the first 24 characters count).
bool AskPassword(uint32_t offset, uint32_t size);
// The same box without the hint; returns what was typed, as typed (possibly empty).
std::string AskKey();

constexpr size_t kMaxTyped = 24;

// One key of the box's input: changes the text and returns what to echo; done is set by Enter, and by
// Esc on an empty text. An extended key is passed as its leading 0 and changes nothing.
std::string EditBoxKey(std::string& text, uint8_t key, bool upper_case, bool& done);
