// The sample issue's quiz and forms: every field the engine places stands on the form's own drawing, and a
// reader can fill each of them in.
#include <gtest/gtest.h>

#include <string>

#include "support/build_fixture.h"
#include "program/forms/application_form.h"
#include "program/forms/forms.h"
#include "program/quiz/quiz.h"
#include "support/reader_run.h"
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/search_folders.h"

namespace zebbuild {
namespace {

using namespace std::string_literals;

const std::string kForms = std::string(ZEB_SOURCE_DIR) + "/content/ZEB-29/forms/";

// The four items as the sample issue names them, read through the builder.
struct SampleForms {
  std::vector<uint8_t> quiz, voting, reader, application;
};

const SampleForms& Sample() {
  static SampleForms forms = [] {
    IssueFolder folder("zeb29forms");
    std::string manifest = std::string(kSmallIssue) + "[[menu.left]]\nkind = \"quiz\"\nfile = \"" + kForms +
                           "quiz.toml\"\n" + "[[menu.left]]\nkind = \"voting_form\"\nfile = \"" + kForms +
                           "voting.toml\"\n" + "[[menu.left]]\nkind = \"reader_form\"\nfile = \"" + kForms +
                           "reader.ans\"\nrows = 56\n" + "[[menu.left]]\nkind = \"application_form\"\nfile = \"" +
                           kForms + "apply.ans\"\nrows = 44\n";
    folder.Write("issue.toml", manifest);
    Problems problems;
    AllowOutside() = true;  // the sample's own files, named where they stand
    std::optional<Issue> issue = ReadManifest(folder.Path("issue.toml"), problems);
    AllowOutside() = false;
    EXPECT_FALSE(problems.Failed()) << problems.Text();
    SampleForms f;
    if (!issue || issue->root.left.size() < 5) return f;
    f.quiz = issue->root.left[1].data.bytes;
    f.voting = issue->root.left[2].data.bytes;
    f.reader = issue->root.left[3].data.bytes;
    f.application = issue->root.left[4].data.bytes;
    return f;
  }();
  return forms;
}

uint8_t Char(const std::vector<uint8_t>& screen, int column, int row) {
  size_t at = (size_t(row - 1) * 80 + size_t(column - 1)) * 2;
  return at < screen.size() ? screen[at] : 0;
}

// A box is drawn as [ ] with the box in the middle; a typed field between [ and ], blank inside.
void ExpectBox(const std::vector<uint8_t>& s, int column, int row) {
  EXPECT_EQ(Char(s, column - 1, row), '[') << column << "," << row;
  EXPECT_EQ(Char(s, column + 1, row), ']') << column << "," << row;
}
void ExpectField(const std::vector<uint8_t>& s, int column, int row, int length, uint8_t fill) {
  for (int c = column; c < column + length; ++c) EXPECT_EQ(Char(s, c, row), fill) << c << "," << row;
  if (fill == ' ') {
    EXPECT_EQ(Char(s, column - 1, row), '[') << column << "," << row;
    EXPECT_EQ(Char(s, column + length, row), ']') << column << "," << row;
  }
}

TEST(SampleForms, QuizAndVotingBoxesStandOnTheirDrawing) {
  const SampleForms& f = Sample();
  ASSERT_GT(f.quiz.size(), size_t(kQuizHeaderBytes));
  QuizHeader q = DecodeQuizHeader(f.quiz.data());
  std::vector<uint8_t> page(f.quiz.begin() + kQuizHeaderBytes, f.quiz.end());
  for (uint16_t row : q.BoxRow) ExpectBox(page, q.BoxColumn, row);
  ASSERT_GT(f.voting.size(), size_t(kVotingHeaderBytes));
  VotingHeader v = DecodeVotingHeader(f.voting.data());
  std::vector<uint8_t> screen(f.voting.begin() + kVotingHeaderBytes, f.voting.end());
  ASSERT_GT(v.GroupEnd[v.BoxRow[0]], 0);
  for (int box = 1; box <= v.GroupEnd[v.BoxRow[0]]; ++box) ExpectBox(screen, v.BoxColumn, v.BoxRow[size_t(box)]);
}

TEST(SampleForms, ReaderAndApplicationFieldsStandOnTheirDrawing) {
  const SampleForms& f = Sample();
  for (int row : {33, 35, 37, 39}) ExpectBox(f.reader, 10, row);
  ExpectField(f.reader, 27, 41, 6, ' ');
  for (int row : {43, 45, 47}) ExpectField(f.reader, 30, row, 44, '_');
  EXPECT_EQ(f.reader.size(), 56u * 160u) << "the end position, row 53, lies on the form";

  const std::vector<uint8_t>& a = f.application;
  ExpectField(a, 21, 3, 54, ' ');
  ExpectField(a, 21, 7, 54, ' ');
  ExpectBox(a, 22, 11);
  ExpectBox(a, 37, 11);
  ExpectField(a, 22, 12, 2, ' ');
  ExpectField(a, 37, 12, 3, ' ');
  for (int field = 7; field <= 27; ++field) {
    FormPlace p = ApplicationFieldPlace(field);
    ExpectBox(a, p.column, p.row);
  }
  ExpectField(a, 35, 21, 2, ' ');
  ExpectField(a, 49, 21, 2, ' ');
  ExpectField(a, 62, 21, 3, ' ');
  ExpectField(a, 21, 25, 57, ' ');
  ExpectField(a, 21, 29, 57, ' ');
  EXPECT_EQ(Char(a, 18, 40), 0xB3) << "the list row's bar";
  for (int c = 23; c <= 75; ++c) EXPECT_EQ(Char(a, c, 40), ' ');
  EXPECT_EQ(a.size(), 44u * 160u) << "four closing rows below the list";
}

class SampleRun : public readertest::ReaderRun {};

TEST_F(SampleRun, TheQuizMarksTheAnswersAndScores) {
  const SampleForms& f = Sample();
  ASSERT_FALSE(f.quiz.empty());
  PutItem(f.quiz);
  // Right: C C A C A B B C D D. Given: question 2 with A, question 7 with D, question 9 left open.
  const int given[10] = {3, 1, 1, 3, 1, 2, 4, 3, 0, 4};
  std::string script = "until text \"Z E B R O L U X   Q U I Z\"\nkey Down\n";
  for (int g : given) {
    if (g == 0) script += "key Down Down Down Down\n";
    for (int k = 1; k < g; ++k) script += "key Down\n";
    if (g != 0) script += "key Enter\n";
    script += "wait 1s\n";
  }
  script +=
      "until text \"Are you done? (Y/N)\"\nkey y\n"
      "until text \"You missed #2:\"\n"
      "expect text \"What verdict did our review give Star Orchard?\"\n"
      "expect text \"The answer you gave was \\\"A\\\"\"\n"
      "expect text \"The correct answer was \\\"C\\\"\"\nkey Space\n"
      "until text \"You missed #7:\"\nexpect text \"The answer you gave was \\\"D\\\"\"\nkey Space\n"
      "until text \"You missed #9:\"\nexpect text \"You didn't give an answer.\"\n"
      "expect text \"The correct answer was \\\"D\\\"\"\nkey Space\n"
      "until text \"You scored 7/10.\"\nkey Space\nwait 5s\n";
  auto run = Run(script, [] { RunQuiz(WorkBuffer); });
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
}

TEST_F(SampleRun, TheVotingFormIsSavedWithItsTicks) {
  const SampleForms& f = Sample();
  ASSERT_FALSE(f.voting.empty());
  PutItem(f.voting);
  auto run =
      Run("until text \"V O T E\"\n"
          // One box of each of the ten questions: the third of the first, then the first and the second in
          // turn; a tick in the last question brings the menu.
          "key Down Down Down Enter\n"
          "key Enter\nwait 1s\nkey Down Enter\n"
          "key Enter\nwait 1s\nkey Down Enter\n"
          "key Enter\nwait 1s\nkey Down Enter\n"
          "key Enter\nwait 1s\nkey Down Enter\n"
          "key Enter\n"
          "until text \"F8-Save  F10-Abort  Esc-Resume\"\nkey F8\n"
          "until text \"Save VOTING.ZEB\"\nkey Enter\nwait 20s\n",
          [] { VotingForm(WorkBuffer); });
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("VOTING.ZEB");
  VotingHeader v = DecodeVotingHeader(f.voting.data());
  ASSERT_EQ(lines.size(), size_t(v.FormRows));
  int ticked = 0;
  for (const std::string& line : lines) ticked += int(std::count(line.begin(), line.end(), '\xFB'));
  EXPECT_EQ(ticked, v.BoxRow[0]) << "one tick for each question";
  EXPECT_EQ(lines[size_t(v.BoxRow[3] - 1)].substr(0, 7), "    [\xFB]") << "the third box of the first question";
}

}  // namespace
}  // namespace zebbuild
