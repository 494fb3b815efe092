// How long the chip takes to get somewhere: samples generated one at a time until a condition holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "pc/chips/opl/synth.h"

namespace opltest {

// The samples generated before done() held, or the limit's worth when it never did.
inline size_t SamplesUntil(pc::opl::Synth& s, const std::function<bool()>& done, double limit_s) {
  size_t samples = 0;
  int16_t one;
  while (!done() && samples < size_t(limit_s * pc::opl::kSampleHz)) {
    s.Generate(&one, 1);
    ++samples;
  }
  return samples;
}

}  // namespace opltest
