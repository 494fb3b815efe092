// The last screens of a run: the end scroller and the exit text left on the DOS screen.
#pragma once

void RunEndScroller();
void ShowExitScreen();
