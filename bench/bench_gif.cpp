// The GIF decoder against giflib on the same 640x480 picture. Our decoder writes through the VESA
// window into video memory, bank switches included, as the magazine shows a title picture; giflib
// decodes into its own buffer. The counter giflib_time_over_ours is above 1 when ours is faster.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/stage.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "program/pictures/pictures.h"

namespace {

// Soft gradients with a band of noise: long strings and short ones, as a drawn title picture has.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> px(640 * 480);
  uint32_t seed = 12345;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint8_t v = uint8_t((x / 3 + y / 2) & 0xFF);
      if (y > 300 && y < 380) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
      }
      px[size_t(y) * 640 + x] = v;
    }
  }
  return px;
}

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

std::vector<uint8_t> EncodeWithGiflib(const std::vector<uint8_t>& px) {
  std::vector<uint8_t> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, WriteToVector, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 3)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, false);
  EGifPutScreenDesc(gif, 640, 480, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, 640, 480, false, nullptr);
  for (int y = 0; y < 480; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(&px[size_t(y) * 640]), 640);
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

const std::vector<uint8_t>& TheFile() {
  static std::vector<uint8_t> file = EncodeWithGiflib(Picture());
  return file;
}

double GiflibSecondsPerDecode() {
  constexpr int kRuns = 30;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) GiflibDecode(TheFile());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_Giflib640x480(benchmark::State& state) {
  for (auto _ : state) GiflibDecode(TheFile());
}
BENCHMARK(BM_Giflib640x480)->Unit(benchmark::kMillisecond);

void BM_DecodeGif640x480Vesa(benchmark::State& state) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
  const std::vector<uint8_t>& bytes = TheFile();
  auto path = std::filesystem::temp_directory_path() / ("zeb-bench-" + std::to_string(::getpid()) + ".gif");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  pc::rt::File file;
  pc::FarPtr buffer = DosAlloc(4096);
  if (!pc::rt::Reset(file, path.string(), pc::rt::FileMode::kReadOnly) || buffer.IsNull()) {
    state.SkipWithError("no file or no buffer");
    pc::Shutdown();
    return;
  }
  double giflib_s = GiflibSecondsPerDecode();
  auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    pc::rt::Seek(file, 0);
    if (DecodeGif(file, uint32_t(bytes.size()), buffer, GifPaletteBlack) != GifOk) state.SkipWithError("decode");
    ++runs;
  }
  double ours_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  state.counters["giflib_time_over_ours"] = giflib_s / ours_s;
  pc::rt::Close(file);
  pc::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_DecodeGif640x480Vesa)->Unit(benchmark::kMillisecond);

}  // namespace
