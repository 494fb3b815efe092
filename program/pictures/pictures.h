// Pictures: the GIF decoder, which puts a picture of the data bank straight into video memory in the
// mode its size calls for, and the picture display that loads, fades in, waits and fades out.
#pragma once
#include <cstdint>

#include "program/display/display.h"
#include "pc/core/memory.h"
#include "pc/runtime/files.h"

// DecodeGif's results.
constexpr uint8_t GifOk = 0;
constexpr uint8_t GifBadFormat = 1;  // not GIF87a/GIF89a, no global colour table, interlaced, odd code size
constexpr uint8_t GifBadSize = 2;    // not 320x200, 320x240 or 640x480
constexpr uint8_t GifReadError = 4;  // a read failed, or the picture's data ended early or is damaged
constexpr uint8_t GifEmpty = 5;      // size 0: nothing read, nothing changed

// The palette option: black while decoding and after; the picture's colours before decoding; black
// while decoding and the picture's colours at the end.
constexpr uint8_t GifPaletteBlack = 0;
constexpr uint8_t GifPaletteFirst = 1;
constexpr uint8_t GifPaletteAtEnd = 2;

// PictureMode values.
constexpr uint8_t PictureMode320x200 = 0;
constexpr uint8_t PictureModeUnchained = 1;  // a 320x240 picture, or a 640x480 one halved
constexpr uint8_t PictureModeVesa = 2;

extern Palette GifPalette;   // the last picture's global colour table, 6 bits a component
extern uint8_t PictureMode;  // the mode the last picture chose

// Reads one picture of size bytes at the file's position, in chunks of at most 32756 bytes through
// buffer (64 KB; a non-zero offset moves it to the next segment), and decodes it onto the screen.
uint8_t DecodeGif(pc::rt::File& file, uint32_t size, pc::FarPtr buffer, uint8_t palette_option);

// Sets the display for a picture of this size and records PictureMode; GifBadSize for any other size.
uint8_t SelectPictureMode(uint16_t width, uint16_t height);

bool VesaPresent();
bool VesaModeListed(uint16_t mode);
bool VesaSetMode(uint16_t mode);
bool VesaSetWindow(uint16_t position);

// A picture item of the bank: decoded with a black palette, its colours in WorkPalette. False, with
// nothing done, under /nogif or for size 0; a picture that cannot be decoded ends the program.
bool LoadPicture(uint32_t offset, uint32_t size);
void ViewPicture();  // fade in, wait for a key or a mouse button, fade out, black
void ShowPicture(uint32_t offset, uint32_t size);
