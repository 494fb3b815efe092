#include "frontends/png/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/host/quoted_name.h"

namespace frontends {
namespace {
struct PngFailure {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart so that no local of the caller lives across libpng's longjmp.
bool Encode(png_structp png, png_infop info, std::FILE* file, int width, int height, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}
}  // namespace

bool WritePng(const std::string& path, const pc::vga::Frame& frame, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) {
    error = pc::host::QuotedName(path) + ": no frame to write (" + std::to_string(frame.width) + "x" + std::to_string(frame.height) + ")";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = pc::host::QuotedName(path) + ": " + std::strerror(errno);
    return false;
  }
  std::vector<png_byte> rgb(size_t(frame.width) * size_t(frame.height) * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t p = frame.pixels[i];
    rgb[i * 3 + 0] = png_byte(p >> 16);
    rgb[i * 3 + 1] = png_byte(p >> 8);
    rgb[i * 3 + 2] = png_byte(p);
  }
  std::vector<png_bytep> rows(size_t(frame.height));
  for (int y = 0; y < frame.height; ++y) rows[size_t(y)] = rgb.data() + size_t(y) * size_t(frame.width) * 3;

  PngFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && Encode(png, info, file, frame.width, frame.height, rows.data());
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  bool closed = std::fclose(file) == 0;
  if (!ok || !closed) std::remove(path.c_str());  // half a PNG is worse than none
  if (!ok) {
    error = path + ": " + (failure.message.empty() ? std::string("cannot make a PNG writer") : failure.message);
    return false;
  }
  if (!closed) {
    error = pc::host::QuotedName(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace frontends
