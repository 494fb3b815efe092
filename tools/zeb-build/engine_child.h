// The engine of a live preview: a child process reading the issue as data, linked to the builder by two
// pipes (frontends/preview/link_protocol.h).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace zebbuild {

struct EngineChild {
  pid_t pid = -1;
  int to_engine = -1, from_engine = -1;
};

// Starts engine with args; false with a reason when it cannot be started.
bool StartEngine(const std::string& engine, const std::vector<std::string>& args, EngineChild& child,
                 std::string& error);
void Send(EngineChild& child, const std::string& line);
// Waits for the engine to end; its exit status (128 + signal when a signal ended it).
int WaitForEngine(EngineChild& child);

}  // namespace zebbuild
