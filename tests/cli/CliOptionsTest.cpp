/*
 * Tests the command-line parser, the output-path helpers and the output check. Each test builds an
 * argv with a program name in front and parses into a fresh CCliOptions. It then checks the
 * returned ECliParse, the fields that were filled, or that the message text names the fault. The
 * last two tests create real folders, files, a symlink and a hard link under the system temp
 * directory and remove them at the end, because outputs are compared as files on disk.
 */
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Puts a program name in argv[0] because ParseCommandLine takes arguments the way main receives
// them; strText collects the parser's help or error text.
ECliParse Parse(std::initializer_list<const char*> args, CCliOptions& options,
                std::string& strText) {
  std::vector<const char*> argv = {"centrova-cli"};
  argv.insert(argv.end(), args);
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, strText);
}

// The c_str pointers stay valid only while args is alive and unchanged, which holds for the single
// parse call here.
ECliParse Parse(const std::vector<std::string>& args, CCliOptions& options, std::string& strText) {
  std::vector<const char*> argv = {"centrova-cli"};
  for (const std::string& strArg : args)
    argv.push_back(strArg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, strText);
}

TEST(CliOptions, CodesInCodeOrder) {
  CCliOptions options;
  std::string strText;
  ASSERT_EQ(Parse({"--edges", "PIPI", "--frames", "SOFN", "a.bmp"}, options, strText),
            ECliParse::Run)
      << strText;
  // The four letters are read as left, top, right, bottom: the usage-error cases below tie the
  // first letter to "left", the second to "top" and the fourth to "bottom".
  EXPECT_EQ(std::string(options.m_chEdge, 4), "PIPI");
  EXPECT_EQ(std::string(options.m_chFrame, 4), "SOFN");

  CCliOptions defaults;
  ASSERT_EQ(Parse({"a.bmp", "b.bmp"}, defaults, strText), ECliParse::Run);
  EXPECT_EQ(std::string(defaults.m_chEdge, 4), "PPPP");
  EXPECT_EQ(std::string(defaults.m_chFrame, 4), "SSSS");
  // With no --dpi the field stays 0, which the parser itself never accepts, since only 1 to 10000
  // parse.
  EXPECT_EQ(defaults.m_nDpi, 0);
  EXPECT_EQ(defaults.m_scans, (std::vector<std::string>{"a.bmp", "b.bmp"}));
  // Codes left to a corrections file unless given.
  EXPECT_TRUE(options.m_bEdgesGiven && options.m_bFramesGiven);
  EXPECT_FALSE(defaults.m_bEdgesGiven || defaults.m_bFramesGiven);
  EXPECT_EQ(defaults.m_method, EMethod::Robust);
  EXPECT_FALSE(defaults.m_bAutoEdges);
}

TEST(CliOptions, MethodAndAutomaticEdges) {
  const struct {
    std::vector<const char*> args;
    EMethod method;
    bool bAutoEdges;
  } kCases[] = {
      {{"--method", "robust", "a.bmp"}, EMethod::Robust, false},
      {{"--method", "standard", "a.bmp"}, EMethod::Standard, false},
      {{"--edges", "auto", "--method", "robust", "a.bmp"}, EMethod::Robust, true},
      {{"--edges", "auto", "a.bmp"}, EMethod::Robust, true},
  };
  for (const auto& c : kCases) {
    std::vector<const char*> argv = {"centrova-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CCliOptions options;
    std::string strText;
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, strText),
              ECliParse::Run)
        << strText;
    EXPECT_EQ(options.m_method, c.method);
    EXPECT_EQ(options.m_bAutoEdges, c.bAutoEdges);
    EXPECT_EQ(std::string(options.m_chEdge, 4), "PPPP");
  }
}

// Every usage error names what is wrong.
TEST(CliOptions, UsageErrorsNameTheFault) {
  // Each case must fail as a usage error, and every listed substring must occur in strText.
  // Letters and words are case-sensitive, so "pppp", "AUTO" and "Robust" are refused. Both three
  // and five letters fail the four-letter rule.
  const struct {
    std::vector<const char*> args;
    std::vector<const char*> mentions;
  } kCases[] = {
      {{"--edges", "PXPP", "a.bmp"}, {"--edges", "'X'", "top"}},
      {{"--edges", "pppp", "a.bmp"}, {"'p'", "left"}},
      {{"--frames", "SSSQ", "a.bmp"}, {"--frames", "'Q'", "bottom"}},
      {{"--frames", "SSI", "a.bmp"}, {"--frames", "four letters"}},
      {{"--edges", "PPPPP", "a.bmp"}, {"four letters"}},
      {{"--dpi", "0", "a.bmp"}, {"--dpi"}},
      {{"--dpi", "10001", "a.bmp"}, {"--dpi"}},
      {{"--dpi", "3x", "a.bmp"}, {"--dpi"}},
      {{"--known-size", "width=22", "a.bmp"}, {"--known-size", "design_width"}},
      {{"--known-size", "design_width=0.5", "a.bmp"}, {"--known-size", "1 to 1000"}},
      {{"--known-size", "design_width=22", "--dpi", "600", "a.bmp"}, {"--known-size", "--dpi"}},
      {{"--jobs", "0", "a.bmp"}, {"--jobs"}},
      {{"--method", "fast", "a.bmp"}, {"--method", "'fast'", "robust"}},
      {{"--method", "Robust", "a.bmp"}, {"--method", "'Robust'"}},
      {{"--edges", "AUTO", "a.bmp"}, {"--edges"}},
      {{"--bogus", "a.bmp"}, {"--bogus"}},
      {{"--json"}, {"SCAN"}},
      {{"--measured", "out.bmp", "a.bmp", "b.bmp"}, {"--measured", "folder"}},
      {{"--measured", "out.bmp", "--perforations", "out.x", "a.bmp"}, {"out.bmp", "twice"}},
      {{"--corrections", "c.json", "a.bmp", "b.bmp"}, {"--corrections", "c.json", "one scan"}},
      {{"--corrections", "c.json", "--no-corrections", "a.bmp"}, {"exclude each other"}},
  };
  for (const auto& c : kCases) {
    std::vector<const char*> argv = {"centrova-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CCliOptions options;
    std::string strText;
    // Only the first argument is streamed, which is enough to tell the cases apart in a failure
    // report.
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, strText),
              ECliParse::UsageError)
        << c.args[0];
    for (const char* pszMention : c.mentions)
      EXPECT_NE(strText.find(pszMention), std::string::npos) << strText << " lacks " << pszMention;
  }
}

TEST(CliOptions, DpiLimitsAreInclusive) {
  // The two limits pass here, while the usage-error table refuses 0 and 10001 just outside them.
  for (const char* pszDpi : {"1", "10000"}) {
    CCliOptions options;
    std::string strText;
    EXPECT_EQ(Parse({"--dpi", pszDpi, "a.bmp"}, options, strText), ECliParse::Run) << strText;
    EXPECT_EQ(options.m_nDpi, std::stoi(pszDpi));
  }
}

TEST(CliOptions, HelpDocumentsEveryOption) {
  CCliOptions options;
  std::string strText;
  ASSERT_EQ(Parse({"--help"}, options, strText), ECliParse::Help);
  // Each word must appear somewhere in the help text, which ties the help to the option set and
  // the accepted image formats.
  for (const char* pszWord :
       {"--edges", "--frames", "--dpi", "--json", "--measured", "--perforations", "--certificate",
        "--jobs", "--method", "auto", "SCAN", "Exit status", ".bmp", "--corrections",
        "--no-corrections", ".centrova.json", "--known-size", "WebP", "HEIC", "AVIF"})
    EXPECT_NE(strText.find(pszWord), std::string::npos) << pszWord;
}

TEST(CliOptions, OutputPathsFollowTheSaveNameRule) {
  // The folder must exist, because OutputPath treats an existing directory as a folder. A missing
  // path such as "out/m" is treated as a file name and gets the .bmp extension.
  const auto folder = std::filesystem::temp_directory_path() / "centrova-cli-options-test";
  std::filesystem::create_directories(folder);
  const std::string strFolder = folder.string();
  // The name loses everything after its first dot before .bmp is added: "m.final.png" becomes
  // "m.bmp", and "a.v2.jpg" in a folder becomes "a.bmp".
  EXPECT_EQ(OutputPath("out/m.final.png", "scans/a.jpg"), "out/m.bmp");
  EXPECT_EQ(OutputPath("out/m", "scans/a.jpg"), "out/m.bmp");
  EXPECT_EQ(OutputPath(strFolder, "scans/a.v2.jpg"), strFolder + "/a.bmp");
  EXPECT_EQ(OutputPath(strFolder + "/", "a.tif"), strFolder + "/a.bmp");
  // A certificate path that is not a folder is kept exactly as given, extension included.
  EXPECT_EQ(CertificatePath("out/c.pdf", "scans/a.jpg"), "out/c.pdf");
  EXPECT_EQ(CertificatePath(strFolder, "scans/a.v2.jpg"), strFolder + "/a.pdf");

  // With several scans into a folder, two scans of the same name would overwrite each other.
  CCliOptions options;
  // Both scans map to folder/a.bmp, so the names collide even though the extensions differ.
  options.m_scans = {"x/a.jpg", "y/a.bmp"};
  options.m_strMeasured = strFolder;
  EXPECT_NE(CheckOutputs(options).find("twice"), std::string::npos);
  options.m_scans = {"x/a.jpg", "y/b.bmp"};
  EXPECT_EQ(CheckOutputs(options), "");
  // Measured and perforation images both go into the same folder under the same stems, so they
  // collide.
  options.m_strPerforations = strFolder;
  EXPECT_NE(CheckOutputs(options).find("twice"), std::string::npos);

  // Nor may an image be written over a scan.
  CCliOptions over;
  // Measuring folder/a.bmp into the folder would write folder/a.bmp, which is the scan itself.
  over.m_scans = {strFolder + "/a.bmp", "b.bmp"};
  over.m_strMeasured = strFolder;
  EXPECT_NE(CheckOutputs(over).find("would overwrite the scan"), std::string::npos);
  over.m_scans = {strFolder + "/a.bmp"};
  // "./a.png" becomes a.bmp and resolves to the scan's path once the "." is taken out.
  over.m_strMeasured = strFolder + "/./a.png";
  EXPECT_NE(CheckOutputs(over).find("would overwrite the scan"), std::string::npos);

  // Cut-outs go into a folder that exists, refused before any stamp is graded.
  CCliOptions crops;
  crops.m_scans = {"page.png"};
  // A missing crops folder is refused and the message names the option; an existing one passes.
  crops.m_strCrops = strFolder + "/missing";
  EXPECT_NE(CheckOutputs(crops).find("--crops"), std::string::npos);
  crops.m_strCrops = strFolder;
  EXPECT_EQ(CheckOutputs(crops), "");
  std::filesystem::remove_all(folder);
}

// Outputs are compared as files, not as spellings: a second name of a scan, of its corrections
// file or of another output is refused before anything is graded; an empty name is no name.
TEST(CliOptions, OutputsNeverMeetInputsOrEachOther) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "centrova-cli-same-file-test";
  // Clears anything left from an earlier run, because create_symlink and create_hard_link fail if
  // the link already exists.
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  fs::create_directories(folder / "out");
  const std::string strDir = folder.string();
  // The contents do not matter; the files only have to exist so that the link and same-file checks
  // can resolve them.
  std::ofstream(folder / "s.bmp") << "scan";
  std::ofstream(folder / "s.bmp.centrova.json") << "{}";
  std::ofstream(folder / "c.json") << "{}";
  // The symlink and the hard link give second names to the scan and to the corrections file.
  fs::create_symlink(folder / "s.bmp", folder / "link.bmp");
  fs::create_hard_link(folder / "c.json", folder / "hard.json");
  const std::string strScan = strDir + "/s.bmp";
  const struct {
    std::vector<std::string> args;
    // An empty reason also makes the check below pass, because std::string::find of an empty
    // string returns 0.
    const char* pszReason;  // empty: accepted
  } kCases[] = {
      {{"--certificate", strScan + ".centrova.json", strScan},
       "would overwrite the corrections file"},
      {{"--certificate", strDir + "/hard.json", "--corrections", strDir + "/c.json", strScan},
       "would overwrite the corrections file"},
      {{"--measured", strDir + "/link.bmp", strScan}, "would overwrite the scan"},
      {{"--measured", strDir + "/x.bmp", "--perforations", strDir + "/sub/../x.bmp", strScan},
       "would be written twice"},
      {{"--measured", strDir + "/x.bmp", "--perforations", strDir + "/./x", strScan},
       "would be written twice"},
      {{"--measured", strDir + "/out", "--perforations", strDir + "/sub/../out/", strScan},
       "would be written twice"},
      {{"--measured", "", strScan}, "--measured needs a file name"},
      {{"--certificate", "", strScan}, "--certificate needs a file name"},
      {{"--corrections", "", strScan}, "--corrections needs a file name"},
      // Without corrections files, their names are free.
      {{"--no-corrections", "--certificate", strScan + ".centrova.json", strScan}, ""},
      {{"--measured", strDir + "/x.bmp", "--perforations", strDir + "/y.bmp", strScan}, ""},
  };
  for (const auto& c : kCases) {
    CCliOptions options;
    std::string strText;
    const ECliParse parsed = Parse(c.args, options, strText);
    SCOPED_TRACE(c.pszReason);
    // Cases with an empty reason must parse to Run; all the others must be usage errors.
    EXPECT_EQ(parsed, *c.pszReason == '\0' ? ECliParse::Run : ECliParse::UsageError) << strText;
    EXPECT_NE(strText.find(c.pszReason), std::string::npos) << strText;
  }
  fs::remove_all(folder);
}

}  // namespace
