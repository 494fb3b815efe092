// The sample issue's charts add up: every chart's votes come to the forms its header counts, the music
// chart's shares to the whole, and each entry's movement agrees with its place and last issue's.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

std::string PlainText(const std::string& ansi) {
  return std::regex_replace(ansi, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

TEST(SampleIssueCharts, EveryChartAddsUpAndEveryMoveAgreesWithItsPlaces) {
  const std::string text =
      PlainText(testsupport::ReadWholeFile(std::string(ZEB_SOURCE_DIR) + "/content/ZEB-29/articles/charts.ans"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("Voted by the (\\d+) readers"))) << text;
  const int forms = std::stoi(m[1]);

  const std::regex entry(R"(^\s+(\d)\. .*?\s(\d+)(%?)  (new|same|up from (\d)|down from (\d))\s*$)");
  const std::regex rest(R"(^\s+others (\d+), no vote (\d+)\s*$)");
  int charts = 0, votes = 0, shares = 0, entries = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, entry)) {
      const int place = std::stoi(m[1]), count = std::stoi(m[2]);
      (m[3] == "%" ? shares : votes) += count;
      ++entries;
      if (m[5].matched) {
        EXPECT_GT(std::stoi(m[5]), place) << "up from a lower place: " << line;
      }
      if (m[6].matched) {
        EXPECT_LT(std::stoi(m[6]), place) << "down from a higher place: " << line;
      }
    } else if (std::regex_match(line, m, rest)) {
      EXPECT_EQ(votes + std::stoi(m[1]) + std::stoi(m[2]), forms) << "the chart above " << line;
      votes = 0;
      ++charts;
    }
  }
  EXPECT_EQ(shares, 100) << "the music chart's shares";
  EXPECT_EQ(charts, 9) << "the nine scene charts";
  EXPECT_GE(entries, 9 * 3 + 3);
}

}  // namespace
