// Runs a parsed scenario against the machine: every command is an event on the virtual clock, so the
// same script gives the same run, whatever front end is attached and however fast the host is.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontends/scenario/script.h"
#include "pc/core/clock.h"

namespace frontends::scenario {

constexpr int kFailedStatus = 70;

class Runner {
 public:
  // report gets each failure message (one line ending in a newline, perhaps followed by the screen seen);
  // by default it goes straight to standard error.
  using Report = std::function<void(const std::string& message)>;
  explicit Runner(std::vector<Command> commands, Report report = nullptr);
  // After boot: the first command runs at the current virtual time, at the program's first
  // time-passing call.
  void Start();
  // At every vertical retrace (from the machine's retrace event).
  void OnRetrace();
  // Nothing more runs, nothing more is checked.
  void Stop();
  // The program ended by itself. Commands it never reached are a failure naming the first of them: a
  // check that did not run has checked nothing. Key presses under way and waits count as run.
  void ProgramEnded();
  // The machine was booted again under the script (a live preview's new build): the step under way
  // starts again, since what it had scheduled went with the old machine.
  void Resume();
  bool Failed() const { return failed_; }

 private:
  void RunFrom(size_t index);
  // False when the command keeps running (the runner continues from an event or a retrace).
  bool Execute(const Command& c);
  // One command each; true when the next command may run at once.
  bool Wait(const Command& c);
  bool Click(const Command& c);
  bool StartUntil(const Command& c);
  bool ExpectRow(const Command& c);
  bool ExpectText(const Command& c);
  bool ExpectFile(const Command& c);
  bool Screenshot(const Command& c);
  bool Dump(const Command& c);
  void Later(pc::Ticks delay, std::function<void()> action);  // dropped when the run stops first
  void After(pc::Ticks delay, size_t next);
  pc::Ticks SchedulePresses(const std::vector<Press>& presses);  // returns how long they take
  bool UntilHolds(const Command& c);
  void FailUntil(const Command& c);
  void Fail(const Command& c, const std::string& what);
  void Tell(const Command& c, const std::string& what);
  void Finish();

  std::vector<Command> commands_;
  Report report_;
  size_t current_ = 0;
  bool stopped_ = false;
  bool failed_ = false;
  std::vector<pc::EventId> pending_;
  // The step waiting at retraces: a frame count to reach or an until to hold.
  bool waiting_frames_ = false;
  bool waiting_until_ = false;
  uint64_t frames_target_ = 0;
  uint64_t until_frame_limit_ = 0;
  bool until_limit_in_frames_ = false;
  pc::EventId until_deadline_ = 0;
};

}  // namespace frontends::scenario
