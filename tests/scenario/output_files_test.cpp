// What the headless run leaves behind: PNG screenshots and the program's output as host text.
#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "frontends/headless/headless.h"
#include "frontends/png/png_writer.h"

namespace {

TEST(PngWriter, PixelsComeBackAsWritten) {
  pc::vga::Frame frame;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  std::string path = (std::filesystem::temp_directory_path() / "zeb-png-writer-test.png").string();
  std::string error;
  ASSERT_TRUE(frontends::WritePng(path, frame, error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t back = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    EXPECT_EQ(back, frame.pixels[i]) << "pixel " << i;
  }
  std::filesystem::remove(path);
}

TEST(PngWriter, FailuresNameTheFile) {
  pc::vga::Frame frame;
  frame.width = 1;
  frame.height = 1;
  frame.pixels = {0};
  std::string error;
  EXPECT_FALSE(frontends::WritePng("/nonexistent-dir/shot.png", frame, error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;

  pc::vga::Frame empty;
  EXPECT_FALSE(frontends::WritePng("empty.png", empty, error));
  EXPECT_NE(error.find("no frame"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists("empty.png"));
}

TEST(HostText, DosLineEndsBecomeHostOnesEvenAcrossWrites) {
  bool held = false;
  std::string out = frontends::HostTextFromDos("caf\x82\r", &held);
  EXPECT_TRUE(held);
  out += frontends::HostTextFromDos("\nA\rB\t\x01", &held);
  EXPECT_FALSE(held);
  EXPECT_EQ(out, "café\nA\rB\t☺");
  out = frontends::HostTextFromDos("\x1B]0;PWN\x07", &held);
  EXPECT_EQ(out, "←]0;PWN•") << "an escape sequence must not reach the reader's terminal";
  out = frontends::HostTextFromDos("\xB0\xDB", &held);
  EXPECT_EQ(out, "░█");
}

}  // namespace
