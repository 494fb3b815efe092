// Placeholder until the console writer lands; delete this file when writing the real one.
#include "pc/console/console.h"

namespace pc::con {
uint8_t TextAttr = 7;
bool CheckBreak = true;
void Init() {}
void Window(int, int, int, int) {}
void GotoXY(int, int) {}
int WhereX() { return 1; }
int WhereY() { return 1; }
void ClrScr() {}
void ClrEol() {}
void Write(std::string_view) {}
void WriteLn(std::string_view) {}
uint8_t ReadKey() { return 0; }
bool KeyPressed() { return false; }
}  // namespace pc::con
