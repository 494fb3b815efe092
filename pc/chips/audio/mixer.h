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
class Generator;
// render_up_to(t) must push every sample the device owes up to time t before it returns. A device that can
// have its samples made away from the machine's thread passes its generator (below).
StreamId OpenStream(uint32_t rate_hz, std::function<void(Ticks)> render_up_to, Generator* generator = nullptr);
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

// A stream whose samples its device can have made away from the machine's thread while only a file takes
// the sound: the device says what changes (a command of 31 bits) and how many samples it owes, in order,
// and the samples are a function of that sequence alone, so the capture is the same on whatever thread
// they are made. Split and Join run on the machine's thread, Run on a worker, one thread a part.
constexpr uint32_t kOwed = 0x80000000u;  // in a log word: the rest is a count of samples owed, not a command
class Generator {
 public:
  virtual ~Generator() = default;
  // Takes the device's state into at most `most` parts that each make some of the sound (the samples
  // are the clamped sum of theirs); returns how many.
  virtual int Split(int most) = 0;
  // Part `part` runs through a log of commands and owed counts, writing its sums of every owed sample.
  virtual void Run(int part, const uint32_t* log, size_t words, int32_t* out) = 0;
  // Once every part is done: the state back in the device.
  virtual void Join() = 0;
};
// While this holds, a generator's device calls Owe and Tell in place of making samples and pushing them.
bool Deferring();
void Owe(StreamId stream, size_t count);
void Tell(StreamId stream, uint32_t command);
// Brings everything made away back: the outputs up to date, every generator joined.
void Settle();
// How many threads may make a capture's generated sound; 0 keeps all of it on the machine's thread (as
// where the host has no threads), and a negative count follows the host's cores, as by default.
void SetCaptureThreads(int threads);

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
