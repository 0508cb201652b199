#include "tools/featureart/FeatureArt.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor BACKGROUND(0x4b, 0x51, 0x5a);  // what shows through the holes and beyond a cut
const QColor PAPER(0xf4, 0xee, 0xdb);
const QColor PAPER_EDGE(0xb8, 0xab, 0x85);
const QColor INK(0x2f, 0x5d, 0x8f);
const QColor INK_HATCH(0x26, 0x4f, 0x7c);
const QColor INK_DARK(0x17, 0x30, 0x52);
const QColor SKY_TOP(0xf1, 0xf6, 0xfb);
const QColor SKY_LOW(0xbc, 0xd2, 0xe8);
const QColor SUN(0xf2, 0xc8, 0x5b);
const QColor HILL_FAR(0x7a, 0x9b, 0xc0);
const QColor HILL_NEAR(0x45, 0x69, 0x92);

// The dialog manager's conversion of dialog units (rounded a * b / c).
int Scale(int nValue, int nUnit, int nDivisor) {
  return (nValue * nUnit * 2 + nDivisor) / (2 * nDivisor);
}

// Where everything lies, in pixels of the stamp picture (control 1049).
class CArtLayout {
public:
  CArtLayout(int nBaseUnitX, int nBaseUnitY) : m_nUnitX(nBaseUnitX), m_nUnitY(nBaseUnitY) {
    const CDialogItem* pStamp = FindDialogItem(FeatureSpecTemplate(), IDC_FS_PIC_STAMP);
    m_origin = QPoint(Scale(pStamp->m_nX, m_nUnitX, 4), Scale(pStamp->m_nY, m_nUnitY, 8));
    m_nWidth = Scale(pStamp->m_nWidth, m_nUnitX, 4);
    m_nHeight = Scale(pStamp->m_nHeight, m_nUnitY, 8);

    m_strip[ESide::Left] = Place(IDC_FS_PIC_LEFT_CUT);
    m_strip[ESide::Top] = Place(IDC_FS_PIC_TOP_CUT);
    m_strip[ESide::Right] = Place(IDC_FS_PIC_RIGHT_CUT);
    m_strip[ESide::Bottom] = Place(IDC_FS_PIC_BOTTOM_CUT);

    // The design fills what every frame overlay of a side leaves uncovered on its inner side,
    // so that no sliver of design shows between an overlay's margin and the perforations.
    int nLeft = 0, nTop = 0, nRight = m_nWidth, nBottom = m_nHeight;
    for (const CFeaturePicture& picture : g_featurePictures) {
      if (!picture.m_bFrame || picture.m_side == kAllSides)
        continue;
      const QRect rect = Place(picture.m_nId);
      switch (*picture.m_side) {
        case ESide::Left:
          nLeft = std::max(nLeft, rect.left());
          break;
        case ESide::Top:
          nTop = std::max(nTop, rect.top());
          break;
        case ESide::Right:
          nRight = std::min(nRight, rect.right() + 1);
          break;
        case ESide::Bottom:
          nBottom = std::min(nBottom, rect.bottom() + 1);
          break;
      }
    }
    m_design = QRectF(nLeft, nTop, nRight - nLeft, nBottom - nTop);

    // Centre line of a straight frame's rule, a dialog unit or so inside each band's middle.
    const double dInsetX = Scale(8, m_nUnitX, 4);
    const double dInsetY = Scale(7, m_nUnitY, 8);
    m_frame = QRectF(m_design.left() + dInsetX, m_design.top() + dInsetY,
                     m_design.width() - 2 * dInsetX, m_design.height() - 2 * dInsetY);

    // Perforation line a quarter into each strip; holes centred on it.
    m_dPerfInset[ESide::Left] = std::round(0.25 * m_strip[ESide::Left].width());
    m_dPerfInset[ESide::Right] = std::round(0.25 * m_strip[ESide::Right].width());
    m_dPerfInset[ESide::Top] = std::round(0.25 * m_strip[ESide::Top].height());
    m_dPerfInset[ESide::Bottom] = std::round(0.25 * m_strip[ESide::Bottom].height());
    const int nThinnest = std::min(m_strip[ESide::Left].width(), m_strip[ESide::Top].height());
    m_dHoleRadius = 0.38 * nThinnest;
  }

  // A control's place relative to the stamp picture.
  QRect Place(int nId) const {
    const CDialogItem* pItem = FindDialogItem(FeatureSpecTemplate(), nId);
    return QRect(Scale(pItem->m_nX, m_nUnitX, 4) - m_origin.x(),
                 Scale(pItem->m_nY, m_nUnitY, 8) - m_origin.y(),
                 Scale(pItem->m_nWidth, m_nUnitX, 4), Scale(pItem->m_nHeight, m_nUnitY, 8));
  }

  double Width() const { return m_nWidth; }
  double Height() const { return m_nHeight; }
  // Length of a side.
  double Along(ESide nSide) const {
    return nSide == ESide::Left || nSide == ESide::Right ? m_nHeight : m_nWidth;
  }

  // A band parallel to a side, from u0 to u1 pixels in from it, across the whole picture.
  QRectF Band(ESide nSide, double u0, double u1) const {
    switch (nSide) {
      case ESide::Left:
        return QRectF(u0, -1, u1 - u0, m_nHeight + 2);
      case ESide::Right:
        return QRectF(m_nWidth - u1, -1, u1 - u0, m_nHeight + 2);
      case ESide::Top:
        return QRectF(-1, u0, m_nWidth + 2, u1 - u0);
      default:
        return QRectF(-1, m_nHeight - u1, m_nWidth + 2, u1 - u0);
    }
  }
  // The part of a band between v0 and v1 along its side.
  QRectF BandPart(ESide nSide, double u0, double u1, double v0, double v1) const {
    const QRectF band = Band(nSide, u0, u1);
    if (nSide == ESide::Left || nSide == ESide::Right)
      return QRectF(band.left(), v0, band.width(), v1 - v0);
    return QRectF(v0, band.top(), v1 - v0, band.height());
  }
  // A point u pixels in from a side, v along it.
  QPointF At(ESide nSide, double u, double v) const {
    switch (nSide) {
      case ESide::Left:
        return QPointF(u, v);
      case ESide::Right:
        return QPointF(m_nWidth - u, v);
      case ESide::Top:
        return QPointF(v, u);
      default:
        return QPointF(v, m_nHeight - u);
    }
  }
  // Distance of the frame's rule from a side.
  double RuleInset(ESide nSide) const {
    switch (nSide) {
      case ESide::Left:
        return m_frame.left();
      case ESide::Right:
        return m_nWidth - m_frame.right();
      case ESide::Top:
        return m_frame.top();
      default:
        return m_nHeight - m_frame.bottom();
    }
  }
  // Middle of a side's run along it.
  double Middle(ESide nSide) const {
    return nSide == ESide::Left || nSide == ESide::Right ? m_frame.center().y()
                                                         : m_frame.center().x();
  }

  // The part of the picture that belongs to one side: bounded by the mitre lines that run
  // from the picture's corners through the given inner corners.
  QPolygonF Piece(ESide nSide, const QRectF& inner) const {
    const double w = m_nWidth, h = m_nHeight;
    const QPointF corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const QPointF targets[4] = {inner.topLeft(), inner.topRight(), inner.bottomRight(),
                                inner.bottomLeft()};
    const double dDepth = std::min(m_nWidth, m_nHeight) / 3.0;
    // The point of mitre k at the given depth from a side.
    auto mitre = [&](int k, bool bAcrossX) {
      const QPointF d = targets[k] - corners[k];
      const double t = dDepth / std::fabs(bAcrossX ? d.x() : d.y());
      return corners[k] + d * t;
    };
    switch (nSide) {
      case ESide::Left:
        return QPolygonF({corners[0], mitre(0, true), mitre(3, true), corners[3]});
      case ESide::Top:
        return QPolygonF({corners[0], corners[1], mitre(1, false), mitre(0, false)});
      case ESide::Right:
        return QPolygonF({corners[1], corners[2], mitre(2, true), mitre(1, true)});
      default:
        return QPolygonF({corners[3], mitre(3, false), mitre(2, false), corners[2]});
    }
  }
  QRectF StripInner() const {
    return QRectF(QPointF(m_strip[ESide::Left].right() + 1, m_strip[ESide::Top].bottom() + 1),
                  QPointF(m_strip[ESide::Right].left(), m_strip[ESide::Bottom].top()));
  }

  QRectF m_design;
  QRectF m_frame;
  CSideArray<QRect> m_strip;
  CSideArray<double> m_dPerfInset;
  double m_dHoleRadius = 0;

private:
  int m_nUnitX, m_nUnitY;
  QPoint m_origin;
  int m_nWidth = 0, m_nHeight = 0;
};

QImage NewLayer(const CArtLayout& layout) {
  QImage layer(static_cast<int>(layout.Width()), static_cast<int>(layout.Height()),
               QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  return layer;
}

void BeginPainting(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setPen(Qt::NoPen);
}

// The paper with its teeth: a rectangle from perforation line to perforation line, less a
// round hole every few pixels along each line, a tooth at each corner.
QPainterPath PerforatedPaper(const CArtLayout& layout) {
  const double dLeft = layout.m_dPerfInset[ESide::Left];
  const double dTop = layout.m_dPerfInset[ESide::Top];
  const double dRight = layout.Width() - layout.m_dPerfInset[ESide::Right];
  const double dBottom = layout.Height() - layout.m_dPerfInset[ESide::Bottom];
  QPainterPath paper;
  paper.addRect(QRectF(QPointF(dLeft, dTop), QPointF(dRight, dBottom)));
  const double r = layout.m_dHoleRadius;
  const double dPitchWanted = 3.6 * r;
  QPainterPath holes;
  auto row = [&](QPointF from, QPointF to) {
    const double dLength = std::hypot(to.x() - from.x(), to.y() - from.y());
    const int nHoles = std::max(1, static_cast<int>(std::lround(dLength / dPitchWanted)));
    for (int k = 0; k < nHoles; ++k) {
      const double t = (k + 0.5) / nHoles;
      holes.addEllipse(from + (to - from) * t, r, r);
    }
  };
  row({dLeft, dTop}, {dLeft, dBottom});
  row({dRight, dTop}, {dRight, dBottom});
  row({dLeft, dTop}, {dRight, dTop});
  row({dLeft, dBottom}, {dRight, dBottom});
  return paper.subtracted(holes);
}

// The design: an engraved blue field with a landscape in an oval and a value tablet.
void DrawDesign(QPainter& p, const CArtLayout& layout) {
  const QRectF field = layout.m_design;
  const QRectF frame = layout.m_frame;
  p.save();
  p.setClipRect(field);
  p.fillRect(field, INK);
  p.setPen(QPen(INK_HATCH, 1.0));
  for (double y = field.top() + 1.5; y < field.bottom(); y += 3)
    p.drawLine(QPointF(field.left(), y), QPointF(field.right(), y));
  p.setPen(Qt::NoPen);

  const QPointF centre(frame.center().x(), frame.top() + 0.44 * frame.height());
  const double rx = 0.35 * frame.width();
  const double ry = 0.33 * frame.height();
  QPainterPath oval;
  oval.addEllipse(centre, rx, ry);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, rx + 2.5, ry + 2.5);
  p.setBrush(INK_DARK);
  p.drawEllipse(centre, rx + 1.2, ry + 1.2);

  p.save();
  p.setClipPath(oval, Qt::IntersectClip);
  QLinearGradient sky(centre.x(), centre.y() - ry, centre.x(), centre.y() + ry);
  sky.setColorAt(0, SKY_TOP);
  sky.setColorAt(1, SKY_LOW);
  p.fillRect(oval.boundingRect(), sky);
  p.setBrush(SUN);
  p.drawEllipse(QPointF(centre.x() + 0.38 * rx, centre.y() - 0.42 * ry), 0.2 * rx, 0.2 * rx);
  const double x0 = centre.x() - rx, x1 = centre.x() + rx, yBase = centre.y() + ry;
  p.setBrush(HILL_FAR);
  p.drawPolygon(QPolygonF({{x0, centre.y() + 0.25 * ry},
                           {centre.x() - 0.35 * rx, centre.y() - 0.35 * ry},
                           {centre.x() + 0.05 * rx, centre.y() + 0.1 * ry},
                           {centre.x() + 0.45 * rx, centre.y() - 0.1 * ry},
                           {x1, centre.y() + 0.3 * ry},
                           {x1, yBase},
                           {x0, yBase}}));
  p.setBrush(HILL_NEAR);
  p.drawPolygon(QPolygonF({{x0, centre.y() + 0.55 * ry},
                           {centre.x() - 0.1 * rx, centre.y() + 0.2 * ry},
                           {centre.x() + 0.6 * rx, centre.y() + 0.6 * ry},
                           {x1, centre.y() + 0.5 * ry},
                           {x1, yBase},
                           {x0, yBase}}));
  p.setBrush(INK_DARK);
  p.drawRect(QRectF(x0, centre.y() + 0.78 * ry, x1 - x0, ry));
  p.restore();

  const QSizeF tabletSize(0.26 * frame.width(), 0.1 * frame.height());
  const QRectF tablet(
      QPointF(frame.center().x() - tabletSize.width() / 2, frame.bottom() - 0.19 * frame.height()),
      tabletSize);
  p.setBrush(PAPER);
  p.setPen(QPen(INK_DARK, 1.0));
  p.drawRoundedRect(tablet, 3, 3);
  QFont font("Liberation Sans");
  font.setBold(true);
  font.setPixelSize(std::max(8, static_cast<int>(tablet.height() * 0.8)));
  p.setFont(font);
  p.setPen(INK_DARK);
  p.drawText(tablet, Qt::AlignCenter, "5");
  p.restore();
}

QImage DrawStamp(const CArtLayout& layout) {
  QImage image = NewLayer(layout);
  image.fill(BACKGROUND);
  QPainter p(&image);
  BeginPainting(p);
  const QPainterPath paper = PerforatedPaper(layout);
  p.fillPath(paper, PAPER);
  p.strokePath(paper, QPen(PAPER_EDGE, 0.8));
  DrawDesign(p, layout);
  return image;
}

// A straight cut along a side, a pixel beyond the perforation line.
void DrawCutEdge(QPainter& p, const CArtLayout& layout, ESide nSide) {
  const double dCut = layout.m_dPerfInset[nSide] + 1;
  p.fillRect(layout.m_strip[nSide], PAPER);
  p.fillRect(layout.Band(nSide, -2, dCut), BACKGROUND);
  p.fillRect(layout.Band(nSide, dCut, dCut + 0.8), PAPER_EDGE);
}

// The margin paper from the design's edge to the given distance from the side.
QPainterPath Margin(const CArtLayout& layout, ESide nSide, double dTo) {
  QPainterPath margin;
  margin.addRect(layout.Band(nSide, -2, dTo));
  return margin;
}

void DrawStraightFrame(QPainter& p, const CArtLayout& layout, ESide nSide) {
  const double u = layout.RuleInset(nSide);
  p.fillPath(Margin(layout, nSide, u - 1), PAPER);
  p.fillRect(layout.Band(nSide, u - 1, u + 1), INK_DARK);
  p.fillRect(layout.Band(nSide, u + 1, u + 2), Qt::white);
}

// The rule stops short of the middle of the side, where the design breaks out into the
// margin.
void DrawPartialFrame(QPainter& p, const CArtLayout& layout, ESide nSide) {
  const double u = layout.RuleInset(nSide);
  const double dMiddle = layout.Middle(nSide);
  const double dGap = 0.2 * layout.Along(nSide);
  QPainterPath bulge;
  const QPointF centre = layout.At(nSide, u, dMiddle);
  const bool bVertical = nSide == ESide::Left || nSide == ESide::Right;
  const double dOut = 7.0, dAlong = 0.85 * dGap;
  bulge.addEllipse(centre, bVertical ? dOut : dAlong, bVertical ? dAlong : dOut);
  p.fillPath(Margin(layout, nSide, u - 1).subtracted(bulge), PAPER);
  const double dFar = layout.Along(nSide) + 2;
  for (const auto& [v0, v1] : {std::pair{-2.0, dMiddle - dGap}, std::pair{dMiddle + dGap, dFar}}) {
    p.fillRect(layout.BandPart(nSide, u - 1, u + 1, v0, v1), INK_DARK);
    p.fillRect(layout.BandPart(nSide, u + 1, u + 2, v0, v1), Qt::white);
  }
  // A short stroke closes each end of the rule.
  for (const double v : {dMiddle - dGap, dMiddle + dGap})
    p.fillRect(layout.BandPart(nSide, u - 4, u + 2, v - 1, v + 1), INK_DARK);
}

// A dark band with white beads, leaves pointing out into the margin and dots beyond them.
void DrawOrnateFrame(QPainter& p, const CArtLayout& layout, ESide nSide) {
  const double u = layout.RuleInset(nSide);
  p.fillPath(Margin(layout, nSide, u - 1), PAPER);
  p.fillRect(layout.Band(nSide, u - 1, u + 5), INK_DARK);
  p.fillRect(layout.Band(nSide, u + 5, u + 6), Qt::white);
  const bool bVertical = nSide == ESide::Left || nSide == ESide::Right;
  const double dStep = 7.0;
  for (double v = 1.5; v < layout.Along(nSide); v += dStep) {
    p.setBrush(INK_DARK);
    const QPointF leaf = layout.At(nSide, u - 3.5, v);
    p.drawEllipse(leaf, bVertical ? 3.2 : 2.1, bVertical ? 2.1 : 3.2);
    p.drawEllipse(layout.At(nSide, u - 7.5, v + dStep / 2), 1.1, 1.1);
    p.setBrush(Qt::white);
    p.drawEllipse(layout.At(nSide, u + 2, v + dStep / 2), 1.3, 1.3);
  }
  p.setBrush(Qt::NoBrush);
}

// The design's own rounded outline, with a slight wave and no line along it.
QPainterPath FreeFormOutline(const CArtLayout& layout) {
  const QRectF frame = layout.m_frame;
  const QPointF centre = frame.center();
  const double a = frame.width() / 2, b = frame.height() / 2;
  QPainterPath outline;
  const int nSteps = 720;
  for (int k = 0; k <= nSteps; ++k) {
    const double t = 2 * std::numbers::pi * k / nSteps;
    const double c = std::cos(t), s = std::sin(t);
    // A superellipse of exponent 4: straight along the middle of each side, round corners.
    const QPointF point(a * std::copysign(std::sqrt(std::fabs(c)), c),
                        b * std::copysign(std::sqrt(std::fabs(s)), s));
    const double dLength = std::hypot(point.x(), point.y());
    const double dWave = 1.8 * std::sin(14 * t);
    const QPointF waved = centre + point * ((dLength + dWave) / dLength);
    if (k == 0)
      outline.moveTo(waved);
    else
      outline.lineTo(waved);
  }
  outline.closeSubpath();
  return outline;
}

// The side's piece of the margin is all that the clip lets through.
void DrawFreeFormFrame(QPainter& p, const CArtLayout& layout) {
  QPainterPath margin;
  margin.addRect(layout.m_design.adjusted(-2, -2, 2, 2));
  p.fillPath(margin.subtracted(FreeFormOutline(layout)), PAPER);
}

// One side's overlay: drawn over the whole picture, kept within that side's mitred piece, then
// cut to the control's place.
QImage DrawOverlay(const CArtLayout& layout, const CFeaturePicture& picture) {
  const ESide nSide = picture.m_side.value_or(ESide::Left);  // overlays belong to a side
  QImage layer = NewLayer(layout);
  QPainterPath piece;
  {
    QPainter p(&layer);
    BeginPainting(p);
    QPainterPath bounds;
    if (!picture.m_bFrame) {
      piece.addPolygon(layout.Piece(nSide, layout.StripInner()));
      bounds.addRect(layout.m_strip[nSide]);
      DrawCutEdge(p, layout, nSide);
    } else {
      piece.addPolygon(layout.Piece(nSide, layout.m_frame));
      bounds.addRect(layout.m_design);
      switch (picture.m_chCode) {
        case 'S':
          DrawStraightFrame(p, layout, nSide);
          break;
        case 'P':
          DrawPartialFrame(p, layout, nSide);
          break;
        case 'O':
          DrawOrnateFrame(p, layout, nSide);
          break;
        case 'F':
          DrawFreeFormFrame(p, layout);
          break;
        default:
          break;
      }
    }
    piece = piece.intersected(bounds);
  }
  // A hard-edged mask: neighbouring pieces then share each pixel of a mitre exactly, and no
  // seam of the design shows between them.
  QImage mask = NewLayer(layout);
  {
    QPainter m(&mask);
    m.setPen(Qt::NoPen);
    m.setBrush(Qt::black);
    m.drawPath(piece);
  }
  {
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
  }
  return layer.copy(layout.Place(picture.m_nId));
}

}  // namespace

std::vector<std::pair<int, QImage>> DrawFeaturePictures(int nBaseUnitX, int nBaseUnitY) {
  const CArtLayout layout(nBaseUnitX, nBaseUnitY);
  std::vector<std::pair<int, QImage>> pictures;
  for (const CFeaturePicture& picture : g_featurePictures) {
    if (picture.m_side == kAllSides)
      pictures.emplace_back(picture.m_nBitmap, DrawStamp(layout));
    else
      pictures.emplace_back(picture.m_nBitmap, DrawOverlay(layout, picture));
  }
  return pictures;
}

QImage ComposeFeaturePictures(const char chCodes[8], int nBaseUnitX, int nBaseUnitY) {
  const CArtLayout layout(nBaseUnitX, nBaseUnitY);
  const auto pictures = DrawFeaturePictures(nBaseUnitX, nBaseUnitY);
  QImage canvas = NewLayer(layout);
  QPainter p(&canvas);
  for (std::size_t i = 0; i < FEATURE_PICTURE_COUNT; ++i) {
    const CFeaturePicture& picture = g_featurePictures[i];
    const bool bShown =
        picture.m_side == kAllSides ||
        chCodes[(picture.m_bFrame ? 4 : 0) + SideIndex(*picture.m_side)] == picture.m_chCode;
    if (bShown)
      p.drawImage(layout.Place(picture.m_nId).topLeft(), pictures[i].second);
  }
  return canvas;
}
