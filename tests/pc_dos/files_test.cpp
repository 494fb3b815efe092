#include <sys/stat.h>

#include "dos_fixture.h"

namespace dos_test {
namespace {

class DosFiles : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    Boot();
  }
};

TEST_F(DosFiles, CreateWriteSeekReadCloseDeleteRoundTrip) {
  pc::Regs r = NameCall(0x3C, "DATA.BIN");
  ASSERT_FALSE(r.cf);
  uint16_t handle = r.ax;
  EXPECT_GE(handle, 5) << "handles 0-4 are taken by the standard devices";
  r = WriteBytes(handle, "Hello, DOS world");
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(r.ax, 16);

  // From the start, from the current position, from the end; the new position comes back in DX:AX.
  r = HandleCall(0x42, handle, 0, 0, 7);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(ReadBytes(handle, 3), "DOS");
  r = HandleCall(0x42, handle, 0xFFFF, 1, 0xFFFE);  // -2 from here
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(ReadBytes(handle, 2), "OS");
  r = HandleCall(0x42, handle, 0xFFFF, 2, 0xFFFB);  // -5 from the end
  EXPECT_EQ(r.ax, 11);
  EXPECT_EQ(ReadBytes(handle, 100), "world");
  EXPECT_EQ(ReadBytes(handle, 100), "") << "at the end a read gives no bytes and no error";
  ASSERT_FALSE(HandleCall(0x3E, handle).cf);
  EXPECT_EQ(HostFile("DATA.BIN"), "Hello, DOS world");

  // Reopened read-only it reads from the start; then it goes.
  r = NameCall(0x3D, "DATA.BIN", 0);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(ReadBytes(r.ax, 5), "Hello");
  HandleCall(0x3E, r.ax);
  EXPECT_FALSE(NameCall(0x41, "DATA.BIN").cf);
  EXPECT_FALSE(std::filesystem::exists("DATA.BIN"));
}

TEST_F(DosFiles, PositionsBeyondFourGigabytesOrBeforeTheStartAreRefused) {
  uint16_t handle = NameCall(0x3C, "F").ax;
  WriteBytes(handle, "abc");
  pc::Regs r = HandleCall(0x42, handle, 0xFFFF, 0, 0xFFFF);  // position -1
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 25);
  r = HandleCall(0x42, handle, 0, 1, 0);
  EXPECT_EQ(r.ax, 3) << "a refused seek leaves the position alone";
}

TEST_F(DosFiles, LargeFileOffsetsUseBothWords) {
  uint16_t handle = NameCall(0x3C, "BIG").ax;
  pc::Regs r = HandleCall(0x42, handle, 0x0001, 0, 0x0002);  // 65538
  EXPECT_EQ(r.dx, 1);
  EXPECT_EQ(r.ax, 2);
  WriteBytes(handle, "x");
  r = HandleCall(0x42, handle, 0, 2, 0);
  EXPECT_EQ(uint32_t(r.dx) << 16 | r.ax, 65539u);
}

TEST_F(DosFiles, WriteOfNoBytesCutsTheFileAtThePosition) {
  uint16_t handle = NameCall(0x3C, "CUT").ax;
  WriteBytes(handle, "0123456789");
  HandleCall(0x42, handle, 0, 0, 4);
  pc::Regs r = HandleCall(0x40, handle, 0);
  EXPECT_FALSE(r.cf);
  HandleCall(0x3E, handle);
  EXPECT_EQ(HostFile("CUT"), "0123");
}

TEST_F(DosFiles, CreateTruncatesAnExistingFile) {
  MakeHostFile("OLD.TXT", "old contents");
  uint16_t handle = NameCall(0x3C, "OLD.TXT").ax;
  WriteBytes(handle, "new");
  HandleCall(0x3E, handle);
  EXPECT_EQ(HostFile("OLD.TXT"), "new");
}

struct ErrorCase {
  const char* what;
  uint8_t ah;
  uint8_t al;
  const char* name;
  uint16_t expected;
};

TEST_F(DosFiles, ErrorCodes) {
  MakeHostFile("READONLY.TXT", "keep");
  chmod("READONLY.TXT", 0444);
  MakeHostFile("PLAIN.TXT", "x");
  std::filesystem::create_directory("SUBDIR");
  const ErrorCase cases[] = {
      {"open of a missing file", 0x3D, 0, "MISSING.TXT", 2},
      {"open in a missing directory", 0x3D, 0, "NODIR\\FILE.TXT", 3},
      {"create in a missing directory", 0x3C, 0, "NODIR\\FILE.TXT", 3},
      {"open of a read-only file for writing", 0x3D, 1, "READONLY.TXT", 5},
      {"open of a read-only file for reading and writing", 0x3D, 2, "READONLY.TXT", 5},
      {"create over a read-only file", 0x3C, 0, "READONLY.TXT", 5},
      {"delete of a read-only file", 0x41, 0, "READONLY.TXT", 5},
      {"open of a directory", 0x3D, 0, "SUBDIR", 5},
      {"delete of a directory", 0x41, 0, "SUBDIR", 5},
      {"delete of a missing file", 0x41, 0, "MISSING.TXT", 2},
      {"attributes of a missing file", 0x43, 0, "MISSING.TXT", 2},
      {"open with an access code beyond 2", 0x3D, 3, "PLAIN.TXT", 12},
  };
  for (const ErrorCase& c : cases) {
    pc::Regs r = NameCall(c.ah, c.name, c.al);
    EXPECT_TRUE(r.cf) << c.what;
    EXPECT_EQ(r.ax, c.expected) << c.what;
  }
  EXPECT_EQ(HostFile("READONLY.TXT"), "keep");
  EXPECT_TRUE(NameCall(0x3D, "READONLY.TXT", 0).ax >= 5) << "reading a read-only file is fine";
}

TEST_F(DosFiles, HandleErrors) {
  MakeHostFile("PLAIN.TXT", "abc");
  uint16_t reading = NameCall(0x3D, "PLAIN.TXT", 0).ax;
  uint16_t writing = NameCall(0x3D, "PLAIN.TXT", 1).ax;
  pc::Regs r = WriteBytes(reading, "zz");
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 5) << "write on a read-only handle";
  ReadBytes(writing, 2, &r);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 5) << "read on a write-only handle";
  for (uint16_t bad : {uint16_t(19), uint16_t(20), uint16_t(0xFFFF)}) {
    r = HandleCall(0x3E, bad);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, 6) << "close of handle " << bad;
  }
  HandleCall(0x3E, reading);
  r = HandleCall(0x3F, reading, 1);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 6) << "read after close";
  EXPECT_EQ(HandleCall(0x42, reading).ax, 6) << "seek after close";
}

TEST_F(DosFiles, TwentyHandlesThenTooManyOpenFiles) {
  MakeHostFile("ONE", "1");
  int opened = 0;
  pc::Regs r;
  for (;;) {
    r = NameCall(0x3D, "ONE", 0);
    if (r.cf) break;
    ++opened;
  }
  EXPECT_EQ(opened, 15) << "20 handles, 5 of them the standard devices";
  EXPECT_EQ(r.ax, 4);
  HandleCall(0x3E, 7);
  r = NameCall(0x3D, "ONE", 0);
  EXPECT_FALSE(r.cf);
  EXPECT_EQ(r.ax, 7) << "the lowest free handle is given again";
}

TEST_F(DosFiles, NamesAreCaseBlindAndUseBackslashes) {
  std::filesystem::create_directory("Sub");
  MakeHostFile("Sub/Mixed.Txt", "found");
  pc::Regs r = NameCall(0x3D, "SUB\\MIXED.TXT", 0);
  ASSERT_FALSE(r.cf) << r.ax;
  EXPECT_EQ(ReadBytes(r.ax, 10), "found");

  // A create under another case writes the existing file rather than a second one beside it.
  uint16_t handle = NameCall(0x3C, "sub\\mixed.txt").ax;
  WriteBytes(handle, "again");
  HandleCall(0x3E, handle);
  EXPECT_EQ(HostFile("Sub/Mixed.Txt"), "again");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Sub"), {}), 1);

  EXPECT_FALSE(NameCall(0x43, "c:sub\\MIXED.txt").cf) << "a drive in front is the current drive";
  EXPECT_FALSE(NameCall(0x41, "SUB\\MIXED.TXT").cf);
  EXPECT_FALSE(std::filesystem::exists("Sub/Mixed.Txt"));
}

TEST_F(DosFiles, AnAbsoluteHostPathOpensAsItStands) {
  MakeHostFile("ZEB-29", "program image");
  pc::Regs r = NameCall(0x3D, info_.program_path, 0);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(ReadBytes(r.ax, 7), "program");
}

TEST_F(DosFiles, ReadOnlyAttributeIsTheHostWritePermission) {
  MakeHostFile("ATTR.TXT", "a");
  pc::Regs r = NameCall(0x43, "ATTR.TXT", 0);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(r.cx & 0x01, 0);
  EXPECT_FALSE(NameCall(0x43, "ATTR.TXT", 1, 0x21).cf) << "read-only and archive";
  EXPECT_EQ(NameCall(0x43, "ATTR.TXT", 0).cx & 0x01, 0x01);
  struct stat st;
  stat("ATTR.TXT", &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_TRUE(NameCall(0x3D, "ATTR.TXT", 2).cf);

  // Clearing every attribute makes a read-only leftover writable again.
  EXPECT_FALSE(NameCall(0x43, "attr.txt", 1, 0x00).cf);
  EXPECT_EQ(NameCall(0x43, "ATTR.TXT", 0).cx & 0x01, 0);
  EXPECT_FALSE(NameCall(0x3D, "ATTR.TXT", 2).cf);
  EXPECT_EQ(NameCall(0x43, "ATTR.TXT", 1, 0x10).ax, 5) << "a file cannot be made a directory";
  EXPECT_EQ(NameCall(0x43, "MISSING", 1, 0).ax, 2);
}

TEST_F(DosFiles, DeviceInformationAndRawMode) {
  MakeHostFile("FILE.TXT", "f");
  uint16_t file = NameCall(0x3D, "FILE.TXT", 2).ax;
  pc::Regs r = HandleCall(0x44, file, 0, 0x00);
  ASSERT_FALSE(r.cf);
  EXPECT_EQ(r.dx & 0x80, 0) << "a file is no device";
  EXPECT_TRUE(HandleCall(0x44, file, 0, 0x01, 0x20).cf) << "a file has no raw mode";

  uint16_t printer = NameCall(0x3D, "lpt1:", 1).ax;
  uint16_t second = NameCall(0x3C, "LPT1").ax;
  for (uint16_t device : {uint16_t(1), printer}) {
    r = HandleCall(0x44, device, 0, 0x00);
    ASSERT_FALSE(r.cf);
    EXPECT_EQ(r.dx & 0x80, 0x80) << device;
    EXPECT_EQ(r.dx & 0x20, 0) << "devices start cooked";
    // As the program does it: read, set bit 5, write back (DH as read).
    r = HandleCall(0x44, device, 0, 0x01, uint16_t(r.dx | 0x20));
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(HandleCall(0x44, device, 0, 0x00).dx & 0x20, 0x20);
  }
  EXPECT_EQ(HandleCall(0x44, second, 0, 0x00).dx & 0x20, 0) << "raw mode belongs to one handle";
  HandleCall(0x44, printer, 0, 0x01, 0x0080);
  EXPECT_EQ(HandleCall(0x44, printer, 0, 0x00).dx & 0x20, 0);
  EXPECT_EQ(HandleCall(0x44, 17, 0, 0x00).ax, 6);
}

TEST_F(DosFiles, PrinterAppendsToItsDestination) {
  MakeHostFile("LPT1.TXT", "earlier\r\n");
  uint16_t printer = NameCall(0x3C, "Lpt1").ax;
  EXPECT_EQ(HostFile("LPT1.TXT"), "earlier\r\n") << "opening the printer erases nothing";
  pc::Regs r = WriteBytes(printer, "line one\r\n");
  EXPECT_FALSE(r.cf);
  EXPECT_EQ(r.ax, 10);
  WriteBytes(4, "via stdprn\r\n");
  EXPECT_EQ(HostFile("LPT1.TXT"), "earlier\r\nline one\r\nvia stdprn\r\n");
  EXPECT_FALSE(std::filesystem::exists("Lpt1")) << "the device is no file";
}

TEST_F(DosFiles, OpeningThePrinterLeavesNoEmptyFile) {
  EXPECT_FALSE(NameCall(0x3C, "LPT1").cf);
  EXPECT_FALSE(std::filesystem::exists("LPT1.TXT"));
}

TEST_F(DosFiles, PrinterWithoutAWritableDestinationFails) {
  uint16_t printer = NameCall(0x3C, "LPT1").ax;
  // The destination is taken away while the printer is open: the bytes cannot go anywhere.
  std::filesystem::create_directory("LPT1.TXT");
  pc::Regs r = WriteBytes(printer, "lost?\r\n");
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 5);
  r = NameCall(0x3C, "LPT1");
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 5);

  config_.printer = "no-such-directory/printer.txt";
  Boot();
  r = NameCall(0x3D, "LPT1", 1);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 5);
  r = WriteBytes(4, "lost?\r\n");
  EXPECT_TRUE(r.cf) << "stdprn fails the same way";
  EXPECT_EQ(r.ax, 5);
}

TEST_F(DosFiles, StandardOutputGoesToTheHost) {
  std::string out, err;
  pc::host::SetOutputSink([&](int handle, std::string_view bytes) { (handle == 1 ? out : err) += std::string(bytes); });
  WriteBytes(1, "to stdout\r\n");
  WriteBytes(2, "to stderr\r\n");
  uint16_t con = NameCall(0x3D, "CON", 1).ax;
  WriteBytes(con, "via CON");
  pc::host::SetOutputSink(nullptr);
  EXPECT_EQ(out, "to stdout\r\nvia CON");
  EXPECT_EQ(err, "to stderr\r\n");
  EXPECT_EQ(ReadBytes(0, 10), "") << "no console input is there to read";
}

TEST_F(DosFiles, NulSwallowsWritesAndReadsAsEmpty) {
  uint16_t nul = NameCall(0x3D, "NUL", 2).ax;
  pc::Regs r = WriteBytes(nul, "gone");
  EXPECT_FALSE(r.cf);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(ReadBytes(nul, 4), "");
  EXPECT_FALSE(std::filesystem::exists("NUL"));
}

}  // namespace
}  // namespace dos_test

namespace dos_test {
namespace {

// The console also draws through the BIOS teletype; this stand-in for it keeps the cursor column.
class DosConsole : public DosFiles {
 protected:
  void SetUp() override {
    DosFiles::SetUp();
    pc::SetVector(0x10, [this](pc::Regs& r) {
      if (r.ah != 0x0E) return;
      drawn_ += char(r.al);
      uint8_t column = pc::Peek8(pc::kBiosDataSeg, 0x50);
      pc::Poke8(pc::kBiosDataSeg, 0x50, r.al == '\r' ? 0 : r.al == '\n' ? column : uint8_t(column + 1));
    });
  }
  std::string drawn_;
};

TEST_F(DosConsole, StandardOutputIsDrawnWithTabsToTheNextEighthColumn) {
  WriteBytes(1, "AB\tC\r\n");
  WriteBytes(2, "E");
  EXPECT_EQ(drawn_, "AB      C\r\nE");
  drawn_.clear();
  HandleCall(0x44, 1, 0, 0x01, 0x80D3 | 0x20);
  WriteBytes(1, "\tX");
  EXPECT_EQ(drawn_, "\tX") << "raw mode passes the tab on as it is";
}

TEST_F(DosConsole, CharacterAndStringOutput) {
  pc::Regs r;
  r.ah = 0x02;
  r.dl = 'Z';
  Call(r);
  PutBytes(kScratchSeg, kBufferOff, "to the dollar$not this");
  r = pc::Regs{};
  r.ah = 0x09;
  r.ds = kScratchSeg;
  r.dx = kBufferOff;
  Call(r);
  EXPECT_EQ(drawn_, "Zto the dollar");
}

TEST_F(DosFiles, CurrentDriveAndDirectory) {
  pc::Regs r;
  r.ah = 0x19;
  EXPECT_EQ(Call(r).al, 2);
  r = pc::Regs{};
  r.ah = 0x47;
  r.ds = kScratchSeg;
  r.si = kBufferOff;
  r = Call(r);
  ASSERT_FALSE(r.cf);
  std::string expected = directory_.string().substr(1);
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::Ptr(kScratchSeg, kBufferOff))), expected);
}

}  // namespace
}  // namespace dos_test
