#pragma once
// A top-level window that shows one image. The placement mode decides its style and place:
// -1 a borderless picture at its own size centred on the image's size (the start-up
// picture); 1 (results) and 2 (the scan) are ordinary windows that can be moved, resized and
// closed, each with a zoomable view, placed side by side right of the main window (results
// nearer the form) and never larger than the screen's available area, frame included. A
// place the user gave a window is remembered in a settings file and used again.

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

class CStampImage;
class CZoomImageView;

class CImagePopupWnd : public QWidget {
  Q_OBJECT

public:
  // Stores the three; creates no window.
  CImagePopupWnd(CStampImage* pImage, const std::string& strTitle, int nMode);
  // Remembers the place the user gave the window.
  ~CImagePopupWnd() override;

  // Where a window of mode 1 or 2 goes, given before CreatePopup.
  struct CPlace {
    QRect m_mainFrame;  // the main window's outer rectangle; empty: none to keep clear of
    // The window manager's frame, as around the main window; used until this window's own
    // frame is known.
    QMargins m_frame;
    QString m_strPlacesFile;  // settings file of remembered places; empty: none remembered
    QString m_strKey;         // this window's name in it
  };
  void SetPlace(const CPlace& place) { m_place = place; }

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
  // The outer rectangle a window of mode 1 or 2 is fitted into: the available area right of
  // the main window split in two, results first; the whole available area split so when
  // less than MIN_SLOT_WIDTH per window is left beside the main window.
  static QRect PopupSlot(int nMode, QRect available, QRect mainFrame);
  static constexpr int MIN_SLOT_WIDTH = 260;
  static constexpr int SLOT_GAP = 4;

  // The window manager's frame around this window: its own once known, else the main
  // window's, else a title bar's height.
  QMargins FrameMargins() const;

  // The zoomable view of modes 1 and 2, null for the start-up picture.
  CZoomImageView* ZoomView() const { return m_pZoomView; }

  CStampImage* m_pImage = nullptr;  // not owned
  int m_nWinWidth = 0;
  int m_nWinHeight = 0;
  std::string m_strTitle;
  int m_nMode = 0;

signals:
  // The user closed the window; the owner lets go of it.
  void Closed(CImagePopupWnd* pWnd);

protected:
  CZoomImageView* m_pZoomView = nullptr;

  void paintEvent(QPaintEvent* pEvent) override;  // OnPaint
  void closeEvent(QCloseEvent* pEvent) override;
  void moveEvent(QMoveEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

private:
  // The remembered outer rectangle of this window, kept inside the area; empty when none.
  QRect RememberedPlace(QRect available) const;
  void RememberPlace();
  // Moves the window back inside the available area once its frame is known.
  void KeepOnScreen();
  void NoticeUserPlace();

  CPlace m_place;
  QRect m_placed;  // the outer rectangle the window was given
  bool m_bUserPlaced = false;
};
