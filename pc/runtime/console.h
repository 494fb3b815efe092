// The console writer: the text run-time the program was written against. Writes go straight into text
// video memory at the cursor, inside a text window, in the current text attribute; the hardware cursor
// follows through the BIOS. Keyboard reads go through INT 16h and pass time.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc::con {

// Console set-up: the window becomes the whole 80x25 screen, TextAttr 07h, the cursor taken from the BIOS.
void Init();

extern uint8_t TextAttr;
extern bool CheckBreak;  // Ctrl-Break check; the program switches it off

// Columns and rows count from 1. The window may reach row 201 (all of the 32 KiB text memory).
void Window(int x1, int y1, int x2, int y2);
void GotoXY(int x, int y);  // relative to the window; ignored when outside it
int WhereX();
int WhereY();
void ClrScr();  // the window filled with blanks in TextAttr, cursor to (1, 1)
void ClrEol();
// Code page 437 bytes; CR, LF, BS and BEL act as control characters; the window scrolls up at its end.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// An extended key reads as 0 and then its scan code. ReadKey waits in virtual time until a key is there;
// KeyPressed takes the time of the keyboard BIOS call it makes; called again straight after it said no
// (a loop that only polls it), it first lets time run on to the next event, at most 1 ms, since only an
// interrupt can bring a key. Such a loop moves on; a loop paced by other waits is not slowed.
uint8_t ReadKey();
bool KeyPressed();

constexpr int kMaxRows = 201;  // 201 rows of 160 bytes reach the end of the 32 KiB text memory

}  // namespace pc::con
