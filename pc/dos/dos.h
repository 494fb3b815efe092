// DOS behind INT 21h: files on the host file system, the printer device LPT1, the memory arena,
// the environment and the program path, the time of day and load-and-execute of a host program.
#pragma once

namespace pc::dos {

void Init();
void Shutdown();

}  // namespace pc::dos
