// The warnings for what an editor would otherwise only meet on the built issue: sounds that clip or
// click, a rotozoom picture whose colour 0 is light, control codes in a text.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "support/build_fixture.h"
#include "tools/zeb-build/content_checks.h"
#include "tools/zeb-build/picture_import.h"

namespace zebbuild {
namespace {

// Samples per second of the waves made here; the times in the expected messages depend on it.
constexpr double kRate = 11025;

// Samples in the engine's form from a wave of -1..1 (clipped there, as a recorder would).
std::vector<uint8_t> Samples(double seconds, const std::function<double(double)>& wave) {
  // The count is cut down to a whole number: 0.3 s gives 3307 samples.
  std::vector<uint8_t> out;
  for (size_t i = 0; i < size_t(seconds * kRate); ++i) {
    // A wave at 1.0 scales to 128, which a signed byte can't hold and would turn into -128, so it
    // is limited to 127; -1.0 fits as -128. The signed value is kept in an unsigned byte with the
    // same bits.
    long v = std::lround(std::clamp(wave(double(i) / kRate), -1.0, 1.0) * 128.0);
    out.push_back(uint8_t(int8_t(std::clamp(v, -128L, 127L))));
  }
  return out;
}

// Rises from 0 over the first 10 ms and falls back to 0 over the last 20 ms, so that neither end
// of a wave counts as a jump.
double Faded(double t, double seconds) { return std::min({1.0, t / 0.01, (seconds - t) / 0.02}); }

// Runs one check against an empty Problems and returns what it reported, "" if nothing. It also
// holds every check to warnings, since an error would stop a build.
std::string Warnings(const std::function<void(Problems&)>& check) {
  Problems problems;
  check(problems);
  EXPECT_FALSE(problems.Failed()) << "a warning, never an error";
  return problems.Text();
}

TEST(ContentChecks, SoundsThatClipOrClickAreNamedAndCleanOnesPass) {
  const double kPi = 3.14159265358979323846;
  // Captures by value, because the returned wave outlives the call's f and level.
  auto sine = [&](double f, double level) { return [=](double t) { return level * std::sin(2 * kPi * f * t); }; };
  // The level 127.4 / 128 rounds to 127, so that wave touches full scale without being cut flat.
  // The second note starts after silence from 0.1 to 0.15 s, hence the expected 0.150. In the tone
  // that is cut off, 0.0025 s is a quarter period of 100 Hz, which puts the cut at 0.1 s on a
  // crest, at level 0.6.
  struct Case {
    const char* what;
    std::vector<uint8_t> samples;
    const char* warning;  // nullptr: none
  } cases[] = {
      {"a faded sine", Samples(0.3, [&](double t) { return Faded(t, 0.3) * sine(440, 0.9)(t); }), nullptr},
      {"one peak just at full scale", Samples(0.3, [&](double t) { return Faded(t, 0.3) * sine(440, 127.4 / 128)(t); }),
       nullptr},
      {"a sine driven past full scale", Samples(0.3, [&](double t) { return Faded(t, 0.3) * sine(110, 1.6)(t); }),
       "samples are clipped at full scale"},
      {"a square that starts at once",
       Samples(0.2, [](double t) { return std::fmod(t * 110, 1.0) < 0.5 ? 0.35 : -0.35; }),
       "starts with a jump at 0.000 s"},
      {"a second note straight out of silence",
       Samples(0.3,
               [&](double t) { return t < 0.1    ? Faded(t, 0.1) * sine(220, 0.5)(t)
                                      : t < 0.15 ? 0
                                                 : 0.4 * (t < 0.25); }),
       "starts with a jump at 0.150 s"},
      {"a tone cut off before a pause",
       Samples(0.3, [&](double t) { return t < 0.1 ? std::min(1.0, t / 0.01) * sine(100, 0.6)(t + 0.0025) : 0; }),
       "stops with a jump"},
      {"a click that starts softly and dies away",
       Samples(0.03, [](double t) { return 0.2 * std::exp(-t / 0.005) * std::sin(t * 9000); }), nullptr},
  };
  for (const Case& c : cases) {
    std::string text = Warnings([&](Problems& p) { WarnSoundFaults(c.samples, "effect", {"fx.wav", 3, 0}, p); });
    if (c.warning == nullptr) {
      EXPECT_EQ(text, "") << c.what;
    } else {
      EXPECT_NE(text.find(c.warning), std::string::npos) << c.what << ": " << text;
      // rfind from position 0 succeeds only when the text begins with this. The column is 0 in the
      // position passed in, so the message shows the line alone.
      EXPECT_EQ(text.rfind("fx.wav:3: warning: effect: ", 0), 0u) << c.what << ": " << text;
    }
  }
}

TEST(ContentChecks, ARotozoomPictureWarnsOfALightColourZeroOnly) {
  struct Case {
    uint8_t r, g, b;
    bool warned;
  } cases[] = {{0, 0, 0, false}, {40, 40, 56, false}, {0xFF, 0xD2, 0x5A, true}, {0, 200, 0, true}};
  for (const Case& c : cases) {
    // Just the start of a GIF: 64 + 256 * 1 = 320 wide, 200 high, and colour 0 at byte 13. The
    // flags announce a table of 256 colours but two follow, enough for a check of the first one.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 64, 1, 200, 0, 0xF7, 0, 0, c.r, c.g, c.b, 9, 9, 9};
    std::string text = Warnings([&](Problems& p) { WarnLightColourZero(gif, "intro_picture_b", {"m.toml", 7, 0}, p); });
    EXPECT_EQ(!text.empty(), c.warned) << int(c.r) << "," << int(c.g) << "," << int(c.b) << ": " << text;
  }
}

TEST(ContentChecks, ControlCodesInATextAreCountedAndTheFirstIsPlaced) {
  std::vector<uint8_t> cells(3 * 160, 0);
  // The attribute 07h would itself be a control code if read as a character, so this also shows
  // that only the character bytes are examined.
  for (size_t k = 0; k < cells.size(); k += 2) cells[k + 1] = 0x07;
  EXPECT_EQ(Warnings([&](Problems& p) {
              WarnControlCodes(cells, "article", {"a.ans", 0, 0}, p);
            }),
            "")
      << "NUL is a blank, not a code";
  // Zero-based row 1, column 4 is cell 84, byte 168; the message counts both from 1, giving row 2,
  // column 5. The code in the third row only raises the count to 2.
  cells[(1 * 80 + 4) * 2] = 0x1A;
  cells[(2 * 80 + 0) * 2] = 0x01;
  std::string text = Warnings([&](Problems& p) { WarnControlCodes(cells, "article", {"a.ans", 0, 0}, p); });
  EXPECT_EQ(text.rfind("a.ans: warning: article: 2 cells hold a control code (the first 1Ah in row 2, column 5)", 0),
            0u)
      << text;
}

// The checks run where the builder imports: a clipped WAV, a text whose arrow becomes 1Ah, a rotozoom
// picture with a light colour 0.
TEST(ContentChecks, TheBuilderWarnsWhereItImportsAndStillBuilds) {
  IssueFolder folder("checks");
  SF_INFO info{};
  info.samplerate = 11025;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(folder.Path("loud.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<double> loud;
  // A sine of twice full scale cut at 1.0, so its crests are flat; the first 200 samples ramp up
  // to keep the start soft.
  for (int i = 0; i < 4000; ++i)
    loud.push_back(std::clamp(2.0 * std::sin(i * 0.06), -1.0, 1.0) * std::min(1.0, i / 200.0));
  sf_writef_double(f, loud.data(), sf_count_t(loud.size()));
  // The file has to be closed before the build, since libsndfile completes the WAV header on
  // closing.
  sf_close(f);
  // The three bytes are the arrow U+2192 in UTF-8. It follows the six characters of "Press ", so
  // the warning places it in column 7.
  folder.Write("arrow.txt", "Press \xE2\x86\x92 to go on.\n");
  std::vector<uint8_t> yellow;
  for (int i = 0; i < 320 * 200; ++i) yellow.insert(yellow.end(), {0xFF, 0xFF, 0x00, 0xFF});
  std::vector<uint8_t> gif = ConvertToEngineGif(yellow, 320, 200);
  ASSERT_FALSE(gif.empty());
  folder.Write("roto.gif", std::string(gif.begin(), gif.end()));
  // The sound line goes to the table kSmallIssue ends in, so it has to stand before the new
  // [[menu.left]] header.
  std::string manifest = std::string(kSmallIssue) +
                         "sound_before = \"loud.wav\"\n"
                         "[[menu.left]]\nkind = \"article\"\nfile = \"arrow.txt\"\n";
  // A TOML key belongs to the nearest header above it, so this one goes in ahead of [menu] and not
  // at the end.
  manifest.insert(manifest.find("[menu]"), "intro_picture_b = \"roto.gif\"\n");
  Problems problems;
  folder.Build(manifest, problems, true);
  const std::string text = problems.Text();
  EXPECT_NE(text.find("('loud.wav'): "), std::string::npos) << text;
  EXPECT_NE(text.find("clipped at full scale"), std::string::npos) << text;
  EXPECT_NE(text.find("('arrow.txt'): 1 cell holds a control code (the first 1Ah in row 1, column 7)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("intro_picture_b: colour 0 of the rotozoom's picture is #FFFF00"), std::string::npos) << text;
}

}  // namespace
}  // namespace zebbuild
