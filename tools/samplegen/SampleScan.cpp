/*
 * Renders one synthetic stamp scan and its ground truth. CScene::Setup checks the spec and turns
 * millimetres into a pixel layout of paper, perforations, margins and design. Shade gives the
 * colour of any point in the stamp's unrotated frame by combining the paper outline and holes, the
 * frames and rules of the design, ornaments, lettering and title, a shadowed background and
 * postmark ink. RenderSampleScan maps each scan pixel's centre back through rotation and keystone,
 * asks Shade for its colour, then adds fibres, blur, noise and padding in that order, and may
 * convert the result to gray. All randomness comes from hashes of the seed and coordinates, so no
 * result depends on the order of drawing.
 */
#include "tools/samplegen/SampleScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/Side.h"
#include "image/DibHeader.h"
#include "image/imageload/DibBlock.h"

namespace {

constexpr double MM_PER_INCH = 25.4;
// Used as a design boundary far outside the paper when a side has no frame.
constexpr double FAR_AWAY = 1e9;

// Counter-based hashing keeps every pixel's noise independent of the order of rendering.
std::uint64_t Mix(std::uint64_t z) {
  // The well-known SplitMix64 finalizer: each output bit depends on every input bit.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53, giving a double in [0, 1).
double Unit(std::uint64_t h) { return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0); }

// Multiplies the two coordinates by different odd constants before mixing, so (i, j) and (j, i)
// hash differently. The salt keeps separate noise fields apart.
std::uint64_t Hash2(std::uint64_t salt, std::int64_t i, std::int64_t j) {
  return Mix(salt ^ Mix(static_cast<std::uint64_t>(i) * 0xD1B54A32D192ED03ull +
                        static_cast<std::uint64_t>(j) * 0x8CB92BA72F3D8DD7ull));
}

// Approximately normal with unit variance: sum of four uniforms, no libm involved.
double Gaussian(std::uint64_t h) {
  // Uses four 16-bit fields of one hash as four uniforms in [0, 1). Their sum has mean 2 and
  // variance 1/3, so centring and scaling by the square root of 3 gives unit variance, bounded by
  // about ±3.46.
  double s = 0;
  for (int i = 0; i < 4; ++i)
    s += static_cast<double>((h >> (16 * i)) & 0xFFFF) / 65536.0;
  return (s - 2.0) * 1.7320508075688772;
}

// Smooth lattice noise in [-1, 1] with features about `dCell` pixels wide.
double ValueNoise(std::uint64_t salt, double x, double y, double dCell) {
  // Bilinear blend of the hashes at the four corners of the cell holding the point. At a lattice
  // point the result is 2a - 1.
  const double fx = x / dCell, fy = y / dCell;
  const double ix = std::floor(fx), iy = std::floor(fy);
  double tx = fx - ix, ty = fy - iy;
  // Smoothstep weights, with zero slope at cell edges, so neighbouring cells join without creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const auto i = static_cast<std::int64_t>(ix), j = static_cast<std::int64_t>(iy);
  const double a = Unit(Hash2(salt, i, j)), b = Unit(Hash2(salt, i + 1, j));
  const double c = Unit(Hash2(salt, i, j + 1)), d = Unit(Hash2(salt, i + 1, j + 1));
  const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return 2.0 * (top + (bottom - top) * ty) - 1.0;
}

// Channels in the byte order of a 24-bit BMP pixel, as RenderSampleScan writes them.
struct CColor {
  double m_dBlue, m_dGreen, m_dRed;
};

// t of 0 gives a and 1 gives b; values outside [0, 1] extrapolate.
CColor MixColor(const CColor& a, const CColor& b, double t) {
  return {a.m_dBlue + (b.m_dBlue - a.m_dBlue) * t, a.m_dGreen + (b.m_dGreen - a.m_dGreen) * t,
          a.m_dRed + (b.m_dRed - a.m_dRed) * t};
}

const CColor PAPER = {214, 232, 241};  // cream, gray 229
const CColor BACKGROUND = {13, 14, 16};
const CColor WHITE_BACKGROUND = {250, 251, 250};
// Share of the light that postmark ink lets back: on paper it reads about gray 42.
const CColor INK_SHARE = {0.2, 0.17, 0.17};
// Ink colours of the design, gray 83 to 98.
const CColor INKS[] = {{66, 56, 172}, {160, 80, 50}, {82, 118, 52}, {56, 86, 128}};

// The stamp in its own unrotated pixel coordinates; pixel (x, y) covers [x, x+1) x [y, y+1).
class CScene {
public:
  bool Setup(const CSampleSpec& spec);
  bool InPaper(double u, double v) const;
  CColor Shade(double u, double v) const;

  int m_nWidth = 0, m_nHeight = 0;  // unrotated layout
  CSideArray<int> m_nPaper;         // first/last paper column and row at the hole bottoms
  CSideArray<int> m_nDesign;        // first/last design column and row
  CSideArray<double> m_dOuter;      // paper including the teeth: [left, right) x [top, bottom)
  // Per side: hole spacing and radius in pixels, and the along-side coordinate of the middle hole.
  // Only perforated sides get values.
  CSideArray<double> m_dPitch, m_dRadius, m_dHoleOrigin;
  CSideArray<double> m_dBump;  // ornament radius
  CSideArray<double> m_dBulge;
  // Defaults only; Setup replaces all three from the resolution and design size.
  double m_dRule = 2, m_dInset = 4, m_dBumpSpacing = 40;
  CSideArray<char> m_chEdge, m_chFrame;
  bool m_bTexture = false;
  bool m_bLettering = false;
  bool m_bRoughHoles = false;
  // Share of top-side holes left uncut, drawn per hole from a hash.
  double m_dBlindHoles = 0;
  bool m_bTitleBeyond = false;
  double m_dTitleHeight = 0, m_dTitleGap = 0;
  double m_dShadow = 0;
  double m_dShadowU = 0, m_dShadowV = 0;  // direction in which the shadow falls
  int m_nBackgroundTexture = 0;
  bool m_bCancellation = false;
  // Cosine and sine of the cut skew; a sine of 0 means the imperforate cuts run straight.
  double m_dCutCos = 1, m_dCutSin = 0;
  CColor m_background{};
  double m_dPxPerMm = 1;
  std::uint64_t m_nSalt = 0;
  CColor m_ink{}, m_rule{};

private:
  bool InHole(ESide side, double u, double v) const;
  // Where the design starts on a side at the given along-coordinate, and whether a rule is there.
  double Boundary(ESide side, double dAlong, bool& bRule) const;
  bool InBump(ESide side, double u, double v) const;
  bool InLettering(double u, double v) const;
  bool InTitle(double u, double v) const;
  // How much postmark ink covers the point, 0 to 1.
  double CancellationInk(double u, double v) const;
  CColor Surface(double u, double v) const;
  bool InOutline(double u, double v) const;
  double ShadowDepth(double u, double v) const;
  CColor Background(double u, double v) const;
  CColor Interior(double u, double v) const;
};

// Checks every spec value before using any. On a false return the scene is partly set and must not
// be used.
bool CScene::Setup(const CSampleSpec& spec) {
  if (spec.m_nDpi < 50 || spec.m_nDpi > 12000)
    return false;
  if (!(spec.m_dPaperWidthMm >= 5 && spec.m_dPaperWidthMm <= 200))
    return false;
  if (!(spec.m_dPaperHeightMm >= 5 && spec.m_dPaperHeightMm <= 200))
    return false;
  if (!(spec.m_dBackgroundMm >= 0 && spec.m_dBackgroundMm <= 100))
    return false;
  if (!(std::fabs(spec.m_dRotationDeg) <= 15))
    return false;
  if (!(spec.m_dNoise >= 0 && spec.m_dNoise <= 60))
    return false;
  if (!(spec.m_dBlur >= 0 && spec.m_dBlur <= 20))
    return false;
  if (spec.m_nBitCount != 24 && spec.m_nBitCount != 8)
    return false;

  if (!(std::fabs(spec.m_dKeystone) <= 0.2) || !(spec.m_dShadowMm >= 0 && spec.m_dShadowMm <= 5) ||
      spec.m_nBackgroundTexture < 0 || spec.m_nBackgroundTexture > 2 ||
      !(std::fabs(spec.m_dCutSkewDeg) <= 5) ||
      !(spec.m_dPaddingMm == 0 ||
        (spec.m_dPaddingMm > 0 && spec.m_dPaddingMm < spec.m_dBackgroundMm)) ||
      !(spec.m_dBlindHoles >= 0 && spec.m_dBlindHoles < 1))
    return false;

  m_dPxPerMm = spec.m_nDpi / MM_PER_INCH;
  m_bTexture = spec.m_bTexture;
  m_bLettering = spec.m_bLettering;
  m_bRoughHoles = spec.m_bRoughHoles;
  m_dBlindHoles = spec.m_dBlindHoles;
  m_bTitleBeyond = spec.m_bTitleBeyond;
  m_dShadow = spec.m_dShadowMm * m_dPxPerMm;
  if (m_dShadow > 0) {
    // Each shadow side adds a unit step to the shadow's direction. "RB" gives (1, 1) with two
    // sides and passes. "LR" gives (0, 0), "RR" gives a step of 2 and an empty list gives no
    // sides; all three fail. The sums start from the members' zero defaults, so Setup is meant for
    // a fresh scene.
    int nSides = 0;
    for (const char ch : spec.m_chShadowSides) {
      if (ch == 0)
        break;
      ++nSides;
      m_dShadowU += ch == 'R' ? 1 : ch == 'L' ? -1 : 0;
      m_dShadowV += ch == 'B' ? 1 : ch == 'T' ? -1 : 0;
      // Runs after the sums, but any letter outside LTRB still fails Setup.
      if (!std::strchr("LTRB", ch))
        return false;
    }
    // One side or two neighbouring ones: a light falls from one direction.
    if (nSides < 1 || std::fabs(m_dShadowU) > 1 || std::fabs(m_dShadowV) > 1 ||
        std::fabs(m_dShadowU) + std::fabs(m_dShadowV) != nSides)
      return false;
  }
  m_nBackgroundTexture = spec.m_nBackgroundTexture;
  m_bCancellation = spec.m_bCancellation;
  // Converts degrees to radians for the cut skew used by InOutline.
  m_dCutCos = std::cos(spec.m_dCutSkewDeg * M_PI / 180.0);
  m_dCutSin = std::sin(spec.m_dCutSkewDeg * M_PI / 180.0);
  m_background = spec.m_bWhiteBackground ? WHITE_BACKGROUND : BACKGROUND;
  // One salt per seed. Each feature XORs its own small number into it, so the noise fields of
  // texture, holes, lettering and ink are unrelated.
  m_nSalt = Mix(0x5EED0000ull + spec.m_nSeed);
  // The design ink is picked by seed from four colours unless dark ink is asked for; rules are
  // that ink taken 55 % of the way to black.
  m_ink = spec.m_bDarkInk ? CColor{34, 30, 30} : INKS[spec.m_nSeed % 4];
  m_rule = MixColor(m_ink, CColor{0, 0, 0}, 0.55);

  const int nPaperW = static_cast<int>(std::lround(spec.m_dPaperWidthMm * m_dPxPerMm));
  const int nPaperH = static_cast<int>(std::lround(spec.m_dPaperHeightMm * m_dPxPerMm));
  CSideArray<int> nMargin;
  double dMaxRadius = 0;
  for (const ESide side : kSides) {
    const std::size_t i = SideIndex(side);  // the sample's arrays are in display order
    const char chEdge = spec.m_chEdge[i], chFrame = spec.m_chFrame[i];
    if (chEdge != 'P' && chEdge != 'I')
      return false;
    // strchr also finds the string's terminator, so a zero frame code would pass the first test
    // without the second.
    if (!std::strchr("SOPFN", chFrame) || chFrame == 0)
      return false;
    if (!(spec.m_dMarginMm[i] >= 0 && spec.m_dMarginMm[i] <= 100))
      return false;
    m_chEdge[side] = chEdge;
    m_chFrame[side] = chFrame;
    if (chEdge == 'P') {
      if (!(spec.m_dGauge[i] >= 4 && spec.m_dGauge[i] <= 30))
        return false;
      // The gauge counts holes per 2 cm. For example, at 300 dpi 2 cm is 236.2 px, so gauge 12
      // gives a pitch of 19.69 px and a hole radius of 5.41 px.
      m_dPitch[side] = spec.m_nDpi * (2.0 / 2.54) / spec.m_dGauge[i];
      m_dRadius[side] = 0.55 * m_dPitch[side] / 2;
      dMaxRadius = std::max(dMaxRadius, m_dRadius[side]);
    }
    // A side without a frame gets no margin: its design reaches the paper edge.
    nMargin[side] =
        chFrame == 'N' ? 0 : static_cast<int>(std::lround(spec.m_dMarginMm[i] * m_dPxPerMm));
  }
  // The teeth and a few dark pixels beyond them must fit inside the border.
  const int nBorder = std::max(static_cast<int>(std::lround(spec.m_dBackgroundMm * m_dPxPerMm)),
                               static_cast<int>(std::ceil(dMaxRadius)) + 3);
  // The border at least holds the teeth plus 3 px, whatever m_dBackgroundMm says.
  m_nWidth = nPaperW + 2 * nBorder;
  m_nHeight = nPaperH + 2 * nBorder;

  // Inclusive pixel indices: the right edge is the last paper column, border + width - 1.
  m_nPaper[ESide::Left] = nBorder;
  m_nPaper[ESide::Top] = nBorder;
  m_nPaper[ESide::Right] = nBorder + nPaperW - 1;
  m_nPaper[ESide::Bottom] = nBorder + nPaperH - 1;
  m_nDesign[ESide::Left] = m_nPaper[ESide::Left] + nMargin[ESide::Left];
  m_nDesign[ESide::Top] = m_nPaper[ESide::Top] + nMargin[ESide::Top];
  m_nDesign[ESide::Right] = m_nPaper[ESide::Right] - nMargin[ESide::Right];
  m_nDesign[ESide::Bottom] = m_nPaper[ESide::Bottom] - nMargin[ESide::Bottom];
  const int nDesignW = m_nDesign[ESide::Right] - m_nDesign[ESide::Left] + 1;
  const int nDesignH = m_nDesign[ESide::Bottom] - m_nDesign[ESide::Top] + 1;
  // Rejects margins that leave less than 16 px of design either way.
  if (nDesignW < 16 || nDesignH < 16)
    return false;
  if (m_bTitleBeyond) {
    // The title is 0.8 mm high and 0.4 mm above the picture, as on many pictorial stamps.
    m_dTitleHeight = std::max(4.0, std::round(0.8 * m_dPxPerMm));
    m_dTitleGap = std::max(2.0, std::round(0.4 * m_dPxPerMm));
    // The title strip and its gap may take at most a third of the design height.
    if (m_dTitleHeight + m_dTitleGap > nDesignH / 3.0)
      return false;
  }

  // The hole centres lie one radius outside the paper edge. Hole bottoms therefore touch the edge,
  // and the teeth between holes reach out one full radius. The outer box bounds those teeth.
  m_dOuter[ESide::Left] = m_nPaper[ESide::Left] - m_dRadius[ESide::Left];
  m_dOuter[ESide::Top] = m_nPaper[ESide::Top] - m_dRadius[ESide::Top];
  m_dOuter[ESide::Right] = m_nPaper[ESide::Right] + 1 + m_dRadius[ESide::Right];
  m_dOuter[ESide::Bottom] = m_nPaper[ESide::Bottom] + 1 + m_dRadius[ESide::Bottom];
  // Holes sit symmetrically about the middle of each side.
  m_dHoleOrigin[ESide::Left] = m_dHoleOrigin[ESide::Right] =
      (m_nPaper[ESide::Top] + m_nPaper[ESide::Bottom] + 1) / 2.0;
  // Hole k sits at origin + k × pitch, so one hole is always at the middle of each side.
  m_dHoleOrigin[ESide::Top] = m_dHoleOrigin[ESide::Bottom] =
      (m_nPaper[ESide::Left] + m_nPaper[ESide::Right] + 1) / 2.0;

  // At least 2 px, otherwise 0.35 mm.
  m_dRule = std::max(2.0, std::round(0.35 * m_dPxPerMm));
  // At least 3 px, otherwise 0.8 mm, but never more than a quarter of the smaller design
  // dimension.
  m_dInset =
      std::min(std::max(3.0, std::round(0.8 * m_dPxPerMm)), std::min(nDesignW, nDesignH) / 4.0);
  m_dBumpSpacing = 3.5 * m_dPxPerMm;
  for (const ESide side : kSides) {
    const int nAcross = IsVerticalSide(side) ? nDesignW : nDesignH;
    // At most 1.5 mm or a fifth of the design's extent across the side, whichever is less.
    m_dBulge[side] = std::round(std::min(1.5 * m_dPxPerMm, 0.2 * nAcross));
    // Only ornate frames get a bump radius, at most half the margin. Surface draws bumps only
    // where the radius is above zero.
    if (m_chFrame[side] == 'O')
      m_dBump[side] = std::min(0.45 * m_dPxPerMm, 0.5 * nMargin[side]);
  }
  return true;
}

bool CScene::InHole(ESide side, double u, double v) const {
  const bool bVertical = IsVerticalSide(side);
  const double dAlong = bVertical ? v : u, dAcross = bVertical ? u : v;
  // Left and top centres sit one radius before the first paper pixel; right and bottom centres sit
  // one radius past the last.
  const double dCentreAcross = (side == ESide::Left || side == ESide::Top)
                                   ? m_nPaper[side] - m_dRadius[side]
                                   : m_nPaper[side] + 1 + m_dRadius[side];
  // Picks the nearest hole. With origin 150.5, pitch 19.685 and dAlong 172, the quotient 1.09
  // rounds to k = 1, the centre is 170.19 and da is 1.81.
  const double k = std::round((dAlong - m_dHoleOrigin[side]) / m_dPitch[side]);
  const double dCentreAlong = m_dHoleOrigin[side] + k * m_dPitch[side];
  const double da = dAlong - dCentreAlong, dc = dAcross - dCentreAcross;
  // On the top side a blind hole is kept or dropped whole, by a hash of its index, so no hole is
  // ever half cut.
  if (side == ESide::Top && m_dBlindHoles > 0 &&
      Unit(Hash2(m_nSalt ^ 12, static_cast<std::int64_t>(k), 0)) < m_dBlindHoles)
    return false;
  if (!m_bRoughHoles)
    return da * da + dc * dc < m_dRadius[side] * m_dRadius[side];
  // A torn outline: a slow waver of the rim, and fibres of about 0.03 mm reaching up to
  // 0.08 mm into the hole, different for every hole.
  const double dArc = m_dRadius[side] * std::atan2(dc, da);
  const double dHole = 1000.0 * (k + 4096.0 * static_cast<double>(SideIndex(side)));
  const double dWaver = 0.04 * m_dRadius[side] *
                        ValueNoise(m_nSalt ^ 8, dArc, dHole, std::max(2.0, 0.3 * m_dRadius[side]));
  const double dFibre = ValueNoise(m_nSalt ^ 9, dArc, dHole, std::max(1.0, 0.03 * m_dPxPerMm));
  // Only the positive part of the fibre noise counts, and squaring it gives few long fibres. They
  // pull the rim inward, so the hole shrinks and paper reaches into it.
  const double dReach = dFibre > 0 ? 0.08 * m_dPxPerMm * dFibre * dFibre : 0.0;
  const double r = m_dRadius[side] + dWaver - dReach;
  return da * da + dc * dc < r * r;
}

// Half-open tests against the outer box. When the cut is skewed, imperforate sides are tested in a
// frame turned about the box's centre, while perforated sides stay straight. Unskewed, every side
// is tested straight.
bool CScene::InOutline(double u, double v) const {
  if (m_dCutSin != 0) {
    // A cut turned about the stamp's centre: the paper's outline seen from the design.
    const double cu = (m_dOuter[ESide::Left] + m_dOuter[ESide::Right]) / 2;
    const double cv = (m_dOuter[ESide::Top] + m_dOuter[ESide::Bottom]) / 2;
    const double du = u - cu, dv = v - cv;
    // Turns the point by the cut angle about the centre.
    const double ru = cu + m_dCutCos * du + m_dCutSin * dv;
    const double rv = cv - m_dCutSin * du + m_dCutCos * dv;
    for (const ESide side : kSides)
      if (m_chEdge[side] == 'I') {
        const double dAcross = IsVerticalSide(side) ? ru : rv;
        if (side == ESide::Left || side == ESide::Top ? dAcross < m_dOuter[side]
                                                      : dAcross >= m_dOuter[side])
          return false;
      }
  }
  for (const ESide side : kSides)
    if (m_dCutSin == 0 || m_chEdge[side] != 'I') {
      const double dAcross = IsVerticalSide(side) ? u : v;
      if (side == ESide::Left || side == ESide::Top ? dAcross < m_dOuter[side]
                                                    : dAcross >= m_dOuter[side])
        return false;
    }
  return true;
}

// A hole is tested only beyond the paper edge. The disc's innermost point lies exactly on that
// edge, so the test never bites into the paper inside it.
bool CScene::InPaper(double u, double v) const {
  if (!InOutline(u, v))
    return false;
  if (m_chEdge[ESide::Left] == 'P' && u < m_nPaper[ESide::Left] && InHole(ESide::Left, u, v))
    return false;
  if (m_chEdge[ESide::Right] == 'P' && u >= m_nPaper[ESide::Right] + 1 &&
      InHole(ESide::Right, u, v))
    return false;
  if (m_chEdge[ESide::Top] == 'P' && v < m_nPaper[ESide::Top] && InHole(ESide::Top, u, v))
    return false;
  if (m_chEdge[ESide::Bottom] == 'P' && v >= m_nPaper[ESide::Bottom] + 1 &&
      InHole(ESide::Bottom, u, v))
    return false;
  return true;
}

// Returns the coordinate across the side where the design begins, at position t along the design
// from 0 to 1, clamped. bRule tells Surface whether a rule band lies just inside.
double CScene::Boundary(ESide side, double dAlong, bool& bRule) const {
  const bool bVertical = IsVerticalSide(side);
  const double dFrom = bVertical ? m_nDesign[ESide::Top] : m_nDesign[ESide::Left];
  const double dTo = (bVertical ? m_nDesign[ESide::Bottom] : m_nDesign[ESide::Right]) + 1.0;
  const double t = std::clamp((dAlong - dFrom) / (dTo - dFrom), 0.0, 1.0);
  // The sign points inward: +1 on the left and top, -1 on the right and bottom.
  const double dSign = (side == ESide::Left || side == ESide::Top) ? 1.0 : -1.0;
  // Right and bottom boundaries lie one past the last design pixel, matching the half-open pixel
  // cells.
  const double dEdge =
      (side == ESide::Left || side == ESide::Top) ? m_nDesign[side] : m_nDesign[side] + 1.0;
  bRule = true;
  // With a title, a straight top frame moves the picture down by the title and its gap, with no
  // rule. InTitle fills the strip this leaves.
  if (m_bTitleBeyond && side == ESide::Top && m_chFrame[side] == 'S') {
    bRule = false;
    return dEdge + m_dTitleHeight + m_dTitleGap;
  }
  switch (m_chFrame[side]) {
    case 'P':
      // The rule breaks off near the corners and once in the middle; there the picture
      // starts a little further in.
      if (t < 0.18 || t > 0.82 || std::fabs(t - 0.5) < 0.06) {
        bRule = false;
        return dEdge + dSign * m_dInset;
      }
      return dEdge;
    case 'F': {
      // A rounded outline whose extreme point, mid-side, is the design edge.
      const double s = 2 * t - 1;
      return dEdge + dSign * m_dBulge[side] * s * s;
    }
    // The boundary is far outside, so the design covers all the paper with no rule.
    case 'N':
      bRule = false;
      return -dSign * FAR_AWAY;
    default:
      return dEdge;
  }
}

// Discs centred on the design edge, half in the margin; Surface paints the design half first.
bool CScene::InBump(ESide side, double u, double v) const {
  const bool bVertical = IsVerticalSide(side);
  const double dAlong = bVertical ? v : u, dAcross = bVertical ? u : v;
  const double dEdge =
      (side == ESide::Left || side == ESide::Top) ? m_nDesign[side] : m_nDesign[side] + 1.0;
  const double r = m_dBump[side];
  const double dFrom = bVertical ? m_nDesign[ESide::Top] : m_nDesign[ESide::Left];
  const double dTo = (bVertical ? m_nDesign[ESide::Bottom] : m_nDesign[ESide::Right]) + 1.0;
  const double dMid = (dFrom + dTo) / 2;
  // The centres sit at odd half spacings from the middle, symmetric with none at the middle
  // itself. For example, a quotient of 0.2 gives round(-0.3) + 0.5 = 0.5.
  const double k = std::round((dAlong - dMid) / m_dBumpSpacing - 0.5) + 0.5;
  const double dCentre = dMid + k * m_dBumpSpacing;
  // Drops a bump whose disc comes within two radii of either end of the design.
  if (dCentre - r < dFrom + 2 * r || dCentre + r > dTo - 2 * r)
    return false;
  const double da = dAlong - dCentre, dc = dAcross - dEdge;
  return da * da + dc * dc < r * r;
}

bool CScene::InLettering(double u, double v) const {
  // Top: a title over the middle third; bottom: an imprint under the left third. Glyphs half
  // the margin high, in the middle of the margin. Beside a free-form design lettering would
  // be its outer limit, so there is none.
  for (const ESide side : {ESide::Top, ESide::Bottom}) {
    if (m_chFrame[side] == 'F')
      continue;
    const double dMargin = std::fabs(static_cast<double>(m_nDesign[side] - m_nPaper[side]));
    // The glyphs are half the margin high; a margin giving less than 3 px gets no lettering.
    const double h = std::round(0.5 * dMargin);
    if (h < 3)
      continue;
    // The middle of the margin between the design edge and the paper edge, in half-open cells.
    const double dMid = (m_nDesign[side] + m_nPaper[side] + 1) / 2.0;
    if (std::fabs(v - dMid) >= h / 2)
      continue;
    const double x0 = m_nDesign[ESide::Left], dW = m_nDesign[ESide::Right] + 1.0 - x0;
    const double dFrom = x0 + (side == ESide::Top ? 0.33 : 0.08) * dW;
    const double dTo = dFrom + (side == ESide::Top ? 0.34 : 0.3) * dW;
    if (u < dFrom || u >= dTo)
      continue;
    // Glyph cells 0.7 h wide: a full box, a bar or a box with a counter, by hash.
    const double dCell = 0.7 * h;
    // The index of the cell holding the point. Only the first 55 % of each cell is glyph; the rest
    // is spacing.
    const double k = std::floor((u - dFrom) / dCell);
    const double du = u - dFrom - k * dCell, dv = v - (dMid - h / 2);
    if (du >= 0.55 * dCell)
      continue;
    const double dStroke = std::max(1.0, 0.18 * h);
    // The hash of cell and side picks the glyph: a solid box, a vertical bar at the left, or an
    // outlined box.
    switch (Hash2(m_nSalt ^ 7, static_cast<std::int64_t>(k),
                  static_cast<std::int64_t>(SideIndex(side))) %
            3) {
      case 0:
        return true;
      case 1:
        return du < dStroke;
      default:
        return du < dStroke || du >= 0.55 * dCell - dStroke || dv < dStroke || dv >= h - dStroke;
    }
  }
  return false;
}

bool CScene::InTitle(double u, double v) const {
  if (!m_bTitleBeyond || m_chFrame[ESide::Top] != 'S')
    return false;
  const double y0 = m_nDesign[ESide::Top];
  // The title occupies the strip from the design top down by m_dTitleHeight, above the picture
  // that Boundary moved down.
  if (v < y0 || v >= y0 + m_dTitleHeight)
    return false;
  const double x0 = m_nDesign[ESide::Left], dW = m_nDesign[ESide::Right] + 1.0 - x0;
  // An emblem (a disc) at the left, the lettering over most of the rest.
  const double r = m_dTitleHeight / 2;
  // The disc's diameter equals the title height, and it starts 4 % of the design width in from the
  // left.
  const double eu = u - (x0 + 0.04 * dW + r), ev = v - (y0 + r);
  if (eu * eu + ev * ev < r * r)
    return true;
  const double dFrom = x0 + 0.04 * dW + 2.5 * r, dTo = x0 + 0.96 * dW;
  if (u < dFrom || u >= dTo)
    return false;
  const double dCell = 0.75 * m_dTitleHeight;
  const double k = std::floor((u - dFrom) / dCell);
  const double du = u - dFrom - k * dCell;
  if (du >= 0.8 * dCell)
    return false;
  const double dStroke = std::max(1.0, 0.2 * m_dTitleHeight);
  const double dv = v - y0;
  // Capitals: a full box or one with a counter, by hash.
  if (Hash2(m_nSalt ^ 8, static_cast<std::int64_t>(k), 0) % 2 == 0)
    return true;
  return du < dStroke || du >= 0.8 * dCell - dStroke || dv < dStroke ||
         dv >= m_dTitleHeight - dStroke;
}

double CScene::CancellationInk(double u, double v) const {
  if (!m_bCancellation)
    return 0;
  // A duplex postmark as machines strike it: a date stamp of two rings over the top right
  // corner, running off the paper, and wavy bars to its left, tilted so that they cross the
  // top edge. Strokes 0.3 mm, inked unevenly.
  const double dW = m_dOuter[ESide::Right] - m_dOuter[ESide::Left];
  const double dH = m_dOuter[ESide::Bottom] - m_dOuter[ESide::Top];
  // Placed relative to the outer box, so the rings run off the top right corner whatever the
  // stamp's size.
  const double cx = m_dOuter[ESide::Right] - 0.1 * dW, cy = m_dOuter[ESide::Top] + 0.12 * dH;
  const double dStroke = 0.3 * m_dPxPerMm;
  const double R = 0.32 * dW;
  const double du = u - cx, dv = v - cy;
  const double r = std::sqrt(du * du + dv * dv);
  // Outer ring of a full stroke and inner ring at 70 % radius with a thinner stroke.
  bool bInk = std::fabs(r - R) < dStroke / 2 || std::fabs(r - 0.7 * R) < 0.35 * dStroke;
  // The date across the middle: a row of figures 1.6 mm high.
  const double dFigure = 1.6 * m_dPxPerMm;
  if (!bInk && std::fabs(dv) < dFigure / 2 && std::fabs(du) < 0.5 * R) {
    const double dCell = 0.7 * dFigure;
    const double k = std::floor((du + 0.5 * R) / dCell);
    const double fu = du + 0.5 * R - k * dCell, fv = dv + dFigure / 2;
    const double dLine = 0.6 * dStroke;
    // Each figure is an outlined box 60 % of its cell wide. A hash adds a middle bar to about half
    // of them.
    bInk = fu < 0.6 * dCell &&
           (fu < dLine || fu >= 0.6 * dCell - dLine || fv < dLine || fv >= dFigure - dLine ||
            (Hash2(m_nSalt ^ 10, static_cast<std::int64_t>(k), 0) % 2 == 0 &&
             std::fabs(fv - dFigure / 2) < dLine / 2));
  }
  if (!bInk) {
    const double dTo = cx - R - 0.5 * m_dPxPerMm, dFrom = dTo - 0.45 * dW;
    if (u >= dFrom && u < dTo) {
      const double dPeriod = 1.1 * m_dPxPerMm;
      // The bars end half a millimetre left of the outer ring and span 45 % of the width. dWave is
      // the distance from a line that rises leftward at slope 0.18 with a sine of 0.3 mm height
      // and 3.5 mm period. The bars keep that distance constant.
      const double dWave = dv - 0.18 * (u - dTo) +
                           0.3 * m_dPxPerMm * std::sin((u - dTo) * 2 * M_PI / (3.5 * m_dPxPerMm));
      const double dBar = dWave / dPeriod + 2.0;
      const double dPhase = dBar - std::floor(dBar);
      // The +2 shift and the [0, 4) range give four bars 1.1 mm apart, centred on the ring's row;
      // each is one stroke thick.
      bInk = dBar >= 0 && dBar < 4 && dPhase < dStroke / dPeriod;
    }
  }
  if (!bInk)
    return 0;
  // Ink strength varies smoothly between 0.5 and 1, since the noise in [-1, 1] gives 0.5 to 1.2
  // before clamping.
  return std::clamp(0.85 + 0.35 * ValueNoise(m_nSalt ^ 11, u, v, 0.6 * m_dPxPerMm), 0.0, 1.0);
}

// A third darker beside the paper, fading to nothing at the shadow's width: how far the paper
// lies towards the light sets the depth, so the holes let light through and the teeth cast
// their own scallops.
double CScene::ShadowDepth(double u, double v) const {
  const double du = m_dShadow * m_dShadowU, dv = m_dShadow * m_dShadowV;
  const double dPad = 2 + 0.05 * (m_dOuter[ESide::Right] - m_dOuter[ESide::Left] +
                                  m_dOuter[ESide::Bottom] - m_dOuter[ESide::Top]);
  if (u < m_dOuter[ESide::Left] + std::min(0.0, du) - dPad ||
      u > m_dOuter[ESide::Right] + std::max(0.0, du) + dPad ||
      v < m_dOuter[ESide::Top] + std::min(0.0, dv) - dPad ||
      v > m_dOuter[ESide::Bottom] + std::max(0.0, dv) + dPad)
    return 0;
  // Walks back from the point against the shadow's direction; the first paper met at distance t
  // sets the depth. With a 30 px shadow the step is 0.625 px, and paper found at 10 px gives 0.33
  // × 2/3 = 0.22.
  const double dStep = std::max(0.5, m_dShadow / 48);
  for (double t = dStep / 2; t <= m_dShadow; t += dStep)
    if (InPaper(u - t * m_dShadowU, v - t * m_dShadowV))
      return 0.33 * (1 - t / m_dShadow);
  return 0;
}

CColor CScene::Background(double u, double v) const {
  // Background grain of ±2 levels with 4 mm features, added last to all three channels.
  const double n = 2.0 * ValueNoise(m_nSalt ^ 1, u, v, 4 * m_dPxPerMm);
  CColor base = m_background;
  if (m_nBackgroundTexture == 1) {
    // Wood: dark brown with grain running across the scan.
    const double g = std::sin(v * 2 * M_PI / (0.9 * m_dPxPerMm) +
                              6 * ValueNoise(m_nSalt ^ 9, u, v, 6 * m_dPxPerMm));
    base = {22 + 6 * g, 34 + 9 * g, 58 + 14 * g};
  } else if (m_nBackgroundTexture == 2) {
    // Cloth: a dark weave of threads 0.3 mm wide.
    const double w =
        std::sin(u * 2 * M_PI / (0.6 * m_dPxPerMm)) * std::sin(v * 2 * M_PI / (0.6 * m_dPxPerMm));
    base = {40 + 12 * w, 30 + 10 * w, 28 + 10 * w};
  }
  // The shadow darkens the base towards black before the grain is added.
  if (m_dShadow > 0)
    base = MixColor(base, CColor{0, 0, 0}, ShadowDepth(u, v));
  return {base.m_dBlue + n, base.m_dGreen + n, base.m_dRed + n};
}

CColor CScene::Interior(double u, double v) const {
  // An engraved picture: fine hatching, a lighter oval vignette, a darker value tablet.
  const double x0 = m_nDesign[ESide::Left], x1 = m_nDesign[ESide::Right] + 1.0;
  const double y0 = m_nDesign[ESide::Top], y1 = m_nDesign[ESide::Bottom] + 1.0;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2 - 0.05 * (y1 - y0);
  const double ex = (u - cx) / (0.32 * (x1 - x0)), ey = (v - cy) / (0.34 * (y1 - y0));
  // dLight is the share of paper blended into the ink: 0.08 outside the oval and 0.34 at its
  // centre, falling to 0.22 at its rim.
  double dLight = 0.08;
  const double r2 = ex * ex + ey * ey;
  if (r2 < 1)
    dLight = 0.34 - 0.12 * r2;
  // Hatching of ±0.07 with a 0.25 mm period.
  dLight += 0.07 * std::sin(v * 2 * M_PI / (0.25 * m_dPxPerMm));
  // The value tablet, the bottom 22 % across the middle 60 % of the width, is solid ink.
  if (v > y1 - 0.22 * (y1 - y0) && std::fabs(u - cx) < 0.3 * (x1 - x0))
    dLight = 0.0;
  dLight = std::clamp(dLight, 0.0, 0.36);
  return MixColor(m_ink, PAPER, dLight);
}

CColor CScene::Shade(double u, double v) const {
  const CColor surface = Surface(u, v);
  const double dInk = CancellationInk(u, v);
  if (dInk <= 0)
    return surface;
  // Ink darkens whatever it lies on, paper, design or the background beyond the paper.
  const CColor inked = {surface.m_dBlue * INK_SHARE.m_dBlue, surface.m_dGreen * INK_SHARE.m_dGreen,
                        surface.m_dRed * INK_SHARE.m_dRed};
  return MixColor(surface, inked, dInk);
}

// Checks in a fixed order: background, design with its rules, ornaments, lettering, title, plain
// paper. Because the design comes first, ornaments, lettering and title show only in the margin.
CColor CScene::Surface(double u, double v) const {
  if (!InPaper(u, v))
    return Background(u, v);
  bool bRuleL, bRuleT, bRuleR, bRuleB;
  const double dL = u - Boundary(ESide::Left, v, bRuleL);
  const double dT = v - Boundary(ESide::Top, u, bRuleT);
  const double dR = Boundary(ESide::Right, v, bRuleR) - u;
  const double dB = Boundary(ESide::Bottom, u, bRuleB) - v;
  if (dL >= 0 && dT >= 0 && dR >= 0 && dB >= 0) {
    // The rule is a band m_dRule wide just inside each boundary whose Boundary call asked for one.
    if ((bRuleL && dL < m_dRule) || (bRuleT && dT < m_dRule) || (bRuleR && dR < m_dRule) ||
        (bRuleB && dB < m_dRule))
      return m_rule;
    return Interior(u, v);
  }
  for (const ESide side : kSides)
    if (m_dBump[side] > 0 && InBump(side, u, v))
      return m_rule;
  if (m_bLettering && InLettering(u, v))
    return m_rule;
  if (InTitle(u, v))
    return m_rule;
  // Without texture the paper is flat; with it, two octaves of noise add about ±5 levels.
  if (!m_bTexture)
    return PAPER;
  const double n = 3.5 * ValueNoise(m_nSalt ^ 2, u, v, 0.7 * m_dPxPerMm) +
                   1.5 * ValueNoise(m_nSalt ^ 3, u, v, 0.15 * m_dPxPerMm);
  return {PAPER.m_dBlue + n, PAPER.m_dGreen + n, PAPER.m_dRed + n};
}

std::uint8_t ToByte(double d) {
  // Negative values and NaN give 0; other values round half up and cap at 255.
  if (!(d > 0))
    return 0;
  if (d >= 255)
    return 255;
  return static_cast<std::uint8_t>(d + 0.5);
}

// A zeroed block in BMP layout with its headers (and a gray colour table for 8 bits).
HDIB NewDib(int nWidth, int nHeight, int nBitCount, int nDpi, int& nRowBytes) {
  // Rows padded to four bytes: 101 pixels at 24 bits take 303 bytes, padded to 304.
  nRowBytes = ((nWidth * (nBitCount / 8)) + 3) & ~3;
  const std::uint32_t nTable = nBitCount == 8 ? 1024u : 0u;
  const std::uint64_t nImage =
      static_cast<std::uint64_t>(nRowBytes) * static_cast<std::uint64_t>(nHeight);
  const std::uint64_t nTotal = DIB_HEADERS + nTable + nImage;
  // Refuses blocks of 1 GiB or more, which also keeps every size within the 32-bit header fields.
  if (nTotal >= (1ull << 30))
    return nullptr;
  HDIB hDib = DibAlloc(static_cast<std::size_t>(nTotal));
  if (!hDib)
    return nullptr;
  const CDibLock lock(hDib);
  std::uint8_t* p = lock.Block();
  p[DIB_FILE_TYPE] = 'B';
  p[DIB_FILE_TYPE + 1] = 'M';
  DibPutU32(p + DIB_FILE_SIZE, static_cast<std::uint32_t>(nTotal));
  DibPutU32(p + DIB_FILE_BITS_OFFSET, DIB_HEADERS + nTable);
  std::uint8_t* pInfo = lock.Info();
  DibPutU32(pInfo + DIB_INFO_SIZE, DIB_INFO_HEADER);
  DibPutU32(pInfo + DIB_INFO_WIDTH, static_cast<std::uint32_t>(nWidth));
  DibPutU32(pInfo + DIB_INFO_HEIGHT, static_cast<std::uint32_t>(nHeight));
  DibPutU16(pInfo + DIB_INFO_PLANES, 1);
  DibPutU16(pInfo + DIB_INFO_BITCOUNT, static_cast<std::uint32_t>(nBitCount));
  DibPutU32(pInfo + DIB_INFO_IMAGE_SIZE, static_cast<std::uint32_t>(nImage));
  // Dots per inch to pixels per metre: 300 dpi gives 11811.
  const auto nPerMetre = static_cast<std::uint32_t>(std::lround(nDpi / 0.0254));
  DibPutU32(pInfo + DIB_INFO_X_PER_METRE, nPerMetre);
  DibPutU32(pInfo + DIB_INFO_Y_PER_METRE, nPerMetre);
  if (nBitCount == 8) {
    DibPutU32(pInfo + DIB_INFO_COLORS_USED, 256);
    std::uint8_t* pTable = p + DIB_HEADERS;
    for (int i = 0; i < 256; ++i)
      pTable[4 * i] = pTable[4 * i + 1] = pTable[4 * i + 2] = static_cast<std::uint8_t>(i);
  }
  return hDib;
}

// Short pale-dark fibres in the paper; drawn before the blur so they soften with the rest.
void DrawFibres(const CScene& scene, std::uint8_t* pBits, int nRowBytes, int nWidth, int nHeight,
                double c, double s, double dCentreX, double dCentreY) {
  const double dAreaMm2 = (scene.m_dOuter[ESide::Right] - scene.m_dOuter[ESide::Left]) *
                          (scene.m_dOuter[ESide::Bottom] - scene.m_dOuter[ESide::Top]) /
                          (scene.m_dPxPerMm * scene.m_dPxPerMm);
  // About 1.5 fibres per square millimetre of the outer box, each at a position, angle, length and
  // depth drawn from hashes of its index.
  const int nFibres = static_cast<int>(1.5 * dAreaMm2);
  for (int f = 0; f < nFibres; ++f) {
    const std::uint64_t h = Hash2(scene.m_nSalt ^ 4, f, 0);
    const std::uint64_t g = Hash2(scene.m_nSalt ^ 5, f, 1);
    const double u0 = scene.m_dOuter[ESide::Left] +
                      Unit(h) * (scene.m_dOuter[ESide::Right] - scene.m_dOuter[ESide::Left]);
    const double v0 = scene.m_dOuter[ESide::Top] +
                      Unit(Mix(h)) * (scene.m_dOuter[ESide::Bottom] - scene.m_dOuter[ESide::Top]);
    const double dAngle = Unit(g) * M_PI;
    // Length 0.3 to 1.2 mm; each fibre darkens by 4 to 8 levels.
    const double dLength = (0.3 + 0.9 * Unit(Mix(g))) * scene.m_dPxPerMm;
    const double dDepth = 4 + 4 * Unit(Mix(Mix(g)));
    // About two samples per pixel of length. A sample landing on the same pixel as the one before
    // is skipped, so a pixel is not darkened twice in a row.
    const int nSteps = static_cast<int>(dLength * 2) + 1;
    int nLastX = -1, nLastY = -1;
    for (int k = 0; k <= nSteps; ++k) {
      const double t = static_cast<double>(k) / nSteps - 0.5;
      const double u = u0 + t * dLength * std::cos(dAngle), v = v0 + t * dLength * std::sin(dAngle);
      if (!scene.InPaper(u, v))
        continue;
      // Stamp coordinates back to the scan.
      const double du = u - scene.m_nWidth / 2.0, dv = v - scene.m_nHeight / 2.0;
      const int x = static_cast<int>(std::floor(dCentreX + c * du - s * dv));
      const int y = static_cast<int>(std::floor(dCentreY + s * du + c * dv));
      if (x < 0 || y < 0 || x >= nWidth || y >= nHeight || (x == nLastX && y == nLastY))
        continue;
      nLastX = x;
      nLastY = y;
      // Writes three bytes per pixel, so this runs only on the 24-bit block.
      std::uint8_t* p = pBits + static_cast<std::size_t>(nHeight - 1 - y) * nRowBytes + 3 * x;
      for (int ch = 0; ch < 3; ++ch)
        p[ch] = ToByte(p[ch] - dDepth);
    }
  }
}

// Separable Gaussian over the three channels of a 24-bit pixel area.
bool Blur(std::uint8_t* pBits, int nRowBytes, int nWidth, int nHeight, double dSigma) {
  // The kernel reaches three sigmas: sigma 0.5 gives radius 2 and five weights normalised to sum
  // 1.
  const int nRadius = static_cast<int>(std::ceil(3 * dSigma));
  if (nRadius < 1)
    return true;
  std::vector<double> weights(2 * nRadius + 1);
  double dSum = 0;
  for (int k = -nRadius; k <= nRadius; ++k)
    dSum += weights[k + nRadius] = std::exp(-0.5 * k * k / (dSigma * dSigma));
  for (double& w : weights)
    w /= dSum;

  const int nLine = 3 * nWidth;
  std::vector<double> acc(static_cast<std::size_t>(nLine));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(nLine));
  // Horizontal pass in place. Each row is first copied so every sum reads unblurred values, and
  // edge pixels repeat past the ends.
  for (int y = 0; y < nHeight; ++y) {
    std::uint8_t* p = pBits + static_cast<std::size_t>(y) * nRowBytes;
    std::memcpy(row.data(), p, row.size());
    for (int x = 0; x < nWidth; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        double d = 0;
        for (int k = -nRadius; k <= nRadius; ++k)
          d += weights[k + nRadius] * row[3 * std::clamp(x + k, 0, nWidth - 1) + ch];
        p[3 * x + ch] = ToByte(d);
      }
  }
  // The vertical pass reads a copy of the whole horizontally blurred image. The pad bytes at the
  // row ends are never written, since each line covers only 3 × width bytes.
  const std::size_t nBytes = static_cast<std::size_t>(nRowBytes) * nHeight;
  std::unique_ptr<std::uint8_t[]> source(new (std::nothrow) std::uint8_t[nBytes]);
  if (!source)
    return false;
  std::memcpy(source.get(), pBits, nBytes);
  for (int y = 0; y < nHeight; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int k = -nRadius; k <= nRadius; ++k) {
      const std::uint8_t* q =
          source.get() + static_cast<std::size_t>(std::clamp(y + k, 0, nHeight - 1)) * nRowBytes;
      const double w = weights[k + nRadius];
      for (int i = 0; i < nLine; ++i)
        acc[i] += w * q[i];
    }
    std::uint8_t* p = pBits + static_cast<std::size_t>(y) * nRowBytes;
    for (int i = 0; i < nLine; ++i)
      p[i] = ToByte(acc[i]);
  }
  return true;
}

}  // namespace

bool RenderSampleScan(const CSampleSpec& spec, CStampImage& image, CSampleTruth& truth) {
  CScene scene;
  if (!scene.Setup(spec))
    return false;

  const double dAngle = spec.m_dRotationDeg * M_PI / 180.0;
  const double c = std::cos(dAngle), s = std::sin(dAngle);
  // An angle of exactly zero skips the turn, so the unrotated scan samples pixel centres directly.
  const bool bRotated = spec.m_dRotationDeg != 0;
  int nWidth = scene.m_nWidth, nHeight = scene.m_nHeight;
  if (bRotated) {
    // The bounding box of the turned stamp: 400 × 500 px at 3 degrees gives 426 × 521.
    nWidth =
        static_cast<int>(std::ceil(std::fabs(c) * scene.m_nWidth + std::fabs(s) * scene.m_nHeight));
    nHeight =
        static_cast<int>(std::ceil(std::fabs(s) * scene.m_nWidth + std::fabs(c) * scene.m_nHeight));
  }
  if (nWidth > 32768 || nHeight > 32768)
    return false;
  const double dCentreX = nWidth / 2.0, dCentreY = nHeight / 2.0;

  // The blocks free themselves on every early return; the locks end before a block is freed.
  using COwnedDib = std::unique_ptr<CDibBlock, void (*)(HDIB)>;
  int nRowBytes = 0;
  COwnedDib dib(NewDib(nWidth, nHeight, 24, spec.m_nDpi, nRowBytes), &DibFree);
  if (!dib)
    return false;
  {
    const CDibLock lock(dib.get());
    std::uint8_t* pBits = lock.Block() + DIB_HEADERS;
    for (int y = 0; y < nHeight; ++y) {
      // Rows are counted from the top, but the block stores them bottom-up.
      std::uint8_t* p = pBits + static_cast<std::size_t>(nHeight - 1 - y) * nRowBytes;
      const double py = y + 0.5 - dCentreY;
      for (int x = 0; x < nWidth; ++x, p += 3) {
        double u = x + 0.5, v = y + 0.5;
        if (bRotated) {
          // Scan pixel back into the stamp's own frame: the stamp is turned by the angle.
          const double px = x + 0.5 - dCentreX;
          // Turns the scan pixel back by the angle about the two centres, giving its point in the
          // stamp's frame.
          u = scene.m_nWidth / 2.0 + c * px + s * py;
          v = scene.m_nHeight / 2.0 - s * px + c * py;
        }
        if (spec.m_dKeystone != 0) {
          // A camera tilted towards the bottom: rows widen from the middle down, and the middle
          // row keeps its width.
          const double dScale = 1 + spec.m_dKeystone * (y + 0.5 - dCentreY) / nHeight;
          // Scaling the offset from the centre by 1/dScale widens the stamp below the middle. With
          // keystone 0.1 the bottom row's scale is about 1.05, so the stamp shows about 5 % wider
          // there.
          u = scene.m_nWidth / 2.0 + (u - scene.m_nWidth / 2.0) / dScale;
        }
        const CColor col = scene.Shade(u, v);
        p[0] = ToByte(col.m_dBlue);
        p[1] = ToByte(col.m_dGreen);
        p[2] = ToByte(col.m_dRed);
      }
    }
    if (spec.m_bTexture)
      DrawFibres(scene, pBits, nRowBytes, nWidth, nHeight, c, s, dCentreX, dCentreY);
    if (spec.m_dBlur > 0 && !Blur(pBits, nRowBytes, nWidth, nHeight, spec.m_dBlur))
      return false;
    // The noise is added after the blur so it stays per pixel. It comes from a hash of the pixel's
    // place, the same value on all three channels.
    if (spec.m_dNoise > 0) {
      const std::uint64_t nSalt = scene.m_nSalt ^ 6;
      for (int y = 0; y < nHeight; ++y) {
        std::uint8_t* p = pBits + static_cast<std::size_t>(nHeight - 1 - y) * nRowBytes;
        for (int x = 0; x < nWidth; ++x, p += 3) {
          const double n = spec.m_dNoise * Gaussian(Hash2(nSalt, x, y));
          for (int ch = 0; ch < 3; ++ch)
            p[ch] = ToByte(p[ch] + n);
        }
      }
    }
  }

  // White strips on the left and right columns only. Setup keeps the padding below
  // m_dBackgroundMm, so in the unrotated layout the strips fall on the border. Rows are taken in
  // storage order, since every row is treated the same.
  if (spec.m_dPaddingMm > 0) {
    // Added after scanning: flat, without noise.
    const int nPad = static_cast<int>(std::lround(spec.m_dPaddingMm * spec.m_nDpi / MM_PER_INCH));
    const CDibLock lock(dib.get());
    std::uint8_t* pBits = lock.Block() + DIB_HEADERS;
    for (int y = 0; y < nHeight; ++y) {
      std::uint8_t* p = pBits + static_cast<std::size_t>(y) * nRowBytes;
      for (int x = 0; x < nWidth; ++x)
        if (x < nPad || x >= nWidth - nPad)
          std::memset(p + 3 * x, 255, 3);
    }
  }

  // Gray is the truncated mean of the three channels, read from the finished colour block.
  if (spec.m_nBitCount == 8) {
    int nGrayBytes = 0;
    COwnedDib gray(NewDib(nWidth, nHeight, 8, spec.m_nDpi, nGrayBytes), &DibFree);
    if (!gray)
      return false;
    {
      const CDibLock colourLock(dib.get()), grayLock(gray.get());
      const std::uint8_t* pBits = colourLock.Block() + DIB_HEADERS;
      // The gray pixels start after the headers and the 256-entry colour table.
      std::uint8_t* pGray = grayLock.Block() + DIB_HEADERS + 4 * 256;
      for (int y = 0; y < nHeight; ++y) {
        const std::uint8_t* p = pBits + static_cast<std::size_t>(y) * nRowBytes;
        std::uint8_t* q = pGray + static_cast<std::size_t>(y) * nGrayBytes;
        for (int x = 0; x < nWidth; ++x)
          q[x] = static_cast<std::uint8_t>((p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3);
      }
    }
    // The move assignment frees the colour block through DibFree; its locks have ended above.
    dib = std::move(gray);
  }
  // image takes ownership; release keeps the block from being freed here.
  image.Attach(dib.release());

  // The truth gives the unrotated layout's pixel edges in display order, whatever the rotation.
  // Without a frame the design edge is the paper edge and the margin is 0. Gauge and pitch are set
  // only for perforated sides; the others keep the defaults of CSampleTruth.
  truth = CSampleTruth();
  truth.m_nWidth = nWidth;
  truth.m_nHeight = nHeight;
  truth.m_nDpi = spec.m_nDpi;
  truth.m_dRotationDeg = spec.m_dRotationDeg;
  for (const ESide side : kSides) {
    const std::size_t i = SideIndex(side);
    truth.m_chEdge[i] = scene.m_chEdge[side];
    truth.m_chFrame[i] = scene.m_chFrame[side];
    truth.m_nPaperEdge[i] = scene.m_nPaper[side];
    truth.m_nDesignEdge[i] =
        scene.m_chFrame[side] == 'N' ? scene.m_nPaper[side] : scene.m_nDesign[side];
    truth.m_dMarginPx[i] =
        std::fabs(static_cast<double>(truth.m_nDesignEdge[i] - truth.m_nPaperEdge[i]));
    truth.m_dOrnamentPx[i] = scene.m_dBump[side];
    if (scene.m_chEdge[side] == 'P') {
      truth.m_dGauge[i] = spec.m_dGauge[i];
      truth.m_dPitchPx[i] = scene.m_dPitch[side];
    }
  }
  return true;
}

bool WriteTruthFile(const char* pszPath, const CSampleTruth& truth) {
  std::FILE* f = std::fopen(pszPath, "w");
  if (!f)
    return false;
  // Writes one four-value array per line, in the side order named by "sides".
  auto list = [f](const char* pszName, const double* p, const char* pszTail) {
    std::fprintf(f, "  \"%s\": [%.3f, %.3f, %.3f, %.3f]%s\n", pszName, p[0], p[1], p[2], p[3],
                 pszTail);
  };
  const double dPaper[4] = {double(truth.m_nPaperEdge[0]), double(truth.m_nPaperEdge[1]),
                            double(truth.m_nPaperEdge[2]), double(truth.m_nPaperEdge[3])};
  const double dDesign[4] = {double(truth.m_nDesignEdge[0]), double(truth.m_nDesignEdge[1]),
                             double(truth.m_nDesignEdge[2]), double(truth.m_nDesignEdge[3])};
  std::fprintf(f, "{\n  \"sides\": [\"left\", \"top\", \"right\", \"bottom\"],\n");
  std::fprintf(f,
               "  \"width\": %d,\n  \"height\": %d,\n  \"dpi\": %d,\n  \"rotation_deg\": %.3f,\n",
               truth.m_nWidth, truth.m_nHeight, truth.m_nDpi, truth.m_dRotationDeg);
  // %.4s prints at most four characters, so the code arrays need no terminator.
  std::fprintf(f, "  \"edges\": \"%.4s\",\n  \"frames\": \"%.4s\",\n", truth.m_chEdge,
               truth.m_chFrame);
  list("margin_px", truth.m_dMarginPx, ",");
  list("gauge", truth.m_dGauge, ",");
  list("pitch_px", truth.m_dPitchPx, ",");
  list("paper_edge_px", dPaper, ",");
  list("design_edge_px", dDesign, ",");
  list("ornament_px", truth.m_dOrnamentPx, "");
  std::fprintf(f, "}\n");
  // The write counts as done only when no stream error occurred and the close succeeds.
  const bool bOk = !std::ferror(f);
  return std::fclose(f) == 0 && bOk;
}
