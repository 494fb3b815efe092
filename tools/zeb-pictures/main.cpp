// zeb-pictures: draws the sample issue's pictures as PNG files, the rotozoom's as an engine GIF. Everything
// here is drawn by this code at build time (gradients, stripes, shapes and the ROM font's letters), so the
// issue ships no image made elsewhere. Usage: zeb-pictures OUTPUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontends/png/png_writer.h"
#include "pc/chips/vga/fonts/fonts.h"
#include "tools/zeb-build/picture_import.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

uint32_t Pack(Rgb c) {
  auto k = [](double v) { return uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  return k(c.r) << 16 | k(c.g) << 8 | k(c.b);
}

struct Canvas {
  pc::vga::Frame frame;
  Canvas(int w, int h) {
    frame.width = w;
    frame.height = h;
    frame.pixels.assign(size_t(w) * h, 0);
  }
  int W() const { return frame.width; }
  int H() const { return frame.height; }
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < W() && y < H()) frame.pixels[size_t(y) * W() + x] = Pack(c);
  }
  void Fill(const std::function<Rgb(int, int)>& colour) {
    for (int y = 0; y < H(); ++y) {
      for (int x = 0; x < W(); ++x) Set(x, y, colour(x, y));
    }
  }
  void Disc(double cx, double cy, double radius, Rgb c) {
    for (int y = int(cy - radius); y <= int(cy + radius); ++y) {
      for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Set(x, y, c);
      }
    }
  }
  void Box(int x1, int y1, int x2, int y2, Rgb c) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) Set(x, y, c);
    }
  }
  // Text in the ROM's 8x8 letters, each dot a scale x scale square, with a drop shadow.
  void Text(const std::string& text, int x, int y, int scale, Rgb top, Rgb bottom, bool shadow = true) {
    const uint8_t* font = pc::fonts::Font8x8();
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
      int offset = pass == 0 ? std::max(1, scale / 2) : 0;
      for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = font + uint8_t(text[i]) * 8;
        for (int row = 0; row < 8; ++row) {
          for (int col = 0; col < 8; ++col) {
            if (!(glyph[row] & (0x80 >> col))) continue;
            Rgb c = pass == 0 ? Rgb{0, 0, 0} : Mix(top, bottom, row / 7.0);
            int px = x + int(i) * 8 * scale + col * scale + offset, py = y + row * scale + offset;
            Box(px, py, px + scale - 1, py + scale - 1, c);
          }
        }
      }
    }
  }
  void CentredText(const std::string& text, int y, int scale, Rgb top, Rgb bottom) {
    Text(text, (W() - int(text.size()) * 8 * scale) / 2, y, scale, top, bottom);
  }
};

// A small deterministic generator, so every build draws the same pictures.
struct Random {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  }
};

constexpr double kPi = 3.14159265358979323846;

Canvas Title() {
  Canvas c(640, 480);
  Rgb top{20, 10, 70}, middle{220, 90, 60}, low{250, 200, 90};
  c.Fill([&](int, int y) { return y < 240 ? Mix(top, middle, y / 240.0) : Mix(middle, low, (y - 240) / 240.0); });
  c.Disc(470, 250, 90, {255, 230, 140});
  // Zebra stripes over the ground: black and white bands that follow a slow wave.
  for (int y = 300; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      double wave = std::sin(x / 57.0 + y / 41.0) * 18 + x * 0.35 + y * 0.9;
      bool dark = std::fmod(wave, 36.0) < 17.0;
      double fade = (y - 300) / 180.0;
      c.Set(x, y, dark ? Mix({60, 40, 50}, {5, 5, 10}, fade) : Mix({255, 220, 180}, {250, 250, 245}, fade));
    }
  }
  c.CentredText("ZEBROLUX", 60, 9, {255, 255, 255}, {120, 200, 255});
  c.CentredText("THE MAGAZINE ON A DISK", 150, 3, {255, 240, 200}, {255, 170, 90});
  c.CentredText("ISSUE 29", 200, 4, {255, 255, 160}, {255, 120, 40});
  return c;
}

Canvas Closing() {
  Canvas c(640, 480);
  c.Fill([](int, int y) { return Mix({0, 0, 20}, {40, 20, 90}, y / 480.0); });
  Random rnd{29};
  for (int i = 0; i < 400; ++i) {
    int x = int(rnd.Next() * 640), y = int(rnd.Next() * 360);
    double b = 120 + rnd.Next() * 135;
    c.Set(x, y, {b, b, b * 0.9 + 20});
  }
  c.Disc(140, 120, 60, {230, 230, 210});
  c.Disc(165, 105, 55, Mix({0, 0, 20}, {40, 20, 90}, 105 / 480.0));
  for (int y = 360; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      double hill = 380 + std::sin(x / 90.0) * 25 + std::sin(x / 23.0) * 6;
      if (y > hill) c.Set(x, y, Mix({20, 40, 30}, {5, 10, 8}, (y - hill) / 100.0));
    }
  }
  c.CentredText("THANK YOU", 200, 7, {255, 255, 255}, {160, 160, 255});
  c.CentredText("SEE YOU IN ISSUE 30", 280, 3, {255, 220, 120}, {255, 140, 60});
  return c;
}

// The rotozoom's picture. The scene spins its middle 256 columns as a texture that repeats every 256
// texels, with black bands above and below the 200 rows; so the pattern repeats every 64 columns from
// column 32 on, and fades to black at the top and bottom edges, and the tiles meet without a seam.
Canvas Intro() {
  Canvas c(320, 200);
  c.Fill([](int x, int y) {
    const double u = (x - 32) * 2 * kPi / 64, v = y * 2 * kPi / 50;
    const double stripe = std::sin(u + std::sin(v) * 1.4);
    const double t = 0.5 + 0.5 * std::sin(u * 0.5 + v * 0.5 + stripe);
    Rgb zebra = stripe > 0 ? Mix({250, 245, 230}, {255, 200, 120}, t) : Mix({25, 15, 40}, {90, 30, 110}, t);
    const double edge = std::fmin(1.0, std::fmin(y, 199 - y) / 24.0);
    return Mix({0, 0, 0}, zebra, edge);
  });
  c.Disc(160, 100, 44, {20, 10, 40});
  c.Disc(160, 100, 40, {255, 210, 90});
  c.CentredText("ZEB", 88, 3, {40, 10, 60}, {120, 30, 90});
  return c;
}

// The closing picture of the sample issue, 320x200 so that the lens glides over it.
Canvas Goodbye() {
  Canvas c(320, 200);
  c.Fill([](int, int y) { return Mix({0, 0, 30}, {70, 30, 110}, y / 200.0); });
  Random rnd{30};
  for (int i = 0; i < 160; ++i) {
    int x = int(rnd.Next() * 320), y = int(rnd.Next() * 140);
    double b = 140 + rnd.Next() * 115;
    c.Set(x, y, {b, b, b * 0.9 + 20});
  }
  for (int y = 140; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      double hill = 150 + std::sin(x / 40.0) * 10 + std::sin(x / 11.0) * 3;
      if (y > hill) c.Set(x, y, Mix({30, 60, 40}, {5, 10, 8}, (y - hill) / 50.0));
    }
  }
  // Zebra stripes across the sky, for the lens to bend.
  for (int y = 20; y < 130; ++y)
    for (int x = 0; x < 320; ++x)
      if (std::fmod(x * 0.5 + y + std::sin(x / 25.0) * 8, 24.0) < 3) c.Set(x, y, {120, 90, 170});
  c.Disc(250, 45, 22, {240, 235, 210});
  c.CentredText("THANK YOU", 64, 4, {255, 255, 255}, {160, 160, 255});
  c.CentredText("SEE YOU IN ISSUE 30", 110, 1, {255, 220, 120}, {255, 140, 60});
  return c;
}

Canvas GameBackground(int which) {
  Canvas c(320, 200);
  Rgb hues[3][2] = {{{30, 60, 120}, {90, 150, 220}}, {{90, 30, 30}, {200, 110, 60}}, {{20, 80, 40}, {120, 200, 110}}};
  Rgb a = hues[which][0], b = hues[which][1];
  c.Fill([&](int x, int y) {
    switch (which) {
      case 0: {  // bricks
        int row = y / 12, shift = (row & 1) * 12;
        bool mortar = y % 12 == 0 || (x + shift) % 24 == 0;
        return mortar ? Rgb{40, 40, 50} : Mix(a, b, ((x + shift) / 24 + row) % 3 / 3.0 + y / 600.0);
      }
      case 1: {  // waves
        double v = std::sin(x / 13.0 + std::sin(y / 17.0) * 2) * 0.5 + 0.5;
        return Mix(a, b, v * (0.6 + 0.4 * y / 200.0));
      }
      default: {  // diamonds
        int dx = std::abs(x % 40 - 20), dy = std::abs(y % 40 - 20);
        return Mix(a, b, (dx + dy) / 40.0);
      }
    }
  });
  return c;
}

Canvas Editorial() {
  Canvas c(320, 200);
  c.Fill([](int x, int y) { return Mix({250, 240, 220}, {200, 180, 150}, (x + y) / 520.0); });
  for (int i = 0; i < 10; ++i) c.Box(0, 20 + i * 18, 319, 21 + i * 18, {180, 160, 140});
  c.Box(20, 60, 299, 130, {120, 30, 40});
  c.CentredText("EDITORIAL", 78, 4, {255, 255, 255}, {255, 200, 200});
  c.CentredText("A WORD FROM THE EDITORS", 150, 1, {60, 40, 40}, {60, 40, 40});
  return c;
}

Canvas Charts() {
  Canvas c(320, 240);
  c.Fill([](int, int y) { return Mix({10, 10, 40}, {60, 20, 80}, y / 240.0); });
  const int heights[] = {150, 120, 100, 80, 60};
  for (int i = 0; i < 5; ++i) {
    int x = 30 + i * 56;
    Rgb bar = Mix({255, 200, 60}, {80, 200, 255}, i / 4.0);
    for (int y = 0; y < heights[i]; ++y) c.Box(x, 220 - y, x + 40, 220 - y, Mix(bar, {255, 255, 255}, y / 400.0));
    c.Text(std::string(1, char('1' + i)), x + 12, 200 - heights[i], 2, {255, 255, 255}, {220, 220, 220});
  }
  c.CentredText("THE CHARTS", 20, 3, {255, 255, 255}, {255, 180, 80});
  return c;
}

Canvas Party() {
  Canvas c(640, 480);
  c.Fill([](int x, int y) {
    double d = std::hypot(x - 320, y - 200);
    double beam = std::fmod(std::atan2(y - 60.0, x - 320.0) * 12 / kPi + 24, 2.0) < 1.0 ? 1.0 : 0.0;
    Rgb floor = Mix({30, 10, 50}, {5, 0, 10}, std::fmin(1.0, d / 500));
    return Mix(floor, {255, 80, 200}, beam * 0.25 * std::fmax(0.0, 1 - d / 600));
  });
  Random rnd{7};
  for (int i = 0; i < 60; ++i) {
    double x = rnd.Next() * 640, h = 40 + rnd.Next() * 60;
    c.Disc(x, 480 - h * 0.4, 14 + rnd.Next() * 8, {10, 5, 15});
    c.Box(int(x) - 12, int(480 - h * 0.4), int(x) + 12, 479, {10, 5, 15});
  }
  c.CentredText("PARTY REPORT", 150, 6, {255, 255, 255}, {255, 120, 220});
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zeb-pictures OUTPUT_DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  struct Output {
    const char* name;
    Canvas canvas;
  };
  // clang-format off
  Output outputs[] = {
      {"title.png", Title()},           {"closing.png", Closing()},        {"goodbye.png", Goodbye()},
      {"game1.png", GameBackground(0)}, {"game2.png", GameBackground(1)}, {"game3.png", GameBackground(2)},
      {"editorial.png", Editorial()},   {"charts.png", Charts()},         {"party.png", Party()},
  };
  // clang-format on
  for (const Output& o : outputs) {
    std::string error;
    if (!frontends::WritePng((dir / o.name).string(), o.canvas.frame, error)) {
      std::fprintf(stderr, "zeb-pictures: %s\n", error.c_str());
      return 1;
    }
  }
  // The rotozoom clears the screen and the texture's empty bands with colour 0, so its picture comes in
  // the engine's own form with colour 0 kept black and its 255 other colours chosen for the picture.
  const Canvas intro = Intro();
  std::vector<uint8_t> rgba;
  for (uint32_t pixel : intro.frame.pixels)
    rgba.insert(rgba.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255});
  const std::vector<uint8_t> gif = zebbuild::ConvertToEngineGif(rgba, intro.W(), intro.H(), 1);
  std::FILE* out = gif.empty() ? nullptr : std::fopen((dir / "intro.gif").string().c_str(), "wb");
  bool written = out && std::fwrite(gif.data(), 1, gif.size(), out) == gif.size();
  if (out) written = std::fclose(out) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "zeb-pictures: cannot write %s\n", (dir / "intro.gif").string().c_str());
    return 1;
  }
  return 0;
}
