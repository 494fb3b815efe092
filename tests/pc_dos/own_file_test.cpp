// The program's own file: written in place where the host allows it, replaced by a rename only while it
// runs and only when it is the reader's alone; copies left by killed saves removed at the next start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dos_fixture.h"
#include "support/process.h"

namespace dos_test {
namespace {

namespace fs = std::filesystem;

class DosOwnFile : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    Boot();
  }
  void TearDown() override {
    running_.reset();
    DosFixture::TearDown();
  }
  static struct stat Stat(const std::string& name) {
    struct stat st {};
    stat(name.c_str(), &st);
    return st;
  }
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(directory_)) ++n;
    return n;
  }
  // ZEB-29 as a program the host is running, so that it cannot be opened for writing in place.
  void RunAsProgram() {
    fs::copy_file("/bin/sleep", "ZEB-29", fs::copy_options::overwrite_existing);
    running_ = std::make_unique<testsupport::Child>(directory_ / "ZEB-29", std::vector<std::string>{"30"});
    for (int i = 0; i < 200; ++i) {
      int fd = open("ZEB-29", O_WRONLY);
      if (fd < 0 && errno == ETXTBSY) return;
      if (fd >= 0) close(fd);
      usleep(5000);
    }
    FAIL() << "the host never started the program";
  }
  // Opens ZEB-29 write only, writes 7 bytes at 21 and closes; false when the open is refused.
  static bool SaveSeven() {
    pc::Regs open = NameCall(0x3D, "ZEB-29", 1);
    if (open.cf) return false;
    EXPECT_FALSE(HandleCall(0x42, open.ax, 0, 0, 21).cf);
    EXPECT_FALSE(WriteBytes(open.ax, "1234567").cf);
    EXPECT_FALSE(HandleCall(0x3E, open.ax).cf);
    return true;
  }
  std::unique_ptr<testsupport::Child> running_;
};

TEST_F(DosOwnFile, AFileNotRunningIsWrittenInPlaceKeepingOwnerModeAndLinks) {
  MakeHostFile("ZEB-29", "engine+bank:settings=AAAAAAA");
  chmod("ZEB-29", 0751);
  fs::create_hard_link("ZEB-29", "OTHER-NAME");
  if (geteuid() == 0) {
    ASSERT_EQ(chown("ZEB-29", 65534, 65534), 0);
  }
  struct stat before = Stat("ZEB-29");
  ASSERT_TRUE(SaveSeven());
  EXPECT_EQ(HostFile("ZEB-29"), "engine+bank:settings=1234567");
  EXPECT_EQ(HostFile("OTHER-NAME"), "engine+bank:settings=1234567") << "the hard link holds";
  struct stat after = Stat("ZEB-29");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(DosOwnFile, ARunningFileOfTheReadersOwnWithOneNameIsReplacedOnClose) {
  RunAsProgram();
  chmod("ZEB-29", 0751);
  std::string original = HostFile("ZEB-29");
  struct stat before = Stat("ZEB-29");
  pc::Regs open = NameCall(0x3D, "ZEB-29", 1);
  ASSERT_FALSE(open.cf);
  ASSERT_FALSE(HandleCall(0x42, open.ax, 0, 0, 21).cf);
  ASSERT_FALSE(WriteBytes(open.ax, "1234567").cf);
  // Until the handle is closed the original stands untouched, so a stop here loses nothing.
  EXPECT_EQ(Stat("ZEB-29").st_ino, before.st_ino);
  EXPECT_EQ(ReadBytes(open.ax, 4), "<error 5>");  // a write-only handle reads nothing
  ASSERT_FALSE(HandleCall(0x3E, open.ax).cf);
  std::string expected = original;
  expected.replace(21, 7, "1234567");
  EXPECT_TRUE(HostFile("ZEB-29") == expected);
  struct stat after = Stat("ZEB-29");
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Entries(), 1u);  // no copy left beside it
}

TEST_F(DosOwnFile, ARunningFileWithAnotherNameOrOwnerIsLeftAlone) {
  RunAsProgram();
  struct Case {
    const char* what;
    bool hard_link, other_owner;
  };
  for (Case c : {Case{"hard link", true, false}, Case{"another owner", false, true}}) {
    if (c.other_owner && geteuid() != 0) continue;  // only the superuser can give a file away
    if (c.hard_link) fs::create_hard_link("ZEB-29", "OTHER-NAME");
    if (c.other_owner) {
      ASSERT_EQ(chown("ZEB-29", 65534, 65534), 0);
    }
    chmod("ZEB-29", 0775);
    std::string original = HostFile("ZEB-29");
    struct stat before = Stat("ZEB-29");
    EXPECT_FALSE(SaveSeven()) << c.what << ": the settings stay unsaved, as on a read-only file";
    struct stat after = Stat("ZEB-29");
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
    EXPECT_TRUE(HostFile("ZEB-29") == original) << c.what;
    if (c.hard_link) {
      EXPECT_EQ(Stat("OTHER-NAME").st_ino, before.st_ino);
      fs::remove("OTHER-NAME");
    }
    EXPECT_EQ(Entries(), 1u) << c.what;
  }
}

TEST_F(DosOwnFile, CopiesLeftByKilledSavesGoAtTheNextStartButNotOneBeingMade) {
  MakeHostFile("ZEB-29", "issue");
  MakeHostFile("ZEB-29.zeb-a1B2c3", "half a copy");
  MakeHostFile("ZEB-29.zeb-x", "not one of ours");
  MakeHostFile("OTHER.zeb-a1B2c3", "another file's");
  MakeHostFile("ZEB-29.zeb-LOCKED", "another run is saving");
  int held = open("ZEB-29.zeb-LOCKED", O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  pc::Shutdown();
  Boot();
  close(held);
  EXPECT_FALSE(fs::exists("ZEB-29.zeb-a1B2c3"));
  EXPECT_TRUE(fs::exists("ZEB-29.zeb-LOCKED"));
  EXPECT_TRUE(fs::exists("ZEB-29.zeb-x"));
  EXPECT_TRUE(fs::exists("OTHER.zeb-a1B2c3"));
  EXPECT_EQ(HostFile("ZEB-29"), "issue");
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

TEST_F(DosOwnFile, TemporaryFilesWithoutAPathGoToAPrivateFolderThatGoesAtShutdown) {
  pc::Regs made = NameCall(0x5A, "");
  ASSERT_FALSE(made.cf);
  std::string name = reinterpret_cast<const char*>(pc::Ptr(kScratchSeg, kNameOff));
  HandleCall(0x3E, made.ax);
  fs::path file = name;
  EXPECT_EQ(file.parent_path().parent_path(), fs::temp_directory_path()) << name;
  EXPECT_EQ(Stat(file.parent_path()).st_mode & 0777, 0700u);
  EXPECT_EQ(Stat(name).st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(), 0u) << "nothing among the reader's files";

  fs::create_directory("SUB");
  pc::Regs beside = NameCall(0x5A, "SUB");
  ASSERT_FALSE(beside.cf);
  std::string dos_name = reinterpret_cast<const char*>(pc::Ptr(kScratchSeg, kNameOff));
  HandleCall(0x3E, beside.ax);
  EXPECT_EQ(dos_name.rfind("SUB\\", 0), 0u) << dos_name;
  EXPECT_TRUE(fs::exists(directory_ / "SUB" / dos_name.substr(4))) << dos_name;
  EXPECT_TRUE(NameCall(0x5A, "MISSING\\").cf);

  pc::Shutdown();
  EXPECT_FALSE(fs::exists(file.parent_path()));
  Boot();
}

TEST_F(DosOwnFile, CreateAndOpenForWritingNeverGoThroughALink) {
  MakeHostFile("target.txt", "keep");
  fs::create_symlink(directory_ / "target.txt", "SAVED.TXT");
  EXPECT_TRUE(NameCall(0x3C, "SAVED.TXT").cf);
  EXPECT_TRUE(NameCall(0x3D, "SAVED.TXT", 1).cf);
  EXPECT_EQ(HostFile("target.txt"), "keep");
  pc::Regs read = NameCall(0x3D, "SAVED.TXT", 0);
  EXPECT_FALSE(read.cf) << "reading through a link does no harm";
  if (!read.cf) HandleCall(0x3E, read.ax);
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
