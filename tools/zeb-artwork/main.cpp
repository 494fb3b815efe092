// zeb-artwork: draws an issue's presentation artwork from a parameter file (see docs/artwork.md).
// Usage: zeb-artwork PARAMETERS.toml OUTPUT_DIR — writes OUTPUT_DIR/effects.art, which the manifest names
// as `artwork`, and OUTPUT_DIR/cube.gif, the cube scene's picture in the scene's own palette.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <toml++/toml.h>

#include "tools/zeb-artwork/artwork_generator.h"

namespace {

using zebartwork::Colour;

bool Fail(const std::string& message) {
  std::fprintf(stderr, "zeb-artwork: %s\n", message.c_str());
  return false;
}

bool ReadColour(const toml::node_view<const toml::node>& node, const std::string& what, Colour& out) {
  if (!node) return true;
  const toml::array* a = node.as_array();
  if (a == nullptr || a->size() != 3) return Fail(what + ": give three numbers 0..63, [red, green, blue]");
  for (size_t k = 0; k < 3; ++k) {
    std::optional<int64_t> v = (*a)[k].value<int64_t>();
    if (!v || *v < 0 || *v > 63) return Fail(what + ": each component is a whole number 0..63");
    out[k] = int(*v);
  }
  return true;
}

bool ReadGradient(const toml::table& t, const std::string& section, zebartwork::Gradient& g) {
  return ReadColour(t[section]["top"], section + ".top", g.top) &&
         ReadColour(t[section]["bottom"], section + ".bottom", g.bottom) &&
         ReadColour(t[section]["edge"], section + ".edge", g.edge);
}

bool ReadParameters(const toml::table& t, zebartwork::Parameters& p) {
  if (auto text = t["letters"]["text"].value<std::string>()) {
    if (text->size() != 16) return Fail("letters.text: give exactly sixteen characters, one for each letter image");
    p.letters = *text;
  }
  if (!ReadGradient(t, "letters", p.letter_colours) || !ReadGradient(t, "title", p.title_colours)) return false;
  if (const toml::array* hues = t["cube"]["hues"].as_array()) {
    if (hues->size() != 6) return Fail("cube.hues: give six colours, one for each face");
    for (size_t f = 0; f < 6; ++f)
      if (!ReadColour(toml::node_view<const toml::node>((*hues)[f]), "cube.hues", p.face_hues[f])) return false;
  }
  if (const toml::array* outline = t["lens"]["outline"].as_array()) {
    auto w = outline->size() == 2 ? (*outline)[0].value<double>() : std::nullopt;
    auto h = outline->size() == 2 ? (*outline)[1].value<double>() : std::nullopt;
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 40 || *h > 40)
      return Fail("lens.outline: give [half-width, half-height], each above 0 and at most 40");
    p.lens_half_width = *w;
    p.lens_half_height = *h;
  }
  if (const toml::array* profile = t["lens"]["profile"].as_array()) {
    p.lens_profile.clear();
    double last = -1;
    for (const toml::node& point : *profile) {
      const toml::array* pair = point.as_array();
      auto r = pair && pair->size() == 2 ? (*pair)[0].value<double>() : std::nullopt;
      auto d = pair && pair->size() == 2 ? (*pair)[1].value<double>() : std::nullopt;
      if (!r || !d || *r < last || *d < 0 || *d > 20)
        return Fail("lens.profile: give [radius, displacement] pairs, radii rising, displacements 0..20");
      last = *r;
      p.lens_profile.push_back({*r, *d});
    }
  }
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out.good() || Fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zeb-artwork PARAMETERS.toml OUTPUT_DIR\n");
    return 2;
  }
  zebartwork::Parameters p;
  try {
    if (!ReadParameters(toml::parse_file(argv[1]), p)) return 1;
  } catch (const toml::parse_error& e) {
    Fail(std::string(argv[1]) + ": " + std::string(e.description()));
    return 1;
  }
  std::filesystem::path dir = argv[2];
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  std::vector<uint8_t> gif = zebartwork::EngineGif(zebartwork::CubePicture(p), 320, 200, zebartwork::ScenePaletteFor(p));
  if (gif.empty()) return Fail("giflib could not write the cube picture"), 1;
  bool ok = WriteFile(dir / "effects.art", zebartwork::ArtworkFile(zebartwork::GenerateArtwork(p))) &&
            WriteFile(dir / "cube.gif", gif);
  return ok ? 0 : 1;
}
