#include "gif_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace giftest {
namespace {

EncodeStats last_stats;

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int bits = 0;
  void Put(uint32_t code, int size) {
    acc |= code << bits;
    bits += size;
    while (bits >= 8) {
      bytes.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  void Flush() {
    if (bits > 0) bytes.push_back(uint8_t(acc));
    acc = 0;
    bits = 0;
  }
};

// The LZW encoder. Code sizes follow the decoder's side of the table: it defines an entry one code
// later than the encoder, and widens its codes when that entry reaches the limit.
std::vector<uint8_t> Lzw(const GifRecipe& recipe) {
  const int s = recipe.min_code_size;
  const uint32_t clear = 1u << s, end = clear + 1, first_free = clear + 2;
  std::vector<uint16_t> dict(4096 * 256);
  std::vector<uint32_t> stamp(4096 * 256, 0);
  uint32_t generation = 1;
  int size = s + 1;
  uint32_t limit = 1u << size;
  uint32_t enc_next = first_free, dec_next = first_free;
  int since_clear = 0;
  BitWriter out;
  last_stats = {};
  last_stats.max_code_size = size;

  auto emit = [&](uint32_t code) {
    out.Put(code, size);
    if (code == clear) {
      ++generation;
      size = s + 1;
      limit = 1u << size;
      enc_next = dec_next = first_free;
      since_clear = 0;
      ++last_stats.clears;
      return;
    }
    if (code == end) return;
    if (++since_clear >= 2) {
      if (dec_next < 4096) ++dec_next;
      if (dec_next >= limit && size < 12) {
        ++size;
        limit <<= 1;
        last_stats.max_code_size = std::max(last_stats.max_code_size, size);
      }
    }
  };

  std::vector<size_t> clears = recipe.clear_before;
  std::sort(clears.begin(), clears.end());
  size_t next_clear = 0;
  emit(clear);
  --last_stats.clears;
  const std::vector<uint8_t>& px = recipe.pixels;
  uint32_t cur = px.empty() ? 0 : px[0];
  for (size_t i = 1; i < px.size(); ++i) {
    if (next_clear < clears.size() && clears[next_clear] == i) {
      ++next_clear;
      emit(cur);
      emit(clear);
      cur = px[i];
      continue;
    }
    uint32_t p = px[i];
    size_t key = size_t(cur) * 256 + p;
    if (stamp[key] == generation) {
      cur = dict[key];
      continue;
    }
    emit(cur);
    if (enc_next < 4096) {
      stamp[key] = generation;
      dict[key] = uint16_t(enc_next++);
      if (enc_next == 4096) last_stats.table_filled = true;
    } else if (recipe.clear_when_full) {
      emit(clear);
    }
    cur = p;
  }
  if (!px.empty()) emit(cur);
  if (recipe.end_code) emit(end);
  out.Flush();
  return out.bytes;
}

void Word(std::vector<uint8_t>& f, int v) {
  f.push_back(uint8_t(v));
  f.push_back(uint8_t(v >> 8));
}

struct MemoryReader {
  const std::vector<uint8_t>* file;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* to, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  size_t left = r->file->size() - r->pos;
  size_t take = std::min(left, size_t(n));
  std::memcpy(to, r->file->data() + r->pos, take);
  r->pos += take;
  return int(take);
}

}  // namespace

std::vector<uint8_t> TestPalette(int colour_bits) {
  int entries = 1 << colour_bits;
  std::vector<uint8_t> pal(size_t(entries) * 3);
  for (int i = 0; i < entries; ++i) {
    pal[i * 3] = uint8_t((i & 63) << 2);
    pal[i * 3 + 1] = uint8_t(((i >> 6) * 21) << 2);
    pal[i * 3 + 2] = uint8_t(((i * 7 + 3) & 63) << 2);
  }
  return pal;
}

std::vector<uint8_t> EncodeGif(const GifRecipe& recipe) {
  std::vector<uint8_t> f(recipe.signature.begin(), recipe.signature.end());
  Word(f, recipe.width);
  Word(f, recipe.height);
  f.push_back(uint8_t((recipe.global_table ? 0x80 : 0) | 0x70 | (recipe.colour_bits - 1)));
  f.push_back(0);
  f.push_back(0);
  if (recipe.global_table) {
    std::vector<uint8_t> pal = recipe.palette.empty() ? TestPalette(recipe.colour_bits) : recipe.palette;
    pal.resize(size_t(3) << recipe.colour_bits);
    f.insert(f.end(), pal.begin(), pal.end());
  }
  f.insert(f.end(), recipe.before_image.begin(), recipe.before_image.end());
  f.push_back(0x2C);
  Word(f, 0);
  Word(f, 0);
  Word(f, recipe.width);
  Word(f, recipe.height);
  f.push_back(recipe.interlaced ? 0x40 : 0x00);
  f.push_back(uint8_t(recipe.min_code_size));
  std::vector<uint8_t> data = Lzw(recipe);
  std::vector<size_t> targets = recipe.length_bytes_at;
  std::sort(targets.begin(), targets.end());
  size_t at = 0;
  while (at < data.size()) {
    size_t pos = f.size();
    size_t block = std::min<size_t>(255, data.size() - at);
    for (size_t t : targets) {
      if (t > pos + 1 && t < pos + 1 + block) {
        block = t - pos - 1;
        break;
      }
    }
    f.push_back(uint8_t(block));
    f.insert(f.end(), data.begin() + long(at), data.begin() + long(at + block));
    at += block;
  }
  f.push_back(0);
  f.push_back(0x3B);
  return f;
}

std::vector<size_t> LengthBytes(const std::vector<uint8_t>& file) {
  std::vector<size_t> at;
  size_t pos = 13;
  if (file[10] & 0x80) pos += size_t(3) << ((file[10] & 7) + 1);
  pos += 10 + 1;  // image descriptor, minimum code size
  while (pos < file.size()) {
    at.push_back(pos);
    if (file[pos] == 0) break;
    pos += 1 + file[pos];
  }
  return at;
}

EncodeStats LastEncodeStats() { return last_stats; }

std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& file, int* width, int* height) {
  MemoryReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (gif == nullptr) return {};
  std::vector<uint8_t> pixels;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    size_t n = size_t(image.ImageDesc.Width) * image.ImageDesc.Height;
    pixels.assign(image.RasterBits, image.RasterBits + n);
    if (width) *width = image.ImageDesc.Width;
    if (height) *height = image.ImageDesc.Height;
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

std::vector<uint8_t> NoisePixels(int width, int height, uint32_t seed, int colours) {
  std::vector<uint8_t> px(size_t(width) * height);
  uint32_t x = seed * 2654435761u + 7;
  for (uint8_t& p : px) {
    x = x * 1664525u + 1013904223u;
    p = uint8_t((x >> 13) % uint32_t(colours));
  }
  return px;
}

std::vector<uint8_t> BandPixels(int width, int height, uint32_t seed) {
  std::vector<uint8_t> px(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      px[size_t(y) * width + x] = uint8_t((x / 7 + y / 5 + seed) ^ ((x * y) >> 9));
    }
  }
  return px;
}

}  // namespace giftest
