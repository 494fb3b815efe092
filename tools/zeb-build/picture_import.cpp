#include "tools/zeb-build/picture_import.h"

#include "tools/zeb-build/engine_gif_check.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zebbuild {
namespace {

constexpr const char* kShownSizes = "320x200, 320x240 or 640x480";

bool ShownSize(int width, int height) {
  return (width == 320 && height == 200) || (width == 320 && height == 240) || (width == 640 && height == 480);
}

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* to, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  size_t take = std::min(r->size - r->pos, size_t(n));
  std::memcpy(to, r->data + r->pos, take);
  r->pos += take;
  return int(take);
}

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
};

// The library has messages for its own error codes only; anything else must not become a null string.
std::string GifMessage(int code) {
  const char* message = GifErrorString(code);
  return message != nullptr ? message : "GIF error " + std::to_string(code);
}

struct CloseGif {
  void operator()(GifFileType* file) const {
    int ignored = 0;
    DGifCloseFile(file, &ignored);
  }
};

// The first image of a GIF, through its local or the global colour table. Its size is read from the image
// descriptor and judged before any pixel is: a damaged descriptor must not ask for gigabytes.
Decoded DecodeGifFile(const std::vector<uint8_t>& gif) {
  Decoded d;
  MemoryReader reader{gif.data(), gif.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> file(DGifOpen(&reader, ReadFromMemory, &error));
  if (!file) {
    d.error = GifMessage(error);
    return d;
  }
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  for (;;) {
    if (DGifGetRecordType(file.get(), &type) == GIF_ERROR) {
      d.error = GifMessage(file->Error);
      return d;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type == TERMINATE_RECORD_TYPE) {
      d.error = "no image in it";
      return d;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &code, &block) == GIF_ERROR) {
        d.error = GifMessage(file->Error);
        return d;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(file.get(), &block) == GIF_ERROR) {
          d.error = GifMessage(file->Error);
          return d;
        }
      }
    }
  }
  if (DGifGetImageDesc(file.get()) == GIF_ERROR) {
    d.error = GifMessage(file->Error);
    return d;
  }
  const GifImageDesc& desc = file->Image;
  d.width = desc.Width;
  d.height = desc.Height;
  if (!ShownSize(d.width, d.height)) return d;  // the caller names the size
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
  if (map == nullptr) {
    d.error = "it has no colour table";
    return d;
  }
  std::vector<uint8_t> indices(size_t(d.width) * size_t(d.height));
  std::vector<int> rows;
  if (desc.Interlace) {
    const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = first[pass]; y < d.height; y += step[pass]) rows.push_back(y);
  } else {
    for (int y = 0; y < d.height; ++y) rows.push_back(y);
  }
  for (int y : rows) {
    if (DGifGetLine(file.get(), &indices[size_t(y) * size_t(d.width)], d.width) == GIF_ERROR) {
      d.error = GifMessage(file->Error);
      return d;
    }
  }
  d.rgba.resize(indices.size() * 4);
  for (size_t i = 0; i < indices.size(); ++i) {
    int index = indices[i];
    GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
    d.rgba[i * 4] = c.Red;
    d.rgba[i * 4 + 1] = c.Green;
    d.rgba[i * 4 + 2] = c.Blue;
    d.rgba[i * 4 + 3] = 255;
  }
  return d;
}

Decoded DecodePng(const std::string& bytes) {
  Decoded d;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    d.error = image.message;
    return d;
  }
  image.format = PNG_FORMAT_RGBA;
  d.width = int(image.width);
  d.height = int(image.height);
  if (!ShownSize(d.width, d.height)) {  // the caller names the size; no memory asked for a wrong one
    png_image_free(&image);
    return d;
  }
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
    d.error = image.message;
    d.rgba.clear();
  }
  png_image_free(&image);
  // The engine has no transparency: what is see-through is shown over black.
  for (size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
    unsigned alpha = d.rgba[i + 3];
    for (int c = 0; c < 3; ++c) d.rgba[i + c] = uint8_t(d.rgba[i + c] * alpha / 255);
    d.rgba[i + 3] = 255;
  }
  return d;
}

struct FreeAttr {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct FreeImage {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct FreeResult {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

bool IsEngineGif(const std::vector<uint8_t>& gif) {
  if (gif.size() < 13 + 768 + 11) return false;
  if (std::memcmp(gif.data(), "GIF87a", 6) != 0 && std::memcmp(gif.data(), "GIF89a", 6) != 0) return false;
  if ((gif[10] & 0x87) != 0x87) return false;  // a global table of 256 entries
  size_t at = 13 + 768;
  if (gif[at] != 0x2C) return false;     // the image, with nothing before it
  if (gif[at + 9] & 0xC0) return false;  // a local colour table, or interlaced
  return gif[at + 10] == 8;
}

std::vector<uint8_t> ConvertToEngineGif(const std::vector<uint8_t>& rgba, int width, int height, int first_index) {
  std::unique_ptr<liq_attr, FreeAttr> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 256 - first_index);
  std::unique_ptr<liq_image, FreeImage> image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
  liq_result* raw_result = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw_result) != LIQ_OK) return {};
  std::unique_ptr<liq_result, FreeResult> result(raw_result);
  liq_set_dithering_level(result.get(), 1.0f);
  std::vector<uint8_t> indices(size_t(width) * height);
  if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) != LIQ_OK) return {};
  const liq_palette* palette = liq_get_palette(result.get());

  GifColorType colours[256] = {};
  for (unsigned i = 0; i < palette->count && first_index + i < 256; ++i) {
    colours[first_index + i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
  }
  for (uint8_t& index : indices) index = uint8_t(index + first_index);
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) return {};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, false);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) ok = EGifPutLine(gif, &indices[size_t(y) * width], width) == GIF_OK;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) out.clear();
  return out;
}

bool ImportPicture(const std::string& bytes, const std::string& name, const Where& where, Problems& problems,
                   std::vector<uint8_t>& out, int first_index) {
  bool gif = bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0;
  bool png = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  if (!gif && !png) {
    problems.Error(where, "'" + name + "' is neither a GIF nor a PNG file: pictures are made from GIF or PNG files");
    return false;
  }
  std::vector<uint8_t> file(bytes.begin(), bytes.end());
  Decoded decoded = gif ? DecodeGifFile(file) : DecodePng(bytes);
  if (decoded.error.empty() && !ShownSize(decoded.width, decoded.height)) {
    problems.Error(where, "'" + name + "' is " + SizeText(decoded.width, decoded.height) +
                              " pixels; the engine shows pictures of " + kShownSizes +
                              " pixels: resize it to one of these");
    return false;
  }
  if (!decoded.error.empty() || decoded.rgba.empty()) {
    problems.Error(where, "'" + name + "' cannot be read as a " + (gif ? "GIF" : "PNG") + " picture (" +
                              (decoded.error.empty() ? "no image in it" : decoded.error) + ")");
    return false;
  }
  // A GIF that looks like the engine's form but that its decoder would not read (an LZW stream with no
  // end code, say) is converted like any other.
  if (gif && IsEngineGif(file) && first_index == 0 && EngineGifProblem(file).empty()) {
    out = std::move(file);
    return true;
  }
  out = ConvertToEngineGif(decoded.rgba, decoded.width, decoded.height, first_index);
  if (out.empty()) {
    problems.Error(where, "'" + name + "' could not be converted to a 256-colour GIF");
    return false;
  }
  std::string problem = EngineGifProblem(out);
  if (!problem.empty()) {
    problems.Error(where, "'" + name + "' was converted, but the engine cannot read the result: " + problem);
    out.clear();
    return false;
  }
  return true;
}

}  // namespace zebbuild
