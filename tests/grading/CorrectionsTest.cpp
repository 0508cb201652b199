// The corrections file: what it accepts, what it refuses and names, what it keeps on rewrite.

#include "grading/Corrections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class CorrectionsFile : public testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("centrova-corrections-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    m_strPath = (m_dir / "scan.jpg.centrova.json").string();
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void Write(const std::string& strText) { std::ofstream(m_strPath, std::ios::binary) << strText; }
  std::string Read() const {
    std::ifstream file(m_strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path m_dir;
  std::string m_strPath;
};

TEST(CorrectionsPath, AppendsToTheFullName) {
  EXPECT_EQ(CorrectionsPath("/a/b/scan.v2.jpg"), "/a/b/scan.v2.jpg.centrova.json");
}

TEST(ParseCorrections, ReadsEveryField) {
  const CResult<CCorrections> read =
      ParseCorrections(R"({"format": "centrova-corrections", "version": 1,
      "edges": "PIPI", "frames": "SOFN", "dpi": 600,
      "lines": {"left_frame": {"from": [10.5, 20], "to": [12, 900]},
                "bottom_edge": {"from": [0, 950], "to": [800, 951.25]}},
      "stamp": {"country": "Ruritania", "catalogue": "SG 12a", "note": "thin"},
      "later": {"anything": true}})",
                       "x.json");
  ASSERT_TRUE(read) << read.Message();
  const CCorrections& c = read.Value();
  EXPECT_TRUE(c.m_bEdges);
  EXPECT_EQ(std::string(c.m_chEdge, 4), "PIPI");
  EXPECT_EQ(std::string(c.m_chFrame, 4), "SOFN");
  EXPECT_EQ(c.m_nDpi, 600);
  EXPECT_EQ(c.m_lines.Names(), "left frame, bottom edge");
  EXPECT_EQ(*c.m_lines.At(ESide::Left, ELineKind::Frame), (CHandLine{10.5, 20, 12, 900}));
  EXPECT_EQ(*c.m_lines.At(ESide::Bottom, ELineKind::Edge), (CHandLine{0, 950, 800, 951.25}));
  EXPECT_EQ(c.m_details, (CStampDetails{"Ruritania", "SG 12a", "thin"}));

  // Only format and version are needed.
  const CResult<CCorrections> readBare =
      ParseCorrections(R"({"format":"centrova-corrections","version":1})", "x");
  ASSERT_TRUE(readBare) << readBare.Message();
  const CCorrections& bare = readBare.Value();
  EXPECT_FALSE(bare.m_bEdges);
  EXPECT_FALSE(bare.m_bFrames);
  EXPECT_EQ(bare.m_nDpi, 0);
  EXPECT_TRUE(bare.m_lines.IsEmpty());
}

TEST(ParseCorrections, RefusesBadFilesNamingFileAndFault) {
  const std::string kHead = R"({"format": "centrova-corrections", "version": 1, )";
  const struct {
    std::string strText;
    const char* pszReason;
  } kCases[] = {
      {"{\"format\": ", "not JSON"},
      {"", "not JSON"},
      {"[1, 2]", "top level is not a JSON object"},
      {R"({"format": "other", "version": 1})", "\"format\" is not \"centrova-corrections\""},
      {R"({"version": 1})", "\"format\""},
      {R"({"format": "centrova-corrections", "version": 2})", "version 2 is not supported"},
      {R"({"format": "centrova-corrections", "version": "1"})", "\"version\" must be a whole"},
      {kHead + R"("edges": "PPP"})", "\"edges\" must be a text of four letters"},
      {kHead + R"("edges": 4})", "\"edges\" must be a text"},
      {kHead + R"("frames": "SSXS"})", "'X' is not a code"},
      {kHead + R"("dpi": "600"})", "\"dpi\" must be a whole number"},
      {kHead + R"("dpi": 0})", "\"dpi\" must be a whole number from 1 to 10000"},
      {kHead + R"("lines": []})", "\"lines\" must be an object"},
      {kHead + R"("lines": {"middle_frame": {"from": [0, 0], "to": [1, 1]}}})",
       "no line named \"middle_frame\""},
      {kHead + R"("lines": {"left_perf": {"from": [0, 0], "to": [1, 1]}}})",
       "perforation lines cannot be placed"},
      {kHead + R"("lines": {"left_edge": {"from": [0, "a"], "to": [1, 1]}}})",
       "left_edge: \"from\" must be two numbers"},
      {kHead + R"("lines": {"left_edge": {"from": [0, 1]}}})", "\"to\" must be two numbers"},
      {kHead + R"("lines": {"left_edge": {"from": [0, 1e999], "to": [1, 1]}}})", "number overflow"},
      {kHead + R"("lines": {"top_frame": {"from": [4, 4], "to": [4, 4]}}})",
       "top_frame: both ends are at one point"},
      {kHead + R"("stamp": {"country": 7}})", "stamp \"country\" must be a text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.strText);
    const CResult<CCorrections> read = ParseCorrections(c.strText, "/x/scan.centrova.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Message().rfind("/x/scan.centrova.json: ", 0), 0u) << read.Message();
    EXPECT_NE(read.Message().find(c.pszReason), std::string::npos) << read.Message();
  }

  // Far outside is only known with the image size.
  const std::string strFar =
      kHead + R"("lines": {"right_edge": {"from": [5000, 0], "to": [5000, 100]}}})";
  EXPECT_TRUE(ParseCorrections(strFar, "f"));
  const CResult<CCorrections> far = ParseCorrections(strFar, "f", 1000, 800);
  ASSERT_FALSE(far);
  EXPECT_NE(far.Message().find("right_edge: the point (5000, 0) lies far outside"),
            std::string::npos)
      << far.Message();
}

TEST_F(CorrectionsFile, RoundTripKeepsUnknownFields) {
  Write(R"({"format": "centrova-corrections", "version": 1, "checks": {"seen": [1, 2]},
    "dpi": 300, "lines": {"top_edge": {"from": [0, 5], "to": [50, 6], "by": "me"},
                          "left_edge": {"from": [3, 0], "to": [3, 50]}},
    "stamp": {"country": "A", "grade_asked": "VF"}})");
  const CResult<CCorrections> read = ReadCorrections(m_strPath);
  ASSERT_TRUE(read) << read.Message();
  CCorrections c = read.Value();
  c.m_nDpi = 0;  // the collector cleared it
  c.m_lines.At(ESide::Left, ELineKind::Edge).reset();
  c.m_lines.At(ESide::Top, ELineKind::Edge) = CHandLine{0, 7.5, 50, 8};
  c.m_lines.At(ESide::Right, ELineKind::Frame) = CHandLine{90, 0, 91, 50};
  c.m_details.m_strNote = "short perf";
  const CResult<void> written = WriteCorrections(m_strPath, c);
  ASSERT_TRUE(written) << written.Message();

  const auto json = nlohmann::json::parse(Read());
  EXPECT_EQ(json["checks"], nlohmann::json::parse(R"({"seen": [1, 2]})"));
  EXPECT_FALSE(json.contains("dpi"));
  EXPECT_EQ(json["edges"], "PPPP");
  EXPECT_EQ(json["frames"], "SSSS");
  EXPECT_FALSE(json["lines"].contains("left_edge"));
  EXPECT_EQ(json["lines"]["top_edge"]["by"], "me");
  EXPECT_EQ(json["lines"]["top_edge"]["from"], nlohmann::json::parse("[0, 7.5]"));
  EXPECT_EQ(json["stamp"]["grade_asked"], "VF");
  EXPECT_EQ(json["stamp"]["note"], "short perf");
  EXPECT_FALSE(fs::exists(m_strPath + ".tmp"));

  const CResult<CCorrections> readBack = ReadCorrections(m_strPath);
  ASSERT_TRUE(readBack) << readBack.Message();
  const CCorrections& back = readBack.Value();
  EXPECT_EQ(back.m_lines, c.m_lines);
  EXPECT_EQ(back.m_details, c.m_details);
  EXPECT_EQ(back.m_nDpi, 0);
}

TEST_F(CorrectionsFile, NeverWritesOverAFileItCannotRead) {
  for (const char* pszText : {"not json at all", R"({"format": "centrova-corrections",
      "version": 9})",
                              R"({"format": "centrova-corrections", "version": 1, "lines": 5})"}) {
    SCOPED_TRACE(pszText);
    Write(pszText);
    CCorrections c;
    c.m_nDpi = 600;
    const CResult<void> written = WriteCorrections(m_strPath, c);
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find(m_strPath + ": not replaced"), std::string::npos)
        << written.Message();
    EXPECT_EQ(Read(), pszText);
  }
}

TEST_F(CorrectionsFile, MissingAndUnwritablePlacesAreNamed) {
  const CResult<CCorrections> read = ReadCorrections(m_strPath);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Message().rfind(m_strPath + ": ", 0), 0u) << read.Message();

  const std::string strNoFolder = (m_dir / "absent" / "x.centrova.json").string();
  const CResult<void> written = WriteCorrections(strNoFolder, CCorrections());
  ASSERT_FALSE(written);
  EXPECT_NE(written.Message().find("absent"), std::string::npos) << written.Message();
}

}  // namespace
