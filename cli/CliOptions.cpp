/*
 * Turns the command line into CCliOptions with CLI11, then checks what CLI11 does not: the known
 * size, the measuring method, empty file names, the two corrections options, the feature codes and
 * the output paths. ParseCommandLine returns Help or UsageError with the text to show in strText,
 * or Run with options filled. OutputPath and CertificatePath derive each scan's output file from
 * an option that names a file or a folder. CheckOutputs runs before any grading and compares file
 * identities, so that no output lands on an input or on another output.
 */
#include "cli/CliOptions.h"

#include "grading/Corrections.h"
#include "grading/ScanGrader.h"
#include "image/FileAccess.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <filesystem>
#include <map>

namespace {

// Indexed by a letter's position in a four-letter code, so an error names the side.
const char* const kSideNames[4] = {"left", "top", "right", "bottom"};

const char kDescription[] =
    "Grades the centering of postage stamps from scans with the desktop program's measuring\n"
    "engine and grading: centering, grade, margin figures, perforation gauge and design size.";

const char kFooter[] =
    "Feature codes: four letters, one per side in the order left, top, right, bottom.\n"
    "  Edges:  P perforated, I imperforate (straight cut).\n"
    "  Frames: S straight, O ornate, P partial, F free form, N perforations cut into the design.\n"
    "\n"
    "Resolution: the gauge (holes per 2 cm) and the design size in inches need the scan's\n"
    "resolution. --dpi gives it, or --known-size a length of the stamp it is derived from\n"
    "(design_width, design_height, stamp_width or stamp_height in mm, from a catalogue);\n"
    "without them the resolution stored in the image file is used, and 300 dpi when the file\n"
    "holds none or only a camera's 72 or 96 dpi. The report says which was used.\n"
    "\n"
    "Images: BMP, JPEG, PNG, TIFF, WebP, HEIC, AVIF, GIF, PCX and TGA, told by their content.\n"
    "A picture stored turned (a phone's EXIF orientation) is graded upright.\n"
    "\n"
    "Output: a report per scan laid out like the desktop program's results panel, or with\n"
    "--json one JSON object per scan (an array when several scans are given), or with --csv\n"
    "a header row and one row per scan (RFC 4180) with the JSON's figures. Figures that\n"
    "could not be measured are left out of the report (shown as --), are null in JSON and\n"
    "empty in CSV; warnings say which side could not be measured. Margins and sizes are\n"
    "also given in millimetres at the scan's resolution, each perforated side's gauge to\n"
    "the nearest quarter, and the perforation as catalogues write it (\"Perf 14 \u00d7 "
    "13\u00bd\").\n"
    "\n"
    "Images: --measured and --perforations write BMP files. The name is made to end in\n"
    "\".bmp\": anything from the first \".\" of the file name is dropped and \".bmp\" appended.\n"
    "When the path is an existing folder, each scan's image is written into it under the\n"
    "scan's file name (so scan.jpg gives FOLDER/scan.bmp); with several scans the path must\n"
    "be a folder. The two options must not name the same files.\n"
    "\n"
    "Certificate: --certificate writes the one-page certificate of measurement and grading as\n"
    "a PDF file (Letter paper, 600 dpi), the page the desktop program prints. A folder\n"
    "receives each scan's certificate under its name with \".pdf\"; with several scans the\n"
    "path must be a folder. The logo is read from CertLogo.bmp in the current folder.\n"
    "\n"
    "Corrections: a file SCAN.centrova.json beside a scan (the scan's full name with\n"
    "\".centrova.json\" appended), as the desktop program saves it, is applied: its feature\n"
    "codes, its resolution and the lines placed there by hand, which replace the measured\n"
    "lines in the grading. The report names the file and the lines. --edges, --frames and\n"
    "--dpi win over the file's. --no-corrections ignores the files; --corrections FILE names\n"
    "the file for a single scan. A corrections file that cannot be read or is wrong fails\n"
    "that scan (the reason names the file); the other scans are graded.\n"
    "\n"
    "Several scans are graded in parallel and reported in the order given; a progress line\n"
    "appears on stderr when it is a terminal.\n"
    "\n"
    "Exit status: 0 when every scan was graded and every image written; 1 when a scan or its\n"
    "corrections file could not be read or an image not written (the reason is on stderr;\n"
    "the other scans are still graded); 2 for a usage error.";

// An error while examining the path is swallowed, so a path that cannot be examined counts as not
// a folder.
bool IsFolder(const std::string& strPath) {
  std::error_code error;
  return std::filesystem::is_directory(strPath, error);
}

// Only '/' separates folders. Example: "scans/a.jpg" gives "a.jpg"; a path without '/' is returned
// whole.
std::string FileNamePart(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of('/');
  return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

}  // namespace

std::string ShortUsage() {
  return "Usage: centrova-cli [--edges XXXX] [--frames XXXX] [--dpi N] [--json | --csv]\n"
         "                    [--measured FILE] [--perforations FILE] [--certificate FILE.pdf]\n"
         "                    [--corrections FILE | --no-corrections] [--jobs N] SCAN...\n"
         "Try 'centrova-cli --help' for more information.\n";
}

// Returns an empty string when the four letters are allowed, else the message. '\0' is tested
// separately because strchr finds the terminator of pszAllowed. Example: --edges "PPXP" fails on
// index 2, giving "--edges PPXP: 'X' (right) is not a code; use ...".
std::string CheckCodes(const std::string& strOption, const std::string& strCodes,
                       const char* pszAllowed, const char* pszMeaning) {
  if (strCodes.size() != 4)
    return strOption + " needs four letters (left, top, right, bottom), not \"" + strCodes + "\"";
  for (int i = 0; i < 4; ++i) {
    const char ch = strCodes[i];
    if (ch == '\0' || std::strchr(pszAllowed, ch) == nullptr)
      return strOption + " " + strCodes + ": '" + std::string(1, ch) + "' (" + kSideNames[i] +
             ") is not a code; use " + pszMeaning;
  }
  return {};
}

ECliParse ParseCommandLine(int argc, const char* const* argv, CCliOptions& options,
                           std::string& strText) {
  CLI::App app(kDescription, "centrova-cli");
  app.footer(kFooter);
  app.get_formatter()->column_width(26);

  // These defaults stand when the options are not given; m_bEdgesGiven and m_bFramesGiven below
  // record which case it was.
  std::string strEdges = "PPPP";
  std::string strFrames = "SSSS";
  app.add_option("--edges", strEdges,
                 "Edge codes, left, top, right, bottom: P or I (default PPPP), or auto")
      ->type_name("XXXX");
  app.add_option("--frames", strFrames,
                 "Frame codes, left, top, right, bottom: S, O, P, F or N (default SSSS)")
      ->type_name("XXXX");
  app.add_option("--dpi", options.m_nDpi,
                 "Scan resolution, 1 to 10000 (default: the file's, else 300)")
      ->type_name("N")
      ->check(CLI::Range(MIN_SCAN_DPI, MAX_SCAN_DPI).description(""));
  std::string strKnownSize;
  CLI::Option* pKnownSize =
      app.add_option("--known-size", strKnownSize,
                     "A length of the stamp in mm, for the resolution: design_width=22.5 "
                     "(or design_height, stamp_width, stamp_height)")
          ->type_name("LENGTH=MM");
  // Giving both --known-size and --dpi is a parse error.
  pKnownSize->excludes("--dpi");
  std::string strMethod = "robust";
  app.add_option("--method", strMethod, "Measuring method: robust or standard (default robust)")
      ->type_name("M");
  CLI::Option* pJson = app.add_flag("--json", options.m_bJson, "Print JSON instead of the report");
  app.add_flag("--csv", options.m_bCsv, "Print CSV: a header row and one row per scan")
      ->excludes(pJson);
  app.add_option("--measured", options.m_strMeasured,
                 "Write the measured image with its overlays (BMP)")
      ->type_name("FILE");
  app.add_option("--perforations", options.m_strPerforations, "Write the perforation image (BMP)")
      ->type_name("FILE");
  app.add_option("--certificate", options.m_strCertificate,
                 "Write the certificate page as a PDF file")
      ->type_name("FILE.pdf");
  app.add_option("--crops", options.m_strCrops,
                 "Write each stamp's cut-out into this folder (lossless PNG)")
      ->type_name("FOLDER");
  app.add_flag("--grade-touching", options.m_bGradeTouching,
               "Grade stamps that touch each other as one piece");
  app.add_option("--jobs", options.m_nJobs, "Scans graded at once (default: number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  app.add_option("--corrections", options.m_strCorrections,
                 "Apply this corrections file (one scan only)")
      ->type_name("FILE");
  app.add_flag("--no-corrections", options.m_bNoCorrections,
               "Ignore the corrections files beside the scans");
  // Marked required, so a command line without a scan ends as a usage error.
  app.add_option("SCAN", options.m_scans,
                 "Image files: BMP, JPEG, PNG, TIFF, WebP, HEIC, AVIF, GIF, PCX, TGA")
      ->required();

  // --help and --help-all both return the same help text; any other parse error returns its own
  // text as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    strText = app.help();
    return ECliParse::Help;
  } catch (const CLI::CallForAllHelp&) {
    strText = app.help();
    return ECliParse::Help;
  } catch (const CLI::ParseError& error) {
    strText = error.what();
    return ECliParse::UsageError;
  }

  // Parsed only when the option was given; its error gets the option's name in front.
  if (app.count("--known-size") > 0) {
    const CResult<CKnownSize> size = ParseKnownSize(strKnownSize);
    if (!size) {
      strText = "--known-size " + size.Message();
      return ECliParse::UsageError;
    }
    options.m_knownSize = size.Value();
  }
  options.m_bAutoEdges = strEdges == "auto";
  // "auto" is not four letters, so the codes become PPPP to pass the code check below, and
  // m_chEdge then holds PPPP.
  if (options.m_bAutoEdges)
    strEdges = "PPPP";
  if (!ParseMethod(strMethod, options.m_method)) {
    strText = "--method: '" + strMethod + "' is not a measuring method: robust or standard";
    return ECliParse::UsageError;
  }
  const struct {
    const char* pszOption;
    const std::string& strValue;
  } kFileOptions[] = {{"--measured", options.m_strMeasured},
                      {"--perforations", options.m_strPerforations},
                      {"--certificate", options.m_strCertificate},
                      {"--corrections", options.m_strCorrections}};
  // The count tells an option given an empty name, such as --measured "", from one not given at
  // all.
  for (const auto& option : kFileOptions)
    if (app.count(option.pszOption) > 0 && option.strValue.empty()) {
      strText = std::string(option.pszOption) + " needs a file name, not an empty text";
      return ECliParse::UsageError;
    }
  options.m_bEdgesGiven = app.count("--edges") > 0;
  options.m_bFramesGiven = app.count("--frames") > 0;
  if (!options.m_strCorrections.empty() && options.m_bNoCorrections) {
    strText = "--corrections and --no-corrections exclude each other";
    return ECliParse::UsageError;
  }
  // A single corrections file cannot belong to several scans.
  if (!options.m_strCorrections.empty() && options.m_scans.size() > 1) {
    strText = "--corrections " + options.m_strCorrections + ": names the file of one scan only";
    return ECliParse::UsageError;
  }

  // The checks run in turn and the first message found is returned; the output paths are checked
  // only once both codes are valid.
  strText = CheckCodes("--edges", strEdges, "PI", "P (perforated) or I (imperforate)");
  if (strText.empty())
    strText = CheckCodes("--frames", strFrames, "SOPFN",
                         "S (straight), O (ornate), P (partial), F (free form) or N (perforations "
                         "cut into the design)");
  if (strText.empty())
    strText = CheckOutputs(options);
  if (!strText.empty())
    return ECliParse::UsageError;
  // Exactly four characters are copied; CheckCodes has already made sure each string has four.
  std::memcpy(options.m_chEdge, strEdges.data(), 4);
  std::memcpy(options.m_chFrame, strFrames.data(), 4);
  return ECliParse::Run;
}

std::string OutputPath(const std::string& strOption, const std::string& strScan) {
  if (IsFolder(strOption)) {
    std::string strFolder = strOption;
    // The folder name exists, so it is not empty and back() is defined.
    if (strFolder.back() != '/')
      strFolder += '/';
    // Example: folder "out" and scan "scans/a.jpg" give "out/a.jpg", which BmpSaveName then turns
    // into the BMP name.
    return BmpSaveName(strFolder + FileNamePart(strScan));
  }
  return BmpSaveName(strOption);
}

std::string CertificatePath(const std::string& strOption, const std::string& strScan) {
  // A path that is not a folder is used as given, with no ".pdf" added.
  if (!IsFolder(strOption))
    return strOption;
  std::string strFolder = strOption;
  if (strFolder.back() != '/')
    strFolder += '/';
  // The name is cut at its first dot. Example: folder "out" and scan "scans/a.b.jpg" give
  // "out/a.pdf"; a name with no dot just gets ".pdf".
  std::string strName = FileNamePart(strScan);
  const std::size_t nDot = strName.find('.');
  if (nDot != std::string::npos)
    strName.erase(nDot);
  return strFolder + strName + ".pdf";
}

std::string CheckOutputs(const CCliOptions& options) {
  // Files compared as files: two spellings, a link or a hard link of one file are one.
  std::map<std::string, std::string> written;  // identity -> what writes it
  // An output written over an input would destroy it, perhaps while another job reads it.
  std::map<std::string, std::string> inputs;  // identity -> what it is
  for (const std::string& strScan : options.m_scans) {
    inputs.emplace(FileIdentity(strScan), "the scan " + strScan);
    // The corrections file beside each scan is an input only when it would be read: neither
    // --corrections nor --no-corrections was given.
    if (options.m_strCorrections.empty() && !options.m_bNoCorrections)
      inputs.emplace(FileIdentity(CorrectionsPath(strScan)),
                     "the corrections file " + CorrectionsPath(strScan));
  }
  if (!options.m_strCorrections.empty())
    inputs.emplace(FileIdentity(options.m_strCorrections),
                   "the corrections file " + options.m_strCorrections);
  const struct {
    const char* pszOption;
    const std::string& strPath;
    std::string (*pfnPath)(const std::string&, const std::string&);
  } kOutputs[] = {{"--measured", options.m_strMeasured, OutputPath},
                  {"--perforations", options.m_strPerforations, OutputPath},
                  {"--certificate", options.m_strCertificate, CertificatePath}};
  // Refused before any grading, so that a long batch does not end in one error per stamp.
  if (!options.m_strCrops.empty() && !IsFolder(options.m_strCrops))
    return "--crops " + options.m_strCrops + ": give an existing folder";
  // Each output option is checked in order; the first clash found is the one reported.
  for (const auto& output : kOutputs) {
    if (output.strPath.empty())
      continue;
    // With several scans one file would receive every scan's output, so only a folder is accepted.
    if (options.m_scans.size() > 1 && !IsFolder(output.strPath))
      return std::string(output.pszOption) + " " + output.strPath +
             ": with several scans, give an existing folder";
    for (const std::string& strScan : options.m_scans) {
      // Each scan's output is checked first against all inputs, then against everything already to
      // be written. Example: one scan with --measured out.bmp and --perforations out.bmp makes the
      // second emplace fail, and the message names both writers.
      const std::string strPath = output.pfnPath(output.strPath, strScan);
      const std::string strIdentity = FileIdentity(strPath);
      const std::string strWriter = std::string(output.pszOption) + " of " + strScan;
      if (const auto input = inputs.find(strIdentity); input != inputs.end())
        return std::string(output.pszOption) + ": " + strPath + " would overwrite " + input->second;
      const auto [it, bNew] = written.emplace(strIdentity, strWriter);
      if (!bNew)
        return std::string(output.pszOption) + ": " + strPath + " would be written twice (" +
               it->second + " and " + strWriter + ")";
    }
  }
  // Empty: every output is distinct from every input and from every other output.
  return {};
}
