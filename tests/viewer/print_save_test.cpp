#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "program/services/text_rows.h"
#include "program/viewer/print_save.h"
#include "support/files.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;
using viewertest::ArticleRow;
using viewertest::ViewerMachine;

std::vector<uint8_t> Cells(const std::vector<std::pair<uint8_t, uint8_t>>& cells) {
  std::vector<uint8_t> bytes;
  for (auto [c, a] : cells) {
    bytes.push_back(c);
    bytes.push_back(a);
  }
  return bytes;
}

TEST(ScreenRowLine, CellRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> cells;
    std::string line;
  };
  const Case cases[] = {
      {"black on black is nothing", {{'A', 0x00}, {'B', 0x00}}, ""},
      {"plain text", {{'H', 0x07}, {'i', 0x0F}}, "Hi"},
      {"coloured blanks are blocks", {{'x', 0x07}, {' ', 0x10}, {0, 0x47}}, "x\xDB\xDB"},
      {"trailing blanks and NULs cut", {{'x', 0x07}, {' ', 0x07}, {0, 0x07}, {' ', 0x00}}, "x"},
      {"inner NULs are spaces", {{'a', 0x07}, {0, 0x07}, {'b', 0x07}}, "a b"},
      {"inner black-on-black is a space", {{'a', 0x07}, {'Q', 0x00}, {'b', 0x07}}, "a b"},
      {"half block in one colour", {{0xDC, 0x22}}, "\xDB"},
      {"half block in two colours", {{0xDC, 0x21}}, "\xDC"},
      {"bright and blink bits play no part", {{0xDF, 0xAA}, {0xDD, 0x8B}}, "\xDB\xDD"},
      {"other characters stay on equal colours", {{'k', 0x77}}, "k"},
      {"control codes are written as dots",
       {{0x01, 0x07}, {0x1A, 0x0C}, {0x1B, 0x07}, {0x0C, 0x07}, {'a', 0x07}},
       "....a"},
      {"a control code on a background stays a dot", {{0x1F, 0x1E}}, "."},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Cells(c.cells);
    EXPECT_EQ(ScreenRowLine(bytes.data(), uint16_t(bytes.size())), c.line) << c.what;
  }
  EXPECT_EQ(TextRowLine(reinterpret_cast<const uint8_t*>("ab\0c  \0"), 7), "ab c");
  EXPECT_EQ(TextRowLine(reinterpret_cast<const uint8_t*>("a\x1a\x07"
                                                         "b"),
                        4),
            "a..b");
}

TEST(FileNameEditor, KeysBuildAnEightDotThreeNameWithoutAPath) {
  struct Case {
    std::string keys;
    std::string name;
  };
  const Case cases[] = {
      {"ABCDEFGHI", "ABCDEFGH.I"},
      {"ABC.TXTX", "ABC.TXT"},
      {"AB.C.D", "AB.CD"},
      {".AB", "AB"},
      {"A B,C/D\\E:F", "ABCDEF"},
      {"..\\..\\X", "X"},
      {"!#$%&'()-_{}~", "!#$%&'().-_{"},
      {"AB\bC", "AC"},
      {"\b\bA", "A"},
      {"NOTES\x1b"
       "X",
       "X"},
      {std::string("A\0B", 3), "AB"},
  };
  for (const Case& c : cases) {
    std::string name;
    bool ended = false;
    for (char k : c.keys) ended = EditFileName(name, uint8_t(k)) || ended;
    EXPECT_EQ(name, c.name) << c.keys;
    EXPECT_FALSE(ended) << c.keys;
    EXPECT_LE(name.size(), 12u);
  }
  std::string name = "A";
  EXPECT_FALSE(EditFileName(name, 27));
  EXPECT_TRUE(EditFileName(name, 27)) << "Esc on an empty name leaves";
  EXPECT_TRUE(EditFileName(name, 13));
}

TEST(FileNameEditor, DeviceNamesAreNotFiles) {
  for (const char* n : {"CON", "PRN", "NUL.TXT", "AUX", "LPT1", "COM2.A", "CLOCK$"}) EXPECT_TRUE(IsDeviceName(n)) << n;
  for (const char* n : {"CONS", "LPT", "NOTES.TXT", "COMA", "LPT10"}) EXPECT_FALSE(IsDeviceName(n)) << n;
}

class PrintSave : public ViewerMachine {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-save");
    dir_ = scratch_->Path();
    printer_ = (dir_ / "printer.out").string();
    previous_dir_ = fs::current_path();
    fs::current_path(dir_);
    ViewerMachine::SetUp();
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 250; ++r) rows.push_back(ArticleRow(r, r == 3 ? std::string(" \xDC") : ""));
    rows[1][2 * 20] = ' ';
    rows[1][2 * 20 + 1] = 0x40;  // a red blank
    size_ = Stage(rows);
  }
  void TearDown() override {
    ViewerMachine::TearDown();
    fs::current_path(previous_dir_);
    scratch_.reset();
  }
  std::string Expected() const {
    std::string all;
    for (int r = 0; r < 250; ++r) {
      std::string line = "Row " + std::to_string(r);
      if (r == 1) line += std::string(20 - line.size(), ' ') + "\xDB";
      if (r == 3) line += " \xDC";
      all += line + "\r\n";
    }
    return all;
  }
  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_, previous_dir_;
  uint32_t size_ = 0;
};

TEST_F(PrintSave, SavesEveryRowAsALineUnderTheTypedName) {
  TypeAt(200, "notes.txt\r");
  SaveArticle(WorkBuffer, size_);
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "NOTES.TXT"), Expected());
}

TEST_F(PrintSave, AnExistingFileIsReplacedOnlyOnYes) {
  std::ofstream(dir_ / "KEEP.TXT") << "mine";
  TypeAt(200, "keep.txt\rn");
  SaveArticle(WorkBuffer, size_);
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "KEEP.TXT"), "mine");
  TypeAt(200, "keep.txt\ry");
  SaveArticle(WorkBuffer, size_);
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "KEEP.TXT"), Expected());
}

TEST_F(PrintSave, AFailedSaveSaysSoAndTheProgramGoesOn) {
  fs::create_directories(dir_ / "BUSY.TXT");  // a directory where the file would go
  std::string message;
  TypeAt(200, "busy.txt\ry");
  At(2500, [&] {
    for (int c = 31; c < 47; ++c) message += char(pc::Peek8(pc::kTextVideoSeg, uint16_t((10 * 80 + c) * 2)));
  });
  PressAt(2600, "Space");
  SaveArticle(WorkBuffer, size_);
  EXPECT_EQ(message, "  Save error !  ");
  EXPECT_EQ(pc::Peek8(pc::kTextVideoSeg, uint16_t((10 * 80 + 31) * 2 + 1)), 0x8C);
}

TEST_F(PrintSave, ADeviceNameIsRefusedWithTheErrorBox) {
  TypeAt(200, "con\r");
  PressAt(2500, "Space");
  SaveArticle(WorkBuffer, size_);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pc::Ptr(pc::kTextVideoSeg, (10 * 80 + 33) * 2)), 1), "S");
}

TEST_F(PrintSave, PrintsToThePrinterAfterYes) {
  PrinterInit();
  ASSERT_TRUE(Printer.IsOpen());
  TypeAt(200, "n");
  PrintArticle(WorkBuffer, size_);
  EXPECT_FALSE(fs::exists(printer_)) << "N prints nothing";
  TypeAt(200, "y");
  PrintArticle(WorkBuffer, size_);
  EXPECT_EQ(testsupport::ReadWholeFile(printer_), Expected());
}

TEST_F(PrintSave, APrinterThatIsNotThereGivesThePrintErrorBox) {
  PrinterInit();
  fs::create_directories(printer_);  // the destination cannot take lines now
  std::string message;
  TypeAt(200, "y");
  At(1500, [&] {
    for (int c = 31; c < 48; ++c) message += char(pc::Peek8(pc::kTextVideoSeg, uint16_t((12 * 80 + c) * 2)));
  });
  PressAt(1600, "Space");
  PrintArticle(WorkBuffer, size_);
  EXPECT_EQ(message, "  Print error !  ");
}

}  // namespace
