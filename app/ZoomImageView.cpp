/*
 * A scroll area that paints one QImage at m_dZoom, its scroll bars covering the part of the scaled
 * image beyond the viewport. Offset links image and viewport coordinates: it centres an image
 * smaller than the viewport and otherwise subtracts the scroll values. The coordinate mappings,
 * painting and SetZoom's anchoring all go through Offset. Each zoom change runs Rescale, then
 * UpdateScrollBars, then a repaint. m_bFitted marks the fitted mode, in which SetImage and
 * resizeEvent fit again; SetZoom leaves that mode.
 */
#include "app/ZoomImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

CZoomImageView::CZoomImageView(QWidget* pParent) : QAbstractScrollArea(pParent) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
}

QSize CZoomImageView::sizeHint() const { return ScaledSize(); }

// An empty image or area gives 1. Without bEnlarge the result is capped at 1. Example: 4000 x 3000
// in 800 x 800 gives min(0.2, 0.267) = 0.2.
double CZoomImageView::FitZoom(QSize image, QSize area, bool bEnlarge) {
  if (image.isEmpty() || area.isEmpty())
    return 1;
  const double dZoom = std::min(static_cast<double>(area.width()) / image.width(),
                                static_cast<double>(area.height()) / image.height());
  // The clamp comes after the cap, so an image needing less than MIN_ZOOM stays larger than the
  // area.
  return std::clamp(bEnlarge ? dZoom : std::min(dZoom, 1.0), MIN_ZOOM, MAX_ZOOM);
}

void CZoomImageView::SetImage(const QImage& image) {
  m_image = image;
  if (m_bFitted)
    m_dZoom = FitZoom(m_image.size(), viewport()->size(), true);
  Rescale();
  UpdateScrollBars();
  viewport()->update();
}

// The 1e-9 keeps a product such as 0.2 * 4000, which may come out just below 800 in floating
// point, from flooring to 799.
QSize CZoomImageView::ScaledSize() const {
  // Floor, so that a fitted image never needs a scroll bar.
  return QSize(static_cast<int>(m_image.width() * m_dZoom + 1e-9),
               static_cast<int>(m_image.height() * m_dZoom + 1e-9));
}

QPointF CZoomImageView::Offset() const {
  const QSize scaled = ScaledSize();
  const QSize area = viewport()->size();
  // Integer division: an odd gap leaves the spare pixel on the right or bottom, so 801 - 800 gives
  // an offset of 0.
  const double dX = scaled.width() < area.width() ? (area.width() - scaled.width()) / 2
                                                  : -horizontalScrollBar()->value();
  const double dY = scaled.height() < area.height() ? (area.height() - scaled.height()) / 2
                                                    : -verticalScrollBar()->value();
  return QPointF(dX, dY);
}

// Example: at zoom 2 with offset (10, 0), image point (5, 5) maps to viewport point (20, 10).
QPointF CZoomImageView::ImageToViewport(QPointF point) const { return point * m_dZoom + Offset(); }

QPointF CZoomImageView::ViewportToImage(QPointF point) const {
  return (point - Offset()) / m_dZoom;
}

void CZoomImageView::UpdateScrollBars() {
  const QSize scaled = ScaledSize();
  const QSize area = viewport()->size();
  // When the image fits, the range is 0..0, and the scroll bar clamps its value to 0, which Offset
  // then ignores in favour of centring.
  horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  horizontalScrollBar()->setSingleStep(std::max(1, area.width() / 20));
  verticalScrollBar()->setRange(0, std::max(0, scaled.height() - area.height()));
  verticalScrollBar()->setPageStep(area.height());
  verticalScrollBar()->setSingleStep(std::max(1, area.height() / 20));
}

// m_scaled stays null from exactly 1:1 upwards and for a null image; paintEvent uses that to
// choose between the cached copy and drawing pixel blocks from m_image.
void CZoomImageView::Rescale() {
  // Above 1:1 each image pixel becomes a block of screen pixels, drawn straight from the image.
  if (m_dZoom >= 1 || m_image.isNull())
    m_scaled = QImage();
  else
    m_scaled = m_image.scaled(ScaledSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CZoomImageView::SetZoom(double dZoom, QPointF anchor) {
  dZoom = std::clamp(dZoom, MIN_ZOOM, MAX_ZOOM);
  // Read before m_dZoom changes: ViewportToImage must use the old zoom and the old scroll values.
  const QPointF imagePoint = ViewportToImage(anchor);
  m_dZoom = dZoom;
  m_bFitted = false;
  Rescale();
  // The ranges must grow first, or the setValue calls below would be clamped to the old ranges.
  UpdateScrollBars();
  // The image point under the anchor stays there.
  const QPointF scaledPoint = imagePoint * m_dZoom;
  // Example: image x 100 under anchor x 50 at zoom 2 gives a value of 150. If the scaled image is
  // narrower than the viewport, the range is 0 and Offset centres it instead, so the anchor is not
  // kept.
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(scaledPoint.x() - anchor.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(scaledPoint.y() - anchor.y())));
  viewport()->update();
  // Emitted even when the clamp left the zoom unchanged.
  emit ZoomChanged(m_dZoom);
}

void CZoomImageView::FitToWindow() {
  // Always with bEnlarge, so a small image is enlarged to fill the window.
  m_dZoom = FitZoom(m_image.size(), viewport()->size(), true);
  m_bFitted = true;
  Rescale();
  UpdateScrollBars();
  viewport()->update();
  emit ZoomChanged(m_dZoom);
}

void CZoomImageView::ActualSize() { SetZoom(1.0, PointerOrMiddle()); }

QPointF CZoomImageView::PointerOrMiddle() const {
  // A pointer outside the viewport falls back to its middle.
  const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
  if (viewport()->rect().contains(pointer))
    return pointer;
  return QPointF(viewport()->width(), viewport()->height()) / 2;
}

void CZoomImageView::ZoomIn() { SetZoom(m_dZoom * ZOOM_STEP, PointerOrMiddle()); }

void CZoomImageView::ZoomOut() { SetZoom(m_dZoom / ZOOM_STEP, PointerOrMiddle()); }

void CZoomImageView::paintEvent(QPaintEvent* pEvent) {
  QPainter painter(viewport());
  // The viewport is set to WA_OpaquePaintEvent, so its background is not erased; this fill covers
  // every pixel the image leaves.
  painter.fillRect(pEvent->rect(), palette().color(QPalette::Dark));
  if (!m_image.isNull()) {
    const QPointF offset = Offset();
    if (!m_scaled.isNull()) {
      painter.drawImage(offset, m_scaled);
    } else {
      // Only the visible pixels, each a block: no smoothing above 1:1.
      const QRectF visible = QRectF(ViewportToImage(pEvent->rect().topLeft()),
                                    ViewportToImage(pEvent->rect().bottomRight() + QPoint(1, 1)))
                                 .intersected(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
      // floor and ceil take in partly visible pixels, and the -1 turns the far edge into QRect's
      // inclusive corner: x from 10.3 to 20.7 gives pixels 10 to 20.
      const QRect source(QPoint(static_cast<int>(std::floor(visible.left())),
                                static_cast<int>(std::floor(visible.top()))),
                         QPoint(static_cast<int>(std::ceil(visible.right())) - 1,
                                static_cast<int>(std::ceil(visible.bottom())) - 1));
      if (!source.isEmpty()) {
        // Starting from the whole-pixel top-left keeps each block on the same grid as
        // ImageToViewport.
        const QRectF target(ImageToViewport(source.topLeft()), QSizeF(source.size()) * m_dZoom);
        painter.drawImage(target, m_image, source);
      }
    }
  }
  if (m_paintOverlay) {
    // The overlay comes after the image and before the rings, so the rings are drawn over it.
    painter.setClipRect(viewport()->rect());
    m_paintOverlay(painter);
  }
  if (!m_marks.empty()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Grown by 8 so that a ring whose centre lies just outside the viewport is still drawn in
    // part.
    const QRectF area = QRectF(viewport()->rect()).adjusted(-8, -8, 8, 8);
    // A light ring under a dark one: seen on black paper and on white.
    for (const auto& [color, dWidth] :
         {std::pair{QColor(255, 255, 255), 3.5}, std::pair{QColor(255, 20, 0), 1.8}}) {
      painter.setPen(QPen(color, dWidth));
      for (const QPoint& point : m_marks) {
        // The 0.5 centres the ring on the pixel rather than on its corner.
        const QPointF at = ImageToViewport(QPointF(point) + QPointF(0.5, 0.5));
        if (area.contains(at))
          painter.drawEllipse(at, MARK_RADIUS, MARK_RADIUS);
      }
    }
  }
}

void CZoomImageView::SetPointMarks(std::vector<QPoint> points) {
  m_marks = std::move(points);
  viewport()->update();
}

void CZoomImageView::resizeEvent(QResizeEvent* pEvent) {
  QAbstractScrollArea::resizeEvent(pEvent);
  // Outside the fitted mode a resize keeps the zoom and only changes the scroll ranges.
  if (m_bFitted) {
    m_dZoom = FitZoom(m_image.size(), viewport()->size(), true);
    Rescale();
  }
  UpdateScrollBars();
}

void CZoomImageView::wheelEvent(QWheelEvent* pEvent) {
  if (!(pEvent->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(pEvent);
    return;
  }
  const int nDelta = pEvent->angleDelta().y();
  if (nDelta == 0)
    return;
  // Qt gives 120 per wheel notch, so one notch multiplies the zoom by ZOOM_STEP, and finer wheels
  // by fractional powers of it.
  const double dFactor = std::pow(ZOOM_STEP, nDelta / 120.0);
  SetZoom(m_dZoom * dFactor, pEvent->position());
  pEvent->accept();
}

void CZoomImageView::keyPressEvent(QKeyEvent* pEvent) {
  const bool bCtrl = pEvent->modifiers() & Qt::ControlModifier;
  switch (pEvent->key()) {
    case Qt::Key_Plus:
    // Key_Equal also zooms in, so the '+' key works without Shift.
    case Qt::Key_Equal:
      ZoomIn();
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    case Qt::Key_0:
      if (bCtrl) {
        FitToWindow();
        return;
      }
      break;
    case Qt::Key_1:
      if (bCtrl) {
        ActualSize();
        return;
      }
      break;
    default:
      break;
  }
  // Keys not handled here, plain 0 and 1 included, go to the base class, which scrolls on arrow
  // keys.
  QAbstractScrollArea::keyPressEvent(pEvent);
}

void CZoomImageView::mousePressEvent(QMouseEvent* pEvent) {
  if (pEvent->button() == Qt::MiddleButton) {
    m_bPanning = true;
    m_panStart = pEvent->position().toPoint();
    // Moves are measured against these start values, so rounding does not add up while dragging.
    m_scrollStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
    pEvent->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(pEvent);
}

void CZoomImageView::mouseMoveEvent(QMouseEvent* pEvent) {
  if (m_bPanning) {
    const QPoint delta = pEvent->position().toPoint() - m_panStart;
    // Dragging right lowers the value, so the image follows the pointer.
    horizontalScrollBar()->setValue(m_scrollStart.x() - delta.x());
    verticalScrollBar()->setValue(m_scrollStart.y() - delta.y());
    pEvent->accept();
    return;
  }
  QAbstractScrollArea::mouseMoveEvent(pEvent);
}

void CZoomImageView::mouseReleaseEvent(QMouseEvent* pEvent) {
  // Releases of other buttons during a pan go to the base class.
  if (m_bPanning && pEvent->button() == Qt::MiddleButton) {
    m_bPanning = false;
    viewport()->unsetCursor();
    pEvent->accept();
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(pEvent);
}

// Repaints the whole viewport instead of moving pixels, since paintEvent reads the scroll values
// through Offset.
void CZoomImageView::scrollContentsBy(int, int) { viewport()->update(); }
