// centrova-samplegen: writes a synthetic scan of one stamp and, optionally, its truth file.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "image/imageload/ImageLoad.h"
#include "tools/samplegen/SamplePage.h"
#include "tools/samplegen/SampleScan.h"

namespace {

// One value for all four sides, or four values in the order left, top, right, bottom.
bool SpreadFour(const std::vector<double>& values, double* pOut) {
  // An empty list means the option was not given, so the spec's defaults (gauge 12, margin 2) stay
  // untouched. One value fills all four sides, e.g. "--gauge 14" gives 14 14 14 14. Two or three
  // values are rejected.
  if (values.empty())
    return true;
  if (values.size() != 1 && values.size() != 4)
    return false;
  for (int i = 0; i < 4; ++i)
    pOut[i] = values[values.size() == 1 ? 0 : i];
  return true;
}

// Accepts exactly four characters, upper-cased, each of which must appear in pszAllowed. For
// example, "ppip" with "PI" gives P P I P. On a bad letter it returns false after the earlier
// letters have already been stored, and every caller then exits.
bool CopyCodes(const std::string& str, const char* pszAllowed, char* pOut) {
  if (str.size() != 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    // The cast to unsigned char keeps std::toupper defined for characters with the high bit set.
    const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(str[i])));
    if (std::string(pszAllowed).find(ch) == std::string::npos)
      return false;
    pOut[i] = ch;
  }
  return true;
}

// Only a lower-cased copy is compared, so ".JPEG", ".Tiff" and ".PNG" also match. Any other
// extension goes, in its original case, to CStampImage::TypeFromExtension.
int OutputType(const std::string& strPath) {
  std::string strLower = strPath;
  std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (strLower.ends_with(".jpeg"))
    return PIC_JPG;
  if (strLower.ends_with(".tiff"))
    return PIC_TIF;
  if (strLower.ends_with(".png"))
    return PIC_PNG;
  return CStampImage::TypeFromExtension(strPath.c_str());
}

// --page: a page of several stamps, with one truth file per stamp.
int WritePage(CPageSpec page, const CSampleSpec& spec, const std::string& strOut, int nType,
              const std::string& strTruth, int nJpegQuality) {
  // Only these scan-wide settings carry over from the command line. The edge, frame, gauge, margin
  // and rotation options of a single stamp are not passed to the page.
  page.m_nDpi = spec.m_nDpi;
  page.m_dNoise = spec.m_dNoise;
  page.m_bTexture = spec.m_bTexture;
  page.m_dBlur = spec.m_dBlur;
  page.m_bWhiteBackground = spec.m_bWhiteBackground;
  page.m_nBitCount = spec.m_nBitCount;
  page.m_nSeed = spec.m_nSeed;
  CStampImage image;
  std::vector<CPageStampTruth> stamps;
  // One failure covers every cause, since RenderSamplePage reports only true or false.
  if (!RenderSamplePage(page, image, stamps)) {
    std::fprintf(stderr,
                 "cannot render this page: a value is out of range, the stamps do not "
                 "fit or memory is short\n");
    return 1;
  }
  image.m_nJpegQuality = nJpegQuality;
  // A PNG goes through SavePNG with the image's block rather than through Save. Both return 1 on
  // success, and any other value is an error code for PicLibErrorText.
  const int nResult = nType == PIC_PNG ? SavePNG(strOut.c_str(), image.GetBlock())
                                       : image.Save(strOut.c_str(), nType);
  if (nResult != 1) {
    std::fprintf(stderr, "%s: %s\n", strOut.c_str(), PicLibErrorText(nResult));
    return 1;
  }
  // Strips a trailing ".json", so "--truth page.json" yields the stem "page" for
  // WritePageTruthFiles. An empty --truth writes no truth files at all.
  std::string strStem = strTruth;
  if (strStem.ends_with(".json"))
    strStem.resize(strStem.size() - 5);
  if (!strTruth.empty() && !WritePageTruthFiles(strStem, stamps)) {
    std::fprintf(stderr, "%s: cannot write the truth files\n", strTruth.c_str());
    return 1;
  }
  // %.4s reads just the four code letters, since m_chEdge and m_chFrame hold no terminating zero.
  std::printf("%s: %d x %d px, %zu stamps\n", strOut.c_str(), image.GetWidth(), image.GetHeight(),
              stamps.size());
  for (std::size_t i = 0; i < stamps.size(); ++i)
    std::printf("stamp %zu: box %d %d %d %d, edges %.4s, frames %.4s\n", i + 1, stamps[i].m_nBox[0],
                stamps[i].m_nBox[1], stamps[i].m_nBox[2], stamps[i].m_nBox[3],
                stamps[i].m_truth.m_chEdge, stamps[i].m_truth.m_chFrame);
  return 0;
}

}  // namespace

// Parses the options, checks the letter codes and the four-value lists, then renders either a page
// of stamps or one stamp. Exit code 2 marks bad arguments and 1 a failed render or write.
int main(int argc, char** argv) {
  CSampleSpec spec;
  // These strings start equal to the spec's defaults, so leaving the options out changes nothing.
  std::string strEdges = "PPPP", strFrames = "SSSS", strOut, strTruth;
  std::vector<double> gauges, margins;
  bool bGray = false;
  // Applied only when a JPEG is written. CLI::Range below limits it to 1..100.
  int nJpegQuality = 90;

  CLI::App app{
      "Renders a synthetic scan of one stamp on a black background with known margins "
      "and perforation gauge. Four-value options are in the order left, top, right, bottom."};
  app.add_option("--out", strOut, "Scan to write: .bmp .tif .jpg .tga, or .gif .pcx with --gray")
      ->required();
  app.add_option("--truth", strTruth, "JSON file with the true margins (px) and gauges");
  app.add_option("--dpi", spec.m_nDpi, "Resolution")->capture_default_str();
  app.add_option("--width-mm", spec.m_dPaperWidthMm, "Paper width between hole bottoms")
      ->capture_default_str();
  app.add_option("--height-mm", spec.m_dPaperHeightMm, "Paper height between hole bottoms")
      ->capture_default_str();
  app.add_option("--edges", strEdges, "Edge kinds: P perforated, I straight cut")
      ->capture_default_str();
  app.add_option(
         "--frames", strFrames,
         "Frame kinds: S straight, O ornate, P partial, F free form, N design into the holes")
      ->capture_default_str();
  app.add_option("--gauge", gauges, "Holes per 2 cm: one value or four (default 12)")
      ->delimiter(',');
  app.add_option("--margins", margins,
                 "Margins in mm from hole bottoms to design: one or four (default 2)")
      ->delimiter(',');
  app.add_option("--rotation", spec.m_dRotationDeg, "Rotation in degrees")->capture_default_str();
  app.add_option("--noise", spec.m_dNoise, "Noise, standard deviation in gray levels")
      ->capture_default_str();
  app.add_flag("--texture", spec.m_bTexture, "Paper fibres and mottling");
  app.add_flag("--lettering", spec.m_bLettering,
               "Lettering in the top margin and an imprint in the bottom margin");
  app.add_flag("--white-background", spec.m_bWhiteBackground,
               "A near-white background instead of the near-black one");
  app.add_flag("--rough-holes", spec.m_bRoughHoles,
               "Torn holes: a wavering outline with paper fibres reaching in");
  app.add_option("--blind-holes", spec.m_dBlindHoles,
                 "Share of the top row's holes left unpunched, so that the row reads with a "
                 "wrong spacing")
      ->capture_default_str();
  app.add_option("--keystone", spec.m_dKeystone,
                 "Share by which the scan widens from top to bottom, as in a tilted photograph")
      ->capture_default_str();
  app.add_flag("--title-beyond", spec.m_bTitleBeyond,
               "No top rule: lettering and an emblem above the picture bound the design");
  app.add_option("--shadow", spec.m_dShadowMm,
                 "Width in mm of the paper's shadow: a gray band beside the paper, fading outwards")
      ->capture_default_str();
  std::string strShadowSides = "RB";
  app.add_option("--shadow-sides", strShadowSides,
                 "Sides the shadow falls on: one letter of L, T, R, B or two neighbouring ones")
      ->capture_default_str();
  std::string strBackgroundTexture = "plain";
  app.add_option("--background-texture", strBackgroundTexture,
                 "Texture of the background: plain, wood or cloth")
      ->capture_default_str()
      ->check(CLI::IsMember({"plain", "wood", "cloth"}));
  app.add_flag("--cancellation", spec.m_bCancellation,
               "A postmark over the top right corner: a date stamp and wavy bars in dark ink, "
               "across the edges and frames and onto the background");
  app.add_option("--cut-skew", spec.m_dCutSkewDeg,
                 "Straight cuts turned against the design, in degrees")
      ->capture_default_str();
  app.add_flag("--dark-ink", spec.m_bDarkInk, "A design printed nearly black");
  app.add_option("--padding", spec.m_dPaddingMm,
                 "White bars this wide in mm at the left and right borders, as a dealer pads a "
                 "scan; less than --background")
      ->capture_default_str();
  app.add_option("--blur", spec.m_dBlur, "Gaussian blur sigma in pixels")->capture_default_str();
  app.add_option("--background", spec.m_dBackgroundMm, "Black border around the paper in mm")
      ->capture_default_str();
  app.add_option("--seed", spec.m_nSeed, "Seed of the noise, texture and ink colour")
      ->capture_default_str();
  app.add_flag("--gray", bGray, "Write an 8-bit gray scan instead of 24-bit colour");
  app.add_option("--jpeg-quality", nJpegQuality, "Quality of a JPEG file")
      ->capture_default_str()
      ->check(CLI::Range(1, 100));
  CPageSpec page;
  // Zero keeps the single-stamp path; any positive count from --page switches to WritePage.
  page.m_nStamps = 0;
  app.add_option("--page", page.m_nStamps,
                 "Render a page of this many stamps (mixed codes, sizes, margins and turns)");
  app.add_option("--gap", page.m_dGapMm, "With --page: least gap between stamps in mm")
      ->capture_default_str();
  app.add_option("--max-rotation", page.m_dMaxRotationDeg,
                 "With --page: each stamp turned by up to this many degrees")
      ->capture_default_str();
  app.add_option("--page-width-mm", page.m_dPageWidthMm, "With --page: page width")
      ->capture_default_str();
  app.add_option("--page-height-mm", page.m_dPageHeightMm, "With --page: page height")
      ->capture_default_str();
  // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  if (!CopyCodes(strEdges, "PI", spec.m_chEdge)) {
    std::fprintf(stderr, "--edges needs four letters of P and I\n");
    return 2;
  }
  if (!CopyCodes(strFrames, "SOPFN", spec.m_chFrame)) {
    std::fprintf(stderr, "--frames needs four letters of S, O, P, F and N\n");
    return 2;
  }
  // Both lists are checked before anything renders. A list of three values fails here even if the
  // other list is fine.
  if (!SpreadFour(gauges, spec.m_dGauge) || !SpreadFour(margins, spec.m_dMarginMm)) {
    std::fprintf(stderr, "--gauge and --margins take one value or four\n");
    return 2;
  }
  // The one or two letters are padded with 'L' so that CopyCodes can check them as four. For
  // example, "rb" becomes "RBLL", is upper-cased and stored as R B L L.
  if (strShadowSides.empty() || strShadowSides.size() > 2 ||
      !CopyCodes(strShadowSides + std::string(4 - strShadowSides.size(), 'L'), "LTRB",
                 spec.m_chShadowSides)) {
    std::fprintf(stderr, "--shadow-sides needs one or two letters of L, T, R and B\n");
    return 2;
  }
  // The padding entries are then zeroed, so "rb" ends as R B 0 0, the spec's default, and "t" ends
  // as T 0 0 0.
  std::fill(spec.m_chShadowSides + strShadowSides.size(), spec.m_chShadowSides + 4, '\0');
  spec.m_nBitCount = bGray ? 8 : 24;
  // IsMember has already limited the string to the three names, so 0 is reached only for "plain".
  spec.m_nBackgroundTexture = strBackgroundTexture == "wood"    ? 1
                              : strBackgroundTexture == "cloth" ? 2
                                                                : 0;
  // Page mode is chosen only when the type is PNG or lies between PIC_BMP and PIC_TIF. Otherwise,
  // even with --page, control falls through to the single-stamp check below.
  const int nType = OutputType(strOut);
  if (page.m_nStamps > 0 && (nType == PIC_PNG || (nType >= PIC_BMP && nType <= PIC_TIF)))
    return WritePage(page, spec, strOut, nType, strTruth, nJpegQuality);
  // Single-stamp output must lie in the PIC_BMP..PIC_TIF range, and this check runs before any
  // rendering.
  if (nType < PIC_BMP || nType > PIC_TIF) {
    std::fprintf(stderr, "%s: unknown image type (use .bmp .tif .jpg .gif .pcx .tga)\n",
                 strOut.c_str());
    return 2;
  }

  CStampImage image;
  CSampleTruth truth;
  // Range checks on the spec's values happen inside RenderSampleScan, not here, so a negative
  // margin fails at this point.
  if (!RenderSampleScan(spec, image, truth)) {
    std::fprintf(stderr, "cannot render this scan: a value is out of range or memory is short\n");
    return 1;
  }
  // Set before Save so that a JPEG picks it up; other types do not use it.
  image.m_nJpegQuality = nJpegQuality;
  const int nResult = image.Save(strOut.c_str(), nType);
  if (nResult != 1) {
    std::fprintf(stderr, "%s: %s\n", strOut.c_str(), PicLibErrorText(nResult));
    return 1;
  }
  // The truth file is written only after the scan is saved. If it fails, the scan file is already
  // on disk and main returns 1.
  if (!strTruth.empty() && !WriteTruthFile(strTruth.c_str(), truth)) {
    std::fprintf(stderr, "%s: cannot write the truth file\n", strTruth.c_str());
    return 1;
  }
  // %.0f rounds the margins to whole pixels for this summary line only.
  std::printf("%s: %d x %d px, margins %.0f %.0f %.0f %.0f px (left, top, right, bottom)\n",
              strOut.c_str(), truth.m_nWidth, truth.m_nHeight, truth.m_dMarginPx[0],
              truth.m_dMarginPx[1], truth.m_dMarginPx[2], truth.m_dMarginPx[3]);
  return 0;
}
