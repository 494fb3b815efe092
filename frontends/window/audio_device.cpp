#include "frontends/window/audio_device.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "pc/audio/mixer.h"

namespace frontends {
namespace {

SDL_AudioDeviceID device = 0;
bool subsystem_started = false;

// On SDL's audio thread: nothing here touches the machine, only the ring.
void Drain(void*, Uint8* stream, int bytes) {
  pc::audio::DrainRing(reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t));
}

}  // namespace

bool OpenAudioDevice(std::string& error) {
  if (device != 0) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    subsystem_started = true;
  }
  SDL_AudioSpec want{};
  want.freq = int(pc::audio::kOutputHz);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 11 ms a callback: with the ring's own 40 ms the delay stays small
  want.callback = Drain;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    if (subsystem_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_started = false;
    return false;
  }
  pc::audio::EnableRing(true);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void OpenAudioDeviceOrSayWhy() {
  std::string error;
  if (!OpenAudioDevice(error)) std::fprintf(stderr, "zebrolux: no sound (%s); going on without it\n", error.c_str());
}

void CloseAudioDevice() {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);  // waits for a running callback to end
  device = 0;
  pc::audio::EnableRing(false);
  if (subsystem_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_started = false;
}

}  // namespace frontends
