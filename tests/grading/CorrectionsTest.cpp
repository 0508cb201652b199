// The corrections file: what it accepts, what it refuses and names, what it keeps on rewrite.

#include "grading/Corrections.h"
#include "image/FileAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under the system temp path, named by the process id so that test
// processes running side by side do not share files; TearDown removes the folder with every file,
// link and pipe a test made in it.
class CorrectionsFile : public testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("centrova-corrections-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    // The path names the corrections file for a scan called "scan.jpg"; nothing exists there until
    // a test writes it or links it.
    m_strPath = (m_dir / "scan.jpg.centrova.json").string();
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The whole file is replaced in binary mode, so the stored bytes are exactly the text given. The
  // temporary stream closes at the end of the statement, before any read.
  void Write(const std::string& strText) { std::ofstream(m_strPath, std::ios::binary) << strText; }
  // Returns the file's bytes unchanged, so tests can compare them exactly with what was written
  // before a refused write.
  std::string Read() const {
    std::ifstream file(m_strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path m_dir;
  std::string m_strPath;
};

// n arrays, each inside the one before.
std::string Nested(int nDepth) { return std::string(nDepth, '[') + std::string(nDepth, ']'); }

// The suffix goes after the whole name, dots included: "scan.v2.jpg" keeps both ".v2" and ".jpg".
TEST(CorrectionsPath, AppendsToTheFullName) {
  EXPECT_EQ(CorrectionsPath("/a/b/scan.v2.jpg"), "/a/b/scan.v2.jpg.centrova.json");
}

TEST(ParseCorrections, ReadsEveryField) {
  const CResult<CCorrections> read =
      ParseCorrections(R"({"format": "centrova-corrections", "version": 1,
      "edges": "PIPI", "frames": "SOFN", "dpi": 600,
      "known_size": {"length": "design_height", "mm": 30.5},
      "lines": {"left_frame": {"from": [10.5, 20], "to": [12, 900]},
                "bottom_edge": {"from": [0, 950], "to": [800, 951.25]}},
      "stamp": {"country": "Ruritania", "catalogue": "SG 12a", "note": "thin"},
      "later": {"anything": true}})",
                       "x.json");
  // Streaming the message prints the parser's reason if the read fails.
  ASSERT_TRUE(read) << read.Message();
  const CCorrections& c = read.Value();
  EXPECT_TRUE(c.m_bEdges);
  // The four side codes are compared as exactly four characters.
  EXPECT_EQ(std::string(c.m_chEdge, 4), "PIPI");
  EXPECT_EQ(std::string(c.m_chFrame, 4), "SOFN");
  EXPECT_EQ(c.m_nDpi, 600);
  EXPECT_EQ(c.m_knownSize, (CKnownSize{EKnownLength::DesignHeight, 30.5}));
  // Names joins the placed lines with ", ", writing each key's underscore as a space.
  EXPECT_EQ(c.m_lines.Names(), "left frame, bottom edge");
  // Points are held as from x, from y, to x, to y. The integer 20 in the file reads back equal to
  // 20.0.
  EXPECT_EQ(*c.m_lines.At(ESide::Left, ELineKind::Frame), (CHandLine{10.5, 20, 12, 900}));
  EXPECT_EQ(*c.m_lines.At(ESide::Bottom, ELineKind::Edge), (CHandLine{0, 950, 800, 951.25}));
  // The unknown "later" object in the text above is accepted, not refused.
  EXPECT_EQ(c.m_details, (CStampDetails{"Ruritania", "SG 12a", "thin"}));

  // Only format and version are needed.
  const CResult<CCorrections> readBare =
      ParseCorrections(R"({"format":"centrova-corrections","version":1})", "x");
  ASSERT_TRUE(readBare) << readBare.Message();
  const CCorrections& bare = readBare.Value();
  // Absent keys leave the flags false and the dpi at 0.
  EXPECT_FALSE(bare.m_bEdges);
  EXPECT_FALSE(bare.m_bFrames);
  EXPECT_EQ(bare.m_nDpi, 0);
  EXPECT_TRUE(bare.m_lines.IsEmpty());
}

// Every case must fail, with a message that starts with the path given, contains the reason, and
// holds no NUL byte and no text from the JSON library's exceptions.
TEST(ParseCorrections, RefusesBadFilesNamingFileAndFault) {
  // kHead opens an object with the two required keys and leaves it open, so each case adds one
  // field and the closing brace.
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
      {kHead + R"("known_size": "design_width=22"})", "\"known_size\" must be {"},
      {kHead + R"("known_size": {"length": "width", "mm": 22}})", "\"known_size\" must be {"},
      {kHead + R"("known_size": {"length": "design width", "mm": 22}})", "\"known_size\" must"},
      {kHead + R"("known_size": {"length": "design_width", "mm": 0.5}})", "\"known_size\" must"},
      {kHead + R"("known_size": {"length": "design_width", "mm": "22"}})", "\"known_size\""},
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
      // Hostile files: refused in words, never a crash or the parser's own text.
      {"{\n  \"format\": tru\n}", "not JSON: line 2, column 15: syntax error"},
      {" \n ", "not JSON: the file is empty"},
      {kHead + "\"x\": " + Nested(100000) + "}", "nested more than 64 levels deep"},
      {kHead + R"("lines": {"left_edge": )" + Nested(65) + "}}", "nested more than 64 levels"},
      {kHead + R"("dpi": 300, "dpi": 600})", "the key \"dpi\" is given twice in one object"},
      {kHead + R"("stamp": {"note": "a", "note": "b"}})", "the key \"note\" is given twice"},
      {kHead + std::string("\"edges\": \"P\\u0000PP\"}"), "\"edges\": the byte 0x00 is not a code"},
      {kHead + R"("lines": {"left_edge": {"from": [1e300, 0], "to": [1, 1]}}})",
       "left_edge: the point (1e+300, 0) lies far outside any image"},
      {kHead + R"("lines": {"left_edge": {"from": [0, 60], "to": [330, 60.000001]}}})",
       "left_edge: the line is tilted more than 45 degrees"},
      {kHead + R"("lines": {"left_edge": {"from": [300, 0], "to": [300, 90]},
                            "right_edge": {"from": [20, 0], "to": [20, 90]}}})",
       "the left edge lies right of the right edge"},
  };
  for (const auto& c : kCases) {
    // Only the first 200 characters are traced, because the deepest nesting case is 200,000
    // characters long.
    SCOPED_TRACE(c.strText.substr(0, 200));
    const CResult<CCorrections> read = ParseCorrections(c.strText, "/x/scan.centrova.json");
    ASSERT_FALSE(read);
    // rfind from position 0 only matches at the start, so this checks the message begins with the
    // path followed by ": ".
    EXPECT_EQ(read.Message().rfind("/x/scan.centrova.json: ", 0), 0u) << read.Message();
    EXPECT_NE(read.Message().find(c.pszReason), std::string::npos) << read.Message();
    EXPECT_EQ(read.Message().find('\0'), std::string::npos);
    EXPECT_EQ(read.Message().find("json.exception"), std::string::npos) << read.Message();
  }
  // Nesting up to the limit is fine where the format leaves room for it.
  EXPECT_TRUE(ParseCorrections(kHead + "\"x\": " + Nested(63) + "}", "x"));

  // Far outside is only known with the image size.
  const std::string strFar =
      kHead + R"("lines": {"right_edge": {"from": [5000, 0], "to": [5000, 100]}}})";
  // Without an image size, a point at x 5000 cannot be judged and is accepted.
  EXPECT_TRUE(ParseCorrections(strFar, "f"));
  // Given the image size 1000 and 800, the same point is refused, and the message quotes it.
  const CResult<CCorrections> far = ParseCorrections(strFar, "f", 1000, 800);
  ASSERT_FALSE(far);
  EXPECT_NE(far.Message().find("right_edge: the point (5000, 0) lies far outside"),
            std::string::npos)
      << far.Message();
}

// A read, change and write must keep every key the reader does not know: top-level ones, keys
// inside a line, and keys inside "stamp".
TEST_F(CorrectionsFile, RoundTripKeepsUnknownFields) {
  Write(R"({"format": "centrova-corrections", "version": 1, "checks": {"seen": [1, 2]},
    "dpi": 300, "lines": {"top_edge": {"from": [0, 5], "to": [50, 6], "by": "me"},
                          "left_edge": {"from": [3, 0], "to": [3, 50]}},
    "stamp": {"country": "A", "grade_asked": "VF"}})");
  const CResult<CCorrections> read = ReadCorrections(m_strPath);
  ASSERT_TRUE(read) << read.Message();
  CCorrections c = read.Value();
  c.m_nDpi = 0;  // the collector cleared it, and gave a length instead
  c.m_knownSize = CKnownSize{EKnownLength::StampWidth, 24};
  // Resetting the line removes it, so the writer drops its key from "lines".
  c.m_lines.At(ESide::Left, ELineKind::Edge).reset();
  c.m_lines.At(ESide::Top, ELineKind::Edge) = CHandLine{0, 7.5, 50, 8};
  c.m_lines.At(ESide::Right, ELineKind::Frame) = CHandLine{90, 0, 91, 50};
  c.m_details.m_strNote = "short perf";
  const CResult<void> written = WriteCorrections(m_strPath, c);
  ASSERT_TRUE(written) << written.Message();

  // The written file is parsed with the JSON library directly, not with the reader, so what the
  // writer put on disk is checked apart from what the reader accepts.
  const auto json = nlohmann::json::parse(Read());
  EXPECT_EQ(json["checks"], nlohmann::json::parse(R"({"seen": [1, 2]})"));
  EXPECT_FALSE(json.contains("dpi"));
  EXPECT_EQ(json["known_size"], nlohmann::json::parse(R"({"length": "stamp_width", "mm": 24})"));
  // The file and the test gave no edge or frame codes, yet the writer puts out "PPPP" and "SSSS".
  EXPECT_EQ(json["edges"], "PPPP");
  EXPECT_EQ(json["frames"], "SSSS");
  EXPECT_FALSE(json["lines"].contains("left_edge"));
  // The line was replaced with new points, yet the unknown "by" key inside it stays.
  EXPECT_EQ(json["lines"]["top_edge"]["by"], "me");
  EXPECT_EQ(json["lines"]["top_edge"]["from"], nlohmann::json::parse("[0, 7.5]"));
  EXPECT_EQ(json["stamp"]["grade_asked"], "VF");
  EXPECT_EQ(json["stamp"]["note"], "short perf");
  // The writer leaves no ".tmp" file beside the target.
  EXPECT_FALSE(fs::exists(m_strPath + ".tmp"));

  const CResult<CCorrections> readBack = ReadCorrections(m_strPath);
  ASSERT_TRUE(readBack) << readBack.Message();
  const CCorrections& back = readBack.Value();
  // Reading the written file gives back every changed field, including the cleared dpi of 0.
  EXPECT_EQ(back.m_lines, c.m_lines);
  EXPECT_EQ(back.m_details, c.m_details);
  EXPECT_EQ(back.m_nDpi, 0);
  EXPECT_EQ(back.m_knownSize, c.m_knownSize);
}

// The three texts are not JSON, an unsupported version, and "lines" that is not an object. Each is
// left byte for byte as it was, and the message says the file was not replaced.
TEST_F(CorrectionsFile, NeverWritesOverAFileItCannotRead) {
  for (const char* pszText : {"not json at all", R"({"format": "centrova-corrections",
      "version": 9})",
                              R"({"format": "centrova-corrections", "version": 1, "lines": 5})"}) {
    SCOPED_TRACE(pszText);
    Write(pszText);
    // The new corrections are valid on their own, so each refusal comes from the file already on
    // disk.
    CCorrections c;
    c.m_nDpi = 600;
    const CResult<void> written = WriteCorrections(m_strPath, c);
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find(m_strPath + ": not replaced"), std::string::npos)
        << written.Message();
    EXPECT_EQ(Read(), pszText);
  }
}

// Many unknown keys are read in linear time, up to a limit far above what a corrections file
// holds (a hundred thousand once took seconds, a million minutes); beyond it, and with a key
// given twice wherever it is, the file is refused.
TEST(ParseCorrections, ManyKeysAreReadUpToALimit) {
  // Builds a "later" object with the keys k0 up to kN-1, each holding its own index. pszExtra is
  // added before the closing braces of "later" and of the top-level object.
  const auto Keys = [](int nKeys, const char* pszExtra) {
    std::string strText = R"({"format": "centrova-corrections", "version": 1, "later": {)";
    for (int i = 0; i < nKeys; ++i)
      strText += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return strText + pszExtra + "}}";
  };
  // 9000 keys stay below the limit of 10000 values and are read.
  EXPECT_TRUE(ParseCorrections(Keys(9000, ""), "x"));
  // One key holds an array of 20,001 zeros. The limit counts array elements as values, not only
  // keys.
  std::string strList = R"(, "list": [0)";
  for (int i = 0; i < 20000; ++i)
    strList += ",0";
  strList += "]";
  const struct {
    std::string strText;
    const char* pszReason;
  } kCases[] = {
      {Keys(9000, ",\"k17\":0"), "the key \"k17\" is given twice in one object"},
      {Keys(100000, ""), "holds more than 10000 values; a corrections file needs a few dozen"},
      {Keys(1, strList.c_str()), "holds more than 10000 values"},
  };
  for (const auto& c : kCases) {
    const CResult<CCorrections> read = ParseCorrections(c.strText, "x");
    ASSERT_FALSE(read);
    EXPECT_NE(read.Message().find(c.pszReason), std::string::npos) << read.Message();
  }
}

// The fuzzer's seeds and the inputs it once failed on: each is read, or refused in words.
TEST(ParseCorrections, FuzzCorpusIsReadOrRefusedInWords) {
  // CENTROVA_SOURCE_DIR must be defined by the build, so the corpus is found in the source tree
  // whatever the working folder.
  const fs::path dir = fs::path(CENTROVA_SOURCE_DIR) / "tests" / "grading" / "corrections-corpus";
  int nFiles = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    ++nFiles;
    // An image size is given, so the far-outside check on points runs on every corpus file.
    const CResult<CCorrections> read = ReadCorrections(entry.path().string(), 160, 120);
    if (read)
      continue;
    EXPECT_EQ(read.Message().rfind(entry.path().string() + ": ", 0), 0u) << read.Message();
    // A message may quote the file, not the parser's own words.
    const std::string strText = ReadWholeFile(entry.path().string(), SMALL_FILE_LIMIT).Value();
    // If the file itself contains "json.exception", a message quoting it may contain it too, so
    // the check is skipped for that file.
    if (strText.find("json.exception") == std::string::npos) {
      EXPECT_EQ(read.Message().find("json.exception"), std::string::npos) << read.Message();
    }
  }
  // Without this count, an empty corpus folder would pass with nothing tested.
  EXPECT_GT(nFiles, 0);
}

// What is not a regular file of a sensible size is refused at once, naming the file: nothing
// waits on a pipe or reads a device without end.
TEST_F(CorrectionsFile, SpecialFilesAreRefusedAtOnce) {
  const fs::path fifo = m_dir / "fifo.json";
  // Opening a pipe for reading waits until a writer appears, so a reader that opened it would hang
  // this test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = m_dir / "large.json";
  {
    // The file holds (1 << 20) + 16 letters plus the header, so it is over 1048576 bytes even
    // though it is valid JSON.
    std::ofstream file(large, std::ios::binary);
    file << R"({"format": "centrova-corrections", "version": 1, "note": ")"
         << std::string((1 << 20) + 16, 'a') << "\"}";
  }
  // The link's target does not exist, so the link itself exists but cannot be followed.
  fs::create_symlink(m_dir / "nowhere.json", m_dir / "broken.json");
  // A link named as its own target fails to resolve with too many levels of links.
  fs::create_symlink(m_dir / "loop.json", m_dir / "loop.json");
  const struct {
    std::string strPath;
    const char* pszReason;
  } kCases[] = {
      {m_dir.string(), "is a folder, not a file"},
      {fifo.string(), "is a pipe, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {large.string(), "larger than 1048576 bytes, too large for a corrections file"},
      {(m_dir / "broken.json").string(), "is a link to a file that does not exist"},
      {(m_dir / "loop.json").string(), "the link points to itself or through too many links"},
      {(m_dir / "absent.json").string(), "there is no such file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.strPath);
    const CResult<CCorrections> read = ReadCorrections(c.strPath);
    ASSERT_FALSE(read);
    // The whole message is compared, so no other text may be added to the path and reason.
    EXPECT_EQ(read.Message(), c.strPath + ": " + c.pszReason);
  }
}

// The writer replaces the file a link points to and keeps the link and the file's permissions;
// it leaves no temporary file, and refuses lines it would not read back.
TEST_F(CorrectionsFile, WritesThroughLinksKeepingPermissions) {
  const fs::path target = m_dir / "kept" / "real.json";
  fs::create_directories(target.parent_path());
  std::ofstream(target) << R"({"format": "centrova-corrections", "version": 1, "mine": 1})";
  // Owner read and write only; the replaced file must keep exactly these permissions.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // The corrections path becomes a link to the real file in another folder.
  fs::create_symlink(target, m_strPath);

  CCorrections c;
  c.m_nDpi = 600;
  ASSERT_TRUE(WriteCorrections(m_strPath, c));
  // The link is still a link, not a regular file put in its place.
  EXPECT_TRUE(fs::is_symlink(m_strPath));
  const auto json = nlohmann::json::parse(Read());
  EXPECT_EQ(json["dpi"], 600);
  EXPECT_EQ(json["mine"], 1);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Both the link's folder and the target's folder are searched, so a temporary file left in
  // either one is caught.
  for (const fs::path& folder : {m_dir, target.parent_path()})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

  const std::string strBefore = Read();
  // The left edge at x 300 and the right edge at x 20 would be refused when read back, so the
  // writer refuses them before touching the file.
  c.m_lines.At(ESide::Left, ELineKind::Edge) = CHandLine{300, 0, 300, 100};
  c.m_lines.At(ESide::Right, ELineKind::Edge) = CHandLine{20, 0, 20, 100};
  const CResult<void> refused = WriteCorrections(m_strPath, c);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Message(),
            m_strPath + ": not written: the left edge lies right of the right edge");
  // The refused write leaves the earlier content byte for byte.
  EXPECT_EQ(Read(), strBefore);

  // A folder where the file should be is not replaced.
  const std::string strFolder = (m_dir / "folder.json").string();
  fs::create_directories(strFolder);
  // Writing to a path that is a folder fails, and the folder stays.
  EXPECT_FALSE(WriteCorrections(strFolder, CCorrections()));
  EXPECT_TRUE(fs::is_directory(strFolder));
}

TEST_F(CorrectionsFile, MissingAndUnwritablePlacesAreNamed) {
  // The fixture made no file, so the read fails and the message names the path.
  const CResult<CCorrections> read = ReadCorrections(m_strPath);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Message().rfind(m_strPath + ": ", 0), 0u) << read.Message();

  const std::string strNoFolder = (m_dir / "absent" / "x.centrova.json").string();
  const CResult<void> written = WriteCorrections(strNoFolder, CCorrections());
  ASSERT_FALSE(written);
  // The message names the missing folder.
  EXPECT_NE(written.Message().find("absent"), std::string::npos) << written.Message();
}

}  // namespace
