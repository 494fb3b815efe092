// The repository's own manifests: the sample issue and the documented example.
#include <gtest/gtest.h>

#include "support/build_fixture.h"

namespace zebbuild {
namespace {

TEST(SampleIssue, BuildsWithTheDataBanksGeometry) {
  IssueFolder folder("sample");
  Problems problems;
  BuildOptions options{folder.Path("engine"), folder.Path("issue"),
                       std::string(ZEB_SOURCE_DIR) + "/content/ZEB-29/issue.toml", false};
  ASSERT_EQ(Build(options, problems), 0) << problems.Text();
  EXPECT_EQ(problems.Text(), "");
  std::vector<uint8_t> file = folder.Read("issue");
  std::vector<uint8_t> engine = folder.Read("engine");
  size_t at = bank::FindIssueTableSlot(engine.data(), engine.size());
  bank::IssueTable t;
  bank::DecodeIssueTable(file.data() + at, t);
  EXPECT_EQ(t.IssueName, "ZEB-29");
  EXPECT_EQ(t.TitleText, "ZEB ISSUE #29");
  const bank::MenuRecord& m = t.RootMenu;
  EXPECT_EQ(std::vector<int>({m.LeftCount, m.RightCount, m.FirstRow, m.LeftX, m.LeftWidth, m.RightX, m.RightWidth}),
            std::vector<int>({9, 9, 12, 7, 30, 52, 26}));
  EXPECT_EQ(m.Offset[0], bank::kBankSignatureSize);
  EXPECT_EQ(m.Size[0], 3840u);
  EXPECT_EQ(m.TickerOffset, bank::kBankSignatureSize + 3840u);
  EXPECT_GT(m.TickerSize, 1u);
  EXPECT_EQ(t.ExitText.size, 3360u);
  for (int i = 0; i < 18; ++i) {
    EXPECT_TRUE(m.ItemKind[i] <= 13) << i;
    if (m.ItemKind[i] == 1 || m.ItemKind[i] == 2) {
      EXPECT_GT(m.Size[i + 1], 0u) << i;
    }
  }
  EXPECT_EQ(t.BankSize, file.size() - engine.size());
}

TEST(DocumentedExample, UsesOnlyKeysAndKindsTheBuilderKnows) {
  std::string doc = testsupport::ReadWholeFile(std::string(ZEB_SOURCE_DIR) + "/docs/issue-format.md");
  size_t start = doc.find("```toml", doc.find("## A complete example"));
  ASSERT_NE(start, std::string::npos);
  start += 8;
  std::string manifest = doc.substr(start, doc.find("```", start) - start);

  IssueFolder folder("documented");
  Problems problems;
  folder.Build(manifest, problems, true);
  // The example's files are not there; everything else about it must be sound.
  for (const std::string& line : problems.Lines()) {
    EXPECT_NE(line.find("cannot read"), std::string::npos) << line;
  }
  EXPECT_GT(problems.ErrorCount(), 0u);
}

}  // namespace
}  // namespace zebbuild
