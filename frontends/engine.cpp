#include "frontends/engine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontends/desktop_notice.h"
#include "frontends/frontend.h"
#include "frontends/headless/headless.h"
#include "frontends/preview/preview_link.h"
#include "frontends/scenario/runner.h"
#include "frontends/scenario/script.h"
#include "pc/host/host_files.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/host/cp437/cp437.h"
#include "pc/host/host.h"
#include "pc/host/quoted_name.h"
#include "pc/core/machine.h"
#include "pc/runtime/runtime.h"

namespace frontends {
namespace {

enum class Video { kWindow, kTerminal, kNone };

struct EngineOptions {
  std::optional<Video> video;
  std::optional<pc::Speed> speed;
  std::optional<std::string> script_path;
  std::optional<pc::DateTime> clock;
  pc::MachineConfig machine;
  Options frontend;
  std::optional<bool> audio;
  std::optional<pc::ProgramPolicy> programs;
  std::string wav_path;
  std::vector<std::string> program_args;  // as the host gave them, UTF-8
  bool help = false;
  bool version = false;
};

constexpr const char* kUsage =
    "The platform's options (everything else is the program's own):\n"
    "  --video=window|terminal|none  front end (default: the window with a display,\n"
    "                                else the terminal, else none)\n"
    "  --audio=on|off|FILE.wav       sound output\n"
    "  --speed=real|fast             virtual clock pacing (default: fast with\n"
    "                                --video=none or --script)\n"
    "  --script=FILE                 run a scenario script\n"
    "  --clock=YYYY-MM-DDTHH:MM:SS   start of the virtual date and time\n"
    "  --machine=KEY=VALUE,...       cpu, video, vesa, xms, dosmem, mouse, adlib,\n"
    "                                blaster, sb, dsp, printer\n"
    "  --scale=N, --fullscreen       window size\n"
    "  --programs=ask|yes|no         may an issue run programs on this computer\n"
    "                                (default: ask with video, no without)\n"
    "  -h, --help                    this list\n"
    "  -V, --version                 the platform's version\n"
    "  --                            the rest is the program's, even when it\n"
    "                                begins with -\n";

// Fast runs start at a fixed moment so that two of them are the same run.
constexpr pc::DateTime kFixedStart{2026, 1, 1, 12, 0, 0};
constexpr int kInternalErrorStatus = 1;
// Far more than any scenario; a larger file is not one, and is never read whole.
constexpr size_t kMostScriptBytes = 16u << 20;
constexpr const char* kPlatformVersion = "0.1.0";

// Every message of one program carries the same prefix: the name it was started by, without its folder.
std::string ProgramName() {
  const char* name = program_invocation_short_name;
  return pc::host::QuotedName(name && *name ? name : "zebrolux-engine");
}

void PrintUsageError(const std::string& what) {
  std::fflush(stdout);
  std::string name = ProgramName();
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(), what.c_str(), name.c_str());
}

bool EndsWithWav(std::string_view s) {
  if (s.size() < 5) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

// One option; returns an error message naming it, or nothing.
std::optional<std::string> TakeOption(std::string_view arg, EngineOptions& o) {
  size_t eq = arg.find('=');
  std::string name(arg.substr(0, eq));
  bool has_value = eq != std::string_view::npos;
  std::string value = has_value ? std::string(arg.substr(eq + 1)) : std::string();
  auto bad = [&](const char* choices) {
    return has_value ? name + ": bad value '" + pc::host::QuotedName(value) + "' (" + choices + ")"
                     : name + ": needs a value (" + choices + "), joined to it by '=': " + name + "=VALUE";
  };
  if (name == "--video") {
    if (value == "window") o.video = Video::kWindow;
    else if (value == "terminal") o.video = Video::kTerminal;
    else if (value == "none") o.video = Video::kNone;
    else return bad("window, terminal or none");
  } else if (name == "--audio") {
    if (value == "on") o.audio = true;
    else if (value == "off") o.audio = false;
    else if (EndsWithWav(value)) o.wav_path = value;
    else return bad("on, off or FILE.wav");
  } else if (name == "--speed") {
    if (value == "real") o.speed = pc::Speed::kReal;
    else if (value == "fast") o.speed = pc::Speed::kFast;
    else return bad("real or fast");
  } else if (name == "--script") {
    if (value.empty()) return bad("FILE");
    o.script_path = value;
  } else if (name == "--clock") {
    auto t = pc::ParseDateTime(value);
    if (!t) return bad("YYYY-MM-DDTHH:MM:SS");
    o.clock = *t;
  } else if (name == "--machine") {
    if (!has_value || value.empty()) return bad("KEY=VALUE,...");
    if (auto error = pc::ApplyMachineOptions(o.machine, value)) return *error;
  } else if (name == "--scale") {
    bool ok = !value.empty() && value.size() <= 2;
    int n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') ok = false;
      if (ok) n = n * 10 + (c - '0');
    }
    if (!ok || n < 1 || n > 16) return bad("1 to 16");
    o.frontend.scale = n;
  } else if (name == "--programs") {
    if (value == "ask") o.programs = pc::ProgramPolicy::kAsk;
    else if (value == "yes") o.programs = pc::ProgramPolicy::kYes;
    else if (value == "no") o.programs = pc::ProgramPolicy::kNo;
    else return bad("ask, yes or no");
  } else if (name == "--fullscreen") {
    if (has_value) return std::string("--fullscreen: takes no value");
    o.frontend.fullscreen = true;
  } else if (name == "--help" && !has_value) {
    o.help = true;
  } else if (name == "--version" && !has_value) {
    o.version = true;
  } else {
    return pc::host::QuotedName(name) + ": unknown option";
  }
  return std::nullopt;
}

std::optional<std::string> ParseCommandLine(int argc, char** argv, EngineOptions& o) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_done || !IsPlatformOption(arg)) {
      o.program_args.emplace_back(arg);
    } else if (arg == "--") {
      options_done = true;  // everything after it is the program's, even when it begins with --
    } else if (arg == "-h") {
      o.help = true;
    } else if (arg == "-V") {
      o.version = true;
    } else if (auto error = TakeOption(arg, o)) {
      return error;
    }
  }
  return std::nullopt;
}

// The program's parameters in its code page; a character it has no form for becomes '?', as DOS showed it.
std::string Cp437FromHost(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length != 0 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (c & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    auto mapped = pc::cp437::FromUnicode(code);
    out += mapped ? char(*mapped) : '?';
    i += length;
  }
  return out;
}

pc::DateTime HostNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&t, &local)) return kFixedStart;
  return pc::DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

std::string ExecutablePath(const char* argv0) {
  std::error_code error;
  auto path = std::filesystem::canonical("/proc/self/exe", error);
  if (!error) return path.string();
  return argv0 ? argv0 : "";
}

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}
bool OnTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

const char* VideoName(Video v) {
  switch (v) {
    case Video::kWindow: return "the window";
    case Video::kTerminal: return "the terminal";
    case Video::kNone: return "no video";
  }
  return "?";
}

// The front end asked for, or the next one that can run when it cannot start. One the reader named with
// --video is not swapped for another: a run going on unseen would be worse than a clear refusal. Nor is
// the window swapped for no video when nothing (a script, a capture) would come of the run: opened from
// a desktop, it would run on unseen until its time limit.
std::unique_ptr<Frontend> OpenFrontend(Video wanted, bool named, bool unseen_is_useful, const Options& options,
                                       const std::string& name, Video& got) {
  Video try_video = wanted;
  for (;;) {
    std::unique_ptr<Frontend> frontend;
    switch (try_video) {
      case Video::kWindow: frontend = MakeWindowFrontend(options); break;
      case Video::kTerminal: frontend = MakeTerminalFrontend(options); break;
      case Video::kNone: frontend = MakeHeadlessFrontend(options); break;
    }
    std::string why = "not available in this build";
    if (frontend && frontend->Open(why)) {
      got = try_video;
      return frontend;
    }
    if (try_video == Video::kNone) {
      std::fprintf(stderr, "%s: cannot start even without video: %s\n", name.c_str(), why.c_str());
      return nullptr;
    }
    if (named) {
      std::fprintf(stderr, "%s: cannot use %s (%s)\n", name.c_str(), VideoName(try_video), why.c_str());
      return nullptr;
    }
    Video fallback = (try_video == Video::kWindow && OnTerminal()) ? Video::kTerminal : Video::kNone;
    if (fallback == Video::kNone && !unseen_is_useful) {
      std::string text = "cannot use " + std::string(VideoName(try_video)) + " (" + why +
                         "), and without a window or a terminal nothing would be seen: not starting";
      std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
      ShowDesktopNotice(name, text);
      return nullptr;
    }
    std::fprintf(stderr, "%s: cannot use %s (%s); going on with %s\n", name.c_str(), VideoName(try_video), why.c_str(),
                 VideoName(fallback));
    try_video = fallback;
  }
}

// The main procedure is wrapped so that the script stops the moment the program ends by itself: its exit
// procedures then run undisturbed, and its own exit code stands.
void (*running_main)() = nullptr;
scenario::Runner* running_script = nullptr;

void RunMainThenStopScript() {
  struct StopScript {
    ~StopScript() {
      if (running_script && !preview::Reloading()) running_script->ProgramEnded();
    }
  } stop_script;
  running_main();
}

}  // namespace

bool IsPlatformOption(std::string_view arg) { return arg.substr(0, 2) == "--" || arg == "-h" || arg == "-V"; }

int UsageError(const std::string& what) {
  PrintUsageError(what);
  return kUsageStatus;
}

int FileError(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), what.c_str());
  return kUsageStatus;
}

// --help and --version print and end; so does a bad option, whatever else the line holds.
int AnswerOptionsAlone(int argc, char** argv) {
  EngineOptions o;
  if (auto error = ParseCommandLine(argc, argv, o)) return UsageError(*error);
  if (o.version) {
    std::printf("%s (Zebrolux platform) %s\n", ProgramName().c_str(), kPlatformVersion);
    return 0;
  }
  if (o.help) {
    std::printf("Usage: %s [OPTION]... %s[PARAMETER]...\n%s", ProgramName().c_str(), UsageArgument().c_str(), kUsage);
    return 0;
  }
  return -1;
}

std::string& UsageArgument() {
  static std::string argument;
  return argument;
}

namespace {

// Failures the script's runner reports wait while a window or a terminal screen would hide them.
struct HeldReport {
  bool on = false;
  std::string text;
};

// The scenario script named on the command line, parsed into a runner; a status when it cannot be.
std::optional<int> LoadScript(const std::string& path, HeldReport& held_report,
                              std::unique_ptr<scenario::Runner>& runner) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    return UsageError("--script: " + pc::host::QuotedName(path) + ": is a folder, not a scenario script");
  }
  std::optional<std::string> script = pc::hostfile::Read(path, kMostScriptBytes);
  if (!script) {
    return UsageError("--script: " + pc::host::QuotedName(path) + ": " + std::strerror(errno));
  }
  std::string error;
  auto commands = scenario::ParseScript(*script, error);
  if (!commands) {
    return FileError("--script: " + pc::host::QuotedName(path) + ": " + error);
  }
  runner = std::make_unique<scenario::Runner>(std::move(*commands), [&held_report](const std::string& message) {
    // A window or a terminal screen would hide the message; it follows once the front end has closed.
    if (held_report.on) {
      held_report.text += message;
    } else {
      std::fflush(stdout);
      std::fputs(message.c_str(), stderr);
    }
  });
  return std::nullopt;
}

pc::BootInfo BootInfoFor(const EngineOptions& o, Video video, pc::Speed speed, const std::string& program_path,
                         int argc, char** argv) {
  pc::BootInfo info;
  info.programs = o.programs ? *o.programs : video == Video::kNone ? pc::ProgramPolicy::kNo : pc::ProgramPolicy::kAsk;
  info.program_path = program_path.empty() ? ExecutablePath(argc > 0 ? argv[0] : nullptr) : program_path;
  for (const auto& arg : o.program_args) info.args.push_back(Cp437FromHost(arg));
  info.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  info.start = o.clock ? *o.clock : speed == pc::Speed::kFast ? kFixedStart : HostNow();
  return info;
}

// Frames, idle time and the program's output go to the front end (and the frames to the script).
void HookFrontend(Frontend* fe, std::unique_ptr<scenario::Runner>& runner) {
  pc::host::SetRetraceHook([fe, &runner] {
    preview::OnRetrace();
    if (!preview::HoldsFrames()) {
      fe->OnRetrace();
      if (runner) runner->OnRetrace();
    }
  });
  pc::host::SetIdleHook([fe] { fe->OnIdle(); });
  pc::host::SetOutputSink([fe](int handle, std::string_view bytes) { fe->OnOutput(handle, bytes); });
}

// The program until it ends, and again on each new build a live preview brings; its exit status.
int RunProgramToItsEnd(const EngineOptions& o, pc::BootInfo& info, Video got, const std::string& name,
                       std::unique_ptr<scenario::Runner>& runner) {
  int status = 0;
  try {
    status = pc::rt::RunProgram(RunMainThenStopScript);
    while (!(runner && runner->Failed()) && preview::Reboot(o.machine, info)) {
      if (runner) runner->Resume();
      else if (got == Video::kNone) ArmHeadlessTimeLimit(name.c_str());
      status = pc::rt::RunProgram(RunMainThenStopScript);
    }
  } catch (const pc::HostQuit& quit) {  // RunProgram handles these; one that escapes still ends the run
    status = quit.exit_status;
  } catch (const pc::rt::HaltRequest& halt) {
    status = halt.exit_code;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: internal error: %s\n", name.c_str(), e.what());
    status = kInternalErrorStatus;
  }
  return status;
}

}  // namespace

int RunEngine(int argc, char** argv, void (*main_procedure)(), const std::string& program_path) {
  const std::string name = ProgramName();
  if (int early = AnswerOptionsAlone(argc, argv); early >= 0) return early;
  EngineOptions o;
  ParseCommandLine(argc, argv, o);

  HeldReport held_report;
  std::unique_ptr<scenario::Runner> runner;
  if (o.script_path) {
    if (std::optional<int> failed = LoadScript(*o.script_path, held_report, runner)) return *failed;
  }

  Video video = o.video ? *o.video : HaveDisplay() ? Video::kWindow : OnTerminal() ? Video::kTerminal : Video::kNone;
  pc::Speed speed = o.speed ? *o.speed : (video == Video::kNone || runner) ? pc::Speed::kFast : pc::Speed::kReal;
  o.frontend.audio = o.audio ? *o.audio : (video != Video::kNone && o.wav_path.empty());

  pc::BootInfo info = BootInfoFor(o, video, speed, program_path, argc, argv);
  pc::Boot(o.machine, info);
  if (!o.wav_path.empty()) {
    std::string error;
    if (!pc::audio::StartWav(o.wav_path, error)) {
      std::fprintf(stderr, "%s: --audio: %s: %s\n", name.c_str(), pc::host::QuotedName(o.wav_path).c_str(),
                   error.c_str());
      pc::Shutdown();
      return kUsageStatus;
    }
  }
  Video got = video;
  std::unique_ptr<Frontend> frontend =
      OpenFrontend(video, o.video.has_value(), runner || !o.wav_path.empty(), o.frontend, name, got);
  if (!frontend) {
    pc::Shutdown();
    return kInternalErrorStatus;
  }
  held_report.on = got != Video::kNone;
  // Without a screen nobody could be asked.
  if (!o.programs && got == Video::kNone) pc::SetProgramPolicy(pc::ProgramPolicy::kNo);
  preview::Attach(got != Video::kNone);
  HookFrontend(frontend.get(), runner);
  if (runner) runner->Start();
  else if (got == Video::kNone) ArmHeadlessTimeLimit(name.c_str());

  running_main = main_procedure;
  running_script = runner.get();
  pc::SetSpeed(speed);
  int status = RunProgramToItsEnd(o, info, got, name, runner);
  if (runner) {
    runner->Stop();
    if (runner->Failed()) status = scenario::kFailedStatus;
  }
  running_script = nullptr;
  running_main = nullptr;
  std::fflush(stdout);
  pc::audio::StopWav();
  frontend->Close();
  if (!held_report.text.empty()) std::fputs(held_report.text.c_str(), stderr);
  pc::host::ClearHooks();
  pc::Shutdown();
  return status;
}

}  // namespace frontends
