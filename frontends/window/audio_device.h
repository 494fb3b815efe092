// The window's sound: an SDL audio device whose callback only drains the machine's output ring. Opening
// it is never fatal: without a device the issue runs silent, and says so once.
#pragma once
#include <string>

namespace frontends {

// False (with the reason) when no audio device could be opened; the machine then runs without sound.
bool OpenAudioDevice(std::string& error);
// The same, telling the reader on standard error when there is no sound.
void OpenAudioDeviceOrSayWhy();
void CloseAudioDevice();

}  // namespace frontends
