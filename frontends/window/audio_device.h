// The window's sound: an SDL audio device whose callback only drains the machine's output ring. Opening
// it is never fatal: without a device the issue runs silent, and says so once.
#pragma once
#include <chrono>
#include <string>

namespace frontends {

// False (with the reason) when no audio device could be opened; the machine then runs without sound.
// lead: how far the front end lets the machine run ahead of the wall clock; the sound is delayed by that,
// a device buffer and a margin, so that it never runs dry between the machine's sleeps.
bool OpenAudioDevice(std::string& error, std::chrono::milliseconds lead);
// The same, telling the reader on standard error when there is no sound.
void OpenAudioDeviceOrSayWhy(std::chrono::milliseconds lead);
void CloseAudioDevice();

}  // namespace frontends
