/*
 * Runs a libvterm emulator of 80x25 cells and copies its picture into the machine's text memory.
 * Child output enters through Feed; libvterm parses it and calls back into Impl, where the
 * callbacks mark the picture as changed, and the next Draw then rewrites the cells and updates the
 * BIOS cursor. Keys go the other way: Press hands them to libvterm, whose encoded bytes gather in
 * the same string as its answers to the child's queries. Nothing is sent or shown by itself, so
 * the owner has to keep calling TakeReplies and Draw.
 */
#include "pc/firmware/dos/child/terminal.h"

#include <vterm.h>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/host/text_colours.h"
#include "pc/firmware/dos/child/keys.h"
#include "pc/host/cp437/cp437.h"

namespace pc::dos::child {
namespace {

using text_colours::NearestTextColour;
using text_colours::TextColourOf256;

constexpr uint8_t kSubstitute = '?';  // a character code page 437 has no glyph for
constexpr uint16_t kHiddenCursor = 0x2000, kUsualCursor = 0x0D0E;
constexpr uint8_t kDefaultForeground = 7, kDefaultBackground = 0;

// indexed_dark tells Cell whether bold may brighten this colour: yes for a default or palette
// index below 8, no for indexes from 8 up and for direct RGB, which keep the shade the child
// chose.
uint8_t TextColour(const VTermColor& colour, uint8_t default_colour, bool* indexed_dark) {
  *indexed_dark = false;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    *indexed_dark = default_colour < 8;
    return default_colour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    *indexed_dark = colour.indexed.idx < 8;
    return TextColourOf256(colour.indexed.idx);
  }
  return NearestTextColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

uint8_t Glyph(uint32_t c) {
  if (c == 0 || c == 0xFFFFFFFFu) return ' ';  // empty, or the right half of a wide character
  if (c < 0x20) return kSubstitute;
  auto byte = cp437::FromUnicode(char32_t(c));
  return byte ? *byte : kSubstitute;
}

}  // namespace

struct Terminal::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  std::string replies;
  // Starts true so that the first Draw paints the screen even if the child has written nothing
  // yet.
  bool changed = true;
  bool cursor_visible = true;
  uint16_t visible_shape = kUsualCursor;
  // Minus one matches no real position or shape, so the first Draw sets both through the BIOS.
  int drawn_row = -1, drawn_column = -1;
  int drawn_shape = -1;

  static int Damage(VTermRect, void* user) {
    static_cast<Impl*>(user)->changed = true;
    return 1;
  }
  static int MoveCursor(VTermPos, VTermPos, int, void* user) {
    static_cast<Impl*>(user)->changed = true;
    return 1;
  }
  // libvterm keeps a property's new value only when this returns nonzero, so all are accepted
  // although cursor visibility alone is stored here.
  static int SetProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
    self->changed = true;
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    static_cast<Impl*>(user)->replies.append(bytes, length);
  }

  // Takes column first, while VTermPos takes row first. An 'A' in default colours gives 0x0741, in
  // bold 0x0F41. A position libvterm refuses gives a grey-on-black blank.
  uint16_t Cell(int column, int row) const {
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(screen, VTermPos{row, column}, &cell)) return 0x0720;
    bool dark_foreground = false, dark_background = false;
    uint8_t fg = TextColour(cell.fg, kDefaultForeground, &dark_foreground);
    uint8_t bg = TextColour(cell.bg, kDefaultBackground, &dark_background);
    // Bold in one of the eight colours is its bright twin, as on the DOS screen and in the ANSI importer.
    if (cell.attrs.bold && dark_foreground) fg |= 8;
    // Swapped after bold is applied, so the brightness moves with the text colour: bold reversed
    // 'A' is 0xF041.
    if (cell.attrs.reverse) std::swap(fg, bg);
    return uint16_t(Glyph(cell.chars[0]) | (bg << 4 | fg) << 8);
  }
};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {
  Impl& t = *impl_;
  t.vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(t.vt, 1);
  vterm_output_set_callback(t.vt, &Impl::Output, &t);
  t.state = vterm_obtain_state(t.vt);
  t.screen = vterm_obtain_screen(t.vt);
  // Static because libvterm keeps the pointer, not a copy. With no handler for moved rectangles it
  // reports them as damage, which sets the flag just the same.
  static const VTermScreenCallbacks callbacks = {&Impl::Damage, nullptr, &Impl::MoveCursor, &Impl::SetProperty,
                                                 nullptr,       nullptr, nullptr,           nullptr};
  vterm_screen_set_callbacks(t.screen, &callbacks, &t);
  vterm_screen_enable_altscreen(t.screen, 1);
  vterm_screen_reset(t.screen, 1);
  vterm_state_set_bold_highbright(t.state, 1);
  Regs r;
  r.ah = 0x03;
  r.bh = 0;
  Int(0x10, r);
  // A cursor hidden at the start says nothing about its shape, so the usual one is kept for when
  // the child shows it.
  if (!(r.cx & kHiddenCursor)) t.visible_shape = r.cx;
}

// Also frees the screen and state, which belong to the VTerm.
Terminal::~Terminal() { vterm_free(impl_->vt); }

void Terminal::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

void Terminal::Press(uint16_t bios_key, uint8_t shift_flags) {
  TerminalKey k = FromBiosKey(bios_key, shift_flags);
  switch (k.kind) {
    case TerminalKey::Kind::kNone: break;
    case TerminalKey::Kind::kCharacter:
      // libvterm folds a control character with no modifier into the byte itself.
      vterm_keyboard_unichar(impl_->vt, uint32_t(k.character), k.modifiers);
      break;
    case TerminalKey::Kind::kKey: vterm_keyboard_key(impl_->vt, k.key, k.modifiers); break;
  }
}

std::string Terminal::TakeReplies() {
  std::string out;
  out.swap(impl_->replies);
  return out;
}

uint16_t Terminal::CellAt(int column, int row) const { return impl_->Cell(column, row); }

void Terminal::Draw() {
  Impl& t = *impl_;
  if (!t.changed) return;
  // Cleared before the copy; callbacks run during Feed and set it again.
  t.changed = false;
  uint8_t* text = Ptr(kTextVideoSeg, 0);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      uint16_t cell = t.Cell(column, row);
      size_t at = size_t(row * kColumns + column) * 2;
      text[at] = uint8_t(cell);
      text[at + 1] = uint8_t(cell >> 8);
    }
  VTermPos cursor;
  vterm_state_get_cursorpos(t.state, &cursor);
  int row = cursor.row < 0 ? 0 : cursor.row >= kRows ? kRows - 1 : cursor.row;
  int column = cursor.col < 0 ? 0 : cursor.col >= kColumns ? kColumns - 1 : cursor.col;
  if (row != t.drawn_row || column != t.drawn_column) {
    Regs r;
    r.ah = 0x02;
    r.bh = 0;
    r.dh = uint8_t(row);
    r.dl = uint8_t(column);
    Int(0x10, r);
    t.drawn_row = row;
    t.drawn_column = column;
  }
  int shape = t.cursor_visible ? t.visible_shape : kHiddenCursor;
  if (shape != t.drawn_shape) {
    Regs r;
    r.ah = 0x01;
    r.cx = uint16_t(shape);
    Int(0x10, r);
    t.drawn_shape = shape;
  }
}

}  // namespace pc::dos::child
