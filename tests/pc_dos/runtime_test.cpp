#include <cstring>
#include <vector>

#include "dos_fixture.h"
#include "pc/core/clock.h"
#include "pc/firmware/dos/dos.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"

namespace dos_test {
namespace {
using pc::rt::ExitProc;

std::vector<std::string> trace;
pc::rt::ExitProcedure saved_first, saved_second, saved_halting;
pc::Ticks delay_start, delay_end;

void ExitFirst() {
  ExitProc = saved_first;
  trace.push_back("first " + std::to_string(pc::rt::ExitCode));
}
void ExitSecond() {
  ExitProc = saved_second;
  trace.push_back("second " + std::to_string(pc::rt::ExitCode));
}
void ExitHalting() {
  ExitProc = saved_halting;
  trace.push_back("halting");
  pc::rt::Halt(9);
}
void ExitDelaying() {
  ExitProc = saved_second;
  delay_start = pc::Now();
  pc::rt::Delay(100);  // a quit is pending, and the exit procedure must still be able to wait
  delay_end = pc::Now();
}
void ExitForgetful() { trace.push_back("forgetful"); }

void InstallFirst() {
  saved_first = ExitProc;
  ExitProc = ExitFirst;
}
void InstallSecond() {
  saved_second = ExitProc;
  ExitProc = ExitSecond;
}

class Runtime : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    trace.clear();
    Boot();
  }
  static uint16_t Psp() {
    pc::Regs r;
    r.ah = 0x62;
    pc::Int(0x21, r);
    return r.bx;
  }
};

TEST_F(Runtime, ExitProceduresRunLastInstalledFirstWithTheHaltCode) {
  int status = pc::rt::RunProgram([] {
    InstallFirst();
    InstallSecond();
    trace.push_back("main");
    pc::rt::Halt(3);
    trace.push_back("after halt");
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(trace, (std::vector<std::string>{"main", "second 3", "first 3"}));
  EXPECT_EQ(ExitProc, nullptr);
}

TEST_F(Runtime, AHaltInsideAnExitProcedureChangesTheCodeAndTheChainGoesOn) {
  int status = pc::rt::RunProgram([] {
    InstallFirst();
    saved_halting = ExitProc;
    ExitProc = ExitHalting;
    InstallSecond();
  });
  EXPECT_EQ(status, 9);
  EXPECT_EQ(trace, (std::vector<std::string>{"second 0", "halting", "first 9"}));
}

TEST_F(Runtime, AnExitProcedureThatDoesNotPutTheChainBackEndsIt) {
  int status = pc::rt::RunProgram([] {
    InstallFirst();
    ExitProc = ExitForgetful;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"forgetful"}));
}

TEST_F(Runtime, TheHostStoppingTheProgramGivesTheHostStatus) {
  int status = pc::rt::RunProgram([] {
    saved_second = ExitProc;
    ExitProc = ExitDelaying;
    pc::RequestQuit(42);
    pc::rt::Delay(10);
    trace.push_back("not reached");
  });
  EXPECT_EQ(status, 42);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(delay_end - delay_start, pc::TicksFromMs(100));
}

TEST_F(Runtime, HeapBlocksComeFromTheProgramsOwnBlockAndMerge) {
  uint16_t psp = Psp();
  uint32_t all = pc::rt::MaxAvail();
  EXPECT_EQ(all, uint32_t(pc::dos::kHeapParagraphs) * 16);
  pc::FarPtr a = pc::rt::GetMem(16000), b = pc::rt::GetMem(100), c = pc::rt::GetMem(64016);
  ASSERT_FALSE(a.IsNull() || b.IsNull() || c.IsNull());
  EXPECT_EQ(a.off, 0);
  EXPECT_GE(a.seg, psp + pc::dos::kPspParagraphs + pc::dos::kStaticParagraphs);
  EXPECT_EQ(b.seg, a.seg + 1000);
  EXPECT_EQ(c.seg, b.seg + 7);
  EXPECT_LE(c.seg + 4001u, pc::Peek16(psp, 2));
  EXPECT_EQ(pc::rt::MaxAvail(), all - (1000 + 7 + 4001) * 16);

  pc::rt::FreeMem(a, 16000);
  pc::rt::FreeMem(b, 100);
  EXPECT_EQ(pc::rt::GetMem(16100).seg, a.seg) << "the two freed neighbours are one block";
  pc::rt::FreeMem(a, 16100);
  pc::rt::FreeMem(c, 64016);
  EXPECT_EQ(pc::rt::MaxAvail(), all);
  EXPECT_EQ(pc::rt::MemAvail(), all);
  EXPECT_TRUE(pc::rt::GetMem(all + 1).IsNull());
  EXPECT_FALSE(pc::rt::GetMem(all).IsNull());
}

TEST_F(Runtime, FreeingWhatWasNotGivenIsRuntimeError204) {
  pc::FarPtr a = pc::rt::GetMem(64);
  pc::rt::FreeMem(a, 64);
  auto code_of = [](auto action) {
    try {
      action();
    } catch (const pc::rt::HaltRequest& halt) {
      return halt.exit_code;
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { pc::rt::FreeMem(a, 64); }), 204) << "freed twice";
  EXPECT_EQ(code_of([&] { pc::rt::FreeMem(pc::FarPtr{8, a.seg}, 64); }), 204) << "not a block's start";
  EXPECT_EQ(code_of([&] { pc::rt::FreeMem(pc::FarPtr{0, 0xB800}, 64); }), 204) << "outside the heap";
}

TEST_F(Runtime, StaticDataLiesBetweenThePspAndTheHeap) {
  uint16_t psp = Psp();
  pc::FarPtr first = pc::rt::StaticAlloc(16), second = pc::rt::StaticAlloc(40);
  EXPECT_GE(first.seg, psp + pc::dos::kPspParagraphs);
  EXPECT_EQ(second.seg, first.seg + 1);
  EXPECT_LT(second.seg + 3, psp + pc::dos::kPspParagraphs + pc::dos::kStaticParagraphs);
  EXPECT_EQ(pc::rt::MaxAvail(), uint32_t(pc::dos::kHeapParagraphs) * 16) << "the heap is untouched";
}

TEST_F(Runtime, ASmallMachineGivesASmallHeap) {
  config_.dosmem_kb = 64;
  Boot();
  uint32_t heap = pc::rt::MaxAvail();
  EXPECT_GT(heap, 16000u) << "the print buffer still fits";
  EXPECT_LT(heap, 20000u);
  EXPECT_TRUE(pc::rt::GetMem(64016).IsNull());
}

TEST_F(Runtime, RandomFollowsTheClassicGenerator) {
  pc::rt::RandSeed(12345);
  std::vector<uint32_t> values;
  for (uint32_t range : {100u, 100u, 100u, 1000u, 6u, 65536u}) values.push_back(pc::rt::Random(range));
  EXPECT_EQ(values, (std::vector<uint32_t>{38, 28, 7, 553, 3, 22387}));
  EXPECT_EQ(pc::rt::Random(0), 0u);
}

TEST_F(Runtime, RandomizeSeedsFromTheTimeOfDay) {
  // 12:30:15.00 at boot: CX = 0C1Eh, DX = 0F00h.
  pc::rt::Randomize();
  EXPECT_EQ(pc::rt::GetRandSeed(), 0x0C1E0F00u);
  pc::rt::Delay(1000);
  pc::rt::Randomize();
  EXPECT_EQ(pc::rt::GetRandSeed(), 0x0C1E1000u);
}

TEST_F(Runtime, ParametersAndStandardOutput) {
  info_.args = {"/nointro", "-lowres"};
  Boot();
  EXPECT_EQ(pc::rt::ParamCount(), 2);
  EXPECT_EQ(pc::rt::ParamStr(0), info_.program_path);
  EXPECT_EQ(pc::rt::ParamStr(2), "-lowres");
  EXPECT_EQ(pc::rt::ParamStr(3), "");
  std::string out;
  pc::host::SetOutputSink([&](int handle, std::string_view bytes) {
    if (handle == 1) out += std::string(bytes);
  });
  pc::rt::Write("Type ");
  pc::rt::WriteLn("ZEB-29 /? for Help");
  pc::rt::WriteLn(std::string(600, '-'));
  pc::host::SetOutputSink(nullptr);
  EXPECT_EQ(out, "Type ZEB-29 /? for Help\r\n" + std::string(600, '-') + "\r\n");
}

TEST_F(Runtime, DelayPassesVirtualTime) {
  pc::Ticks before = pc::Now();
  pc::rt::Delay(500);
  EXPECT_EQ(pc::Now() - before, pc::TicksFromMs(500));
}

TEST_F(Runtime, FilesThroughDos) {
  using namespace pc::rt;
  File f;
  ASSERT_TRUE(Rewrite(f, "SAVED.TXT"));
  pc::FarPtr buffer = GetMem(64);
  for (int i = 0; i < 10; ++i) pc::Ptr(buffer)[i] = uint8_t('0' + i);
  uint16_t done = 0;
  EXPECT_TRUE(BlockWrite(f, buffer, 10, &done));
  EXPECT_EQ(done, 10);
  uint32_t size = 0, position = 0;
  EXPECT_TRUE(FileSize(f, &size));
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(Seek(f, 4));
  EXPECT_TRUE(FilePos(f, &position));
  EXPECT_EQ(position, 4u);
  EXPECT_TRUE(BlockRead(f, buffer, 10, &done));
  EXPECT_EQ(done, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pc::Ptr(buffer)), 6), "456789");
  EXPECT_TRUE(Seek(f, 8));
  EXPECT_FALSE(BlockRead(f, buffer, 10, nullptr)) << "a short read without a count is a failure";
  EXPECT_TRUE(Close(f));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(Close(f));
  EXPECT_EQ(HostFile("SAVED.TXT"), "0123456789");

  EXPECT_TRUE(SetFileAttributes("saved.txt", 0x01));
  EXPECT_FALSE(Reset(f, "SAVED.TXT", FileMode::kReadWrite));
  EXPECT_TRUE(Reset(f, "SAVED.TXT", FileMode::kReadOnly));
  Close(f);
  EXPECT_FALSE(Erase("SAVED.TXT")) << "read-only";
  EXPECT_TRUE(SetFileAttributes("SAVED.TXT", 0));
  EXPECT_TRUE(Erase("SAVED.TXT"));
  EXPECT_FALSE(Reset(f, "SAVED.TXT", FileMode::kReadOnly));
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(Runtime, TheProgramOpensItsOwnFileByThePathBehindTheEnvironment) {
  MakeHostFile("ZEB-29", "engine image + data bank");
  uint16_t env = pc::Peek16(Psp(), 0x2C);
  const char* p = reinterpret_cast<const char*>(pc::Ptr(env, 0));
  while (*p) p += std::string(p).size() + 1;
  std::string own_path = p + 3;
  pc::rt::File own;
  ASSERT_TRUE(pc::rt::Reset(own, own_path, pc::rt::FileMode::kReadOnly));
  uint32_t size = 0;
  EXPECT_TRUE(pc::rt::FileSize(own, &size));
  EXPECT_EQ(size, 24u);
}

TEST_F(Runtime, PrinterThroughTheLibrary) {
  using namespace pc::rt;
  File printer;
  ASSERT_TRUE(Rewrite(printer, "LPT1"));
  pc::FarPtr line = StaticAlloc(16);
  std::memcpy(pc::Ptr(line), "PRINTED\r\n", 9);
  EXPECT_TRUE(BlockWrite(printer, line, 9, nullptr));
  EXPECT_EQ(HostFile("LPT1.TXT"), "PRINTED\r\n");
  std::filesystem::remove("LPT1.TXT");
  std::filesystem::create_directory("LPT1.TXT");
  EXPECT_FALSE(BlockWrite(printer, line, 9, nullptr)) << "a printer that takes nothing is an error";
}

}  // namespace
}  // namespace dos_test
