// Note names that sound as written: single notes of a tune text, compiled by the builder, played by the
// engine's tune player through the FM chip, and their pitch measured from the sound that comes out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"
#include "program/sound/adlib.h"
#include "support/files.h"
#include "tools/zeb-build/tune_import.h"
#include "support/booted_machine.h"

namespace zebbuild {
namespace {

// One note held for the whole pattern, on an instrument whose modulator is silent: the carrier's sine.
std::string OneNoteTune(const std::string& note) {
  return "zebrolux-tune\nspeed 31\n"
         "instrument 1 \"sine\"\n"
         "  modulator 20=21 40=3F 60=F0 80=00 E0=00\n"
         "  carrier   20=21 40=00 60=F0 80=00 E0=00\n"
         "  feedback 0\n  connection fm\n"
         "order 0\npattern 0\n00 " +
         note + " 01 ...\n";
}

// The sound's frequency from its rising zero crossings, over whole periods.
double MeasuredHz(const std::vector<int16_t>& samples, int rate) {
  std::vector<double> crossings;
  for (size_t i = 1; i < samples.size(); ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0)
      crossings.push_back(double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]));
  if (crossings.size() < 10) return 0;
  return double(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

TEST(TunePitch, NotesSoundAtEqualTemperamentFromA440) {
  struct Case {
    const char* name;
    int semitones_from_a4;
  };
  const Case cases[] = {{"A-4", 0}, {"C-4", -9}, {"C#4", -8}, {"B-3", -10}, {"E-5", 7}, {"C-5", 3}, {"A-2", -24}};
  testsupport::TempFolder dir("zeb-wav-test");
  for (const Case& c : cases) {
    Problems problems;
    std::vector<uint8_t> tune = ImportTune(OneNoteTune(c.name), "pitch.tune", problems);
    ASSERT_FALSE(problems.Failed()) << problems.Text();
    testsupport::BootMachine();
    pc::rt::ExitProc = nullptr;
    MasterVolume = 64;
    InstallTunePlayer();
    const pc::FarPtr at{0, 0x8000};
    std::memcpy(pc::Ptr(at), tune.data(), tune.size());
    ASSERT_EQ(PlayTune(at), 0);
    pc::PassTime(pc::TicksFromMs(300));  // past the attack
    std::string error;
    std::string wav = (dir / (std::string(c.name) + ".wav")).string();
    ASSERT_TRUE(pc::audio::StartWav(wav, error)) << error;
    pc::PassTime(pc::TicksFromMs(1000));
    pc::audio::StopWav();
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    pc::Shutdown();
    std::string bytes = testsupport::ReadWholeFile(wav);
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
      samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    double expected = 440.0 * std::pow(2.0, c.semitones_from_a4 / 12.0);
    EXPECT_NEAR(MeasuredHz(samples, pc::audio::kOutputHz), expected, expected * 0.01) << c.name;
  }
}

}  // namespace
}  // namespace zebbuild
