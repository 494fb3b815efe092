// Writing the program's own file (a new copy renamed into place when the handle closes), creating
// scratch files exclusively, and attributes that never pass through a link.
#include <sys/stat.h>

#include <filesystem>

#include "dos_fixture.h"

namespace dos_test {
namespace {

namespace fs = std::filesystem;

class DosOwnFile : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    Boot();
  }
  static ino_t Inode(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(directory_)) ++n;
    return n;
  }
};

TEST_F(DosOwnFile, AWriteToTheProgramsOwnFileLandsByReplacementOnClose) {
  MakeHostFile("ZEB-29", "engine+bank:settings=AAAAAAA");
  chmod("ZEB-29", 0751);
  ino_t before = Inode("ZEB-29");
  pc::Regs open = NameCall(0x3D, "ZEB-29", 1);  // write only
  ASSERT_FALSE(open.cf);
  uint16_t handle = open.ax;
  pc::Regs seek = HandleCall(0x42, handle, 0, 0, 21);
  ASSERT_FALSE(seek.cf);
  ASSERT_FALSE(WriteBytes(handle, "1234567").cf);
  // Until the handle is closed the original stands untouched, so a stop here loses nothing.
  EXPECT_EQ(HostFile("ZEB-29"), "engine+bank:settings=AAAAAAA");
  EXPECT_EQ(Inode("ZEB-29"), before);
  EXPECT_EQ(ReadBytes(handle, 4), "<error 5>");  // a write-only handle reads nothing
  ASSERT_FALSE(HandleCall(0x3E, handle).cf);
  EXPECT_EQ(HostFile("ZEB-29"), "engine+bank:settings=1234567");
  EXPECT_NE(Inode("ZEB-29"), before);
  struct stat st;
  ASSERT_EQ(stat("ZEB-29", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(Entries(), 1u);  // no copy left beside it
}

TEST_F(DosOwnFile, AReadOnlyOwnFileOrDirectoryRefusesTheOpenAndKeepsTheFile) {
  MakeHostFile("ZEB-29", "old");
  chmod("ZEB-29", 0555);
  EXPECT_TRUE(NameCall(0x3D, "ZEB-29", 1).cf);
  chmod("ZEB-29", 0755);
  chmod(directory_.c_str(), 0555);
  pc::Regs open = NameCall(0x3D, "ZEB-29", 2);
  chmod(directory_.c_str(), 0755);
  if (geteuid() != 0) {  // the superuser may create files anywhere
    EXPECT_TRUE(open.cf);
    EXPECT_EQ(open.ax, 5);
  } else if (!open.cf) {
    HandleCall(0x3E, open.ax);
  }
  EXPECT_EQ(HostFile("ZEB-29"), "old");
}

TEST_F(DosOwnFile, OtherFilesAreStillWrittenInPlace) {
  MakeHostFile("DATA.TXT", "abc");
  ino_t before = Inode("DATA.TXT");
  pc::Regs open = NameCall(0x3D, "DATA.TXT", 2);
  ASSERT_FALSE(open.cf);
  ASSERT_FALSE(WriteBytes(open.ax, "X").cf);
  EXPECT_EQ(HostFile("DATA.TXT"), "Xbc");
  HandleCall(0x3E, open.ax);
  EXPECT_EQ(Inode("DATA.TXT"), before);
}

TEST_F(DosOwnFile, CreateNewIsExclusiveOwnerOnlyAndNeverFollowsALink) {
  pc::Regs made = NameCall(0x5B, "SCRATCH.EXE");
  ASSERT_FALSE(made.cf);
  ASSERT_FALSE(WriteBytes(made.ax, "MZ").cf);
  HandleCall(0x3E, made.ax);
  struct stat st;
  ASSERT_EQ(stat("SCRATCH.EXE", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(HostFile("SCRATCH.EXE"), "MZ");

  pc::Regs again = NameCall(0x5B, "SCRATCH.EXE");
  EXPECT_TRUE(again.cf);
  EXPECT_EQ(HostFile("SCRATCH.EXE"), "MZ");

  MakeHostFile("target.txt", "keep");
  fs::create_symlink(directory_ / "target.txt", "LINK.EXE");
  EXPECT_TRUE(NameCall(0x5B, "LINK.EXE").cf);
  fs::create_symlink(directory_ / "nowhere.txt", "DANGLE.EXE");
  EXPECT_TRUE(NameCall(0x5B, "DANGLE.EXE").cf);
  EXPECT_FALSE(fs::exists(directory_ / "nowhere.txt"));
  EXPECT_EQ(HostFile("target.txt"), "keep");
}

TEST_F(DosOwnFile, AttributesAreNotSetThroughALink) {
  MakeHostFile("target.txt", "keep");
  chmod("target.txt", 0444);
  fs::create_symlink(directory_ / "target.txt", "LINK.EXE");
  EXPECT_TRUE(NameCall(0x43, "LINK.EXE", 1, 0).cf);
  struct stat st;
  ASSERT_EQ(stat("target.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  // Deleting the link removes the link only.
  EXPECT_FALSE(NameCall(0x41, "LINK.EXE").cf);
  EXPECT_EQ(HostFile("target.txt"), "keep");
}

}  // namespace
}  // namespace dos_test
