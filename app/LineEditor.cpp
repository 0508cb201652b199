/*
 * Lets the user place the paper-edge and frame lines of a scanned document by dragging them over a
 * CZoomImageView, and paints the measured points and lines beneath them. Attach installs event
 * filters on the view and its viewport and sets the view's paint overlay. eventFilter turns a left
 * press on a line into a CDrag through HitTest, each move into DragTo, which writes the adjusted
 * ends to the document through SetHandLines, and the release into CommitLines with the lines held
 * before the drag. The lines live in the document; the editor keeps only the drag in progress, the
 * hovered line and the flagged list, and repaints the viewport when these change.
 */
#include "app/LineEditor.h"

#include "app/ZoomImageView.h"
#include "engine/Measurement.h"
#include "grading/ScanDocument.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Only these two kinds are hit-tested, dragged and drawn as lines, so each side offers two lines
// to grab.
constexpr ELineKind kPlaceable[] = {ELineKind::Edge, ELineKind::Frame};

// Colours of the overlays: the measured lines and points as in the saved image, the placed
// lines sky blue.
const QColor kMeasuredLine(239, 132, 0);
const QColor kPoint(255, 20, 0);
const QColor kHandLine(0, 170, 255);
const QColor kFlaggedLine(FLAG_RED, FLAG_GREEN, FLAG_BLUE);

// Coordinates are kept to a hundredth of a pixel: finer is noise from the zoom.
double Round(double d) { return std::round(d * 100) / 100; }

// The coordinate running along a side's line: y for a side where IsVerticalSide holds, x
// otherwise.
double Along(const QPointF& p, ESide side) { return IsVerticalSide(side) ? p.y() : p.x(); }

}  // namespace

CLineEditor::CLineEditor(QObject* pParent) : QObject(pParent) {}

void CLineEditor::SetDocument(CScanDocument* pDocument) {
  // The saved drag belongs to the old document's lines, so it is dropped only when the document
  // really changes; setting the same document again keeps a drag alive.
  if (pDocument != m_pDocument)
    m_drag.reset();
  m_pDocument = pDocument;
  if (m_pView != nullptr)
    m_pView->viewport()->update();
}

void CLineEditor::Attach(CZoomImageView* pView) {
  // Everything hooked on the previous view is undone before the new one is taken, so two views
  // never both feed events to this editor or paint through it.
  if (m_pView != nullptr) {
    m_pView->viewport()->removeEventFilter(this);
    m_pView->removeEventFilter(this);
    m_pView->m_paintOverlay = nullptr;
    disconnect(m_pView, nullptr, this, nullptr);
  }
  m_drag.reset();
  m_hover.reset();
  m_pView = pView;
  if (m_pView == nullptr)
    return;
  m_pView->viewport()->installEventFilter(this);
  m_pView->installEventFilter(this);
  m_pView->m_paintOverlay = [this](QPainter& painter) { Paint(painter); };
  // Clears the pointer when the view dies, so SetDocument, SetFlagged and Paint see null instead
  // of a destroyed view.
  connect(m_pView, &QObject::destroyed, this, [this] {
    m_pView = nullptr;
    m_drag.reset();
  });
  m_pView->viewport()->update();
}

bool CLineEditor::SpanOfLine(const CHandLine& ends, ESide side, QPointF& first,
                             QPointF& second) const {
  double dPosition, dSlope, dIntercept;
  // HandLineFit gives the line as across = slope * along + intercept; without a fit there is
  // nothing to draw or grab.
  if (!HandLineFit(ends, side, dPosition, dSlope, dIntercept))
    return false;
  const bool bVertical = IsVerticalSide(side);
  // Image height for a side with IsVerticalSide, width otherwise: the extent the line must cover.
  const double dLength = bVertical ? m_pDocument->Snapshot()->m_nHeight : m_pDocument->Snapshot()->m_nWidth;
  auto point = [&](double dAlong) {
    const double dAcross = dSlope * dAlong + dIntercept;
    return bVertical ? QPointF(dAcross, dAlong) : QPointF(dAlong, dAcross);
  };
  // Drawn across the image and on to the ends where they lie beyond it.
  const double dLow = std::min(
      {0.0, Along({ends.m_dFromX, ends.m_dFromY}, side), Along({ends.m_dToX, ends.m_dToY}, side)});
  const double dHigh = std::max({dLength, Along({ends.m_dFromX, ends.m_dFromY}, side),
                                 Along({ends.m_dToX, ends.m_dToY}, side)});
  // For a vertical side in an image 1000 pixels high with ends at y -20 and 500, dLow is -20 and
  // dHigh 1000, so the span runs from y -20 to the bottom edge.
  first = point(dLow);
  second = point(dHigh);
  return true;
}

std::optional<CLineEditor::CHit> CLineEditor::HitTest(QPointF viewportPoint) const {
  if (m_pView == nullptr || m_pDocument == nullptr || m_pDocument->Measured() == nullptr)
    return std::nullopt;
  std::optional<CHit> best;
  // Starting at GRAB_DISTANCE means only lines within 6 screen pixels can be hit; a later line at
  // an equal distance replaces an earlier one, because only a larger distance is skipped.
  double dBest = GRAB_DISTANCE;
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      const CHandLine ends = m_pDocument->EndsOf(side, kind);
      QPointF first, second;
      if (!SpanOfLine(ends, side, first, second))
        continue;
      // The test is done in viewport pixels, so the grab distance stays the same at every zoom.
      const QPointF a = m_pView->ImageToViewport(first);
      const QPointF b = m_pView->ImageToViewport(second);
      const QPointF ab = b - a;
      const double dLength2 = QPointF::dotProduct(ab, ab);
      if (dLength2 <= 0)
        continue;
      // t is the pointer's projection on the drawn span, clamped to its ends, so the distance is
      // to the segment and not to the unbounded line.
      const double t = std::clamp(QPointF::dotProduct(viewportPoint - a, ab) / dLength2, 0.0, 1.0);
      const QPointF nearest = a + t * ab;
      const double dDistance =
          std::hypot(viewportPoint.x() - nearest.x(), viewportPoint.y() - nearest.y());
      if (dDistance > dBest)
        continue;
      dBest = dDistance;
      // Which part: by where the point falls between the two ends.
      const QPointF from = m_pView->ImageToViewport({ends.m_dFromX, ends.m_dFromY});
      const QPointF to = m_pView->ImageToViewport({ends.m_dToX, ends.m_dToY});
      const QPointF ft = to - from;
      const double dEnds2 = QPointF::dotProduct(ft, ft);
      // s places the pointer between the two defining ends, 0 at From and 1 at To, and is 0.5 when
      // the ends coincide. With ends 200 screen pixels apart, s 0.1 grabs From and s 0.5 the
      // Middle. From is tested first, so when both ends lie within 12 pixels, From wins.
      const double s = dEnds2 > 0 ? QPointF::dotProduct(viewportPoint - from, ft) / dEnds2 : 0.5;
      const double dFromDistance =
          std::hypot(viewportPoint.x() - from.x(), viewportPoint.y() - from.y());
      const double dToDistance = std::hypot(viewportPoint.x() - to.x(), viewportPoint.y() - to.y());
      EPart part = EPart::Middle;
      if (s < 0.2 || dFromDistance <= 2 * GRAB_DISTANCE)
        part = EPart::From;
      else if (s > 0.8 || dToDistance <= 2 * GRAB_DISTANCE)
        part = EPart::To;
      best = CHit{side, kind, part};
    }
  }
  return best;
}

void CLineEditor::UpdateCursor(QPointF viewportPoint) {
  // During a drag the dragged line stays the hovered one, whatever lies under the pointer.
  const std::optional<CHit> hit =
      m_drag ? std::optional<CHit>(m_drag->m_hit) : HitTest(viewportPoint);
  // A repaint is needed only when the hovered line changes, since hovering thickens the line and
  // marks its ends.
  const bool bChanged = hit.has_value() != m_hover.has_value() ||
                        (hit && (hit->m_side != m_hover->m_side || hit->m_kind != m_hover->m_kind));
  m_hover = hit;
  if (!hit)
    m_pView->viewport()->unsetCursor();
  else if (hit->m_part != EPart::Middle)
    m_pView->viewport()->setCursor(Qt::CrossCursor);
  else
    m_pView->viewport()->setCursor(IsVerticalSide(hit->m_side) ? Qt::SizeHorCursor
                                                               : Qt::SizeVerCursor);
  if (bChanged)
    m_pView->viewport()->update();
}

void CLineEditor::DragTo(QPointF viewportPoint) {
  // Called only while m_drag holds a value.
  CDrag& drag = *m_drag;
  // A click, or the hand's tremble while clicking, is not a move: the line stays measured.
  if (!drag.m_bMoved && (viewportPoint - drag.m_pressViewport).manhattanLength() < CLICK_TOLERANCE)
    return;
  // The offset is measured from the press point each time and applied to m_start, so repeated
  // moves do not pile up rounding.
  const QPointF delta = m_pView->ViewportToImage(viewportPoint) - drag.m_startImage;
  const ESide side = drag.m_hit.m_side;
  // Only across the line: along it the line would not change.
  const double dAcross = IsVerticalSide(side) ? delta.x() : delta.y();
  const double dX = IsVerticalSide(side) ? dAcross : 0.0;
  const double dY = IsVerticalSide(side) ? 0.0 : dAcross;
  CHandLine line = drag.m_start;
  // Middle moves both ends, a parallel shift; From or To moves that end only, turning the line
  // about the other. On a vertical side, a Middle drag of 2.346 pixels moves both ends from x 100
  // to 102.35 after Round.
  if (drag.m_hit.m_part != EPart::To) {
    line.m_dFromX = Round(line.m_dFromX + dX);
    line.m_dFromY = Round(line.m_dFromY + dY);
  }
  if (drag.m_hit.m_part != EPart::From) {
    line.m_dToX = Round(line.m_dToX + dX);
    line.m_dToY = Round(line.m_dToY + dY);
  }
  // An offset that rounds to nothing before the first real move stores no edit.
  if (!drag.m_bMoved && line == drag.m_start)
    return;
  drag.m_bMoved = true;
  // The whole set of hand lines is copied from the settings, and only this side and kind are
  // replaced before it is handed back.
  CHandLines lines = m_pDocument->Settings().m_handLines;
  lines.At(side, drag.m_hit.m_kind) = line;
  m_pDocument->SetHandLines(lines);
}

void CLineEditor::CancelDrag() {
  if (!m_drag)
    return;
  // Copied out first, because reset destroys the drag that holds them.
  const CHandLines before = m_drag->m_before;
  const bool bMoved = m_drag->m_bMoved;
  m_drag.reset();
  // Lines are restored only when the drag wrote to the document; a press that never moved left
  // them untouched.
  if (bMoved && m_pDocument != nullptr)
    m_pDocument->SetHandLines(before);
}

bool CLineEditor::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (m_pView == nullptr)
    return false;
  // Keys come to the view itself, which a press gives focus; mouse events come to its viewport.
  if (pObject == m_pView && pEvent->type() == QEvent::KeyPress) {
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    // Escape is consumed only during a drag and is otherwise left to the view.
    if (pKey->key() == Qt::Key_Escape && m_drag) {
      CancelDrag();
      m_pView->viewport()->unsetCursor();
      return true;
    }
    // Ctrl+Y is tested besides the Redo sequence, as the platform's Redo need not include it. A
    // drag in progress is cancelled first, so undo and redo act on the lines as they stood before
    // it.
    if (pKey->matches(QKeySequence::Undo) || pKey->matches(QKeySequence::Redo) ||
        (pKey->key() == Qt::Key_Y && pKey->modifiers() == Qt::ControlModifier)) {
      if (m_drag)
        CancelDrag();
      if (m_pDocument == nullptr)
        return true;
      if (pKey->matches(QKeySequence::Undo))
        m_pDocument->Undo();
      else
        m_pDocument->Redo();
      return true;
    }
    return false;
  }
  if (pObject != m_pView->viewport())
    return false;
  switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
      auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      if (pMouse->button() != Qt::LeftButton)
        return false;
      // A press away from every line is passed on to the view.
      const std::optional<CHit> hit = HitTest(pMouse->position());
      if (!hit)
        return false;
      CDrag drag;
      drag.m_hit = *hit;
      drag.m_start = m_pDocument->EndsOf(hit->m_side, hit->m_kind);
      drag.m_startImage = m_pView->ViewportToImage(pMouse->position());
      drag.m_pressViewport = pMouse->position();
      drag.m_before = m_pDocument->Settings().m_handLines;
      m_drag = drag;
      // Focus lets the view receive Esc and the undo keys while dragging.
      m_pView->setFocus();
      return true;
    }
    case QEvent::MouseMove: {
      auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      // Moves with the left button held feed the drag; other moves only update the hover and
      // cursor, except while the middle button is held.
      if (m_drag && (pMouse->buttons() & Qt::LeftButton)) {
        DragTo(pMouse->position());
        return true;
      }
      if (!(pMouse->buttons() & Qt::MiddleButton))
        UpdateCursor(pMouse->position());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      if (pMouse->button() != Qt::LeftButton || !m_drag)
        return false;
      // The release point is applied first, so the line ends where the button came up.
      DragTo(pMouse->position());
      const CHandLines before = m_drag->m_before;
      m_drag.reset();
      // The lines as they stood before the drag go to CommitLines after m_drag is cleared.
      m_pDocument->CommitLines(before);
      // With the drag gone, the cursor and hover come from a fresh hit test.
      UpdateCursor(pMouse->position());
      return true;
    }
    case QEvent::Leave:
      // Leaving the viewport drops the hover unless a drag holds it.
      if (!m_drag && m_hover) {
        m_hover.reset();
        m_pView->viewport()->update();
      }
      return false;
    default:
      return false;
  }
}

void CLineEditor::SetFlagged(std::vector<CCheckLine> lines) {
  m_flagged = std::move(lines);
  if (m_pView != nullptr)
    m_pView->viewport()->update();
}

void CLineEditor::Paint(QPainter& painter) const {
  const CMeasurement* pMeasured = m_pDocument != nullptr ? m_pDocument->Measured() : nullptr;
  if (m_pView == nullptr || pMeasured == nullptr)
    return;
  const double dZoom = m_pView->Zoom();
  painter.setRenderHint(QPainter::Antialiasing, true);

  // The points the pass found, one screen pixel or one image pixel, whichever is larger.
  const double dDot = std::max(1.0, dZoom);
  // Dots for each side's frame and margin feature lines: at zoom 0.5 a dot is 1 screen pixel, at
  // zoom 4 it is 4, one image pixel.
  for (ESide side : kSides) {
    for (const CFeatureLine* pLine :
         {pMeasured->m_pFrame[side].get(), pMeasured->m_pMargin[side].get()}) {
      if (pLine == nullptr)
        continue;
      for (int i = 0; i < pLine->m_nCount; ++i) {
        const QPointF at =
            m_pView->ImageToViewport(QPointF(pLine->m_pPoints[i].m_nX, pLine->m_pPoints[i].m_nY));
        painter.fillRect(QRectF(at, QSizeF(dDot, dDot)), kPoint);
      }
    }
  }

  // Lines through pixel centres, as the saved image draws them.
  const QPointF half(0.5, 0.5);
  for (ESide side : kSides) {
    for (ELineKind kind : kPlaceable) {
      // A placed line is drawn even where the measurement has no fit; a measured one only when its
      // feature line has a defined fit, the frame line for Frame and the margin line for Edge.
      const bool bPlaced = m_pDocument->Settings().m_handLines.At(side, kind).has_value();
      const bool bHover = m_hover && m_hover->m_side == side && m_hover->m_kind == kind;
      const CHandLine ends = m_pDocument->EndsOf(side, kind);
      if (!bPlaced) {
        const CFeatureLine* pLine = kind == ELineKind::Frame ? pMeasured->m_pFrame[side].get()
                                                             : pMeasured->m_pMargin[side].get();
        if (pLine == nullptr || !pLine->m_bFitDefined)
          continue;
      }
      QPointF first, second;
      if (!SpanOfLine(ends, side, first, second))
        continue;
      // A placed line is never drawn as flagged: the hand replaces the doubted measurement.
      const bool bFlagged =
          !bPlaced && std::any_of(m_flagged.begin(), m_flagged.end(), [&](const CCheckLine& l) {
            return l.m_side == side && l.m_kind == kind;
          });
      // Widths are 1 for measured lines and 2 for placed or flagged ones, plus 1.5 when hovered,
      // so a hovered placed line is 3.5 screen pixels.
      QPen pen(bPlaced    ? kHandLine
               : bFlagged ? kFlaggedLine
                          : kMeasuredLine,
               (bPlaced || bFlagged ? 2.0 : 1.0) + (bHover ? 1.5 : 0.0));
      if (bFlagged)
        pen.setStyle(Qt::DashLine);
      // A cosmetic pen keeps these widths in screen pixels at any zoom.
      pen.setCosmetic(true);
      painter.setPen(pen);
      // The half-pixel offset is added in image coordinates before mapping, so on screen it grows
      // with the zoom.
      painter.drawLine(m_pView->ImageToViewport(first + half),
                       m_pView->ImageToViewport(second + half));
      if (bPlaced || bHover) {
        // The two ends a placed line is defined by.
        painter.setBrush(Qt::white);
        // Each end gets a white 7 by 7 screen-pixel square centred on it; the brush is cleared
        // afterwards so later drawing is unfilled.
        for (const QPointF end :
             {QPointF(ends.m_dFromX, ends.m_dFromY), QPointF(ends.m_dToX, ends.m_dToY)})
          painter.drawRect(
              QRectF(m_pView->ImageToViewport(end + half) - QPointF(3.5, 3.5), QSizeF(7, 7)));
        painter.setBrush(Qt::NoBrush);
      }
    }
  }
}
