/*
 * Draws the program's bitmap art with Qt: a strip of eight 16-pixel toolbar icons, an application
 * icon of any size, a logo, a startup picture, a certificate logo and the pictures for the manual.
 * Small icons are pixel art built from helpers that fill inclusive integer rectangles, so their
 * edges stay hard. Larger pictures share DrawStamp, which paints a perforated stamp described by a
 * CStampStyle and can draw measurement lines over it. Each public function fills an ARGB32 canvas
 * through Canvas and paints on it. Several of them convert the result to RGB888, which drops the
 * alpha.
 */
#include "tools/artwork/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>

namespace {

// The 16 standard colours.
const QColor kBlack(0, 0, 0), kMaroon(128, 0, 0), kGreen(0, 128, 0), kOlive(128, 128, 0);
const QColor kNavy(0, 0, 128), kPurple(128, 0, 128), kTeal(0, 128, 128), kSilver(192, 192, 192);
const QColor kGray(128, 128, 128), kRed(255, 0, 0), kLime(0, 255, 0), kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255), kFuchsia(255, 0, 255), kAqua(0, 255, 255), kWhite(255, 255, 255);

// Colours of the overlays the program draws: fitted lines and found points.
const QColor kLineOrange(239, 132, 0), kPointRed(255, 20, 0);

// Cream paper and dark blue ink for the stamps' frames and the certificate lettering.
const QColor kPaper(250, 246, 232);
const QColor kInk(36, 52, 110);

// fillRect with a colour leaves the painter's pen and brush as they were, so these helpers can be
// mixed freely with path drawing.
void Pixel(QPainter& p, int x, int y, const QColor& c) { p.fillRect(x, y, 1, 1, c); }
// Both ends are inclusive: HLine(p, 9, 12, 1, c) fills x 9 to 12, a width of 12 - 9 + 1 = 4.
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
  p.fillRect(x0, y, x1 - x0 + 1, 1, c);
}
void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
  p.fillRect(x, y0, 1, y1 - y0 + 1, c);
}
// Corners are inclusive, so Box(p, 1, 4, 12, 13) is 12 x 10 pixels.
void Box(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c) {
  p.fillRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
}
// One-pixel outline on the inclusive box; each corner is painted twice in the same colour.
void Frame(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c) {
  HLine(p, x0, x1, y0, c);
  HLine(p, x0, x1, y1, c);
  VLine(p, x0, y0, y1, c);
  VLine(p, x1, y0, y1, c);
}

// A floppy disk at (x, y), 14 x 14, with the shutter in the given colour.
void Disk(QPainter& p, int x, int y, const QColor& body) {
  // The body covers x to x + 13, the 14 pixels the disk takes up.
  Box(p, x, y, x + 13, y + 13, body);
  Frame(p, x, y, x + 13, y + 13, kBlack);
  Box(p, x + 3, y + 1, x + 10, y + 6, kWhite);  // label
  HLine(p, x + 4, x + 9, y + 3, kSilver);
  HLine(p, x + 4, x + 9, y + 5, kSilver);
  Box(p, x + 4, y + 9, x + 9, y + 12, kSilver);  // shutter
  // Cuts a 2 x 2 opening of the body colour into the shutter.
  Box(p, x + 5, y + 10, x + 6, y + 11, body);
}

// All tool coordinates lie in a 16 x 16 cell; DrawToolbarStrip moves the origin to the cell and
// clips to it.
void ToolOpen(QPainter& p) {
  Box(p, 1, 4, 12, 13, kOlive);  // back of the folder
  Box(p, 2, 3, 6, 4, kOlive);    // tab
  Frame(p, 1, 4, 12, 13, kBlack);
  QPolygon front;  // open front, leaning forward
  front << QPoint(3, 7) << QPoint(15, 7) << QPoint(12, 13) << QPoint(1, 13);
  // The polygon is drawn twice, filled with no pen and then outlined with no brush, so the black
  // edge lies over the yellow fill.
  p.setPen(Qt::NoPen);
  p.setBrush(kYellow);
  p.drawPolygon(front);
  p.setPen(kBlack);
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(front);
  HLine(p, 9, 12, 1, kBlack);  // the arrow of opening
  Pixel(p, 13, 2, kBlack);
  VLine(p, 14, 3, 4, kBlack);
  Pixel(p, 13, 4, kBlack);
  Pixel(p, 15, 4, kBlack);
}

void ToolReload(QPainter& p) {
  Box(p, 4, 3, 11, 12, kWhite);  // a page
  Frame(p, 4, 3, 11, 12, kGray);
  p.setPen(QPen(kGreen, 2));
  p.setBrush(Qt::NoBrush);
  // Qt angles are in sixteenths of a degree: the arc starts at 30 degrees and sweeps 280 degrees,
  // leaving an 80-degree gap.
  p.drawArc(QRect(1, 1, 13, 13), 30 * 16, 280 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  QPolygon head;
  head << QPoint(10, 0) << QPoint(15, 4) << QPoint(9, 6);
  p.drawPolygon(head);
}

// Offset by one pixel so the 14-pixel disk sits in the middle of the 16-pixel cell.
void ToolSaveSource(QPainter& p) { Disk(p, 1, 1, kNavy); }

void ToolSaveMeasured(QPainter& p) {
  Disk(p, 0, 0, kNavy);
  // The small scan overlaps the disk's lower right quarter.
  Box(p, 8, 8, 15, 15, kWhite);  // a small scan with its found lines
  Frame(p, 8, 8, 15, 15, kBlack);
  VLine(p, 10, 9, 14, kRed);
  HLine(p, 9, 14, 10, kRed);
  Pixel(p, 13, 13, kMaroon);
}

void ToolSavePerf(QPainter& p) {
  Disk(p, 0, 0, kNavy);
  Box(p, 8, 8, 15, 15, kWhite);
  Frame(p, 8, 8, 15, 15, kBlack);
  // i takes 9, 11 and 13: three holes in the top row and three in the bottom row.
  for (int i = 9; i <= 14; i += 2) {  // a row of holes
    Pixel(p, i, 9, kRed);
    Pixel(p, i, 14, kRed);
  }
}

void ToolPrint(QPainter& p) {
  Box(p, 4, 1, 11, 6, kWhite);  // paper in
  Frame(p, 4, 1, 11, 6, kBlack);
  Box(p, 1, 6, 14, 11, kSilver);  // body
  Frame(p, 1, 6, 14, 11, kBlack);
  HLine(p, 2, 13, 7, kWhite);
  // A single green pixel for the power light.
  Pixel(p, 12, 9, kLime);
  Box(p, 3, 11, 12, 14, kWhite);  // paper out
  Frame(p, 3, 11, 12, 14, kBlack);
  HLine(p, 5, 10, 13, kGray);
}

void ToolPreview(QPainter& p) {
  Box(p, 1, 0, 10, 14, kWhite);  // the page
  Frame(p, 1, 0, 10, 14, kBlack);
  for (int y = 3; y <= 11; y += 2)
    HLine(p, 3, 8, y, kGray);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(kAqua);
  // The lens circle overlaps the page's lines; the handle runs from its lower right.
  p.drawEllipse(QRect(6, 6, 6, 6));  // magnifier
  p.setPen(QPen(kMaroon, 2));
  p.drawLine(12, 12, 14, 14);
}

void ToolManual(QPainter& p) {
  Box(p, 2, 1, 13, 14, kBlue);  // cover
  Frame(p, 2, 1, 13, 14, kNavy);
  Box(p, 4, 12, 13, 14, kWhite);  // pages
  HLine(p, 4, 13, 13, kSilver);
  // Drawn again after the white pages, whose box reaches x 13 and y 14, so the navy outline shows
  // over their ends.
  Frame(p, 2, 1, 13, 14, kNavy);
  HLine(p, 6, 9, 3, kWhite);  // question mark
  VLine(p, 10, 4, 5, kWhite);
  HLine(p, 8, 9, 6, kWhite);
  VLine(p, 8, 7, 8, kWhite);
  Pixel(p, 8, 10, kWhite);
  VLine(p, 5, 4, 4, kWhite);
}

// A stamp: cream paper with holes punched along the perforated sides (left, top, right,
// bottom) and a design inside. The holes take the colour of the ground.
struct CStampStyle {
  // Indexed left, top, right, bottom, the order in which PaperOutline punches the rows.
  bool m_bPerforated[4] = {true, true, true, true};
  // 'N', 'F', 'O' and 'P' pick special designs in DrawStamp; any other code gives the straight
  // rule.
  char m_chFrame = 'S';
  // DrawStamp itself does not read this; stampPicture fills its canvas with it, and that colour
  // shows through the holes.
  QColor m_ground = kBlack;
  double m_dHoleRadius = 0;  // 0: a tenth of the shorter side
  bool m_bOverlay = false;   // draw the found lines and points over the stamp
};

// The paper is the rectangle minus circles centred on its edge lines, so each hole bites a half
// disc out of the edge. A corner shared by two perforated sides gets a hole from each row.
QPainterPath PaperOutline(const QRectF& r, const CStampStyle& style, double dRadius,
                          double dPitch) {
  QPainterPath paper;
  paper.addRect(r);
  QPainterPath holes;
  auto punchRow = [&](QPointF from, QPointF to) {
    const double dLength = std::hypot(to.x() - from.x(), to.y() - from.y());
    // floor(length / pitch) + 1 holes, with at least 2, so both ends get a hole and the division
    // below never meets zero. With a length of 100 and a pitch of 9.6 this gives 11 holes spaced
    // 10.0 apart; the spacing is never below the pitch.
    const int nHoles = std::max(2, static_cast<int>(std::floor(dLength / dPitch)) + 1);
    for (int i = 0; i < nHoles; ++i) {
      // t runs from 0 to 1 inclusive, so the first and last holes sit exactly on the corners.
      const double t = static_cast<double>(i) / (nHoles - 1);
      holes.addEllipse(
          QPointF(from.x() + t * (to.x() - from.x()), from.y() + t * (to.y() - from.y())), dRadius,
          dRadius);
    }
  };
  if (style.m_bPerforated[0])
    punchRow(r.topLeft(), r.bottomLeft());
  if (style.m_bPerforated[1])
    punchRow(r.topLeft(), r.topRight());
  if (style.m_bPerforated[2])
    punchRow(r.topRight(), r.bottomRight());
  if (style.m_bPerforated[3])
    punchRow(r.bottomLeft(), r.bottomRight());
  // Only the parts of the circles inside the rectangle remove paper.
  return paper.subtracted(holes);
}

// The picture inside the design: a sky, hills and a sun.
void DrawVignette(QPainter& p, const QRectF& r) {
  // The gradient runs top to bottom, from a deeper blue sky to a pale horizon.
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(120, 170, 220));
  sky.setColorAt(1, QColor(230, 236, 244));
  p.fillRect(r, sky);
  const double w = r.width(), h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(246, 196, 70));
  // The sun's radius is scaled by the width only, so it stays a circle on a tall design.
  p.drawEllipse(QPointF(r.left() + 0.72 * w, r.top() + 0.3 * h), 0.11 * w, 0.11 * w);
  QPainterPath hills;
  hills.moveTo(r.left(), r.top() + 0.75 * h);
  // The cubic curve is the skyline; the two lines and closeSubpath fill everything below it down
  // to the bottom edge.
  hills.cubicTo(r.left() + 0.3 * w, r.top() + 0.45 * h, r.left() + 0.55 * w, r.top() + 0.9 * h,
                r.right(), r.top() + 0.6 * h);
  hills.lineTo(r.bottomRight());
  hills.lineTo(r.bottomLeft());
  hills.closeSubpath();
  p.setBrush(QColor(60, 120, 70));
  p.drawPath(hills);
}

// Works out the hole radius, the pitch and the design margin from the paper's shorter side,
// punches the paper, draws the design for the frame code and then the optional overlay. With a 140
// x 160 paper the radius is 140 / 22 = 6.4, the pitch 20.4, the margin 18.2 and the rule 2.8.
void DrawStamp(QPainter& p, const QRectF& paperRect, const CStampStyle& style) {
  const double dShort = std::min(paperRect.width(), paperRect.height());
  // A pitch of 3.2 radii leaves 1.2 radii of paper as a tooth between neighbouring holes.
  const double dRadius = style.m_dHoleRadius > 0 ? style.m_dHoleRadius : dShort / 22.0;
  const double dPitch = dRadius * 3.2;
  // save and restore bracket the antialiasing, pen, brush and clip changes made here, so the
  // caller's painter comes back unchanged.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(kPaper);
  const QPainterPath outline = PaperOutline(paperRect, style, dRadius, dPitch);
  p.drawPath(outline);

  const double dMargin = dShort * 0.13;
  QRectF design = paperRect.adjusted(dMargin, dMargin, -dMargin, -dMargin);
  const double dRule = std::max(1.0, dShort * 0.02);
  switch (style.m_chFrame) {
    case 'N': {  // the design runs into the holes
      // Clipped to the punched outline, so the picture, which reaches to within 0.2 radii of the
      // paper edge, is cut by the holes too.
      p.setClipPath(outline);
      DrawVignette(
          p, paperRect.adjusted(dRadius * 0.2, dRadius * 0.2, -dRadius * 0.2, -dRadius * 0.2));
      p.setClipping(false);
      break;
    }
    case 'F': {  // a free-form design without a frame: an oval portrait
      QPainterPath oval;
      oval.addEllipse(design);
      // Clipped to the oval, so the square vignette shows only inside the portrait's ring.
      p.setClipPath(oval);
      DrawVignette(p, design);
      p.setClipping(false);
      p.setPen(QPen(kInk, dRule));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(design);
      break;
    }
    case 'O': {  // ornate: a scalloped border with corner rosettes
      DrawVignette(p, design);
      p.setPen(QPen(kInk, dRule));
      p.setBrush(Qt::NoBrush);
      // Seven bumps per side, each bulging 3.5% of the shorter side along the out vector, which
      // points away from the design's centre.
      const int nBumps = 7;
      QPainterPath scallop;
      const double dBump = dShort * 0.035;
      auto edge = [&](QPointF a, QPointF b, QPointF out) {
        for (int i = 0; i < nBumps; ++i) {
          const QPointF s = a + (b - a) * (static_cast<double>(i) / nBumps);
          const QPointF e = a + (b - a) * (static_cast<double>(i + 1) / nBumps);
          const QPointF mid = (s + e) / 2 + out * dBump;
          // Each edge starts its own subpath; since each edge begins where the last one ended, the
          // border looks continuous.
          if (i == 0)
            scallop.moveTo(s);
          scallop.quadTo(mid, e);
        }
      };
      edge(design.topLeft(), design.topRight(), QPointF(0, -1));
      edge(design.topRight(), design.bottomRight(), QPointF(1, 0));
      edge(design.bottomRight(), design.bottomLeft(), QPointF(0, 1));
      edge(design.bottomLeft(), design.topLeft(), QPointF(-1, 0));
      p.drawPath(scallop);
      p.setBrush(kInk);
      // Filled ink rosettes of 1.3 bump radii centred on the four corners of the design.
      for (const QPointF& c :
           {design.topLeft(), design.topRight(), design.bottomLeft(), design.bottomRight()})
        p.drawEllipse(c, dBump * 1.3, dBump * 1.3);
      break;
    }
    case 'P': {  // partial: the rule is broken where the picture breaks through
      DrawVignette(p, design);
      // Flat caps end each broken segment exactly at its length, so the gaps stay as wide as set.
      p.setPen(QPen(kInk, dRule, Qt::SolidLine, Qt::FlatCap));
      const double w = design.width(), h = design.height();
      // Top rule over the left 35% and right 25%, left rule over the upper 60%, the full right
      // rule, and the bottom rule from 20% of the way along.
      p.drawLine(design.topLeft(), design.topLeft() + QPointF(0.35 * w, 0));
      p.drawLine(design.topRight() - QPointF(0.25 * w, 0), design.topRight());
      p.drawLine(design.topLeft(), design.topLeft() + QPointF(0, 0.6 * h));
      p.drawLine(design.topRight(), design.bottomRight());
      p.drawLine(design.bottomLeft() + QPointF(0.2 * w, 0), design.bottomRight());
      break;
    }
    default: {  // straight rule
      DrawVignette(p, design);
      // Square caps and mitre joins keep the rectangle's corners sharp.
      p.setPen(QPen(kInk, dRule, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawRect(design);
      break;
    }
  }
  if (style.m_bOverlay) {
    // What the program draws over a measured scan: orange lines across the whole picture
    // and red points along them.
    const QRectF bounds = p.window();
    p.setPen(QPen(kLineOrange, std::max(1.0, dShort * 0.008)));
    // The rectangle through the hole bottoms. Lines go along it and along the design's edges,
    // across the whole window.
    const QRectF inner = paperRect.adjusted(dRadius, dRadius, -dRadius, -dRadius);
    for (const QRectF& r : {inner, design}) {
      p.drawLine(QPointF(r.left(), bounds.top()), QPointF(r.left(), bounds.bottom()));
      p.drawLine(QPointF(r.right(), bounds.top()), QPointF(r.right(), bounds.bottom()));
      p.drawLine(QPointF(bounds.left(), r.top()), QPointF(bounds.right(), r.top()));
      p.drawLine(QPointF(bounds.left(), r.bottom()), QPointF(bounds.right(), r.bottom()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kPointRed);
    const double dDot = std::max(1.0, dShort * 0.012);
    for (const QRectF& r : {inner, design}) {
      // i runs from 1 to 9: nine points per edge, spaced a tenth apart, none on the corners.
      for (int i = 1; i < 10; ++i) {
        const double tx = r.left() + r.width() * i / 10.0, ty = r.top() + r.height() * i / 10.0;
        p.drawEllipse(QPointF(tx, r.top()), dDot, dDot);
        p.drawEllipse(QPointF(tx, r.bottom()), dDot, dDot);
        p.drawEllipse(QPointF(r.left(), ty), dDot, dDot);
        p.drawEllipse(QPointF(r.right(), ty), dDot, dDot);
      }
    }
  }
  p.restore();
}

// ARGB32 keeps the alpha, so a transparent ground stays transparent until a caller converts the
// format.
QImage Canvas(int nWidth, int nHeight, const QColor& ground) {
  QImage image(nWidth, nHeight, QImage::Format_ARGB32);
  image.fill(ground);
  return image;
}

}  // namespace

// A 128 x 16 strip holding the eight tools left to right, in the order of the array. Each tool
// gets a fresh painter shifted 16 * i and clipped to its own cell, so nothing spills into a
// neighbour and no painter state carries from one tool to the next.
QImage DrawToolbarStrip() {
  QImage strip = Canvas(8 * 16, 16, Qt::transparent);
  void (*const tools[8])(QPainter&) = {ToolOpen,     ToolReload, ToolSaveSource, ToolSaveMeasured,
                                       ToolSavePerf, ToolPrint,  ToolPreview,    ToolManual};
  for (int i = 0; i < 8; ++i) {
    QPainter p(&strip);
    p.translate(16 * i, 0);
    p.setClipRect(0, 0, 16, 16);
    tools[i](p);
  }
  return strip;
}

// Above 32 pixels the stamp is antialiased and scaled with the size. At 32 or less it is pixel art
// at fixed coordinates that do not scale with nSize. A one-pixel cross through the middle is drawn
// in both cases.
QImage DrawIcon(int nSize) {
  QImage icon = Canvas(nSize, nSize, Qt::transparent);
  QPainter p(&icon);
  CStampStyle style;
  style.m_ground = Qt::transparent;
  const double s = nSize;
  // A stamp slightly off centre on a dark card, with the two centre lines it is judged by.
  p.setRenderHint(QPainter::Antialiasing, nSize > 32);
  p.setPen(Qt::NoPen);
  p.setBrush(nSize > 32 ? QColor(24, 36, 64) : kNavy);
  // A rounded card whose corner radius is 12% of the size.
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.12, s * 0.12);
  if (nSize > 32) {
    DrawStamp(p, QRectF(s * 0.16, s * 0.12, s * 0.66, s * 0.76), style);
  } else {
    // Few colours and hard edges at the small size.
    Box(p, 5, 4, 26, 27, kWhite);
    // i takes 6, 9 and so on up to 24: seven navy holes along each edge of the white paper.
    for (int i = 6; i <= 25; i += 3) {
      Pixel(p, i, 4, kNavy);
      Pixel(p, i, 27, kNavy);
      Pixel(p, 5, i, kNavy);
      Pixel(p, 26, i, kNavy);
    }
    Box(p, 9, 8, 22, 23, kTeal);
    Box(p, 9, 17, 22, 23, kGreen);
    Box(p, 17, 10, 19, 12, kYellow);
    Frame(p, 9, 8, 22, 23, kNavy);
  }
  // Antialiasing is turned off so the cross stays one crisp pixel wide.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor cross = nSize > 32 ? kLineOrange : kRed;
  const int nMid = nSize / 2;
  // At size 48, nMid is 24 and the vertical line fills x 24 from y 1 to 46, leaving one pixel at
  // each end.
  p.fillRect(QRect(nMid, 1, 1, nSize - 2), cross);
  p.fillRect(QRect(1, nMid, nSize - 2, 1), cross);
  return icon;
}

QImage DrawLogo() {
  QImage logo = Canvas(64, 64, kSilver);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing, true);
  // With a radius of 44 from the centre, the gradient reaches nearly to the corners, which lie
  // 45.3 away.
  QRadialGradient glow(QPointF(32, 32), 44);
  glow.setColorAt(0, QColor(52, 74, 128));
  glow.setColorAt(1, QColor(14, 20, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawRoundedRect(QRectF(1, 1, 62, 62), 6, 6);
  CStampStyle style;
  style.m_ground = QColor(14, 20, 40);
  // The paper spans x 12 to 50 and y 9 to 55 on the 64-pixel logo.
  DrawStamp(p, QRectF(12, 9, 38, 46), style);
  // The margins the program measures: short orange ticks at the paper edges and the frame.
  p.setPen(QPen(kLineOrange, 1.5));
  p.drawLine(QPointF(6, 32), QPointF(20, 32));
  p.drawLine(QPointF(42, 32), QPointF(58, 32));
  p.drawLine(QPointF(31, 3), QPointF(31, 17));
  p.drawLine(QPointF(31, 47), QPointF(31, 61));
  // Converting to RGB888 drops the alpha; the silver canvas stays visible outside the rounded
  // corners.
  return logo.convertToFormat(QImage::Format_RGB888);
}

// A 440 x 280 picture: on the left, a boxed stamp with the overlay drawn over it; on the right,
// the title, a description, an orange rule and a version line.
QImage DrawStartupPicture() {
  const int nWidth = 440, nHeight = 280;
  QImage picture = Canvas(nWidth, nHeight, Qt::black);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  QLinearGradient ground(0, 0, 0, nHeight);
  ground.setColorAt(0, QColor(22, 32, 62));
  ground.setColorAt(1, QColor(6, 8, 18));
  p.fillRect(picture.rect(), ground);

  CStampStyle style;
  style.m_ground = QColor(10, 14, 30);
  style.m_bOverlay = true;
  // The window and viewport are set to the same box, so coordinates do not change. p.window()
  // inside DrawStamp then reports this box, and the overlay lines stop at its edges instead of
  // crossing the text.
  p.save();
  p.setClipRect(QRect(24, 30, 150, 220));
  p.setWindow(QRect(24, 30, 150, 220));
  p.setViewport(QRect(24, 30, 150, 220));
  p.fillRect(QRect(24, 30, 150, 220), QColor(10, 14, 30));
  DrawStamp(p, QRectF(44, 70, 112, 140), style);
  p.restore();
  p.setPen(QPen(QColor(90, 110, 160), 1));
  p.setBrush(Qt::NoBrush);
  // Half-pixel offsets put the one-pixel border on pixel centres, along the inside of the 150 x
  // 220 box.
  p.drawRect(QRectF(24.5, 30.5, 149, 219));

  QFont title("Liberation Serif", 34, QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(242, 236, 214));
  p.drawText(QRect(190, 70, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, "Centrova");
  QFont line("Liberation Sans", 11);
  p.setFont(line);
  p.setPen(QColor(200, 208, 226));
  p.drawText(QRect(192, 130, 240, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             "Centering measurement and grading of postage stamps");
  p.setPen(kLineOrange);
  p.drawLine(192, 184, 420, 184);
  QFont small("Liberation Sans", 9);
  p.setFont(small);
  p.setPen(QColor(160, 170, 196));
  p.drawText(QRect(192, 192, 240, 20), Qt::AlignLeft | Qt::AlignTop, "Version 1.77.01");
  return picture.convertToFormat(QImage::Format_RGB888);
}

// A 300 x 120 white logo: a gold toothed seal holding a stamp frame and an orange cross on the
// left, and lettering on the right.
QImage DrawCertificateLogo() {
  const int nWidth = 300, nHeight = 120;
  QImage logo = Canvas(nWidth, nHeight, kWhite);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // A seal: a toothed ring like a perforated edge, with the centre lines inside.
  const QPointF centre(60, 60);
  QPainterPath seal;
  const int nTeeth = 28;
  // i runs from 0 to 56, and each step turns pi / 28, so 56 steps go once round. Even i sit on
  // radius 54 and odd i on radius 48, giving 28 teeth; i = 56 lands back on the start.
  for (int i = 0; i <= 2 * nTeeth; ++i) {
    const double a = M_PI * i / nTeeth;
    const double r = (i % 2 == 0) ? 54 : 48;
    const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    if (i == 0)
      seal.moveTo(pt);
    else
      seal.lineTo(pt);
  }
  seal.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(176, 138, 40));
  p.drawPath(seal);
  // A white disc of radius 40 covers the seal's inside, leaving only the toothed ring.
  p.setBrush(kWhite);
  p.drawEllipse(centre, 40, 40);
  p.setPen(QPen(kInk, 3));
  p.setBrush(Qt::NoBrush);
  // 36 x 44 rectangle centred on the seal: 42 + 18 = 60 and 38 + 22 = 60.
  p.drawRect(QRectF(42, 38, 36, 44));
  p.setPen(QPen(kLineOrange, 2));
  p.drawLine(QPointF(60, 26), QPointF(60, 94));
  p.drawLine(QPointF(26, 60), QPointF(94, 60));

  p.setPen(kInk);
  p.setFont(QFont("Liberation Serif", 26, QFont::Bold));
  p.drawText(QRect(124, 22, 176, 44), Qt::AlignLeft | Qt::AlignVCenter, "Centrova");
  p.setFont(QFont("Liberation Sans", 10));
  p.setPen(QColor(90, 90, 90));
  p.drawText(QRect(126, 66, 174, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             "Measured centering");
  return logo.convertToFormat(QImage::Format_RGB888);
}

// Returns file names paired with images, in the order they are built.
std::vector<std::pair<QString, QImage>> DrawManualPictures() {
  std::vector<std::pair<QString, QImage>> pictures;
  // The paper covers 64% x 72% of the canvas, starting at 18% and 14%: on 120 x 140 it sits at
  // (21.6, 19.6) with a size of 76.8 x 100.8.
  auto stampPicture = [](const CStampStyle& style, int nWidth = 120, int nHeight = 140) {
    QImage image = Canvas(nWidth, nHeight, style.m_ground);
    QPainter p(&image);
    DrawStamp(p, QRectF(nWidth * 0.18, nHeight * 0.14, nWidth * 0.64, nHeight * 0.72), style);
    return image;
  };
  const QColor light(236, 236, 236);

  // The feature codes side by side, each stamp over its code letter.
  auto codeRow = [&](const std::vector<std::pair<CStampStyle, const char*>>& stamps) {
    const int nCell = 120, nStamp = 140, nLabel = 26;
    // Each cell is 120 wide, with a 140-pixel stamp above a 26-pixel label, so five frame codes
    // make a 600 x 166 row.
    QImage row = Canvas(nCell * static_cast<int>(stamps.size()), nStamp + nLabel, kWhite);
    QPainter p(&row);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const QImage stamp = stampPicture(stamps[i].first, nCell, nStamp);
      p.drawImage(static_cast<int>(i) * nCell, 0, stamp);
      p.setPen(kBlack);
      p.setFont(QFont("Liberation Sans", 12, QFont::Bold));
      p.drawText(QRect(static_cast<int>(i) * nCell, nStamp, nCell, nLabel), Qt::AlignCenter,
                 stamps[i].second);
    }
    return row;
  };
  {
    CStampStyle perforated;
    perforated.m_ground = QColor(58, 62, 72);  // dark, as on the scanner
    CStampStyle imperforate = perforated;
    // All four sides unpunched.
    for (bool& b : imperforate.m_bPerforated)
      b = false;
    pictures.emplace_back("edges.png", codeRow({{perforated, "P"}, {imperforate, "I"}}));
    std::vector<std::pair<CStampStyle, const char*>> frames;
    // One cell for each frame code DrawStamp knows, plus 'S', which falls to the straight rule.
    for (const char* pszCode : {"S", "O", "P", "F", "N"}) {
      CStampStyle style = perforated;
      style.m_chFrame = pszCode[0];
      frames.emplace_back(style, pszCode);
    }
    pictures.emplace_back("frames.png", codeRow(frames));
  }
  // A good scan: the stamp square on a black ground with room all round.
  {
    CStampStyle style;
    style.m_ground = Qt::black;
    pictures.emplace_back("scan-on-black.png", stampPicture(style, 240, 280));
  }
  // What the program draws over a measured scan.
  {
    CStampStyle style;
    style.m_ground = Qt::black;
    style.m_bOverlay = true;
    pictures.emplace_back("identified-features.png", stampPicture(style, 240, 280));
  }
  // The four margins.
  {
    CStampStyle style;
    style.m_ground = light;
    QImage image = Canvas(300, 320, light);
    QPainter p(&image);
    const QRectF paper(60, 50, 180, 220);
    DrawStamp(p, paper, style);
    // Repeats DrawStamp's 0.13 margin and its default radius of a 22nd so that the arrows end on
    // the hole bottoms and the frame; they must change together with DrawStamp.
    const double dMargin = std::min(paper.width(), paper.height()) * 0.13;
    const double dRadius = std::min(paper.width(), paper.height()) / 22.0;
    const QRectF inner = paper.adjusted(dRadius, dRadius, -dRadius, -dRadius);
    const QRectF design = paper.adjusted(dMargin, dMargin, -dMargin, -dMargin);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kLineOrange, 2));
    auto arrow = [&](QPointF a, QPointF b) {
      p.drawLine(a, b);
      p.drawLine(a + QPointF(0, 0), b);
    };
    // The arrows run along the paper's centre lines, one for each margin.
    arrow(QPointF(inner.left(), paper.center().y()), QPointF(design.left(), paper.center().y()));
    arrow(QPointF(design.right(), paper.center().y()), QPointF(inner.right(), paper.center().y()));
    arrow(QPointF(paper.center().x(), inner.top()), QPointF(paper.center().x(), design.top()));
    arrow(QPointF(paper.center().x(), design.bottom()),
          QPointF(paper.center().x(), inner.bottom()));
    p.setPen(kBlack);
    p.setFont(QFont("Liberation Sans", 12, QFont::Bold));
    // The side letters sit outside the paper, in the 60-pixel ground around it.
    p.drawText(QRectF(10, paper.center().y() - 10, 40, 20), Qt::AlignCenter, "L");
    p.drawText(QRectF(250, paper.center().y() - 10, 40, 20), Qt::AlignCenter, "R");
    p.drawText(QRectF(paper.center().x() - 20, 12, 40, 20), Qt::AlignCenter, "T");
    p.drawText(QRectF(paper.center().x() - 20, 288, 40, 20), Qt::AlignCenter, "B");
    pictures.emplace_back("margins.png", image);
  }
  return pictures;
}
