// A tiny program for the scenario tests: a known text screen, typed keys echoed on row 3, extended
// keys' scan codes on row 4, F2 saves what was typed to SAVED.TXT, a left click shows its cell on
// row 6, Esc ends with exit code 3.
// Parameter /spin makes it wait forever without reading the keyboard.
#include <string>

#include "frontends/engine.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"

namespace {
constexpr uint8_t kEsc = 27;
constexpr uint8_t kScanF2 = 0x3C;

std::string Typed;
std::string Extended;  // scan codes of the extended keys read, shown on row 4

void SaveTyped() {
  bool saved = false;
  uint32_t size = uint32_t(Typed.size()) + 1;
  pc::FarPtr buffer = pc::rt::GetMem(size);
  if (!buffer.IsNull()) {
    for (size_t i = 0; i < Typed.size(); ++i) pc::Ptr(buffer)[i] = uint8_t(Typed[i]);
    pc::rt::File file;
    uint16_t done = 0;
    if (pc::rt::Rewrite(file, "SAVED.TXT")) {
      saved = pc::rt::BlockWrite(file, buffer, uint16_t(Typed.size()), &done) && done == Typed.size();
      saved = pc::rt::Close(file) && saved;
    }
    pc::rt::FreeMem(buffer, size);
  }
  pc::con::GotoXY(1, 5);
  pc::con::Write(saved ? "Saved." : "Save failed.");
}

std::string TwoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

// The date and time DOS keeps, as YYYY-MM-DD HH:MM:SS.
std::string DosClock() {
  pc::Regs date;
  date.ah = 0x2A;
  pc::Int(0x21, date);
  pc::Regs time;
  time.ah = 0x2C;
  pc::Int(0x21, time);
  return std::to_string(date.cx) + "-" + TwoDigits(date.dh) + "-" + TwoDigits(date.dl) + " " + TwoDigits(time.ch) +
         ":" + TwoDigits(time.cl) + ":" + TwoDigits(time.dh);
}

// The last left click, as the text cell under the driver's 640x200 position.
void ShowClicks() {
  pc::Regs r;
  r.ax = 0x0005;
  r.bx = 0;
  pc::Int(0x33, r);
  if (r.bx == 0) return;
  pc::con::GotoXY(1, 6);
  pc::con::Write("Click " + std::to_string(r.cx / 8 + 1) + "," + std::to_string(r.dx / 8 + 1));
  pc::con::ClrEol();
}

void TestProgramMain() {
  // Standard output also shows on the DOS screen; the mode set below clears it away.
  pc::rt::WriteLn("test program started, caf\x82");
  pc::rt::WriteLn("clock " + DosClock());
  for (int i = 1; i <= pc::rt::ParamCount(); ++i) pc::rt::WriteLn("param: " + pc::rt::ParamStr(i));
  pc::Regs regs;
  regs.ax = 0x0003;
  pc::Int(0x10, regs);
  pc::con::Init();
  pc::con::TextAttr = 0x1F;
  pc::con::ClrScr();
  pc::con::Write("ZEBROLUX TEST PROGRAM");
  pc::con::GotoXY(1, 2);
  pc::con::TextAttr = 0x1E;
  pc::con::Write("Type, F2 saves, Esc ends. \x82");  // code page 437: e acute
  pc::con::GotoXY(1, 3);
  pc::con::TextAttr = 0x1F;

  if (pc::rt::ParamCount() >= 1 && pc::rt::ParamStr(1) == "/spin") {
    for (;;) pc::Spin();
  }

  pc::Regs mouse;
  mouse.ax = 0x0000;
  pc::Int(0x33, mouse);
  bool have_mouse = mouse.ax == 0xFFFF;

  for (;;) {
    while (!pc::con::KeyPressed()) {
      if (have_mouse) ShowClicks();
      pc::Spin();
    }
    uint8_t c = pc::con::ReadKey();
    if (c == 0) {
      uint8_t scan = pc::con::ReadKey();
      if (scan == kScanF2) SaveTyped();
      Extended += (Extended.empty() ? "Extended " : " ") + std::to_string(scan);
      pc::con::GotoXY(1, 4);
      pc::con::Write(Extended);
      continue;
    }
    if (c == kEsc) pc::rt::Halt(3);
    Typed += char(c);
    pc::con::GotoXY(int(Typed.size()), 3);
    pc::con::Write(std::string(1, char(c)));
  }
}
}  // namespace

int main(int argc, char** argv) { return frontends::RunEngine(argc, argv, TestProgramMain); }
