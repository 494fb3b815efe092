// The mouse and its driver (INT 33h). The host moves it in mickeys and presses buttons; the driver keeps
// the position in its virtual screen (640x200 in text mode and mode 13h) and calls the program's event
// handler at interrupt time.
#pragma once
#include <cstdint>

namespace pc::mouse {

void Init();
void Shutdown();

enum class Button { kLeft = 0, kRight = 1 };
void Move(int dx_mickeys, int dy_mickeys);
void MoveTo(int x, int y);  // virtual-screen coordinates; used by scripts to click a text cell
void Press(Button button);
void Release(Button button);

// For the front end, which draws the cursor over the frame.
struct CursorState {
  bool visible = false;
  int x = 0, y = 0;  // virtual-screen coordinates
};
CursorState Cursor();

}  // namespace pc::mouse
