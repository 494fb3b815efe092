#include "frontends/window/captures.h"

#include <errno.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frontends/png/png_writer.h"
#include "frontends/window/mouse_overlay.h"
#include "pc/chips/audio/mixer.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/chips/vga/vga.h"

namespace frontends::window {
namespace {

bool capturing = false;

std::string NextFreeName(const char* extension) {
  for (int n = 1; n < 1000; ++n) {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%03d.%s", program_invocation_short_name, n, extension);
    std::error_code ignored;
    if (!std::filesystem::exists(name, ignored)) return name;
  }
  return {};
}

void Say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str()); }

}  // namespace

void SaveScreenshot() {
  std::string name = NextFreeName("png");
  if (name.empty()) return Say("no screenshot: names up to 999 are taken in this folder");
  pc::vga::Frame frame;
  pc::vga::Render(frame);
  DrawMouseCursor(frame, pc::vga::CurrentMode(), pc::mouse::Cursor());
  std::string error;
  if (WritePng(name, frame, error)) Say("screenshot " + name);
  else Say("no screenshot: " + error);
}

void ToggleSoundCapture() {
  if (capturing) {
    StopSoundCapture();
    return;
  }
  std::string name = NextFreeName("wav");
  if (name.empty()) return Say("no sound capture: names up to 999 are taken in this folder");
  std::string error;
  if (!pc::audio::StartWav(name, error)) return Say("no sound capture: " + error);
  capturing = true;
  Say("capturing the sound to " + name + " (the same keys end it)");
}

void StopSoundCapture() {
  if (!capturing) return;
  pc::audio::StopWav();
  capturing = false;
  Say("sound capture ended");
}

}  // namespace frontends::window
