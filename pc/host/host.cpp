#include "pc/host/host.h"

namespace pc::host {
namespace {
std::function<void()> retrace_hook;
std::function<void()> idle_hook;
std::function<void(int, std::string_view)> output_sink;
std::function<void(uint64_t)> wait_hook;
}  // namespace

void SetRetraceHook(std::function<void()> hook) { retrace_hook = std::move(hook); }
void NotifyRetrace() {
  if (retrace_hook) retrace_hook();
}
void SetIdleHook(std::function<void()> hook) { idle_hook = std::move(hook); }
void NotifyIdle() {
  if (idle_hook) idle_hook();
}
void SetOutputSink(std::function<void(int, std::string_view)> sink) { output_sink = std::move(sink); }
void WriteOutput(int handle, std::string_view bytes) {
  if (output_sink) output_sink(handle, bytes);
}
void SetWaitHook(std::function<void(uint64_t)> hook) { wait_hook = std::move(hook); }
bool WaitWall(uint64_t wait_us) {
  if (!wait_hook) return false;
  wait_hook(wait_us);
  return true;
}
void ClearHooks() {
  wait_hook = nullptr;
  retrace_hook = nullptr;
  idle_hook = nullptr;
  output_sink = nullptr;
}

}  // namespace pc::host
