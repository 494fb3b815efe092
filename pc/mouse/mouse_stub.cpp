// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/mouse/mouse.h"

namespace pc::mouse {
void Init() {}
void Shutdown() {}
void Move(int, int) {}
void MoveTo(int, int) {}
void Press(Button) {}
void Release(Button) {}
CursorState Cursor() { return {}; }
}  // namespace pc::mouse
