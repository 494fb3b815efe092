#include "tools/zeb-build/watch.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "frontends/preview/link_protocol.h"
#include "program/bank/issue_layout.h"
#include "tools/zeb-build/engine_child.h"
#include "tools/zeb-build/file_watch.h"
#include "tools/zeb-build/import_cache.h"
#include "tools/zeb-build/preview_build.h"

namespace zebbuild {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using frontends::preview::Message;

// Saves come as a burst of events (a write, then a rename, an editor's backup): one build after they settle.
constexpr int kSettleMs = 15;

volatile sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

long MsSince(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The engine takes the terminal when it was asked to, or when there is no display to open a window on.
bool EngineOnTerminal(const WatchOptions& watch) {
  for (const std::string& arg : watch.engine_args) {
    if (arg == "--video=terminal") return true;
    if (StartsWith(arg, "--video=")) return false;
  }
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool display = (x && *x) || (wayland && *wayland);
  return !display && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool EngineHeadless(const WatchOptions& watch) {
  for (const std::string& arg : watch.engine_args)
    if (StartsWith(arg, "--video=")) return arg == "--video=none";
  return false;
}

class Preview {
 public:
  Preview(const BuildOptions& options, const WatchOptions& watch) : options_(options), watch_(watch) {
    quiet_ = EngineOnTerminal(watch);
    // A headless engine writes build errors to standard error itself; a window shows them, and so does
    // the editor's terminal, where the builder's messages are looked for.
    print_errors_ = !quiet_ && !EngineHeadless(watch);
  }

  int Run() {
    if (!watch_files_.Ok()) {
      std::cerr << "zeb-build: --watch: cannot follow files (inotify): " << std::strerror(errno) << "\n";
      return 1;
    }
    // The builds the engine reads, in a folder only this user can reach.
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "zeb-preview-XXXXXX").string();
    std::vector<char> writable(pattern.begin(), pattern.end());
    writable.push_back('\0');
    char* made = mkdtemp(writable.data());
    if (!made) {
      std::cerr << "zeb-build: --watch: cannot make a folder for the preview's builds: " << std::strerror(errno)
                << "\n";
      return 1;
    }
    folder_ = made;
    signal(SIGINT, OnInterrupt);
    signal(SIGTERM, OnInterrupt);
    int status = Loop();
    fs::remove_all(folder_, ec);
    return status;
  }

 private:
  std::string NextPath() { return (fs::path(folder_) / ("build-" + std::to_string(++builds_))).string(); }

  void Say(const std::string& line) {
    if (!quiet_) std::cerr << "zeb-build: " << line << "\n";
  }

  // The first start, once a build is good: at the place asked for, or at the beginning.
  bool StartEngine(int& status) {
    std::string note;
    if (!watch_.start_at.empty()) {
      std::string error;
      std::optional<std::string> at = PlaceFromPath(watch_.start_at, good_.map, error);
      if (!at) {
        std::cerr << "zeb-build: " << error << "\n";
        status = 2;
        return false;
      }
      note = *at;
    }
    std::vector<std::string> args = watch_.engine_args;
    args.push_back(good_.path);
    for (const std::string& arg : watch_.program_args) args.push_back(arg);
    // The place to start at travels as the first reload would: the engine walks there before showing it.
    std::string error;
    if (!zebbuild::StartEngine(options_.engine, args, engine_, error)) {
      std::cerr << "zeb-build: cannot start the engine " << options_.engine << ": " << error << "\n";
      status = 1;
      return false;
    }
    if (!note.empty()) Send(engine_, frontends::preview::FormatReload(note, good_.path, ""));
    note_ = note;
    note_map_ = good_.map;
    shown_ = good_;
    return true;
  }

  // The latest good build to the engine, the reader's place translated into it.
  void SendReload() {
    std::string note = TranslatePlace(note_, note_map_, good_.map);
    Send(engine_, frontends::preview::FormatReload(note, good_.path, ChangedTunes(shown_, good_)));
    note_ = note;
    note_map_ = good_.map;
    waiting_ = true;
    going_to_ = good_;
    RemoveUnusedBuilds();
  }

  // Every build but the one on screen (the engine writes the reader's settings into it), the one it goes
  // to and the latest.
  void RemoveUnusedBuilds() {
    std::vector<fs::path> kept;
    for (const fs::path& folder : folders_) {
      bool used = false;
      for (const PreviewBuild* b : {&shown_, &going_to_, &good_})
        used = used || (b->ok && fs::path(b->path).parent_path() == folder);
      std::error_code ec;
      if (used) kept.push_back(folder);
      else fs::remove_all(folder, ec);
    }
    folders_ = kept;
  }

  void Rebuild(const std::string& changed, Clock::time_point saved) {
    auto started = Clock::now();
    const PreviewBuild* before = shown_.ok ? &shown_ : good_.ok ? &good_ : nullptr;
    PreviewBuild build = BuildPreview(options_.manifest, NextPath(), before, options_.engine, options_.output);
    watch_files_.Follow(build.sources);
    if (!build.ok) {
      if (print_errors_ || engine_.pid < 0) std::cerr << build.text;
      if (engine_.pid >= 0) Send(engine_, frontends::preview::FormatError(build.text));
      return;
    }
    if (!build.text.empty() && print_errors_) std::cerr << build.text;  // warnings
    folders_.push_back(fs::path(build.path).parent_path());
    good_ = std::move(build);
    if (engine_.pid < 0) return;
    waiting_since_ = saved;
    changed_ = changed.empty() ? std::string("the issue") : fs::path(changed).filename().string();
    built_ms_ = MsSince(started);
    if (!engine_held_) return SendReload();
    // The options the reader is choosing are written into the build on screen as the menu is left; the
    // new build is sent then, with them carried into it.
    WaitForRelease();
  }

  void WaitForRelease() {
    reload_waiting_ = true;
    const char* notice =
        "zeb-build: the new build is shown when the form or the options are left (a restart "
        "now would lose what is being filled in)\n";
    if (print_errors_) std::cerr << notice;
    Send(engine_, frontends::preview::FormatError(notice));
  }

  void Hear() {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(engine_.from_engine, buffer, sizeof buffer);
      if (n > 0) {
        heard_.append(buffer, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) engine_gone_ = true;
      break;
    }
    size_t end;
    while ((end = heard_.find('\n')) != std::string::npos) {
      std::optional<Message> m = frontends::preview::ParseMessage(std::string_view(heard_).substr(0, end));
      heard_.erase(0, end + 1);
      if (!m) continue;
      if (m->kind == Message::kPlace || m->kind == Message::kArrived) note_ = m->note;
      if (m->kind == Message::kHeld) {
        engine_held_ = m->note == "1";
        // A build sent just as the reader opened a form: the engine let it pass, to have it again later.
        if (engine_held_ && waiting_ && !reload_waiting_) WaitForRelease();
        if (!engine_held_ && reload_waiting_) {
          reload_waiting_ = false;
          CarrySettings(shown_, good_);
          SendReload();
        }
      }
      if (m->kind == Message::kArrived && going_to_.ok) {
        shown_ = std::move(going_to_);
        going_to_ = PreviewBuild{};
      }
      if (m->kind == Message::kArrived && waiting_) {
        waiting_ = false;
        Say(changed_ + " changed: rebuilt in " + std::to_string(built_ms_) + " ms, on screen " +
            std::to_string(MsSince(waiting_since_)) + " ms after the save");
      }
    }
  }

  int Loop() {
    int status = 0;
    good_ = BuildPreview(options_.manifest, NextPath(), nullptr, options_.engine, options_.output);
    watch_files_.Follow(good_.sources);
    if (good_.ok) folders_.push_back(fs::path(good_.path).parent_path());
    if (!good_.ok) {
      std::cerr << good_.text;
      Say("waiting for a save that mends it");
    } else if (!good_.text.empty()) {
      std::cerr << good_.text;
    }
    if (good_.ok && !StartEngine(status)) return status;
    Say("following " + std::to_string(watch_files_.Count()) + " files of " + options_.manifest +
        "; every save is shown at once (end the issue or press Ctrl+C to stop)");
    bool pending = false;
    std::string changed;
    Clock::time_point first_event;
    while (!interrupted && !engine_gone_) {
      pollfd fds[2] = {{watch_files_.Descriptor(), POLLIN, 0}, {engine_.from_engine, POLLIN, 0}};
      int timeout = pending ? kSettleMs : -1;
      int n = poll(fds, engine_.from_engine >= 0 ? 2 : 1, timeout);
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && (fds[0].revents & POLLIN)) {
        std::string path = watch_files_.TakeChanges();
        if (!path.empty()) {
          if (!pending) first_event = Clock::now();
          pending = true;
          changed = path;
          continue;  // wait for the burst to settle
        }
      }
      if (engine_.from_engine >= 0 && n > 0 && (fds[1].revents & (POLLIN | POLLHUP))) Hear();
      if (pending && n == 0) {
        pending = false;
        bool had_engine = engine_.pid >= 0;
        Rebuild(changed, first_event);
        if (!had_engine && good_.ok && !StartEngine(status)) return status;
      }
    }
    if (engine_.pid < 0) return interrupted ? 130 : status;
    if (interrupted) kill(engine_.pid, SIGTERM);
    return WaitForEngine(engine_);
  }

  BuildOptions options_;
  WatchOptions watch_;
  FileWatch watch_files_;
  EngineChild engine_;
  std::string folder_;
  int builds_ = 0;
  PreviewBuild good_;      // the latest good build
  PreviewBuild shown_;     // the build the engine shows
  PreviewBuild going_to_;  // the build it has been sent, until it is on screen
  std::vector<fs::path> folders_;
  bool engine_held_ = false, reload_waiting_ = false;
  std::string note_;  // where the reader is, in the build note_map_ describes
  std::vector<PlaceNode> note_map_;
  std::string heard_;
  bool engine_gone_ = false;
  bool quiet_ = false, print_errors_ = true;
  bool waiting_ = false;
  Clock::time_point waiting_since_;
  std::string changed_;
  long built_ms_ = 0;
};

}  // namespace

bool WatchOptions::Take(const std::string& arg) {
  if (rest_is_program) {
    program_args.push_back(arg);
    return true;
  }
  if (arg == "--watch") {
    on = true;
  } else if (StartsWith(arg, "--preview-at=")) {
    start_at = arg.substr(13);
  } else if (arg == "--" && on) {
    rest_is_program = true;
  } else if (StartsWith(arg, "--video=") || StartsWith(arg, "--scale=") || StartsWith(arg, "--machine=") ||
             arg == "--fullscreen" || StartsWith(arg, "--audio=") || StartsWith(arg, "--speed=") ||
             StartsWith(arg, "--script=") || StartsWith(arg, "--clock=") || StartsWith(arg, "--programs=")) {
    engine_args.push_back(arg);
  } else {
    return false;
  }
  return true;
}

int RunWatch(const BuildOptions& options, const WatchOptions& watch) {
  if (!watch.on) {
    std::cerr << "zeb-build: " << (watch.start_at.empty() ? watch.engine_args[0] : "--preview-at")
              << " is for the preview the issue opens in: give --watch too\n";
    return 2;
  }
  if (options.manifest.empty() || options.engine.empty()) {
    if (options.manifest.empty()) std::cerr << "zeb-build: --watch: no manifest named\n";
    if (options.engine.empty())
      std::cerr << "zeb-build: --watch needs --engine ENGINE: the engine that opens the issue\n";
    return 2;
  }
  if (options.check_only) {
    std::cerr << "zeb-build: --watch and --check do not go together: --watch builds and shows the issue\n";
    return 2;
  }
  // An issue executable runs the issue built into it, whatever file it is handed: the preview needs the
  // bare engine, which reads the file it is given as data.
  std::ifstream in(options.engine, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t slot = bank::FindIssueTableSlot(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  if (!in.eof() && !in) {
    std::cerr << "zeb-build: cannot read the engine " << options.engine << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  if (slot >= image.size() ||
      std::any_of(image.begin() + long(slot), image.begin() + long(slot + bank::kIssueTableCapacity),
                  [](char b) { return b != 0; })) {
    std::cerr << "zeb-build: " << options.engine << " is not the bare zebrolux-engine (it carries an issue, or none"
              << " can go in it): the preview opens the issue in the engine this repository builds\n";
    return 2;
  }
  KeepImports() = true;
  return Preview(options, watch).Run();
}

}  // namespace zebbuild
