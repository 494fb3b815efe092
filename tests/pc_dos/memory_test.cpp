#include "dos_fixture.h"
#include "pc/firmware/dos/dos.h"

namespace dos_test {
namespace {

pc::Regs Allocate(uint16_t paragraphs) {
  pc::Regs r;
  r.ah = 0x48;
  r.bx = paragraphs;
  pc::Int(0x21, r);
  return r;
}
pc::Regs FreeBlock(uint16_t segment) {
  pc::Regs r;
  r.ah = 0x49;
  r.es = segment;
  pc::Int(0x21, r);
  return r;
}
pc::Regs Resize(uint16_t segment, uint16_t paragraphs) {
  pc::Regs r;
  r.ah = 0x4A;
  r.es = segment;
  r.bx = paragraphs;
  pc::Int(0x21, r);
  return r;
}
uint16_t LargestFree() {
  pc::Regs r = Allocate(0xFFFF);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 8);
  return r.bx;
}
uint16_t Psp() {
  pc::Regs r;
  r.ah = 0x62;
  pc::Int(0x21, r);
  return r.bx;
}

class DosMemory : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    // 52 bytes of environment (BLASTER, the count word and this path): four paragraphs.
    config_.blaster = "A220 I5 D1 T4";
    info_.program_path = "/magazines/zebrolux/ZEB-29";
  }
};

TEST_F(DosMemory, LargestFreeBlockIsAllocatableAndThenGone) {
  Boot();
  uint16_t largest = LargestFree();
  pc::Regs r = Allocate(largest);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(uint32_t(r.ax) + largest, 0xA000u) << "the block reaches the top of conventional memory";
  EXPECT_EQ(LargestFree(), 0);
  EXPECT_FALSE(FreeBlock(r.ax).cf);
  EXPECT_EQ(LargestFree(), largest);
}

TEST_F(DosMemory, FreedNeighboursMergeAndFirstFitReusesThem) {
  Boot();
  uint16_t largest = LargestFree();
  uint16_t a = Allocate(100).ax, b = Allocate(200).ax, c = Allocate(300).ax;
  EXPECT_EQ(b, a + 101);
  EXPECT_EQ(c, b + 201);
  EXPECT_EQ(LargestFree(), largest - 603);
  EXPECT_FALSE(FreeBlock(b).cf);
  EXPECT_FALSE(FreeBlock(a).cf);
  pc::Regs r = Allocate(301);  // exactly a + b with the header between them
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(r.ax, a);
  FreeBlock(r.ax);
  FreeBlock(c);
  EXPECT_EQ(LargestFree(), largest) << "all three merged back into the free rest";
}

TEST_F(DosMemory, InvalidBlocksAndADestroyedChain) {
  Boot();
  uint16_t a = Allocate(50).ax;
  EXPECT_EQ(FreeBlock(a + 1).ax, 9);
  EXPECT_FALSE(FreeBlock(a).cf);
  pc::Regs r = FreeBlock(a);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 9) << "a block freed twice";
  EXPECT_EQ(Resize(0x1234, 10).ax, 9);

  uint16_t b = Allocate(50).ax;
  pc::Poke8(uint16_t(b + 50), 0, 0x00);  // the program wrote past its block over the next header
  r = Allocate(10);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 7);
}

TEST_F(DosMemory, ResizeGrowsIntoFreeNeighboursAndReportsTheMaximum) {
  Boot();
  uint16_t largest = LargestFree();
  uint16_t a = Allocate(100).ax;
  uint16_t b = Allocate(100).ax;
  FreeBlock(b);
  EXPECT_FALSE(Resize(a, 150).cf);
  EXPECT_FALSE(Resize(a, 40).cf);
  EXPECT_EQ(Allocate(50).ax, a + 41) << "the shrunk tail is free again";
  FreeBlock(a + 41);
  pc::Regs r = Resize(a, 0xFFFF);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, largest) << "its own paragraphs and every free one behind it";
  EXPECT_EQ(LargestFree(), largest - 41) << "a failed resize changes nothing";
}

// The figures of the arena with this environment: DOS below 0800h, four paragraphs of environment,
// the program's 20496 paragraphs, and a header in front of each block.
TEST_F(DosMemory, LargestFreeBlockFollowsTheMemorySize) {
  struct Case {
    uint32_t dosmem_kb;
    uint16_t largest;
    bool work_buffer_fits;
  };
  const Case cases[] = {
      {640, 40960 - 22551, true},  {512, 32768 - 22551, true},  {417, 26688 - 22551, true},
      {416, 26624 - 22551, false}, {400, 25600 - 22551, false},
  };
  for (const Case& c : cases) {
    config_.dosmem_kb = c.dosmem_kb;
    Boot();
    EXPECT_EQ(LargestFree(), c.largest) << c.dosmem_kb << " KB";
    EXPECT_EQ(!Allocate(4096).cf, c.work_buffer_fits) << c.dosmem_kb << " KB";
  }
}

TEST_F(DosMemory, TheProgramGetsItsFullBlockOrWhateverIsLeft) {
  Boot();
  uint16_t psp = Psp();
  EXPECT_EQ(pc::Peek16(psp, 2) - psp, pc::dos::kProgramParagraphs);
  EXPECT_EQ(psp, pc::dos::kArenaBaseSeg + 1 + 4 + 1);

  config_.dosmem_kb = 64;
  Boot();
  psp = Psp();
  EXPECT_EQ(pc::Peek16(psp, 2), 0x1000) << "the program's block takes all there is";
  EXPECT_EQ(LargestFree(), 0);
}

TEST_F(DosMemory, EnvironmentHoldsTheStringsBlasterAndTheProgramPath) {
  info_.environment = {"PATH=C:\\DOS", "blaster=A240 I7 D3", "PROMPT=$P$G"};
  config_.blaster = "A220 I5 D1 T4";
  Boot();
  uint16_t psp = Psp();
  uint16_t env = pc::Peek16(psp, 0x2C);
  const char* p = reinterpret_cast<const char*>(pc::Ptr(env, 0));
  std::vector<std::string> strings;
  while (*p) {
    strings.emplace_back(p);
    p += strings.back().size() + 1;
  }
  ++p;
  EXPECT_EQ(strings, (std::vector<std::string>{"PATH=C:\\DOS", "PROMPT=$P$G", "BLASTER=A220 I5 D1 T4"}));
  EXPECT_EQ(uint8_t(p[0]), 1);
  EXPECT_EQ(uint8_t(p[1]), 0);
  EXPECT_STREQ(p + 2, "/magazines/zebrolux/ZEB-29");
  EXPECT_EQ(pc::Peek16(uint16_t(env - 1), 1), psp) << "the environment belongs to the program";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::Ptr(uint16_t(psp - 1), 8)), 6), "ZEB-29");

  config_.blaster = "";
  Boot();
  env = pc::Peek16(Psp(), 0x2C);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::Ptr(env, 0))), "PATH=C:\\DOS");
  std::string block(reinterpret_cast<const char*>(pc::Ptr(env, 0)), 64);
  EXPECT_EQ(block.find("BLASTER"), std::string::npos) << "no card, no variable";
}

TEST_F(DosMemory, CommandTailInThePsp) {
  info_.args = {"/nointro", "-TXTFILE"};
  Boot();
  uint16_t psp = Psp();
  uint8_t count = pc::Peek8(psp, 0x80);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::Ptr(psp, 0x81)), count), " /nointro -TXTFILE");
  EXPECT_EQ(pc::Peek8(psp, uint16_t(0x81 + count)), '\r');
}

}  // namespace
}  // namespace dos_test
