/*
 * A top-level image window whose style and place follow its mode. CreatePopup must run before it
 * is shown: it picks the frame style; for modes 1 and 2 it takes a remembered rectangle or a slot
 * beside the main window, fits the client to it and puts a CZoomImageView inside the edge; other
 * modes get a fixed size centred by the image's size. After showing, timers pull the window back
 * inside the screen once its real frame is known. Spontaneous moves or resizes mark the place as
 * the user's; closing or destruction then writes it to the settings file, which RememberedPlace
 * reads next time.
 */
#include "app/ImagePopupWnd.h"

#include "app/ImageAdapter.h"
#include "app/ZoomImageView.h"
#include "image/StampImage.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>

// No parent, so the widget is a top-level window.
CImagePopupWnd::CImagePopupWnd(CStampImage* pImage, const std::string& strTitle, int nMode)
    : QWidget(nullptr), m_pImage(pImage), m_strTitle(strTitle), m_nMode(nMode) {
  // The picture covers the whole window; there is nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Closing the main window ends the program whatever image windows are open.
  setAttribute(Qt::WA_QuitOnClose, false);
}

// Closing also remembers; destruction covers windows deleted without a close event.
CImagePopupWnd::~CImagePopupWnd() { RememberPlace(); }

// Mode 1 on a 1920 by 1080 screen with a 600 by 400 window: left 660, top 340; a 1600-wide window
// would get left 160, raised to 480. Mode 2 there: left 1872 - 600 = 1272, top 27. Other modes
// centre by the image's size, not the window's.
QPoint CImagePopupWnd::PlacePopup(int nMode, QSize screen, QSize window, QSize image) {
  const int nScreenW = screen.width(), nScreenH = screen.height();
  int nLeft = 0, nTop = 0;
  if (nMode == 1) {
    nLeft = static_cast<int>((nScreenW - window.width()) * 0.5);
    if (nLeft < static_cast<int>(nScreenW * 0.25))
      nLeft = static_cast<int>(nScreenW * 0.25);
    nTop = static_cast<int>((nScreenH - window.height()) * 0.5);
    if (nScreenH * 0.05 > nTop)
      nTop = nScreenH / 20;
  } else if (nMode == 2) {
    nLeft = static_cast<int>(nScreenW * 0.975 - window.width());
    nTop = static_cast<int>(nScreenH * 0.025);
  } else {
    nLeft = (nScreenW - image.width()) / 2;
    nTop = (nScreenH - image.height()) / 2;
  }
  return QPoint(nLeft, nTop);
}

// The room left after the frame and both edges is at least 1 by 1 so the zoom is never taken over
// an empty size; the 1e-9 keeps a product that should be whole from truncating one pixel short.
QSize CImagePopupWnd::FitClientSize(QSize image, QSize available, QMargins frame, int nEdge) {
  const QSize room(available.width() - frame.left() - frame.right() - 2 * nEdge,
                   available.height() - frame.top() - frame.bottom() - 2 * nEdge);
  const double dZoom = CZoomImageView::FitZoom(image, room.expandedTo(QSize(1, 1)));
  const QSize shown(std::max(1, static_cast<int>(image.width() * dZoom + 1e-9)),
                    std::max(1, static_cast<int>(image.height() * dZoom + 1e-9)));
  return shown + QSize(2 * nEdge, 2 * nEdge);
}

// The lower bound is applied last, so a window larger than the area is pinned to its left or top
// edge. Area 0 to 1920, window 600, x 1500: moved to 1320.
QPoint CImagePopupWnd::KeepInside(QPoint at, QSize window, QRect area) {
  const int nX =
      std::max(area.left(), std::min(at.x(), area.left() + area.width() - window.width()));
  const int nY =
      std::max(area.top(), std::min(at.y(), area.top() + area.height() - window.height()));
  return QPoint(nX, nY);
}

// QRect::right() is the last column, hence the + 1. Available 1920 wide from 0, main window's
// right 799: beside = 804, 1116 left is at least 520, so the slot starts at 804; results get 558
// from 804, the scan 558 from 1362. With the main window's right at 1500 only 415 is left, so the
// whole screen is split.
QRect CImagePopupWnd::PopupSlot(int nMode, QRect available, QRect mainFrame) {
  int nLeft = available.left();
  if (!mainFrame.isEmpty()) {
    const int nBeside = mainFrame.right() + 1 + SLOT_GAP;
    if (available.right() + 1 - nBeside >= 2 * MIN_SLOT_WIDTH)
      nLeft = std::max(nLeft, nBeside);
  }
  const int nWidth = available.right() + 1 - nLeft;
  const int nFirst = nWidth / 2;
  if (nMode == 2)
    return QRect(nLeft + nFirst, available.top(), nWidth - nFirst, available.height());
  return QRect(nLeft, available.top(), nFirst, available.height());
}

QMargins CImagePopupWnd::FrameMargins() const {
  // Known once the window manager has framed the window; until then, the main window's.
  const QMargins own = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  if (!own.isNull())
    return own;
  // Before any window is framed: a title bar's height, so that it is never above the screen.
  return m_place.m_frame.isNull() ? QMargins(4, 30, 4, 4) : m_place.m_frame;
}

bool CImagePopupWnd::CreatePopup() {
  if (m_pImage == nullptr)
    return false;
  const bool bZoomable = m_nMode == 1 || m_nMode == 2;
  // The start-up picture has no title bar or frame; the other modes are ordinary windows.
  if (m_nMode == -1)
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  else
    setWindowFlags(Qt::Window);

  // Without a primary screen, a 1024 by 768 screen is assumed.
  const QScreen* pScreen = QGuiApplication::primaryScreen();
  const QRect screen = pScreen != nullptr ? pScreen->geometry() : QRect(0, 0, 1024, 768);
  const QRect available = pScreen != nullptr ? pScreen->availableGeometry() : screen;

  const int nEdge = EdgeWidth(m_nMode);
  const QSize image(m_pImage->GetWidth(), m_pImage->GetHeight());
  QSize client(image.width() + 2 * nEdge, image.height() + 2 * nEdge);
  if (!bZoomable)
    setFixedSize(client);
  // Creating the native window first lets FrameMargins read its handle.
  create();
  const QMargins frame = bZoomable ? FrameMargins() : QMargins();
  QPoint at;
  if (bZoomable) {
    // A remembered rectangle wins over the computed slot.
    const QRect remembered = RememberedPlace(available);
    const QRect slot =
        remembered.isEmpty() ? PopupSlot(m_nMode, available, m_place.m_mainFrame) : remembered;
    client = FitClientSize(image, slot.size(), frame, nEdge);
    // A window can be made as small as a thumbnail, never larger than the area.
    setMinimumSize(QSize(120, 90).boundedTo(client));
    setMaximumSize(QSize(available.width() - frame.left() - frame.right(),
                         available.height() - frame.top() - frame.bottom()));
    resize(client);
    // The view is made once; a later CreatePopup resizes and refits it.
    if (m_pZoomView == nullptr) {
      m_pZoomView = new CZoomImageView(this);
      m_pZoomView->SetImage(StampImageToQImage(*m_pImage));
    }
    m_pZoomView->setGeometry(rect().adjusted(nEdge, nEdge, -nEdge, -nEdge));
    m_pZoomView->FitToWindow();
    setFocusProxy(m_pZoomView);
    at = slot.topLeft();
  }
  // The outer size, frame included, used for placing and for noticing moves by the user.
  m_nWinWidth = client.width() + frame.left() + frame.right();
  m_nWinHeight = client.height() + frame.top() + frame.bottom();

  if (!bZoomable) {
    m_strTitle.clear();
    at = screen.topLeft() +
         PlacePopup(m_nMode, screen.size(), QSize(m_nWinWidth, m_nWinHeight), image);
  }
  setWindowTitle(QString::fromStdString(m_strTitle));
  if (bZoomable) {
    // The whole window, title bar included, stays inside the available area. The inside is
    // placed, as the frame may not be known to the toolkit before the window is shown.
    at = KeepInside(at, QSize(m_nWinWidth, m_nWinHeight), available);
    // Kept as the outer rectangle given, which NoticeUserPlace compares against.
    m_placed = QRect(at, QSize(m_nWinWidth, m_nWinHeight));
    setGeometry(QRect(at + QPoint(frame.left(), frame.top()), client));
    return true;
  }
  move(at);
  return true;
}

// A stored rectangle under 60 pixels in either direction counts as none; a larger one is shrunk to
// the area and moved inside it.
QRect CImagePopupWnd::RememberedPlace(QRect available) const {
  if (m_place.m_strPlacesFile.isEmpty() || m_place.m_strKey.isEmpty())
    return QRect();
  const QSettings settings(m_place.m_strPlacesFile, QSettings::IniFormat);
  const QRect place = settings.value("windows/" + m_place.m_strKey).toRect();
  if (place.width() < 60 || place.height() < 60)
    return QRect();
  const QSize size = place.size().boundedTo(available.size());
  return QRect(KeepInside(place.topLeft(), size, available), size);
}

void CImagePopupWnd::RememberPlace() {
  // Only a place the user chose is stored; the computed one is worked out again each time.
  if (!m_bUserPlaced || m_place.m_strPlacesFile.isEmpty() || m_place.m_strKey.isEmpty())
    return;
  QSettings settings(m_place.m_strPlacesFile, QSettings::IniFormat);
  settings.setValue("windows/" + m_place.m_strKey, geometry().marginsAdded(FrameMargins()));
}

void CImagePopupWnd::NoticeUserPlace() {
  // The window manager shifts a new window by its frame; anything more is the user's doing.
  if (!isVisible() || m_placed.isEmpty() || m_bUserPlaced)
    return;
  const QRect now = geometry().marginsAdded(FrameMargins());
  const QMargins frame = FrameMargins();
  // With a frame of (4, 30, 4, 4) the slack is 32 pixels; once set, the flag stays for this
  // window.
  const int nSlack = 2 + std::max(frame.top(), frame.left());
  if (std::abs(now.x() - m_placed.x()) > nSlack || std::abs(now.y() - m_placed.y()) > nSlack ||
      std::abs(now.width() - m_placed.width()) > nSlack ||
      std::abs(now.height() - m_placed.height()) > nSlack)
    m_bUserPlaced = true;
}

void CImagePopupWnd::KeepOnScreen() {
  const QScreen* pScreen = screen();
  if (pScreen == nullptr || !isVisible())
    return;
  const QRect available = pScreen->availableGeometry();
  const QMargins frame = FrameMargins();
  const QRect outer = geometry().marginsAdded(frame);
  const QPoint inside = KeepInside(outer.topLeft(), outer.size(), available);
  // Only the position changes; the size is kept.
  if (inside != outer.topLeft())
    setGeometry(QRect(inside + QPoint(frame.left(), frame.top()), size()));
}

void CImagePopupWnd::showEvent(QShowEvent* pEvent) {
  QWidget::showEvent(pEvent);
  if (m_nMode == 1 || m_nMode == 2)
    // The real frame is known only after the window manager has framed the window, later on
    // a busy machine.
    for (const int nMs : {300, 1500})
      QTimer::singleShot(nMs, this, [this] { KeepOnScreen(); });
}

void CImagePopupWnd::moveEvent(QMoveEvent* pEvent) {
  QWidget::moveEvent(pEvent);
  // Only moves from the window system count; the program's own setGeometry calls do not.
  if (pEvent->spontaneous())
    NoticeUserPlace();
}

void CImagePopupWnd::resizeEvent(QResizeEvent* pEvent) {
  QWidget::resizeEvent(pEvent);
  const int nEdge = EdgeWidth(m_nMode);
  if (m_pZoomView != nullptr)
    m_pZoomView->setGeometry(rect().adjusted(nEdge, nEdge, -nEdge, -nEdge));
  if (pEvent->spontaneous())
    NoticeUserPlace();
}

void CImagePopupWnd::SetImage(CStampImage* pImage, const std::string& strTitle, int nMode) {
  m_pImage = pImage;
  m_strTitle = strTitle;
  m_nMode = nMode;
  setWindowTitle(QString::fromStdString(m_strTitle));
  Refresh();
}

// The view holds its own converted copy, so the block is converted again to show changes.
void CImagePopupWnd::Refresh() {
  if (m_pZoomView != nullptr && m_pImage != nullptr)
    m_pZoomView->SetImage(StampImageToQImage(*m_pImage));
  repaint();
}

void CImagePopupWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The edge: a raised dialog frame for the borderless picture, a sunken client edge else.
  if (m_nMode == -1) {
    qDrawWinPanel(&painter, rect(), palette(), false);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  } else {
    qDrawWinPanel(&painter, rect(), palette(), true);
  }
  const int nEdge = EdgeWidth(m_nMode);
  // With a zoom view only the edge is painted here.
  if (m_pZoomView != nullptr)
    return;  // the view paints the image
  painter.fillRect(rect().adjusted(nEdge, nEdge, -nEdge, -nEdge),
                   palette().color(QPalette::Window));
  if (m_pImage == nullptr)
    return;
  painter.translate(nEdge, nEdge);
  CQtDrawSurface surface(painter);
  m_pImage->Realize(&surface);
  m_pImage->Draw(&surface, -1, -1);
}

// The place is stored before the owner, told by Closed, lets the window go.
void CImagePopupWnd::closeEvent(QCloseEvent* pEvent) {
  RememberPlace();
  pEvent->accept();
  emit Closed(this);
}
