// The presentation artwork, drawn from a few readable parameters: the letter images and the palette of
// the cube scene, the big font and the lettering colours of the title screen, the lens, and the cube
// scene's picture in that scene's palette. Colours are VGA components, 0..63.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zebartwork {

using Colour = std::array<int, 3>;

struct Gradient {
  Colour top, bottom, edge;  // the body from its top to its foot, and the outline round it
};

struct ProfilePoint {
  double radius, displacement;
};

struct Parameters {
  std::string letters = "ZEBROLUX ISSUE29";  // one character for each of the sixteen letter images
  Gradient letter_colours{{63, 63, 24}, {63, 14, 0}, {16, 0, 28}};
  std::array<Colour, 6> face_hues{{{63, 22, 16}, {20, 58, 20}, {18, 30, 63}, {63, 56, 12}, {56, 18, 60}, {14, 58, 60}}};
  Gradient title_colours{{63, 63, 63}, {18, 36, 63}, {0, 0, 12}};
  double lens_half_width = 40, lens_half_height = 35;  // the lens's outline, an ellipse
  // Displacement by distance from the lens's centre, joined by straight lines; none before the first.
  std::vector<ProfilePoint> lens_profile{{10, 0},   {12.4, 1},  {16.8, 2},  {21.4, 4},
                                         {26.1, 7}, {30.9, 11}, {39.5, 17}, {40, 20}};
};

// The block the engine carries (effects/artwork_layout.h), and the file that holds it.
std::vector<uint8_t> GenerateArtwork(const Parameters& p);
std::vector<uint8_t> ArtworkFile(const std::vector<uint8_t>& block);

// The 6400 displacements of the lens, dx * 80 + dy.
std::vector<int8_t> LensTableFor(const Parameters& p);

// The cube scene's picture: 320x200 palette indices into the scene palette (six dice faces in the cells
// the cube's faces show), and that palette.
std::vector<uint8_t> CubePicture(const Parameters& p);
std::array<uint8_t, 768> ScenePaletteFor(const Parameters& p);

// A GIF87a in the engine's own form (256-colour global table, the image right behind it), which the
// builder keeps byte for byte; empty when giflib fails.
std::vector<uint8_t> EngineGif(const std::vector<uint8_t>& indices, int width, int height,
                               const std::array<uint8_t, 768>& palette);

}  // namespace zebartwork
