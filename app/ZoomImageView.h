#pragma once
// An image shown at a zoom factor with scroll bars: Ctrl + wheel and + / - zoom about the
// pointer, Ctrl+0 fits the image to the window, Ctrl+1 shows it pixel for pixel, dragging
// with the middle button pans. An overlay is painted over the image in viewport coordinates,
// so its lines stay one screen pixel wide at every zoom.
//
// The image is scaled once per zoom factor (smoothly below 1:1, by whole pixels above), not
// on every paint.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>

#include <functional>
#include <vector>

class CZoomImageView : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr double MIN_ZOOM = 1.0 / 32;
  static constexpr double MAX_ZOOM = 32;
  static constexpr double ZOOM_STEP = 1.25;  // one wheel notch or one key press

  explicit CZoomImageView(QWidget* pParent = nullptr);

  // Keeps the zoom mode: a fitted view fits the new image.
  void SetImage(const QImage& image);
  const QImage& Image() const { return m_image; }

  double Zoom() const { return m_dZoom; }
  bool IsFitted() const { return m_bFitted; }
  void FitToWindow();
  void ActualSize();
  // Zooms keeping the image point under the viewport point where it is.
  void SetZoom(double dZoom, QPointF anchor);
  void SetZoom(double dZoom) {
    SetZoom(dZoom, QPointF(viewport()->width(), viewport()->height()) / 2);
  }
  // One step in or out about the pointer when it is over the image, else about the middle.
  void ZoomIn();
  void ZoomOut();

  // The largest zoom, at most 1, at which an image fits an area.
  static double FitZoom(QSize image, QSize area, bool bEnlarge = false);

  // Image pixel coordinates (0,0 the top-left corner of the top-left pixel) and viewport
  // coordinates.
  QPointF ImageToViewport(QPointF point) const;
  QPointF ViewportToImage(QPointF point) const;

  // Painted over the image in viewport coordinates, clipped to the viewport.
  std::function<void(QPainter&)> m_paintOverlay;
  // Image pixels marked with a ring of the same screen size at every zoom (the holes of the
  // perforations), so that they show on a large scan fitted to its window.
  void SetPointMarks(std::vector<QPoint> points);
  const std::vector<QPoint>& PointMarks() const { return m_marks; }
  static constexpr int MARK_RADIUS = 4;

signals:
  void ZoomChanged(double dZoom);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void scrollContentsBy(int nDx, int nDy) override;
  QSize sizeHint() const override;

private:
  QSize ScaledSize() const;
  QPointF Offset() const;  // where the image's corner stands in the viewport
  void UpdateScrollBars();
  void Rescale();
  QPointF PointerOrMiddle() const;

  std::vector<QPoint> m_marks;
  QImage m_image;
  QImage m_scaled;  // m_image at m_dZoom when below 1:1
  double m_dZoom = 1;
  bool m_bFitted = true;
  bool m_bPanning = false;
  QPoint m_panStart;
  QPoint m_scrollStart;
};
