#include "dos_fixture.h"

namespace dos_test {
namespace {

class Xms : public DosFixture {
 protected:
  // The move structure sits in scratch memory beside the tests' buffers.
  static constexpr uint16_t kMoveOff = 0x0300;

  bool Installed() {
    pc::Regs r;
    r.ax = 0x4300;
    pc::Int(0x2F, r);
    return r.al == 0x80;
  }
  pc::FarPtr Entry() {
    pc::Regs r;
    r.ax = 0x4310;
    pc::Int(0x2F, r);
    return pc::FarPtr{r.bx, r.es};
  }
  pc::Regs Driver(uint8_t ah, uint16_t dx = 0, uint16_t bx = 0) {
    pc::Regs r;
    r.ah = ah;
    r.dx = dx;
    r.bx = bx;
    pc::CallFar(Entry(), r);
    return r;
  }
  uint16_t Alloc(uint16_t kb) {
    pc::Regs r = Driver(0x09, kb);
    EXPECT_EQ(r.ax, 1);
    return r.dx;
  }
  pc::Regs Move(uint32_t length, uint16_t source_handle, uint32_t source_offset, uint16_t dest_handle,
                uint32_t dest_offset) {
    pc::Poke32(kScratchSeg, kMoveOff + 0, length);
    pc::Poke16(kScratchSeg, kMoveOff + 4, source_handle);
    pc::Poke32(kScratchSeg, kMoveOff + 6, source_offset);
    pc::Poke16(kScratchSeg, kMoveOff + 10, dest_handle);
    pc::Poke32(kScratchSeg, kMoveOff + 12, dest_offset);
    pc::Regs r;
    r.ah = 0x0B;
    r.ds = kScratchSeg;
    r.si = kMoveOff;
    pc::CallFar(Entry(), r);
    return r;
  }
  static uint32_t Far(uint16_t seg, uint16_t off) { return uint32_t(seg) << 16 | off; }
  static std::string Bytes(uint16_t seg, uint16_t off, size_t n) {
    return std::string(reinterpret_cast<const char*>(pc::Ptr(seg, off)), n);
  }
};

TEST_F(Xms, InstalledOnlyWhenTheMachineHasIt) {
  Boot();
  EXPECT_TRUE(Installed());
  EXPECT_EQ(Driver(0x00).ax, 0x0300);
  config_.xms = false;
  Boot();
  EXPECT_FALSE(Installed());
}

TEST_F(Xms, QueryFreeHonoursTheConfiguredSize) {
  config_.xms_kb = 312;
  Boot();
  pc::Regs r = Driver(0x08);
  EXPECT_EQ(r.ax, 312);
  EXPECT_EQ(r.dx, 312);
  EXPECT_EQ(r.bl, 0);
  uint16_t h = Alloc(300);
  r = Driver(0x08);
  EXPECT_EQ(r.dx, 12);
  r = Driver(0x09, 13);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl, 0xA0);
  EXPECT_EQ(Driver(0x0A, h).ax, 1);
  EXPECT_EQ(Driver(0x08).dx, 312) << "freed memory is free again";
}

TEST_F(Xms, AllocateReallocateFreeKeepContents) {
  config_.xms_kb = 1024;
  Boot();
  uint16_t h = Alloc(0);  // a pool starts empty and grows
  ASSERT_NE(h, 0);
  EXPECT_EQ(Driver(0x0F, h, 2).ax, 1);
  PutBytes(kScratchSeg, kBufferOff, "kept across resize");
  EXPECT_EQ(Move(18, 0, Far(kScratchSeg, kBufferOff), h, 2000).ax, 1);
  EXPECT_EQ(Driver(0x0F, h, 100).ax, 1);
  EXPECT_EQ(Driver(0x08).dx, 924);
  EXPECT_EQ(Move(18, h, 2000, 0, Far(kScratchSeg, kBufferOff + 0x80)).ax, 1);
  EXPECT_EQ(Bytes(kScratchSeg, kBufferOff + 0x80, 18), "kept across resize");
  pc::Regs r = Driver(0x0F, h, 2000);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl, 0xA0);
  EXPECT_EQ(Driver(0x0A, h).ax, 1);
  r = Driver(0x0A, h);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl, 0xA2) << "a handle freed twice";
  EXPECT_EQ(Driver(0x0F, h, 1).bl, 0xA2);
}

TEST_F(Xms, MoveInAllFourDirections) {
  Boot();
  uint16_t a = Alloc(64), b = Alloc(64);
  PutBytes(kScratchSeg, kBufferOff, "conventional");
  // conventional → extended
  EXPECT_EQ(Move(12, 0, Far(kScratchSeg, kBufferOff), a, 65000).ax, 1);
  // extended → extended
  EXPECT_EQ(Move(12, a, 65000, b, 10).ax, 1);
  // extended → conventional, through a far pointer whose offset is not 0
  EXPECT_EQ(Move(12, b, 10, 0, Far(kScratchSeg - 0x10, kBufferOff + 0x100 + 0x100)).ax, 1);
  EXPECT_EQ(Bytes(kScratchSeg, kBufferOff + 0x100, 12), "conventional");
  // conventional → conventional
  EXPECT_EQ(Move(12, 0, Far(kScratchSeg, kBufferOff + 0x100), 0, Far(0xB800, 0)).ax, 1);
  EXPECT_EQ(Bytes(0xB800, 0, 12), "conventional");
  // A move longer than a segment, into the top of a block.
  EXPECT_EQ(Move(65536, a, 0, b, 0).ax, 1);
  EXPECT_EQ(Move(65536, a, 0, b, 2).bl, 0xA6);
}

TEST_F(Xms, MoveErrors) {
  Boot();
  uint16_t a = Alloc(1);
  struct Case {
    const char* what;
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t dest_handle;
    uint32_t dest_offset;
    uint8_t error;
  };
  const Case cases[] = {
      {"odd length", 11, 0, Far(kScratchSeg, 0), a, 0, 0xA7},
      {"bad source handle", 2, 77, 0, a, 0, 0xA3},
      {"bad destination handle", 2, a, 0, 99, 0, 0xA5},
      {"source beyond its block", 2, a, 1023, 0, Far(kScratchSeg, 0), 0xA4},
      {"destination beyond its block", 4, 0, Far(kScratchSeg, 0), a, 1022, 0xA6},
      {"conventional source past the real-mode limit", 32, 0, Far(0xFFFF, 0xFFF0), a, 0, 0xA4},
  };
  for (const Case& c : cases) {
    pc::Regs r = Move(c.length, c.source_handle, c.source_offset, c.dest_handle, c.dest_offset);
    EXPECT_EQ(r.ax, 0) << c.what;
    EXPECT_EQ(r.bl, c.error) << c.what;
  }
  EXPECT_EQ(Move(1024, a, 0, 0, Far(kScratchSeg, 0)).ax, 1) << "the whole block is in range";
}

TEST_F(Xms, HandlesRunOut) {
  Boot();
  int given = 0;
  pc::Regs r;
  for (;;) {
    r = Driver(0x09, 1);
    if (r.ax == 0) break;
    ++given;
  }
  EXPECT_EQ(given, 32);
  EXPECT_EQ(r.bl, 0xA1);
}

}  // namespace
}  // namespace dos_test
