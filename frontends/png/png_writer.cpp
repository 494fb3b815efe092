#include "frontends/png/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/host/quoted_name.h"

// A screenshot is one RGB image written once: the file format's few chunks are laid out here and only
// the compression comes from zlib, so the engine carries no PNG reader, no colour transforms and no
// inflate it never runs.
namespace frontends {
namespace {

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
  PutBig32(out, uint32_t(size));
  size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBig32(out, uint32_t(crc32(0, out.data() + type_at, uInt(out.size() - type_at))));
}

// Each row goes out with the Sub filter (each byte less the one a pixel before), which shrinks the flat
// runs and gradients of a screen; the file reads back to the same pixels whatever the filter.
bool Compress(const pc::vga::Frame& frame, std::vector<uint8_t>& out, std::string& why) {
  size_t row_bytes = size_t(frame.width) * 3 + 1;
  std::vector<uint8_t> raw(row_bytes * size_t(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* row = raw.data() + size_t(y) * row_bytes;
    row[0] = 1;
    uint32_t before = 0;
    for (int x = 0; x < frame.width; ++x) {
      uint32_t p = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
      row[1 + x * 3 + 0] = uint8_t((p >> 16) - (before >> 16));
      row[1 + x * 3 + 1] = uint8_t((p >> 8) - (before >> 8));
      row[1 + x * 3 + 2] = uint8_t(p - before);
      before = p;
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  out.resize(size);
  int result = compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) {
    why = result == Z_MEM_ERROR ? "out of memory" : "cannot compress the picture";
    return false;
  }
  out.resize(size);
  return true;
}

std::vector<uint8_t> PngFile(const pc::vga::Frame& frame, const std::vector<uint8_t>& compressed) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(frame.width));
  PutBig32(header, uint32_t(frame.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, deflate, filtered rows, not interlaced
  PutChunk(file, "IHDR", header.data(), header.size());
  PutChunk(file, "IDAT", compressed.data(), compressed.size());
  PutChunk(file, "IEND", nullptr, 0);
  return file;
}

}  // namespace

bool WritePng(const std::string& path, const pc::vga::Frame& frame, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) {
    error = pc::host::QuotedName(path) + ": no frame to write (" + std::to_string(frame.width) + "x" +
            std::to_string(frame.height) + ")";
    return false;
  }
  std::vector<uint8_t> compressed;
  std::string why;
  if (!Compress(frame, compressed, why)) {
    error = pc::host::QuotedName(path) + ": " + why;
    return false;
  }
  std::vector<uint8_t> bytes = PngFile(frame, compressed);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = pc::host::QuotedName(path) + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int write_errno = errno;
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());  // half a PNG is worse than none
    error = pc::host::QuotedName(path) + ": " + std::strerror(written ? errno : write_errno);
    return false;
  }
  return true;
}

}  // namespace frontends
