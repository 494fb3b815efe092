// The one interface between the machine and a front end. Devices push what the host must show or hear
// through it; the host pushes input into the devices (pc/keyboard, pc/mouse) and asks the machine to stop
// (pc/core/clock.h RequestQuit). Nothing here knows which front end is attached.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace pc::host {

// Called at the start of every vertical retrace, in the machine's time (from an event, so the front end
// may inject input, take a screenshot or present the frame, but must not pass time itself).
void SetRetraceHook(std::function<void()> hook);
void NotifyRetrace();

// Called now and then while the machine waits on the host rather than on itself (a child program runs):
// the front end keeps its window alive.
void SetIdleHook(std::function<void()> hook);
void NotifyIdle();

// The program's standard output (handle 1) and error (handle 2), code page 437 bytes.
void SetOutputSink(std::function<void(int handle, std::string_view bytes)> sink);
void WriteOutput(int handle, std::string_view bytes);

// Real speed: the machine has run ahead of the wall clock and must wait this long. A host with its own
// event loop (a web page) takes the wait to hand control back; without a hook the machine sleeps.
// Returns false when no hook is set.
void SetWaitHook(std::function<void(uint64_t wait_us)> hook);
bool WaitWall(uint64_t wait_us);

void ClearHooks();

}  // namespace pc::host
