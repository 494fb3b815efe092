// The machine's sound output: every sound device pushes its own stream at its own rate, rendered up to
// the virtual time of the moment; the mixer turns them into one host-rate stream as virtual time passes
// and hands it to the outputs (the front end's ring, a WAV file). Nothing here runs on the audio thread
// except DrainRing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/core/clock.h"

namespace pc::audio {

constexpr uint32_t kOutputHz = 48000;

// A device's stream. Sample i of a stream at rate r belongs to virtual time i * kPitHz / r, counted from
// tick 0, so streams opened at different times still line up.
using StreamId = int;
// render_up_to(t) must push every sample the device owes up to time t before it returns.
StreamId OpenStream(uint32_t rate_hz, std::function<void(Ticks)> render_up_to);
void CloseStream(StreamId stream);
// The index of the stream's first sample at or after time t.
uint64_t StreamIndexAt(uint32_t rate_hz, Ticks t);
// Appends samples; the first of them has the index the stream expects next.
void Push(StreamId stream, const int16_t* samples, size_t count);
// Whether any output takes the mix (a front end's sound, a WAV file). While nobody listens a device keeps
// its registers, timers and status exact but need not make samples: it calls Skip in place of Push, and
// the mixer does no work at all.
bool Listening();
// Moves the stream on by count samples that were never made; they sound as silence.
void Skip(StreamId stream, size_t count);

// Brings the output up to now (the mixer also does this on its own every few milliseconds).
void MixUpToNow();
uint64_t MixedSamples();  // host samples delivered since the output began

// The WAV file: 16-bit mono PCM at kOutputHz, written as the mix goes, its header completed on stop.
bool StartWav(const std::string& path, std::string& error);
void StopWav();  // mixes up to now first

// The ring the front end's audio device drains, with a small fixed latency: what the reader hears lags the
// machine by that much. It must cover how far the machine runs ahead of the wall clock between two sleeps,
// one device buffer and a late wake-up.
void EnableRing(bool on, uint32_t latency_ms = 40);
// On the audio thread: fills count samples; silence where the ring has nothing yet.
void DrainRing(int16_t* out, size_t count);

}  // namespace pc::audio
