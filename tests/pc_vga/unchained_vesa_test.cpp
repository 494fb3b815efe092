// The unchained 320x240 mode as a program sets it up through the registers, and the VESA BIOS with
// mode 101h and its 64 KiB window.
#include <cstdio>
#include <vector>

#include "pc/host/guarded_memory.h"
#include "pc/runtime/files.h"

#include "vga_fixture.h"

namespace {

using vga_test::VgaTest;

void Seq(uint8_t index, uint8_t value) {
  pc::Out8(0x3C4, index);
  pc::Out8(0x3C5, value);
}

class UnchainedTest : public VgaTest {
 protected:
  // Mode 13h with the chain broken and the CRTC reprogrammed for 480 lines, each row shown twice.
  static void Unchain() {
    SetMode(0x13);
    Seq(4, 0x06);
    pc::Out8(0x3C2, 0xE3);
    Crtc(0x11, CrtcRead(0x11) & 0x7F);
    const uint8_t values[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                                 {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}, {0x13, 0x40}};
    for (const auto& v : values) Crtc(v[0], v[1]);
  }
  static void Plot(int x, int y, uint8_t colour) {
    Seq(2, uint8_t(1 << (x & 3)));
    pc::Poke8(0xA000, uint16_t(y * 128 + x / 4), colour);
  }
  static pc::vga::Frame Shown() {
    WaitRetrace();
    WaitRetrace();
    pc::vga::Frame f;
    pc::vga::Render(f);
    return f;
  }
};

TEST_F(UnchainedTest, ShowsFourPlanesAs320x240FromTheCrtcValues) {
  Unchain();
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kModeX);
  SetDac(1, 63, 0, 0);
  SetDac(2, 0, 63, 0);
  // The same colour into each plane in turn: a write the window cannot tell from the byte before it.
  for (int x = 0; x < 8; ++x) Plot(x, 0, 1);
  Plot(319, 239, 2);
  Plot(4, 1, 2);
  pc::vga::Frame f = Shown();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 240);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(f, x, 0), Rgb6(63, 0, 0)) << "column " << x;
  EXPECT_EQ(Pixel(f, 8, 0), 0u);
  EXPECT_EQ(Pixel(f, 319, 239), Rgb6(0, 63, 0));
  EXPECT_EQ(Pixel(f, 4, 1), Rgb6(0, 63, 0));
  EXPECT_EQ(Pixel(f, 5, 1), 0u);
}

TEST_F(UnchainedTest, AllPlaneWriteFillsEveryPlaneAndReadsFollowThePlane) {
  Unchain();
  Seq(2, 0x0F);
  for (uint32_t off = 0; off < 0x10000; ++off) pc::Poke8(0xA000, uint16_t(off), 7);
  Seq(2, 0x04);
  pc::Poke8(0xA000, 10, 9);
  Seq(2, 0x01);
  EXPECT_EQ(pc::Peek8(0xA000, 10), 7) << "plane 0 kept its byte";
  Seq(2, 0x04);
  EXPECT_EQ(pc::Peek8(0xA000, 10), 9) << "plane 2 got the write";
  SetDac(7, 1, 2, 3);
  SetDac(9, 4, 5, 6);
  pc::vga::Frame f = Shown();
  EXPECT_EQ(Pixel(f, 0, 0), Rgb6(1, 2, 3));
  EXPECT_EQ(Pixel(f, 42, 0), Rgb6(4, 5, 6));
  EXPECT_EQ(Pixel(f, 43, 0), Rgb6(1, 2, 3));
}

// The card's write path and plain writes into the window, mixed as a program may mix them: each lands
// in the planes the map mask selects at the time, the later write winning, and reads follow the plane.
TEST_F(UnchainedTest, WritesThroughTheCardAndIntoTheWindowLandAlike) {
  Unchain();
  auto plane_byte = [](int plane, uint16_t off) {
    Seq(2, uint8_t(1 << plane));
    return pc::Peek8(0xA000, off);
  };
  for (int x = 0; x < 8; ++x) {  // a plane at a time, as the picture decoder writes
    Seq(2, uint8_t(1 << (x & 3)));
    pc::PokeVideo8(uint16_t(x / 4), uint8_t(10 + x));
  }
  Seq(2, 0x02);
  pc::Poke8(0xA000, 30, 4);  // into the window, then through the card under the same mask
  pc::PokeVideo8(30, 6);
  pc::Out8(0x3CE, 4);
  pc::Out8(0x3CF, 2);  // the read map names a plane the mask leaves out
  Seq(2, 0x03);
  pc::Poke8(0xA000, 40, 4);
  pc::PokeVideo8(40, 6);
  pc::PokeVideo8(50, 0);  // the same byte the window shows: a write all the same
  Seq(2, 0x08);
  pc::PokeVideo8(51, 9);
  Seq(2, 0x0C);
  pc::PokeVideo8(51, 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(plane_byte(x & 3, uint16_t(x / 4)), 10 + x) << "pixel " << x;
  EXPECT_EQ(plane_byte(1, 30), 6);
  EXPECT_EQ(plane_byte(0, 40), 6);
  EXPECT_EQ(plane_byte(1, 40), 6);
  EXPECT_EQ(plane_byte(2, 40), 0);
  EXPECT_EQ(plane_byte(3, 51), 0) << "every plane the mask selects takes the byte";
  SetDac(11, 1, 2, 3);
  pc::vga::Frame f = Shown();
  EXPECT_EQ(Pixel(f, 1, 0), Rgb6(1, 2, 3));
}

// Runs through the card land as the same bytes written one by one would: in the planes the mask selects,
// over a plain window write before them, and on from offset 0 past the window's end.
TEST_F(UnchainedTest, RunsThroughTheCardLandAsSingleWritesWould) {
  Unchain();
  auto plane_byte = [](int plane, uint16_t off) {
    Seq(2, uint8_t(1 << plane));
    return pc::Peek8(0xA000, off);
  };
  const uint8_t run[] = {1, 2, 3, 4, 5};
  Seq(2, 0x04);
  pc::Poke8(0xA000, 101, 77);
  pc::PokeVideoRun(100, run, 5);
  Seq(2, 0x09);  // two planes at once
  pc::PokeVideoRun(200, run, 5);
  Seq(2, 0x02);
  pc::PokeVideoRun(0xFFFE, run, 4);  // the last two bytes of the window, then its first two
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plane_byte(2, uint16_t(100 + i)), run[i]) << "byte " << i;
    EXPECT_EQ(plane_byte(1, uint16_t(100 + i)), 0) << "byte " << i;
    EXPECT_EQ(plane_byte(0, uint16_t(200 + i)), run[i]) << "byte " << i;
    EXPECT_EQ(plane_byte(3, uint16_t(200 + i)), run[i]) << "byte " << i;
    EXPECT_EQ(plane_byte(2, uint16_t(200 + i)), 0) << "byte " << i;
  }
  EXPECT_EQ(plane_byte(1, 0xFFFE), 1);
  EXPECT_EQ(plane_byte(1, 0xFFFF), 2);
  EXPECT_EQ(plane_byte(1, 0), 3);
  EXPECT_EQ(plane_byte(1, 1), 4);
}

// Fills through the card reach the planes the mask selects, a whole-window fill over the plain writes not
// folded yet, a part of the window around them; and a clear of all four planes after a mode set still
// clears what was written since.
TEST_F(UnchainedTest, FillsThroughTheCardLandAsWritesWould) {
  Unchain();
  auto plane_byte = [](int plane, uint16_t off) {
    Seq(2, uint8_t(1 << plane));
    return pc::Peek8(0xA000, off);
  };
  Seq(2, 0x08);
  pc::PokeVideo8(9, 5);
  Seq(2, 0x05);
  pc::Poke8(0xA000, 7, 99);
  pc::FillVideo(0, 3, 0x10000);
  Seq(2, 0x02);
  pc::Poke8(0xA000, 500, 44);
  pc::FillVideo(100, 8, 50);
  for (uint16_t off : {0, 7, 0xFFFF}) {
    EXPECT_EQ(plane_byte(0, off), 3) << off;
    EXPECT_EQ(plane_byte(2, off), 3) << off;
    EXPECT_EQ(plane_byte(1, off), 0) << off;
  }
  EXPECT_EQ(plane_byte(3, 9), 5);
  EXPECT_EQ(plane_byte(1, 99), 0);
  EXPECT_EQ(plane_byte(1, 100), 8);
  EXPECT_EQ(plane_byte(1, 149), 8);
  EXPECT_EQ(plane_byte(1, 150), 0);
  EXPECT_EQ(plane_byte(1, 500), 44);
  Seq(2, 0x0F);
  pc::FillVideo(0, 0, 0x10000);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(p, 7) | plane_byte(p, 100) | plane_byte(p, 500), 0) << p;

  Unchain();  // all clear again
  Seq(2, 0x08);
  pc::PokeVideo8(20, 6);
  Seq(2, 0x0F);
  pc::FillVideo(0, 0, 0x10000);
  EXPECT_EQ(plane_byte(3, 20), 0);
}

// A file read straight into the window and one written straight from it, while the window waits unfilled
// after writes through the card: the host's own calls see the planes as a program's reads would.
TEST_F(UnchainedTest, FilesReadIntoAndWrittenFromTheWindowWhileItWaits) {
  Unchain();
  Seq(2, 0x01);
  pc::PokeVideo8(5, 0x42);
  Seq(2, 0x02);  // a register change after a write through the card: the window is left unfilled
  const char* name = "WINDOW.BIN";
  pc::rt::File file;
  uint16_t done = 0;
  ASSERT_TRUE(pc::rt::Rewrite(file, name));
  Seq(2, 0x01);
  ASSERT_TRUE(pc::rt::BlockWrite(file, pc::FarPtr{0, 0xA000}, 16, &done));
  EXPECT_EQ(done, 16);
  pc::rt::Close(file);
  Seq(2, 0x04);
  ASSERT_TRUE(pc::rt::Reset(file, name, pc::rt::FileMode::kReadOnly));
  ASSERT_TRUE(pc::rt::BlockRead(file, pc::FarPtr{0, 0xA000}, 16, &done));
  EXPECT_EQ(done, 16);
  pc::rt::Close(file);
  std::remove(name);
  Seq(2, 0x01);
  EXPECT_EQ(pc::Peek8(0xA000, 5), 0x42);
  Seq(2, 0x04);
  EXPECT_EQ(pc::Peek8(0xA000, 5), 0x42) << "plane 0's bytes, written out and read into plane 2";
}

// On a host that cannot guard memory, a program holding the window writes through the card across map
// mask changes, and its reads after letting go see the planes as they are.
TEST_F(UnchainedTest, WithoutGuardsAHeldWindowReadsThePlanesOnceLetGo) {
  pc::host::DoWithoutGuards(true);
  Unchain();
  pc::HoldVideoWindow(true);
  for (int plane = 0; plane < 4; ++plane) {
    Seq(2, uint8_t(1 << plane));
    pc::PokeVideo8(5, uint8_t(0x40 + plane));
  }
  Seq(2, 0x01);
  pc::HoldVideoWindow(false);
  uint8_t first = pc::Peek8(0xA000, 5);
  Seq(2, 0x04);
  uint8_t third = pc::Peek8(0xA000, 5);
  pc::host::DoWithoutGuards(false);
  EXPECT_EQ(first, 0x40);
  EXPECT_EQ(third, 0x42);
}

TEST_F(UnchainedTest, ChainedBytesMoveToTheirPlanesWhenTheChainBreaks) {
  SetMode(0x13);
  pc::Poke8(0xA000, 4 * 5 + 2, 33);  // plane 2, offset 20
  Seq(4, 0x06);
  Seq(2, 0x04);
  EXPECT_EQ(pc::Peek8(0xA000, 20), 33);
  Seq(2, 0x01);
  EXPECT_EQ(pc::Peek8(0xA000, 20), 0);
  Seq(4, 0x0E);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
  EXPECT_EQ(pc::Peek8(0xA000, 22), 33);
}

TEST_F(UnchainedTest, FourHundredEightyLineTimingRunsAtSixtyHertz) {
  Unchain();
  std::vector<pc::Ticks> starts;
  pc::host::SetRetraceHook([&] { starts.push_back(pc::Now()); });
  pc::PassTime(pc::TicksFromMs(1000));
  ASSERT_GE(starts.size(), 59u);
  double hz = double(pc::kPitHz) * double(starts.size() - 1) / double(starts.back() - starts.front());
  EXPECT_NEAR(hz, 25175000.0 / 800 / 527, 0.01);
  // The retrace lasts two lines from line 490; the display is enabled for 480 lines.
  PollUntil(0x08, 0x08);
  pc::Ticks retrace = read_at;
  PollUntil(0x08, 0x00);
  EXPECT_NEAR(double(read_at - retrace), 2.0 * 800 * pc::kPitHz / 25175000, 40.0);
  SetMode(0x13);
  starts.clear();
  pc::PassTime(pc::TicksFromMs(500));
  hz = double(pc::kPitHz) * double(starts.size() - 1) / double(starts.back() - starts.front());
  EXPECT_NEAR(hz, 70.09, 0.01);
}

pc::Regs Vbe(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = 0x7000;
  r.di = 0x0100;
  pc::Int(0x10, r);
  return r;
}

TEST_F(VgaTest, VesaInformationBlockListsMode101h) {
  EXPECT_EQ(Vbe(0x4F00).ax, 0x004F);
  const uint8_t* block = pc::Ptr(0x7000, 0x0100);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 4), "VESA");
  EXPECT_GE(pc::Peek16(0x7000, 0x0104), 0x0102);
  uint16_t memory_blocks = pc::Peek16(0x7000, 0x0100 + 18);
  EXPECT_GE(uint32_t(memory_blocks) * 65536, 640u * 480u);
  pc::FarPtr list{pc::Peek16(0x7000, 0x0100 + 14), pc::Peek16(0x7000, 0x0100 + 16)};
  std::vector<uint16_t> modes;
  for (int i = 0; i < 64 && pc::Peek16(list.seg, uint16_t(list.off + 2 * i)) != 0xFFFF; ++i) {
    modes.push_back(pc::Peek16(list.seg, uint16_t(list.off + 2 * i)));
  }
  EXPECT_EQ(modes, std::vector<uint16_t>{0x101});
  EXPECT_EQ(Vbe(0x4F01, 0, 0x101).ax, 0x004F);
  EXPECT_EQ(pc::Peek16(0x7000, 0x0100 + 4), 64) << "granularity";
  EXPECT_EQ(pc::Peek16(0x7000, 0x0100 + 8), 0xA000) << "window A";
  EXPECT_EQ(pc::Peek16(0x7000, 0x0100 + 16), 640) << "bytes a line";
  EXPECT_EQ(Vbe(0x4F01, 0, 0x103).ax, 0x014F);
}

TEST_F(VgaTest, Mode101hShowsThe640x480FrameBufferThroughItsWindow) {
  ASSERT_EQ(Vbe(0x4F02, 0x101).ax, 0x004F);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kVesa);
  SetDac(3, 10, 20, 30);
  SetDac(4, 40, 50, 60);
  // Pixel (x, y) is byte y * 640 + x of the frame buffer: window position = that div 64 KiB.
  auto put = [](int x, int y, uint8_t colour) {
    uint32_t at = uint32_t(y) * 640 + uint32_t(x);
    ASSERT_EQ(Vbe(0x4F05, 0, 0, uint16_t(at >> 16)).ax, 0x004F);
    pc::Poke8(0xA000, uint16_t(at), colour);
  };
  put(0, 0, 3);
  put(639, 479, 4);
  put(320, 240, 4);
  put(100, 102, 3);  // 65380: the first window, next to the boundary
  put(96, 103, 4);   // 66016: the second
  EXPECT_EQ(Vbe(0x4F05, 0x0100).dx, 1) << "the window's position reads back";
  EXPECT_EQ(Vbe(0x4F05, 0, 0, 8).ax, 0x014F) << "beyond the video memory";
  EXPECT_EQ(Vbe(0x4F05, 1, 0, 0).ax, 0x014F) << "there is no window B";
  WaitRetrace();
  WaitRetrace();
  pc::vga::Frame f;
  pc::vga::Render(f);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(Pixel(f, 0, 0), Rgb6(10, 20, 30));
  EXPECT_EQ(Pixel(f, 639, 479), Rgb6(40, 50, 60));
  EXPECT_EQ(Pixel(f, 320, 240), Rgb6(40, 50, 60));
  EXPECT_EQ(Pixel(f, 100, 102), Rgb6(10, 20, 30));
  EXPECT_EQ(Pixel(f, 96, 103), Rgb6(40, 50, 60));
  EXPECT_EQ(Pixel(f, 1, 0), 0u);
  SetMode(0x03);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

TEST_F(VgaTest, WithoutVesaTheCallsComeBackAsAPlainVgaLeavesThem) {
  pc::Shutdown();
  pc::MachineConfig config;
  config.vesa = false;
  Boot(config);
  for (uint16_t ax : {0x4F00, 0x4F01, 0x4F02, 0x4F05}) {
    EXPECT_EQ(Vbe(ax, 0x101, 0x101).ax, ax) << std::hex << ax;
  }
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

}  // namespace
