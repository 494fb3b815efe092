// The GIF decoder against giflib on the same pictures. Our decoder writes into video memory as the
// magazine shows a picture: through the VESA window with its bank switches at 640x480, a plane at a time
// in the unchained mode at 320x240 (and at 640x480 halved, on a card without VESA), straight into mode
// 13h at 320x200; giflib decodes into its own buffer. The counter giflib_time_over_ours is above 1 when
// ours is faster; ms_per_picture is the stall a reader sees while a picture opens. Both are of the fastest
// run of each, taken in turns.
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

// Arguments: width, height, kind, and whether the card offers VESA.
void BM_DecodeGif(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  Kind kind = Kind(state.range(2));
  pc::MachineConfig config;
  config.vesa = state.range(3) != 0;
  pc::Boot(config, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
  const std::vector<uint8_t>& bytes = FileOf(w, h, kind);
  auto path = std::filesystem::temp_directory_path() / ("zeb-bench-" + std::to_string(::getpid()) + ".gif");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  pc::rt::File file;
  pc::FarPtr buffer = DosAlloc(4096);
  if (!pc::rt::Reset(file, path.string(), pc::rt::FileMode::kReadOnly) || buffer.IsNull()) {
    state.SkipWithError("no file or no buffer");
    pc::Shutdown();
    return;
  }
  // The two decoders take turns, and each keeps its fastest run: other work on a shared machine only
  // ever adds time, and it then falls on both alike.
  using Clock = std::chrono::steady_clock;
  double giflib_s = 1e9, ours_s = 1e9;
  for (auto _ : state) {
    auto start = Clock::now();
    GiflibDecode(bytes);
    auto middle = Clock::now();
    pc::rt::Seek(file, 0);
    if (DecodeGif(file, uint32_t(bytes.size()), buffer, GifPaletteBlack) != GifOk) state.SkipWithError("decode");
    auto end = Clock::now();
    giflib_s = std::min(giflib_s, std::chrono::duration<double>(middle - start).count());
    ours_s = std::min(ours_s, std::chrono::duration<double>(end - middle).count());
  }
  state.counters["giflib_time_over_ours"] = giflib_s / ours_s;
  state.counters["ms_per_picture"] = ours_s * 1e3;
  pc::rt::Close(file);
  pc::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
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

}  // namespace
