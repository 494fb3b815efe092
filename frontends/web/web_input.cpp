#include "frontends/web/web_input.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "frontends/web/scancodes.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/chips/vga/vga.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/host/cp437/cp437.h"

namespace frontends::web {
namespace {

// A key or button let go before the program could have looked (an on-screen key, a tap, automation sends
// both in one go) is held this long, as the scenario's own presses are: the program polls the held-keys
// table once a frame and would otherwise never see the press.
constexpr pc::Ticks kShortestHold = pc::TicksFromMs(30);
// As the window: the driver's virtual screen over the picture's width.
constexpr int kMickeysAcross = 640;

struct Input {
  enum class Kind { kKey, kMove, kPlace, kButton, kFocusLost };
  Kind kind = Kind::kKey;
  pc::keyboard::Key key{};
  bool down = false;
  std::optional<uint8_t> typed;
  double dx = 0, dy = 0;  // kMove: mickeys; kPlace: where on the picture, 0..1 across and down
  int button = 0;
};

struct HeldRelease {
  Input input;
  pc::Ticks not_before = 0;
};

std::vector<Input> pending;
std::vector<HeldRelease> held_back;
double mickey_x = 0, mickey_y = 0;
// The pointer's last place in this batch: set after the batch's motion, so the cursor ends under it.
std::optional<std::pair<double, double>> place;
bool quit_asked = false;

// When each key and button went down, so that its release keeps the shortest hold.
struct Pressed {
  bool button = false;
  int id = 0;  // a scan code with its prefix bit, or a button
  pc::Ticks at = 0;
};
std::vector<Pressed> pressed;

int IdOf(const Input& in) {
  return in.kind == Input::Kind::kButton ? in.button : (in.key.code | (in.key.extended ? 0x100 : 0));
}

std::optional<pc::Ticks> PressedAt(const Input& in) {
  bool button = in.kind == Input::Kind::kButton;
  for (const Pressed& p : pressed)
    if (p.button == button && p.id == IdOf(in)) return p.at;
  return std::nullopt;
}

void NotePressed(const Input& in, pc::Ticks now) {
  bool button = in.kind == Input::Kind::kButton;
  std::erase_if(pressed, [&](const Pressed& p) { return p.button == button && p.id == IdOf(in); });
  if (in.down) pressed.push_back({button, IdOf(in), now});
}

pc::mouse::Button MouseButton(int button) { return button == 0 ? pc::mouse::Button::kLeft : pc::mouse::Button::kRight; }

// The reader's pointer over the picture, as a place in the driver's virtual screen: 640 across whatever
// the mode, the mode's own rows down (text mode's 25 rows of 8).
void PlaceMouse(double fx, double fy) {
  int rows = 200;
  switch (pc::vga::CurrentMode()) {
    case pc::vga::DisplayMode::kText:
    case pc::vga::DisplayMode::kMode13h: rows = 200; break;
    case pc::vga::DisplayMode::kModeX: rows = 240; break;
    case pc::vga::DisplayMode::kVesa: rows = 480; break;
  }
  int x = std::clamp(int(fx * 640), 0, 639), y = std::clamp(int(fy * rows), 0, rows - 1);
  pc::mouse::MoveTo(x, y);
}

void FlushMotion() {
  int dx = int(mickey_x), dy = int(mickey_y);
  if (dx != 0 || dy != 0) {
    mickey_x -= dx;
    mickey_y -= dy;
    pc::mouse::Move(dx, dy);
  }
  if (place) PlaceMouse(place->first, place->second);
  place.reset();
}

void Feed(const Input& in, pc::Ticks now) {
  switch (in.kind) {
    case Input::Kind::kKey:
      if (in.key == pc::keyboard::kPauseKey) {
        if (in.down) pc::keyboard::PressPause();
      } else if (in.down) {
        pc::keyboard::Down(in.key, in.typed);
      } else {
        pc::keyboard::Up(in.key);
      }
      NotePressed(in, now);
      break;
    case Input::Kind::kMove:
      mickey_x += in.dx;
      mickey_y += in.dy;
      break;
    case Input::Kind::kPlace: place = {in.dx, in.dy}; break;
    case Input::Kind::kButton:
      // A click lands where the reader clicked, even if no motion came before it.
      FlushMotion();
      if (in.down) pc::mouse::Press(MouseButton(in.button));
      else pc::mouse::Release(MouseButton(in.button));
      NotePressed(in, now);
      break;
    case Input::Kind::kFocusLost:
      pc::keyboard::ReleaseAll();
      pc::mouse::Release(pc::mouse::Button::kLeft);
      pc::mouse::Release(pc::mouse::Button::kRight);
      pressed.clear();
      held_back.clear();
      break;
  }
}

bool IsRelease(const Input& in) {
  return !in.down && (in.kind == Input::Kind::kKey || in.kind == Input::Kind::kButton) &&
         !(in.kind == Input::Kind::kKey && in.key == pc::keyboard::kPauseKey);
}

void Queue(const Input& in) {
  pending.push_back(in);
  // clang-format off
  EM_ASM({ Module.zebPage.inputQueued(); });
  // clang-format on
}

}  // namespace

bool ApplyInput(pc::Ticks now) {
  // Releases held back go first, in the order they came, once their press has been held long enough;
  // whatever came after one of them for the same key waits behind it.
  std::vector<Input> batch;
  std::vector<HeldRelease> still;
  for (const HeldRelease& h : held_back) {
    if (h.not_before <= now) batch.push_back(h.input);
    else still.push_back(h);
  }
  held_back.swap(still);
  size_t released = batch.size();
  bool any = !pending.empty();
  batch.insert(batch.end(), pending.begin(), pending.end());
  pending.clear();
  for (size_t i = 0; i < batch.size(); ++i) {
    const Input& in = batch[i];
    auto ahead = std::find_if(held_back.rbegin(), held_back.rend(), [&](const HeldRelease& h) {
      return h.input.kind == in.kind && IdOf(h.input) == IdOf(in);
    });
    if (i >= released && ahead != held_back.rend()) {
      held_back.push_back({in, ahead->not_before});
      continue;
    }
    if (IsRelease(in)) {
      std::optional<pc::Ticks> at = PressedAt(in);
      if (at && now < *at + kShortestHold) {
        held_back.push_back({in, *at + kShortestHold});
        continue;
      }
    }
    Feed(in, now);
  }
  FlushMotion();
  return any;
}

bool InputHeldBack() { return !held_back.empty(); }
bool QuitAsked() { return quit_asked; }

}  // namespace frontends::web

// The page's input, queued until the machine's next retrace takes it.
extern "C" {
EMSCRIPTEN_KEEPALIVE void zeb_web_key(const char* code, int typed_unicode, int down) {
  using frontends::web::Input;
  std::string_view name = code;
  std::optional<pc::keyboard::Key> key =
      name == "Pause" ? std::optional(pc::keyboard::kPauseKey) : frontends::web::KeyForCode(name);
  if (!key) return;
  Input in;
  in.kind = Input::Kind::kKey;
  in.key = *key;
  in.down = down != 0;
  if (typed_unicode > 0) in.typed = pc::cp437::FromUnicode(char32_t(typed_unicode));
  frontends::web::Queue(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_mouse_move(double dx_css, double dy_css, double picture_width_css) {
  using frontends::web::Input;
  double per_pixel = picture_width_css > 0 ? frontends::web::kMickeysAcross / picture_width_css : 1.0;
  Input in;
  in.kind = Input::Kind::kMove;
  in.dx = dx_css * per_pixel;
  in.dy = dy_css * per_pixel;
  frontends::web::Queue(in);
}
// The pointer is not captured: the program's cursor goes where the reader's is (0..1 across the picture).
EMSCRIPTEN_KEEPALIVE void zeb_web_mouse_place(double fx, double fy) {
  using frontends::web::Input;
  Input in;
  in.kind = Input::Kind::kPlace;
  in.dx = fx;
  in.dy = fy;
  frontends::web::Queue(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_mouse_button(int button, int down) {
  using frontends::web::Input;
  if (button != 0 && button != 2) return;
  Input in;
  in.kind = Input::Kind::kButton;
  in.button = button == 0 ? 0 : 1;
  in.down = down != 0;
  frontends::web::Queue(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_focus_lost() {
  using frontends::web::Input;
  Input in;
  in.kind = Input::Kind::kFocusLost;
  frontends::web::Queue(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_quit() {
  frontends::web::quit_asked = true;
  // clang-format off
  EM_ASM({ Module.zebPage.inputQueued(); });
  // clang-format on
}
}
