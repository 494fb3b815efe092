// The GIF decoder against giflib on the same pictures. Our decoder writes into video memory as the
// magazine shows a picture: through the VESA window with its bank switches at 640x480, a plane at a time
// in the unchained mode at 320x240 (and at 640x480 halved, on a card without VESA), straight into mode
// 13h at 320x200; giflib decodes into its own buffer. The counter giflib_time_over_ours is above 1 when
// ours is faster; ms_per_picture is the stall a reader sees while a picture opens: the mode set, the
// file's reads and the decode, all that the picture display does before its fade begins. Both are of
// the fastest run of each, taken in turns. BM_PictureStall sets the 320x240 picture's stall beside the
// 320x200 one's.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/stage.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/host/guarded_memory.h"
#include "pc/runtime/files.h"
#include "program/pictures/pictures.h"

namespace {

// Title: soft gradients with a band of noise, long strings and short ones, as a drawn title picture has.
// Noise: every pixel random, where LZW codes dominate. Flat: wide bands of one colour, long strings.
enum Kind { kTitle, kNoise, kFlat };

std::vector<uint8_t> Picture(int w, int h, Kind kind) {
  std::vector<uint8_t> px(size_t(w) * h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t v = uint8_t((x / 3 + y / 2) & 0xFF);
      bool noisy = kind == kNoise || (kind == kTitle && y > h * 5 / 8 && y < h * 4 / 5);
      if (noisy) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
      }
      if (kind == kFlat) v = uint8_t(y / 16 * 7 + x / 64);
      px[size_t(y) * w + x] = v;
    }
  }
  return px;
}

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

std::vector<uint8_t> EncodeWithGiflib(const std::vector<uint8_t>& px, int w, int h) {
  std::vector<uint8_t> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, WriteToVector, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 3)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, false);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(&px[size_t(y) * w]), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return file;
}

struct MemoryReader {
  const std::vector<uint8_t>* file;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* to, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  size_t take = std::min(r->file->size() - r->pos, size_t(n));
  std::memcpy(to, r->file->data() + r->pos, take);
  r->pos += take;
  return int(take);
}

void GiflibDecode(const std::vector<uint8_t>& file) {
  MemoryReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  DGifSlurp(gif);
  benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
  DGifCloseFile(gif, &error);
}

const std::vector<uint8_t>& FileOf(int w, int h, Kind kind) {
  static std::map<std::tuple<int, int, int>, std::vector<uint8_t>> files;
  auto& file = files[{w, h, int(kind)}];
  if (file.empty()) file = EncodeWithGiflib(Picture(w, h, kind), w, h);
  return file;
}

void BM_Giflib640x480(benchmark::State& state) {
  for (auto _ : state) GiflibDecode(FileOf(640, 480, kTitle));
}
BENCHMARK(BM_Giflib640x480)->Unit(benchmark::kMillisecond);

// A picture on the host disk, open for the decoder on a booted machine.
struct OpenPicture {
  std::filesystem::path path;
  pc::rt::File file;
  const std::vector<uint8_t>* bytes = nullptr;

  bool Open(int w, int h, Kind kind, const std::string& tag) {
    bytes = &FileOf(w, h, kind);
    path = std::filesystem::temp_directory_path() / ("zeb-bench-" + std::to_string(::getpid()) + tag + ".gif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), long(bytes->size()));
    return pc::rt::Reset(file, path.string(), pc::rt::FileMode::kReadOnly);
  }
  bool Decode(pc::FarPtr buffer) {
    pc::rt::Seek(file, 0);
    return DecodeGif(file, uint32_t(bytes->size()), buffer, GifPaletteBlack) == GifOk;
  }
  ~OpenPicture() {
    if (file.IsOpen()) pc::rt::Close(file);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

void Boot(bool vesa) {
  pc::MachineConfig config;
  config.vesa = vesa;
  pc::Boot(config, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The two decoders take turns, and each keeps its fastest run: other work on a shared machine only ever
// adds time, and it then falls on both alike.
void TimeAgainstGiflib(benchmark::State& state, OpenPicture& picture, pc::FarPtr buffer) {
  double giflib_s = 1e9, ours_s = 1e9;
  for (auto _ : state) {
    auto start = Clock::now();
    GiflibDecode(*picture.bytes);
    auto middle = Clock::now();
    if (!picture.Decode(buffer)) state.SkipWithError("decode");
    auto end = Clock::now();
    giflib_s = std::min(giflib_s, Seconds(start, middle));
    ours_s = std::min(ours_s, Seconds(middle, end));
  }
  state.counters["giflib_time_over_ours"] = giflib_s / ours_s;
  state.counters["ms_per_picture"] = ours_s * 1e3;
}

// Arguments: width, height, kind, and whether the card offers VESA.
void BM_DecodeGif(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  Boot(state.range(3) != 0);
  pc::FarPtr buffer = DosAlloc(4096);
  {
    OpenPicture picture;
    if (!picture.Open(w, h, Kind(state.range(2)), "") || buffer.IsNull()) {
      state.SkipWithError("no file or no buffer");
    } else {
      TimeAgainstGiflib(state, picture, buffer);
    }
  }
  pc::Shutdown();
}
BENCHMARK(BM_DecodeGif)
    ->ArgNames({"w", "h", "kind", "vesa"})
    ->Args({640, 480, kTitle, 1})
    ->Args({640, 480, kNoise, 1})
    ->Args({640, 480, kFlat, 1})
    ->Args({320, 200, kTitle, 1})
    ->Args({320, 240, kTitle, 1})
    ->Args({640, 480, kTitle, 0})
    ->Unit(benchmark::kMillisecond);

// The unchained pictures on a host that cannot guard memory, as in a browser.
void BM_DecodeGifWithoutGuards(benchmark::State& state) {
  pc::host::DoWithoutGuards(true);
  BM_DecodeGif(state);
  pc::host::DoWithoutGuards(false);
}
BENCHMARK(BM_DecodeGifWithoutGuards)
    ->ArgNames({"w", "h", "kind", "vesa"})
    ->Args({320, 240, kTitle, 1})
    ->Args({640, 480, kTitle, 0})
    ->Unit(benchmark::kMillisecond);

// The title picture at 320x200 and at 320x240 opened in turns on one machine, each after the other as a
// reader going from one to the next would meet them: the stall of each, and the second's over the first's.
void BM_PictureStall(benchmark::State& state) {
  Boot(true);
  pc::FarPtr buffer = DosAlloc(4096);
  {
    OpenPicture low, tall;
    if (!low.Open(320, 200, kTitle, "-200") || !tall.Open(320, 240, kTitle, "-240") || buffer.IsNull()) {
      state.SkipWithError("no file or no buffer");
    } else {
      double low_s = 1e9, tall_s = 1e9;
      for (auto _ : state) {
        auto start = Clock::now();
        bool ok = low.Decode(buffer);
        auto middle = Clock::now();
        ok = tall.Decode(buffer) && ok;
        auto end = Clock::now();
        if (!ok) state.SkipWithError("decode");
        low_s = std::min(low_s, Seconds(start, middle));
        tall_s = std::min(tall_s, Seconds(middle, end));
      }
      state.counters["ms_320x200"] = low_s * 1e3;
      state.counters["ms_320x240"] = tall_s * 1e3;
      state.counters["320x240_over_320x200"] = tall_s / low_s;
    }
  }
  pc::Shutdown();
}
BENCHMARK(BM_PictureStall)->Unit(benchmark::kMillisecond);

}  // namespace
