// zeb-artwork: draws an issue's presentation artwork from a parameter file (see docs/artwork.md).
// Usage: zeb-artwork PARAMETERS.toml OUTPUT_DIR — writes OUTPUT_DIR/effects.art, which the manifest names
// as `artwork`, and OUTPUT_DIR/cube.gif, the cube scene's picture in the scene's own palette.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <toml++/toml.h>
#include <vector>

#include "pc/host/quoted_name.h"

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
  return out.good() || Fail(pc::host::QuotedName(path.string()) + ": cannot be written");
}

}  // namespace

constexpr const char* kHelp =
    "Usage: zeb-artwork PARAMETERS.toml OUTPUT_DIR\n"
    "Draws an issue's presentation artwork: OUTPUT_DIR/effects.art (the manifest's artwork) and\n"
    "OUTPUT_DIR/cube.gif (the cube scene's picture). The parameters are described in artwork.md.\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return std::fputs(kHelp, stdout), 0;
    if (arg == "--version" || arg == "-V") return std::puts("zeb-artwork (Zebrolux) 0.1.0"), 0;
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "zeb-artwork: %s: unknown option\nTry 'zeb-artwork --help' for more information.\n",
                   pc::host::QuotedName(arg).c_str());
      return 2;
    }
    operands.push_back(arg);
  }
  if (operands.size() != 2) {
    std::fprintf(stderr,
                 "zeb-artwork: give PARAMETERS.toml and OUTPUT_DIR\nTry 'zeb-artwork --help' for more information.\n");
    return 2;
  }
  zebartwork::Parameters p;
  try {
    if (!ReadParameters(toml::parse_file(operands[0]), p)) return 1;
  } catch (const toml::parse_error& e) {
    Fail(pc::host::QuotedName(operands[0]) + ": " + std::string(e.description()));
    return 1;
  }
  std::filesystem::path dir = operands[1];
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  std::vector<uint8_t> gif =
      zebartwork::EngineGif(zebartwork::CubePicture(p), 320, 200, zebartwork::ScenePaletteFor(p));
  if (gif.empty()) return Fail("giflib could not write the cube picture"), 1;
  bool ok = WriteFile(dir / "effects.art", zebartwork::ArtworkFile(zebartwork::GenerateArtwork(p))) &&
            WriteFile(dir / "cube.gif", gif);
  return ok ? 0 : 1;
}
