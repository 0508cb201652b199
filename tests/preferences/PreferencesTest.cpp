/*
 * Tests the preferences file, a line-based text file in which the first character of each line is
 * a key and the rest is its value, written with CRLF line ends. The fixture gives each test a
 * fresh folder and reads and writes the raw bytes of the file. LoadFrom loads given content
 * through a new CPreferences pointed at that file. The cases cover per-key parsing, which lines
 * Save writes, the defaults for a missing file, start-up loads that must leave an existing file as
 * it is, FIFOs and device files being refused, and the recent-file list.
 */
#include "preferences/Preferences.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PreferencesFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests apart; the
    // remove_all below clears anything left from an earlier run.
    m_dir = fs::temp_directory_path() /
            ("centrova-prefs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_strPath = (m_dir / PREFERENCES_FILE_NAME).string();
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void Write(const std::string& strContent) const {
    // Binary mode keeps "\r\n" byte for byte. The temporary stream is closed at the end of the
    // statement, so the file is complete before any load.
    std::ofstream(m_strPath, std::ios::binary) << strContent;
  }
  std::string Read() const {
    std::ifstream file(m_strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // EXPECT rather than ASSERT, so a failing case inside a loop still lets the rest run; a return
  // of 1 means the file was found and read.
  CPreferences LoadFrom(const std::string& strContent) const {
    Write(strContent);
    CPreferences prefs;
    prefs.m_strPath = m_strPath;
    EXPECT_EQ(prefs.Load(), 1);
    return prefs;
  }

  fs::path m_dir;
  std::string m_strPath;
};

// One optional sign is allowed after leading blanks. Digits are read up to the first non-digit, no
// digits gives 0, and values out of range clamp to INT_MAX or INT_MIN.
TEST(ReadDecimal, ReadsLikeTheRuntimeLibrary) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"0000600", 600},
      {"", 0},
      {"x", 0},
      {"  42abc", 42},
      {"\t-7", -7},
      {"+12", 12},
      {"- 5", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
}

// The defaults are resolution 300, colour 0, an empty image folder and ".bmp". Unlike ReadDecimal,
// the resolution rejects trailing junk ("R12a"), while a leading blank is accepted ("R 1200").
TEST_F(PreferencesFile, ReadsEachKeyByItsRule) {
  const struct {
    const char* content;
    int resolution;
    int color;
    const char* imageDir;
    const char* format;
  } cases[] = {
      {"R0000600\r\n", 600, 0, "", ".bmp"},
      {"R 1200\r\n", 1200, 0, "", ".bmp"},
      {"R0010000\r\n", 10000, 0, "", ".bmp"},
      // A resolution outside 1 to 10000 or not a whole number leaves the default.
      {"R\r\n", 300, 0, "", ".bmp"},
      {"Rabc\r\n", 300, 0, "", ".bmp"},
      {"R12a\r\n", 300, 0, "", ".bmp"},
      {"R0000000\r\n", 300, 0, "", ".bmp"},
      {"R-600\r\n", 300, 0, "", ".bmp"},
      {"R0010001\r\n", 300, 0, "", ".bmp"},
      {"R99999999999\r\n", 300, 0, "", ".bmp"},
      {"P 2\r\n", 300, 1, "", ".bmp"},
      {"P -1\r\n", 300, 0, "", ".bmp"},
      {"Px\r\n", 300, 0, "", ".bmp"},
      {"P 1\n", 300, 1, "", ".bmp"},                      // LF alone
      {"I C:\\Scans\r\n", 300, 0, " C:\\Scans", ".bmp"},  // blank after the key stays
      {"Z junk\r\n\r\nF.jpg\r\n", 300, 0, "", ".jpg"},    // unknown key and empty line ignored
      {"R0000100\r\nR0000200\r\nF.jpg\nF.BMP\n", 200, 0, "", ".BMP"},  // last line wins
      {"I/a\r\r\n", 300, 0, "/a\r", ".bmp"},  // only the line end is removed
      {"F", 300, 0, "", ""},                  // no line end at the end of the file
  };
  for (const auto& c : cases) {
    const CPreferences prefs = LoadFrom(c.content);
    EXPECT_EQ(prefs.m_nResolution, c.resolution) << c.content;
    EXPECT_EQ(prefs.m_bColorPrinter, c.color) << c.content;
    EXPECT_EQ(prefs.m_strImageDir, c.imageDir) << c.content;
    EXPECT_EQ(prefs.m_strImageFormat, c.format) << c.content;
  }
}

// The measuring method: a key older files wrote only for robust; missing or unknown means
// robust, the default, and only standard is written, so a choice of it is kept.
TEST_F(PreferencesFile, MeasuringMethodKey) {
  // Only a last M line of exactly "standard" gives Standard; a blank before the word, an empty
  // value or any other word falls back to Robust.
  const struct {
    const char* content;
    EMethod method;
  } cases[] = {
      {"R0000300\r\n", EMethod::Robust},         {"Mrobust\r\n", EMethod::Robust},
      {"Mstandard\r\n", EMethod::Standard},      {"Mfast\r\n", EMethod::Robust},
      {"Mstandard\r\nM\r\n", EMethod::Robust},   {"M standard\r\n", EMethod::Robust},
      {"Mstandard\nMrobust\n", EMethod::Robust}, {"Mrobust\nMstandard\n", EMethod::Standard},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadFrom(c.content).m_method, c.method) << c.content;

  CPreferences prefs;
  prefs.m_strPath = m_strPath;
  prefs.Save();
  // Any 'M' at all would fail this, since a file of defaults contains none.
  EXPECT_EQ(Read().find('M'), std::string::npos) << Read();
  prefs.m_method = EMethod::Standard;
  prefs.Save();
  EXPECT_NE(Read().find("Mstandard\r\n"), std::string::npos) << Read();
  CPreferences in;
  in.m_strPath = m_strPath;
  // ASSERT, because the field checks below mean nothing if the file was not read.
  ASSERT_EQ(in.Load(), 1);
  EXPECT_EQ(in.m_method, EMethod::Standard);
}

TEST_F(PreferencesFile, ReadsAVeryLongLine) {
  // 10000 characters: the line length the reader accepts is at least this long.
  const std::string strDir(10000, 'd');
  EXPECT_EQ(LoadFrom("A" + strDir + "\r\n").m_strAcrobatDir, strDir);
}

TEST_F(PreferencesFile, WritesOnlyTheLinesWhoseConditionHolds) {
  const struct {
    const char* acro;
    int resolution;
    const char* imageDir;
    int color;
    const char* format;
    const char* file;
  } cases[] = {
      {"acro", 300, "", 0, ".bmp", "Aacro\r\nR0000300\r\nP 0\r\nF.bmp\r\n"},
      {"/opt/v", 350, "/scans", 7, ".jpg", "A/opt/v\r\nR0000350\r\nI/scans\r\nP 1\r\nF.jpg\r\n"},
      {"", 0, "", 0, "", "P 0\r\n"},
      {"", -5, "", 0, ".bmp", "P 0\r\nF.bmp\r\n"},
      {"", 12345678, "", 0, "", "R12345678\r\nP 0\r\n"},
  };
  for (const auto& c : cases) {
    CPreferences prefs;
    prefs.m_strPath = m_strPath;
    prefs.m_strAcrobatDir = c.acro;
    prefs.m_nResolution = c.resolution;
    prefs.m_strImageDir = c.imageDir;
    prefs.m_bColorPrinter = c.color;
    prefs.m_strImageFormat = c.format;
    EXPECT_TRUE(prefs.Save().IsOk());
    EXPECT_EQ(Read(), c.file);
  }
}

TEST_F(PreferencesFile, RoundTripKeepsEveryField) {
  CPreferences out;
  out.m_strPath = m_strPath;
  out.m_nResolution = 1200;
  // A leading blank and spaces inside the value must survive the round trip.
  out.m_strImageDir = " /home/me/My Scans";
  out.m_strAcrobatDir = "/usr/local/viewer";
  out.m_bColorPrinter = 1;
  out.m_strImageFormat = ".jpg";
  out.Save();
  CPreferences in;
  in.m_strPath = m_strPath;
  ASSERT_EQ(in.Load(), 1);
  EXPECT_EQ(in.m_nResolution, 1200);
  EXPECT_EQ(in.m_strImageDir, out.m_strImageDir);
  EXPECT_EQ(in.m_strAcrobatDir, out.m_strAcrobatDir);
  EXPECT_EQ(in.m_bColorPrinter, 1);
  EXPECT_EQ(in.m_strImageFormat, ".jpg");
}

TEST_F(PreferencesFile, MissingFileIsWrittenWithDefaults) {
  CPreferences prefs;
  prefs.m_strPath = m_strPath;
  // 0 means no file; a missing file is then written with the defaults.
  EXPECT_EQ(prefs.Load(), 0);
  EXPECT_EQ(Read(), "R0000300\r\nP 0\r\nF.bmp\r\n");
}

TEST_F(PreferencesFile, StartupFillsTheViewerFolderAndSavesIt) {
  CPreferences prefs;
  // Sets the path from the folder and the file name, and fills the viewer folder with
  // DEFAULT_VIEWER_DIR, which is "acro" as the expected bytes show.
  LoadStartupPreferences(prefs, m_dir.string());
  EXPECT_EQ(prefs.m_strPath, m_strPath);
  EXPECT_EQ(prefs.m_strAcrobatDir, DEFAULT_VIEWER_DIR);
  EXPECT_EQ(Read(), "Aacro\r\nR0000300\r\nP 0\r\nF.bmp\r\n");
}

TEST_F(PreferencesFile, EmptiedSettingsComeBackAsTheirDefaults) {
  // Emptied viewer folder and image directory, resolution 0: the defaults are used; the file
  // is only written when a setting is saved.
  const std::string strEmptied = "A\r\nR0000000\r\nI\r\nP 0\r\nF.bmp\r\n";
  Write(strEmptied);
  CPreferences first;
  LoadStartupPreferences(first, m_dir.string());
  EXPECT_EQ(first.m_strAcrobatDir, "acro");
  EXPECT_EQ(first.m_nResolution, 300);
  EXPECT_EQ(first.m_strImageDir, "");
  // Start-up used the defaults but left the existing bytes unchanged.
  EXPECT_EQ(Read(), strEmptied);
  ASSERT_TRUE(first.Save());
  EXPECT_EQ(Read(), "Aacro\r\nR0000300\r\nP 0\r\nF.bmp\r\n");
  CPreferences second;
  LoadStartupPreferences(second, m_dir.string());
  EXPECT_EQ(second.m_nResolution, 300);
}

// Start-up reads an existing file and never writes it, whatever it holds; special files are
// refused at once and never replaced.
TEST_F(PreferencesFile, StartupNeverRewritesOrWaitsOnTheFile) {
  // An explicit length of 14 keeps the embedded NUL bytes; without it the string would stop at the
  // first one.
  const std::string kUtf16(
      "\xFF\xFE"
      "R\0"
      "6\0"
      "0\0"
      "0\0"
      "\r\0\n\0",
      14);
  const struct {
    const char* pszName;
    std::string strContent;
  } kCases[] = {
      {"no viewer line", "R0000600\r\nI/scans\r\nP 1\r\nXsomething else\r\n"},
      {"UTF-16", kUtf16},
      {"unknown lines only", "#comment\nZ9\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Write(c.strContent);
    CPreferences prefs;
    LoadStartupPreferences(prefs, m_dir.string());
    EXPECT_EQ(prefs.m_strAcrobatDir, DEFAULT_VIEWER_DIR);
    EXPECT_EQ(Read(), c.strContent);
  }

  // Through a link: the target is read, not replaced, and a later save keeps the link.
  const fs::path target = m_dir / "real-prefs.txt";
  std::ofstream(target, std::ios::binary) << "R0000450\r\nQkept\r\n";
  fs::remove(m_strPath);
  // The preferences name becomes a link to the target file.
  fs::create_symlink(target, m_strPath);
  CPreferences linked;
  LoadStartupPreferences(linked, m_dir.string());
  EXPECT_EQ(linked.m_nResolution, 450);
  EXPECT_TRUE(fs::is_symlink(m_strPath));
  linked.m_nResolution = 500;
  ASSERT_TRUE(linked.Save());
  EXPECT_TRUE(fs::is_symlink(m_strPath));
  // The save writes through the link; the unknown line "Qkept" is kept and placed after the known
  // ones.
  EXPECT_EQ(Read(), "Aacro\r\nR0000500\r\nP 0\r\nF.bmp\r\nQkept\r\n");

  fs::remove(m_strPath);
  ASSERT_EQ(mkfifo(m_strPath.c_str(), 0600), 0);
  const std::string strFifo = m_strPath;
  // A FIFO and a character device: Load returns 0 without blocking and keeps the defaults, and
  // Save fails with the path followed by ": is a" in its message.
  for (const std::string& strPath : {strFifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(strPath);
    CPreferences special;
    special.m_strPath = strPath;
    EXPECT_EQ(special.Load(), 0);
    EXPECT_EQ(special.m_nResolution, 300);
    const CResult<void> saved = special.Save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.Message().find(strPath + ": is a"), std::string::npos) << saved.Message();
  }
  // The FIFO was neither replaced nor removed.
  EXPECT_EQ(fs::status(m_strPath).type(), fs::file_type::fifo);
}

TEST(PreferencesPath, JoinsTheStartDirectoryOrFallsBackToTheBareName) {
  // "/" gives no doubled slash, and an empty folder gives the bare file name.
  EXPECT_EQ(PreferencesPath("/home/me"), "/home/me/CvoPrefs.txt");
  EXPECT_EQ(PreferencesPath("/"), "/CvoPrefs.txt");
  EXPECT_EQ(PreferencesPath(""), "CvoPrefs.txt");
}

TEST_F(PreferencesFile, UnwritableFileIsReportedAndKeepsTheValues) {
  CPreferences prefs;
  prefs.m_strPath = (m_dir / "missing-folder" / PREFERENCES_FILE_NAME).string();
  prefs.m_nResolution = 600;
  const CResult<void> saved = prefs.Save();
  EXPECT_FALSE(saved.IsOk());
  EXPECT_NE(saved.Message().find(prefs.m_strPath), std::string::npos);
  // A failed load leaves the fields as they were, here 600.
  EXPECT_EQ(prefs.Load(), 0);
  EXPECT_EQ(prefs.m_nResolution, 600);
}

}  // namespace

namespace {

TEST_F(PreferencesFile, RecentFilesAreMLinesMostRecentFirst) {
  CPreferences prefs;
  prefs.m_strPath = m_strPath;
  for (const char* pszPath : {"/s/a.bmp", "/s/b.bmp", "/s/a.bmp", "/s/bad\nname.bmp", ""})
    AddRecentFile(prefs, pszPath);
  EXPECT_EQ(prefs.m_recentFiles, (std::vector<std::string>{"/s/a.bmp", "/s/b.bmp"}));
  prefs.Save();
  EXPECT_NE(Read().find("H/s/a.bmp\r\nH/s/b.bmp\r\n"), std::string::npos) << Read();
  // More than eight lines written by hand: the first eight are kept.
  std::string strLines = "P 0\r\n";
  for (int i = 0; i < 10; ++i)
    strLines += "H/s/" + std::to_string(i) + ".bmp\r\n";
  Write(strLines);
  CPreferences in;
  in.m_strPath = m_strPath;
  ASSERT_EQ(in.Load(), 1);
  // Load keeps the first RECENT_FILE_COUNT H lines and drops the rest.
  ASSERT_EQ(in.m_recentFiles.size(), RECENT_FILE_COUNT);
  EXPECT_EQ(in.m_recentFiles.front(), "/s/0.bmp");
  EXPECT_EQ(in.m_recentFiles.back(), "/s/7.bmp");
}

}  // namespace
