#include "frontends/preview/preview_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frontends/preview/link_protocol.h"
#include "pc/core/clock.h"
#include "pc/runtime/place_note.h"

namespace frontends::preview {
namespace {

struct Link {
  int from_builder = -1, to_builder = -1;
  bool shows_errors = false;
  std::string received;  // a message not yet complete
  std::string told_note;
  bool told_held = false;
  bool reload = false;
  bool quit_asked = false;  // the program has been told to end for the reload
  std::string reload_path, reload_note, changed_tunes;
  bool holding = false;
  pc::Speed speed_before = pc::Speed::kReal;
  std::string error;
  uint64_t error_version = 0;
  IssueLoader load_issue = nullptr;
};
Link link;

void Send(const std::string& line) {
  if (link.to_builder < 0) return;
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(link.to_builder, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(link.to_builder);  // the builder has gone; the reader goes on with the issue as it is
      link.to_builder = -1;
      return;
    }
    rest.remove_prefix(size_t(n));
  }
}

void SetError(std::string text) {
  if (text == link.error) return;
  link.error = std::move(text);
  ++link.error_version;
  if (!link.shows_errors && !link.error.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s", link.error.c_str());
    if (link.error.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
}

void Handle(const Message& m) {
  if (m.kind == Message::kReload) {
    link.reload = true;
    link.reload_path = m.path;
    link.reload_note = m.note;
    link.changed_tunes = m.changed_tunes;
  } else if (m.kind == Message::kError) {
    SetError(m.text);
  }
}

void Hear() {
  if (link.from_builder < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(link.from_builder, buffer, sizeof buffer);
    if (n > 0) {
      link.received.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {  // the builder has ended: the issue stays as it is
      ::close(link.from_builder);
      link.from_builder = -1;
    }
    break;
  }
  size_t end;
  while ((end = link.received.find('\n')) != std::string::npos) {
    std::optional<Message> m = ParseMessage(std::string_view(link.received).substr(0, end));
    link.received.erase(0, end + 1);
    if (m) Handle(*m);
  }
}

}  // namespace

void Attach(bool shows_errors) {
  const char* fds = std::getenv(kLinkVariable);
  if (!fds) return;
  int from = -1, to = -1;
  if (std::sscanf(fds, "%d,%d", &from, &to) != 2 || fcntl(from, F_GETFD) < 0 || fcntl(to, F_GETFD) < 0) return;
  fcntl(from, F_SETFL, fcntl(from, F_GETFL) | O_NONBLOCK);
  fcntl(from, F_SETFD, FD_CLOEXEC);
  fcntl(to, F_SETFD, FD_CLOEXEC);
  unsetenv(kLinkVariable);  // not for the programs an issue may run
  link.from_builder = from;
  link.to_builder = to;
  link.shows_errors = shows_errors;
  // A start at a place given to the builder walks there unseen, as a reload does.
  if (!pc::Info().resume_note.empty()) {
    link.holding = true;
    link.speed_before = pc::GetSpeed();
  }
}

bool Attached() { return link.from_builder >= 0 || link.to_builder >= 0; }

void OnRetrace() {
  if (!Attached()) return;
  if (link.holding && !link.reload && pc::rt::HasArrived()) {
    link.holding = false;
    pc::SetSpeed(link.speed_before);
    link.told_note = pc::rt::LeftPlaceNote();
    Send(FormatArrived(link.told_note));
  }
  if (pc::rt::RestartsHeld() != link.told_held) {
    link.told_held = pc::rt::RestartsHeld();
    Send(FormatHeld(link.told_held));
  }
  // The places passed on the walk back are not the reader's.
  if (!link.holding && pc::rt::LeftPlaceNote() != link.told_note) {
    link.told_note = pc::rt::LeftPlaceNote();
    Send(FormatPlace(link.told_note));
  }
  Hear();
  if (link.reload && !link.quit_asked) {
    if (pc::rt::RestartsHeld()) {
      // A form or the options are open: the builder, told so, sends the build again once they are left,
      // with what the reader chose carried into it.
      link.reload = false;
    } else {
      link.quit_asked = true;
      if (!link.holding) {
        link.holding = true;
        link.speed_before = pc::GetSpeed();
      }
      pc::RequestQuit(0);
    }
  }
  // The walk back runs as fast as the host can: the reader is waiting for it.
  if (link.holding && pc::GetSpeed() != pc::Speed::kFast) pc::SetSpeed(pc::Speed::kFast);
}

bool HoldsFrames() { return link.holding; }
void SetIssueLoader(IssueLoader loader) { link.load_issue = loader; }
bool Reloading() { return link.quit_asked; }

bool Reboot(const pc::MachineConfig& config, pc::BootInfo& info) {
  if (!link.quit_asked) {
    if (link.holding) {  // the program ended before it got back to the place
      link.holding = false;
      pc::SetSpeed(link.speed_before);
    }
    return false;
  }
  link.reload = false;
  link.quit_asked = false;
  // The engine reads the issue as data: the new build's table replaces the one taken at the start.
  std::string error;
  if (!link.load_issue || link.load_issue(link.reload_path, &error)) {
    info.program_path = link.reload_path;
    info.resume_note = link.reload_note;
    Message reload;
    reload.changed_tunes = link.changed_tunes;
    pc::rt::MusicNote music = pc::rt::LeftMusicNote();
    bool goes_on = music.tune >= 0 && !reload.TuneChanged(music.tune);
    info.resume_tune = goes_on ? music.tune : -1;
    info.resume_tune_ticks = goes_on ? music.ticks : 0;
    SetError({});
  } else {
    std::string ignored;
    link.load_issue(info.program_path, &ignored);
    info.resume_note = pc::rt::LeftPlaceNote();
    info.resume_tune = pc::rt::LeftMusicNote().tune;
    info.resume_tune_ticks = pc::rt::LeftMusicNote().ticks;
    SetError("the new build cannot be opened: " + error + "\n");
  }
  pc::rt::ClearPlaceNotes();
  link.told_note.clear();
  pc::Shutdown();
  pc::Boot(config, info);
  pc::SetSpeed(pc::Speed::kFast);
  return true;
}

const std::string& ErrorText() { return link.error; }
uint64_t ErrorVersion() { return link.error_version; }

}  // namespace frontends::preview
