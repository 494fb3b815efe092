// A booted machine with WorkBuffer, GIF files on the host disk for the decoder to read, and the
// displayed frame turned back into palette indices.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/bank.h"
#include "program/bank/stage.h"
#include "program/display/display.h"
#include "gif_files.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "pc/chips/vga/vga.h"
#include "program/pictures/pictures.h"
#include "program/shell/shell.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace picturetest {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(""); }
  void TearDown() override {
    if (file_.IsOpen()) pc::rt::Close(file_);
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    pc::host::ClearHooks();
    pc::Shutdown();
    SwitchNoGif = SwitchLowRes = false;
  }

  void Boot(const std::string& options) {
    if (booted_) {
      if (file_.IsOpen()) pc::rt::Close(file_);
      pc::Shutdown();
    }
    testsupport::BootMachine(options);
    booted_ = true;
    SwitchNoGif = SwitchLowRes = false;
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
    DisplayInit();
  }

  std::string WriteTemp(const std::vector<uint8_t>& bytes) {
    auto path = scratch_ / ("picture-" + std::to_string(++files_) + ".gif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path.string();
  }

  // Decodes the file as the picture display does, from its first byte; size defaults to the file's.
  uint8_t Decode(const std::vector<uint8_t>& gif, uint8_t option = GifPaletteFirst, int64_t size = -1) {
    if (file_.IsOpen()) pc::rt::Close(file_);
    EXPECT_TRUE(pc::rt::Reset(file_, WriteTemp(gif), pc::rt::FileMode::kReadOnly));
    return DecodeGif(file_, size < 0 ? uint32_t(gif.size()) : uint32_t(size), WorkBuffer, option);
  }

  // The issue file: a program image, then a bank holding the given items; ProgramFile open on it.
  std::vector<uint32_t> OpenBank(const std::vector<std::vector<uint8_t>>& items) {
    std::vector<uint8_t> file(1000, 0x90);
    std::vector<uint32_t> offsets;
    for (const auto& item : items) {
      offsets.push_back(uint32_t(file.size() - 1000));
      file.insert(file.end(), item.begin(), item.end());
    }
    EXPECT_TRUE(pc::rt::Reset(ProgramFile, WriteTemp(file), pc::rt::FileMode::kReadOnly));
    BankBase = 1000;
    IssueTable.BankSize = uint32_t(file.size() - 1000);
    return offsets;
  }

  // The frame as displayed, each pixel turned back into the index of GifPalette that shows it.
  std::vector<int> ShownIndices(int* width = nullptr, int* height = nullptr, int colours = 256) {
    WaitRetrace();
    WaitRetrace();
    pc::vga::Frame frame;
    pc::vga::Render(frame);
    std::map<uint32_t, int> index_of;
    auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    for (int i = colours - 1; i >= 0; --i) {
      const uint8_t* e = &GifPalette[size_t(i) * 3];
      index_of[eight(e[0]) << 16 | eight(e[1]) << 8 | eight(e[2])] = i;
    }
    std::vector<int> out;
    out.reserve(frame.pixels.size());
    for (uint32_t px : frame.pixels) {
      auto it = index_of.find(px);
      out.push_back(it == index_of.end() ? -1 : it->second);
    }
    if (width) *width = frame.width;
    if (height) *height = frame.height;
    return out;
  }

  static std::vector<int> AsInts(const std::vector<uint8_t>& v) { return std::vector<int>(v.begin(), v.end()); }

  // The even columns of the even rows.
  static std::vector<int> Halved(const std::vector<uint8_t>& px, int width, int height) {
    std::vector<int> out;
    for (int y = 0; y < height; y += 2) {
      for (int x = 0; x < width; x += 2) out.push_back(px[size_t(y) * width + x]);
    }
    return out;
  }

  pc::rt::File file_;
  testsupport::TempFolder scratch_{"zeb-gif"};
  int files_ = 0;
  bool booted_ = false;
};

// The number of positions where two pictures differ, and the first of them, for a readable failure.
inline std::string Difference(const std::vector<int>& got, const std::vector<int>& want) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
  size_t count = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && count++ == 0) first = i;
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, first at " + std::to_string(first) + ": " +
         std::to_string(got[first]) + " vs " + std::to_string(want[first]);
}

}  // namespace picturetest
