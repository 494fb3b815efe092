// Quizzes and voting forms from their descriptions, and the checks on the forms' screens.
#include <gtest/gtest.h>

#include <string>

#include "support/build_fixture.h"
#include "program/forms/forms.h"
#include "program/quiz/quiz.h"
#include "tools/zeb-build/manifest.h"

namespace zebbuild {
namespace {

std::string Lines(int rows, const std::function<std::string(int)>& row) {
  std::string text;
  for (int r = 1; r <= rows; ++r) text += row(r) + "\n";
  return text;
}

// Ten questions seven rows apart from row 13: the text, a blank row, four options.
std::string QuizPage(int rows = 83) {
  return Lines(rows, [](int r) {
    if (r < 13 || r >= 83) return std::string("page");
    int q = (r - 13) / 7 + 1, k = (r - 13) % 7;
    if (k == 0) return "  Question " + std::to_string(q);
    if (k >= 2 && k <= 5) return "   [ ] option " + std::string(1, char('A' + k - 2));
    return std::string();
  });
}

std::string QuizDescription(const std::function<std::string(int)>& extra = nullptr) {
  std::string d = "page = \"page.txt\"\nbox_column = 5\n";
  for (int q = 1; q <= 10; ++q) {
    int row = 13 + (q - 1) * 7;
    d += "[[question]]\ntext = \"Question " + std::to_string(q) + "\"\nrow = " + std::to_string(row) +
         "\noptions = [\"option A\", \"option B\", \"option C\", \"option D\"]\nboxes = [" + std::to_string(row + 2) +
         ", " + std::to_string(row + 3) + ", " + std::to_string(row + 4) + ", " + std::to_string(row + 5) +
         "]\nanswer = \"" + std::string(1, char('A' + (q - 1) % 4)) + "\"\n";
    if (extra) d += extra(q);
  }
  return d;
}

std::string Manifest(const std::string& kind, const std::string& file) {
  std::string m = kSmallIssue;
  return m + "[[menu.left]]\nkind = \"" + kind + "\"\nfile = \"" + file + "\"\n";
}

class FormImport : public ::testing::Test {
 protected:
  FormImport() : folder_("forms") {}
  std::optional<Issue> Read(const std::string& kind, const std::string& file) {
    folder_.Write("issue.toml", Manifest(kind, file));
    return ReadManifest(folder_.Path("issue.toml"), problems_);
  }
  bool Reported(const std::string& file, int line, const std::string& words) const {
    for (const std::string& l : problems_.Lines()) {
      if (l.find(file + ":" + std::to_string(line) + ":") != std::string::npos && l.find(words) != std::string::npos)
        return true;
    }
    return false;
  }
  IssueFolder folder_;
  Problems problems_;
};

TEST_F(FormImport, QuizHeaderFromTheDescription) {
  folder_.Write("page.txt", QuizPage());
  folder_.Write("quiz.toml", QuizDescription());
  auto issue = Read("quiz", "quiz.toml");
  ASSERT_TRUE(issue);
  EXPECT_FALSE(problems_.Failed()) << problems_.Text();
  const std::vector<uint8_t>& bytes = issue->root.left[1].data.bytes;
  ASSERT_EQ(bytes.size(), kQuizHeaderBytes + 83u * 160u);
  QuizHeader h = DecodeQuizHeader(bytes.data());
  EXPECT_EQ(h.Rows, 83);
  EXPECT_EQ(h.BoxColumn, 5);
  EXPECT_EQ(h.BoxRow[0], 15);
  EXPECT_EQ(h.BoxRow[39], 13 + 63 + 5);
  EXPECT_EQ(h.Height[0], 4) << "the text two rows above option A";
  EXPECT_EQ(h.Correct[0], 1);
  EXPECT_EQ(h.Correct[3], 4);
  EXPECT_EQ(bytes[kQuizHeaderBytes + 12 * 160 + 2 * 2], 'Q');
}

TEST_F(FormImport, QuizMistakesNameTheDescriptionsLine) {
  folder_.Write("page.txt", QuizPage());
  std::string d = QuizDescription([](int q) {
    if (q == 2) return std::string("answer_ = 1\n");
    return std::string();
  });
  // Question 3: a box below the page; question 4: an answer E; question 5: an option not on its row.
  size_t at = d.find("boxes = [36"), end = d.find("]", at);
  d.replace(at, end - at + 1, "boxes = [36, 37, 38, 300]");
  d.replace(d.find("answer = \"D\""), 12, "answer = \"E\"");
  d.replace(d.find("\"option C\"", d.find("Question 5\"")), 10, "\"option X\"");
  folder_.Write("quiz.toml", d);
  Read("quiz", "quiz.toml");
  const std::string file = folder_.Path("quiz.toml");
  auto line_of = [&](const std::string& text) {
    return 1 + int(std::count(d.begin(), d.begin() + ptrdiff_t(d.find(text)), '\n'));
  };
  EXPECT_TRUE(Reported(file, line_of("answer_"), "unknown key 'answer_'")) << problems_.Text();
  EXPECT_TRUE(Reported(file, line_of("boxes = [36"), "outside the page")) << problems_.Text();
  EXPECT_TRUE(Reported(file, line_of("answer = \"E\""), "\"A\", \"B\", \"C\" or \"D\"")) << problems_.Text();
  EXPECT_TRUE(Reported(file, line_of("\"option X\""), "is not on row 45")) << problems_.Text();
}

TEST_F(FormImport, QuizPageAndQuestionsAreChecked) {
  folder_.Write("page.txt", QuizPage(180));
  std::string d = QuizDescription();
  d = d.substr(0, d.rfind("[[question]]"));  // nine questions
  folder_.Write("quiz.toml", d);
  Read("quiz", "quiz.toml");
  std::string text = problems_.Text();
  EXPECT_NE(text.find("at most 175"), std::string::npos) << text;
  EXPECT_NE(text.find("ten [[question]] tables (there are 9)"), std::string::npos) << text;
}

TEST_F(FormImport, QuizReviewMustShowTheOptions) {
  folder_.Write("page.txt", QuizPage());
  std::string d = QuizDescription([](int q) { return q == 6 ? std::string("review_height = 9\n") : std::string(); });
  folder_.Write("quiz.toml", d);
  Read("quiz", "quiz.toml");
  EXPECT_NE(problems_.Text().find("question 6: its review would not show its options"), std::string::npos)
      << problems_.Text();
}

TEST_F(FormImport, MissingDescriptionIsACannotRead) {
  Read("quiz", "nowhere.toml");
  ASSERT_EQ(problems_.ErrorCount(), 1u) << problems_.Text();
  EXPECT_NE(problems_.Text().find(": cannot read 'nowhere.toml'"), std::string::npos) << problems_.Text();
}

TEST_F(FormImport, VotingHeaderFromTheDescription) {
  folder_.Write("vote.txt", Lines(30, [](int r) { return r == 5 || r == 6 || r == 20 ? "  [ ] yes" : ""; }));
  folder_.Write("vote.toml",
                "screen = \"vote.txt\"\nbox_column = 4\n"
                "[[question]]\ntext = \"First\"\nboxes = [5, 6]\noptions = [\"yes\", \"yes\"]\n"
                "[[question]]\nboxes = [20]\n");
  auto issue = Read("voting_form", "vote.toml");
  ASSERT_TRUE(issue);
  EXPECT_FALSE(problems_.Failed()) << problems_.Text();
  const std::vector<uint8_t>& bytes = issue->root.left[1].data.bytes;
  ASSERT_EQ(bytes.size(), kVotingHeaderBytes + 30u * 160u);
  VotingHeader h = DecodeVotingHeader(bytes.data());
  EXPECT_EQ(h.FormRows, 30);
  EXPECT_EQ(h.BoxColumn, 4);
  EXPECT_EQ(h.BoxRow[0], 2);
  EXPECT_EQ(h.BoxRow[1], 5);
  EXPECT_EQ(h.BoxRow[3], 20);
  EXPECT_EQ(h.GroupEnd[0], 0);
  EXPECT_EQ(h.GroupEnd[1], 2);
  EXPECT_EQ(h.GroupEnd[2], 3);
}

TEST_F(FormImport, VotingScreenAndBoxesAreChecked) {
  folder_.Write("vote.txt", Lines(198, [](int) { return "x"; }));
  folder_.Write("vote.toml", "screen = \"vote.txt\"\nbox_column = 4\n[[question]]\nboxes = [5, 250]\n");
  Read("voting_form", "vote.toml");
  std::string text = problems_.Text();
  EXPECT_NE(text.find("198 rows; a form holds at most 197"), std::string::npos) << text;
  EXPECT_TRUE(Reported(folder_.Path("vote.toml"), 4, "box 2 is on row 250, outside the screen")) << text;
}

TEST_F(FormImport, FormScreensNeedTheRowsTheirFieldsUse) {
  folder_.Write("short.txt", Lines(30, [](int) { return "form"; }));
  folder_.Write("long.txt", Lines(46, [](int) { return "form"; }));
  folder_.Write("apply.txt", Lines(44, [](int) { return "form"; }));
  Read("reader_form", "short.txt");
  EXPECT_NE(problems_.Text().find("fields reach row 47"), std::string::npos) << problems_.Text();
  problems_ = Problems();
  Read("application_form", "long.txt");
  EXPECT_NE(problems_.Text().find("give it 40 to 44 rows"), std::string::npos) << problems_.Text();
  problems_ = Problems();
  Read("application_form", "apply.txt");
  EXPECT_FALSE(problems_.Failed()) << problems_.Text();
}

}  // namespace
}  // namespace zebbuild
