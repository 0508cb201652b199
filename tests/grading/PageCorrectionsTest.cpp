// Corrections kept per stamp of a page: found again where the stamp lies, moved into the
// cut-out's pixels, and never dropped from the file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grading/PageCorrections.h"

namespace fs = std::filesystem;

namespace {

CStampCorrections Entry(CStampBox box, const char* pszFrames) {
  CStampCorrections entry;
  entry.m_box = box;
  std::copy(pszFrames, pszFrames + 4, entry.m_corrections.m_chFrame);
  entry.m_corrections.m_bFrames = true;
  return entry;
}

TEST(PageCorrections, EntriesMatchTheStampsWhereTheyLie) {
  // 300 dpi: 2 mm is 24 px.
  const std::vector<CStampBox> stamps = {
      {100, 100, 300, 360}, {500, 104, 300, 360}, {100, 600, 300, 360}};
  const std::vector<CStampCorrections> entries = {
      Entry({503, 100, 302, 358}, "OOOO"),  // the second stamp, moved a little
      Entry({100, 100, 300, 360}, "FFFF"),  // the first, exactly
      Entry({900, 900, 300, 360}, "SSSS"),  // nothing there now
      Entry({100, 600, 200, 360}, "SSSS"),  // where the third is, but far narrower
  };
  std::vector<std::size_t> unmatched;
  EXPECT_EQ((std::vector<int>{1, 0, -1}), MatchStampCorrections(stamps, entries, 300, unmatched));
  EXPECT_EQ((std::vector<std::size_t>{2, 3}), unmatched);
}

TEST(PageCorrections, WrittenEntriesReadBackAndUnmatchedOnesStay) {
  const std::string strPath =
      (fs::temp_directory_path() / ("centrova-page-corr-" + std::to_string(getpid()) + ".json"))
          .string();
  CStampCorrections first = Entry({100, 100, 300, 360}, "FFFF");
  CHandLine line;
  line.m_dFromX = 150;
  line.m_dFromY = 120;
  line.m_dToX = 151;
  line.m_dToY = 440;
  first.m_corrections.m_lines.At(ESide::Left, ELineKind::Frame) = line;
  first.m_corrections.m_details.m_strNote = "thin spot";
  first.m_corrections.m_knownSize = CKnownSize{EKnownLength::DesignHeight, 24.5};
  ASSERT_TRUE(WriteStampCorrections(strPath, {first, Entry({500, 100, 300, 360}, "OOOO")}, 300));

  // The next run finds only the first stamp, a few pixels off: the second entry stays.
  CStampCorrections again = Entry({102, 99, 300, 361}, "SOSO");
  ASSERT_TRUE(WriteStampCorrections(strPath, {again}, 300));
  const auto read = ReadStampCorrections(strPath);
  ASSERT_TRUE(read) << read.Message();
  ASSERT_EQ(2u, read.Value().size());
  EXPECT_EQ((CStampBox{500, 100, 300, 360}), read.Value()[0].m_box);
  EXPECT_EQ(std::string("OOOO"), std::string(read.Value()[0].m_corrections.m_chFrame, 4));
  EXPECT_EQ((CStampBox{102, 99, 300, 361}), read.Value()[1].m_box);
  EXPECT_EQ(std::string("SOSO"), std::string(read.Value()[1].m_corrections.m_chFrame, 4));

  // Lines, details and the stamp's known size survive; lines move into a cut-out's pixels.
  ASSERT_TRUE(WriteStampCorrections(strPath, {first}, 300));
  const auto back = ReadStampCorrections(strPath);
  ASSERT_TRUE(back);
  const CCorrections& read1 = back.Value().back().m_corrections;
  EXPECT_EQ("thin spot", read1.m_details.m_strNote);
  EXPECT_EQ((CKnownSize{EKnownLength::DesignHeight, 24.5}), read1.m_knownSize);
  EXPECT_FALSE(read.Value()[1].m_corrections.m_knownSize.IsSet());
  const CHandLines moved = LinesInCutOut(read1.m_lines, 64, 64);
  ASSERT_TRUE(moved.At(ESide::Left, ELineKind::Frame));
  EXPECT_EQ(86, moved.At(ESide::Left, ELineKind::Frame)->m_dFromX);
  EXPECT_EQ(376, moved.At(ESide::Left, ELineKind::Frame)->m_dToY);
  fs::remove(strPath);
}

// An entry written again keeps what a later version put in it, loses the lines taken away, and the
// page's resolution goes at the top.
TEST(PageCorrections, AnEntryWrittenAgainKeepsUnknownFields) {
  const std::string strPath =
      (fs::temp_directory_path() / ("centrova-page-keep-" + std::to_string(getpid()) + ".json"))
          .string();
  std::ofstream(strPath) << R"({"format": "centrova-corrections", "version": 1, "dpi": 300,
      "stamps": [{"box": [100, 100, 300, 360], "frames": "OOOO", "later": [1, 2],
                  "lines": {"left_frame": {"from": [150, 120], "to": [151, 440]}}}]})";
  ASSERT_TRUE(WriteStampCorrections(strPath, {Entry({101, 100, 300, 360}, "FFFF")}, 300, 600));
  std::stringstream text;
  text << std::ifstream(strPath).rdbuf();
  EXPECT_NE(text.str().find("\"later\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\"dpi\": 600"), std::string::npos) << text.str();
  const auto read = ReadStampCorrections(strPath);
  ASSERT_TRUE(read) << read.Message();
  ASSERT_EQ(1u, read.Value().size());
  EXPECT_TRUE(read.Value()[0].m_corrections.m_lines.IsEmpty());
  EXPECT_EQ(std::string("FFFF"), std::string(read.Value()[0].m_corrections.m_chFrame, 4));
  fs::remove(strPath);
}

TEST(PageCorrections, BadEntriesNameTheirPlace) {
  const std::string strPath =
      (fs::temp_directory_path() / ("centrova-page-bad-" + std::to_string(getpid()) + ".json"))
          .string();
  const struct {
    const char* pszStamps;
    const char* pszReason;
  } cases[] = {
      {R"("stamps": {})", "\"stamps\" must be a list"},
      {R"("stamps": [{"box": [1, 2, 3]}])", "stamp entry 1: \"box\" must be"},
      {R"("stamps": [{"box": [1, 2, 3, 4]}, {"box": [1, 2, 3, 4], "frames": "XXXX"}])",
       "stamp entry 2: \"frames\""},
  };
  for (const auto& test : cases) {
    std::ofstream(strPath) << R"({"format": "centrova-corrections", "version": 1, )"
                           << test.pszStamps << "}";
    const auto read = ReadStampCorrections(strPath);
    ASSERT_FALSE(read) << test.pszStamps;
    EXPECT_NE(std::string::npos, read.Message().find(test.pszReason)) << read.Message();
  }
  fs::remove(strPath);
}

}  // namespace
