#include "program/sound/voices.h"

#include <algorithm>

#include "program/bank/stage.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"

std::array<Voice, kVoiceCount> Voices{};
std::array<bool, kVoiceCount> VoiceActive{};
uint8_t ActiveVoices = 0;
std::array<int16_t, kBlockSamples> MixBuffer{};

namespace {

pc::FarPtr Staging;
XmsMoveRecord FetchMove;  // the interrupt's own, so a move the main program is preparing stays whole

void Empty(int slot) {
  Voices[size_t(slot)] = Voice{};
  VoiceActive[size_t(slot)] = false;
  --ActiveVoices;
}

template <typename F>
void ForEachWithId(uint8_t id, F&& f) {
  for (int slot = 0; slot < kVoiceCount; ++slot)
    if (VoiceActive[size_t(slot)] && Voices[size_t(slot)].id == id) f(slot, Voices[size_t(slot)]);
}

// Copies n source bytes of the voice into the staging buffer, following its loop.
void Fetch(Voice& v, uint32_t n) {
  const SampleHandle& s = *v.sample;
  uint32_t destination = 0;
  while (n > 0) {
    uint32_t end = v.first_pass ? s.length : v.loop_end;
    uint32_t position = uint32_t(v.position);
    uint32_t piece = position < end ? std::min(n, end - position) : 0;
    uint32_t source = s.offset + position;
    position += piece;
    if (v.looping) {
      uint32_t loop_length = v.loop_end - v.loop_start;
      if (v.first_pass && position >= s.length) {
        position = v.loop_start + (position - s.length) % loop_length;
        v.first_pass = false;
      } else if (!v.first_pass && position >= v.loop_end) {
        position = v.loop_start + (position - v.loop_end) % loop_length;
      }
    }
    v.position = int32_t(position);
    if (piece == 0) {
      // Nothing left before the end it plays to (a position set past it): the wrap above moved it.
      if (!v.looping) return;
      continue;
    }
    FetchMove = {(piece + 1) & ~1u, s.handle, source, 0, FarOffset(Staging) + destination};
    XmsMove(FetchMove);
    destination += piece;
    n -= piece;
  }
}

void MixVoice(Voice& v) {
  const int32_t length = int32_t(v.sample->length);
  uint32_t need = uint32_t((uint64_t(kBlockSamples - v.owed) * v.rate + kOutputRate - 1) / kOutputRate);
  if (!v.looping && v.position + int64_t(need) > length) need = uint32_t(length - v.position);
  need = std::min(need, kStagingBytes - 2);
  Fetch(v, need);
  const int8_t* staging = reinterpret_cast<const int8_t*>(pc::Ptr(Staging));
  const uint32_t step = uint32_t((uint64_t(v.rate) << 24) / kOutputRate);
  const int32_t factor = v.volume & 0xFF;

  int slot = 0;
  for (; slot < v.owed && slot < kBlockSamples; ++slot) MixBuffer[size_t(slot)] += v.held;
  slot = v.owed;
  // Output sample k of the block reads source byte (fraction + k * step) >> 24. The voice goes on while
  // it has not passed the bytes it needs, and always makes at least one sample; the samples beyond the
  // block are owed to the next one. Each position follows from k alone, so the loop carries nothing
  // from one sample to the next.
  const uint64_t start = v.fraction;
  const uint64_t goal = uint64_t(need) << 24;
  uint32_t count = 1;
  if (step != 0 && goal > start) count = std::max<uint32_t>(1, uint32_t((goal - start + step - 1) / step));
  uint32_t in_block = slot < kBlockSamples ? std::min<uint32_t>(count, uint32_t(kBlockSamples - slot)) : 0;
  int16_t* mix = MixBuffer.data() + slot;
  for (uint32_t k = 0; k < in_block; ++k) {
    int32_t value = (staging[(start + uint64_t(k) * step) >> 24] * factor) >> 6;
    mix[k] = int16_t(mix[k] + value);
  }
  const uint64_t end = start + uint64_t(count) * step;
  v.fraction = uint32_t(end & 0xFFFFFF);
  v.owed = uint16_t(count - in_block);
  v.held = int16_t((staging[(start + uint64_t(count - 1) * step) >> 24] * factor) >> 6);
}

}  // namespace

void ClearVoices() {
  Voices.fill(Voice{});
  VoiceActive.fill(false);
  ActiveVoices = 0;
}

void StartVoice(SampleHandle* sample, uint8_t id, bool looping, uint32_t start, uint32_t loop_start, uint32_t loop_end,
                uint32_t rate, uint16_t volume) {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    if (VoiceActive[size_t(slot)]) continue;
    Voice& v = Voices[size_t(slot)];
    v = Voice{};
    v.sample = sample;
    v.id = id;
    v.looping = looping;
    v.position = int32_t(start);
    v.loop_start = loop_start;
    v.loop_end = loop_end;
    v.first_pass = true;
    v.rate = std::min(rate, kMaxVoiceRate);
    v.volume = volume;
    VoiceActive[size_t(slot)] = true;
    ++ActiveVoices;
    return;
  }
}

void StopVoices(uint8_t id) {
  ForEachWithId(id, [](int slot, Voice&) { Empty(slot); });
}

bool VoicePlaying(uint8_t id) {
  bool playing = false;
  ForEachWithId(id, [&](int, Voice&) { playing = true; });
  return playing;
}

void SetVoiceRate(uint8_t id, uint32_t rate) {
  ForEachWithId(id, [&](int, Voice& v) { v.rate = std::min(rate, kMaxVoiceRate); });
}

void SetVoiceVolume(uint8_t id, uint16_t volume) {
  ForEachWithId(id, [&](int, Voice& v) { v.volume = volume; });
}

void SetVoicePosition(uint8_t id, uint32_t position) {
  ForEachWithId(id, [&](int, Voice& v) {
    v.position = int32_t(position);
    v.fraction = 0;
    v.owed = 0;
    v.held = 0;
  });
}

void RetireVoices() {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    const Voice& v = Voices[size_t(slot)];
    if (VoiceActive[size_t(slot)] && v.position >= int32_t(v.sample->length)) Empty(slot);
  }
}

void MixVoices() {
  if (Staging.IsNull()) Staging = pc::rt::StaticAlloc(kStagingBytes);
  MixBuffer.fill(0);
  for (int slot = 0; slot < kVoiceCount; ++slot)
    if (VoiceActive[size_t(slot)]) MixVoice(Voices[size_t(slot)]);
}
