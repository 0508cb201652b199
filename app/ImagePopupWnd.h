#pragma once
// A top-level window that shows one image. The placement mode decides its style and place:
// -1 a borderless picture at its own size centred on the image's size (the start-up
// picture), 1 centred near the top (results), 2 near the top right corner (the scan). The
// results and the scan are shown in a zoomable view, the window fitted to the screen's
// available area.

#include <QWidget>

#include <string>

class CStampImage;
class CZoomImageView;

class CImagePopupWnd : public QWidget {
  Q_OBJECT

public:
  // Stores the three; creates no window.
  CImagePopupWnd(CStampImage* pImage, const std::string& strTitle, int nMode);
  ~CImagePopupWnd() override;

  // False and nothing done when there is no image; otherwise styles, sizes and places the
  // window. The caller shows it.
  virtual bool CreatePopup();
  void SetImage(CStampImage* pImage, const std::string& strTitle, int nMode);
  void Refresh();

  // Top-left corner of a window by mode, from the screen, the window's outer size and the
  // image's size. Products with a fraction are truncated toward zero.
  static QPoint PlacePopup(int nMode, QSize screen, QSize window, QSize image);
  // Width of the edge drawn around the image: the dialog frame of mode -1, else the sunken
  // client edge.
  static int EdgeWidth(int nMode) { return nMode == -1 ? 3 : 2; }
  // Inner size of a zoomable window: the image at the largest zoom up to 1:1 that keeps the
  // window, with its edge and the window manager's frame, inside the available area.
  static QSize FitClientSize(QSize image, QSize available, QMargins frame, int nEdge);
  // A window's top-left corner moved as little as needed to keep it inside an area.
  static QPoint KeepInside(QPoint at, QSize window, QRect area);

  // The zoomable view of modes 1 and 2, null for the start-up picture.
  CZoomImageView* ZoomView() const { return m_pZoomView; }

  CStampImage* m_pImage = nullptr;  // not owned
  int m_nWinWidth = 0;
  int m_nWinHeight = 0;
  std::string m_strTitle;
  int m_nMode = 0;

signals:
  // The user closed the window although it has no close box; the owner lets go of it.
  void Closed(CImagePopupWnd* pWnd);

protected:
  CZoomImageView* m_pZoomView = nullptr;

  void paintEvent(QPaintEvent* pEvent) override;  // OnPaint
  void closeEvent(QCloseEvent* pEvent) override;
};
