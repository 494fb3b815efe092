#include "frontends/window/audio_device.h"
#include "pc/host/quoted_name.h"

#include <SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "pc/chips/audio/mixer.h"

namespace frontends {
namespace {

SDL_AudioDeviceID device = 0;
constexpr int kDeviceSamples = 1024;
constexpr auto kLateWakeUp = std::chrono::milliseconds(8);
bool subsystem_started = false;

// On SDL's audio thread: nothing here touches the machine, only the ring.
void Drain(void*, Uint8* stream, int bytes) {
  pc::audio::DrainRing(reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t));
}

// The sound libraries below SDL print their own complaints on standard error when there is no device;
// the reader gets one clear line from us instead. Standard error is pointed at /dev/null meanwhile.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

bool OpenAudioDevice(std::string& error, std::chrono::milliseconds lead) {
  if (device != 0) return true;
  QuietStandardError quiet;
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
  // About 21 ms a callback: every callback wakes the host, and half as many wake-ups cost an idle reader's
  // machine as much as the rest of the sound. Sound up to 125 ms behind its picture goes unnoticed
  // (ITU-R BT.1359); the window's longest lead keeps it about 91 ms behind.
  want.samples = kDeviceSamples;
  want.callback = Drain;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    if (subsystem_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_started = false;
    return false;
  }
  auto device_ms = std::chrono::milliseconds(kDeviceSamples * 1000 / pc::audio::kOutputHz + 1);
  pc::audio::EnableRing(true, uint32_t((lead + device_ms + kLateWakeUp).count()));
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void OpenAudioDeviceOrSayWhy(std::chrono::milliseconds lead) {
  std::string error;
  if (!OpenAudioDevice(error, lead))
    std::fprintf(stderr, "%s: no sound (%s); going on without it\n",
                 pc::host::QuotedName(program_invocation_short_name).c_str(), error.c_str());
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
