// The mouse module: the driver through INT 33h and the flags its event handler keeps for the menus,
// the viewer, the game and the forms.
#pragma once
#include <cstdint>

extern bool MousePresent;
// Set at interrupt time by the event handler, cleared by the main program.
extern bool LeftPress, RightPress;
extern uint16_t MousePressX, MousePressY;  // the driver's position of the last left press (8 per cell)
extern int16_t MouseMotionY;               // vertical mickeys since the last clear, positive downward
extern bool MouseMoved;

void MouseInit();
void MouseClear();
void MouseShow();
void MouseHide();
void MouseCentre();
