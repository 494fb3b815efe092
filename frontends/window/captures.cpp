#include "frontends/window/captures.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "frontends/png/png_writer.h"
#include "frontends/window/mouse_overlay.h"
#include "pc/chips/audio/mixer.h"
#include "pc/chips/vga/vga.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/host/host_files.h"
#include "pc/host/quoted_name.h"

namespace frontends::window {
namespace fs = std::filesystem;
namespace {

bool capturing = false;
std::function<void(const std::string&, bool)> notices;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The user-dirs.dirs line for the kind: XDG_PICTURES_DIR="$HOME/Pictures".
std::string FromUserDirs(const std::string& variable, const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  std::optional<std::string> text = pc::hostfile::Read((fs::path(config) / "user-dirs.dirs").string());
  size_t at = 0;
  while (text && at < text->size()) {
    size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(at, end - at);
    at = end + 1;
    if (line.rfind(variable + "=\"", 0) != 0 || line.back() != '"' || line.size() < variable.size() + 3) continue;
    std::string value = line.substr(variable.size() + 2, line.size() - variable.size() - 3);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

std::string NextFreeName(const std::string& folder, const char* extension) {
  for (int n = 1; n < 1000; ++n) {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%03d.%s", program_invocation_short_name, n, extension);
    std::error_code ignored;
    fs::path path = fs::path(folder) / name;
    if (!fs::exists(path, ignored)) return path.string();
  }
  return {};
}

void Say(const std::string& text, bool failed) {
  std::fprintf(stderr, "%s: %s\n", pc::host::QuotedName(program_invocation_short_name).c_str(), text.c_str());
  if (notices) notices(text, failed);
}

std::string Shown(const std::string& path) { return pc::host::QuotedName(path); }

}  // namespace

void SetCaptureNotices(std::function<void(const std::string&, bool)> show) { notices = std::move(show); }

std::string CaptureFolder(const char* kind) {
  if (Env("ZEBROLUX_CAPTURES") == "here" && access(".", W_OK) == 0) return ".";
  const std::string variable = std::string("XDG_") + kind + "_DIR";
  const std::string home = Env("HOME");
  std::string folder = Env(variable.c_str());
  if (folder.empty() || folder[0] != '/') folder = FromUserDirs(variable, home);
  if (folder.empty()) folder = home.empty() ? "." : home;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder;
}

void SaveScreenshot() {
  std::string folder = CaptureFolder("PICTURES");
  std::string name = NextFreeName(folder, "png");
  if (name.empty()) return Say("no screenshot: names up to 999 are taken in " + Shown(folder), true);
  pc::vga::Frame frame;
  pc::vga::Render(frame);
  DrawMouseCursor(frame, pc::vga::CurrentMode(), pc::mouse::Cursor());
  std::string error;
  if (WritePng(name, frame, error)) Say("screenshot " + Shown(name), false);
  else Say("no screenshot: " + error, true);
}

void ToggleSoundCapture() {
  if (capturing) {
    StopSoundCapture();
    return;
  }
  std::string folder = CaptureFolder("MUSIC");
  std::string name = NextFreeName(folder, "wav");
  if (name.empty()) return Say("no sound capture: names up to 999 are taken in " + Shown(folder), true);
  std::string error;
  if (!pc::audio::StartWav(name, error)) return Say("no sound capture: " + error, true);
  capturing = true;
  Say("capturing the sound to " + Shown(name) + " (the same keys end it)", false);
}

void StopSoundCapture() {
  if (!capturing) return;
  pc::audio::StopWav();
  capturing = false;
  Say("sound capture ended", false);
}

}  // namespace frontends::window
