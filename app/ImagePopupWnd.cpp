#include "app/ImagePopupWnd.h"

#include "app/ImageAdapter.h"
#include "app/ZoomImageView.h"
#include "image/StampImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>

CImagePopupWnd::CImagePopupWnd(CStampImage* pImage, const std::string& strTitle, int nMode)
    : QWidget(nullptr), m_pImage(pImage), m_strTitle(strTitle), m_nMode(nMode) {
  // The picture covers the whole window; there is nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Closing the main window ends the program whatever image windows are open.
  setAttribute(Qt::WA_QuitOnClose, false);
}

CImagePopupWnd::~CImagePopupWnd() = default;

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

QSize CImagePopupWnd::FitClientSize(QSize image, QSize available, QMargins frame, int nEdge) {
  const QSize room(available.width() - frame.left() - frame.right() - 2 * nEdge,
                   available.height() - frame.top() - frame.bottom() - 2 * nEdge);
  const double dZoom = CZoomImageView::FitZoom(image, room.expandedTo(QSize(1, 1)));
  const QSize shown(std::max(1, static_cast<int>(image.width() * dZoom + 1e-9)),
                    std::max(1, static_cast<int>(image.height() * dZoom + 1e-9)));
  return shown + QSize(2 * nEdge, 2 * nEdge);
}

QPoint CImagePopupWnd::KeepInside(QPoint at, QSize window, QRect area) {
  const int nX =
      std::max(area.left(), std::min(at.x(), area.left() + area.width() - window.width()));
  const int nY =
      std::max(area.top(), std::min(at.y(), area.top() + area.height() - window.height()));
  return QPoint(nX, nY);
}

bool CImagePopupWnd::CreatePopup() {
  if (m_pImage == nullptr)
    return false;
  if (m_nMode == -1)
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  else  // a caption and nothing else: no system menu, no close box, no sizing border
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  const QScreen* pScreen = QGuiApplication::primaryScreen();
  const QRect screen = pScreen != nullptr ? pScreen->geometry() : QRect(0, 0, 1024, 768);

  const int nEdge = EdgeWidth(m_nMode);
  const QSize image(m_pImage->GetWidth(), m_pImage->GetHeight());
  QSize client(image.width() + 2 * nEdge, image.height() + 2 * nEdge);
  setFixedSize(client);
  // The window manager's frame is known once the native window exists; without a window
  // manager (or before it has framed the window) it is empty.
  create();
  const QMargins frame =
      (m_nMode == -1 || windowHandle() == nullptr) ? QMargins() : windowHandle()->frameMargins();
  const bool bZoomable = m_nMode == 1 || m_nMode == 2;
  const QRect available = pScreen != nullptr ? pScreen->availableGeometry() : screen;
  if (bZoomable) {
    client = FitClientSize(image, available.size(), frame, nEdge);
    setFixedSize(client);
    if (m_pZoomView == nullptr) {
      m_pZoomView = new CZoomImageView(this);
      m_pZoomView->SetImage(StampImageToQImage(*m_pImage));
    }
    m_pZoomView->setGeometry(rect().adjusted(nEdge, nEdge, -nEdge, -nEdge));
    m_pZoomView->FitToWindow();
    setFocusProxy(m_pZoomView);
  }
  m_nWinWidth = client.width() + frame.left() + frame.right();
  m_nWinHeight = client.height() + frame.top() + frame.bottom();

  if (m_nMode != 1 && m_nMode != 2)
    m_strTitle.clear();
  setWindowTitle(QString::fromStdString(m_strTitle));
  QPoint at = screen.topLeft() +
              PlacePopup(m_nMode, screen.size(), QSize(m_nWinWidth, m_nWinHeight), image);
  // A window that fits the available area stays inside it (clear of panels and docks).
  if (bZoomable)
    at = KeepInside(at, QSize(m_nWinWidth, m_nWinHeight), available);
  move(at);
  return true;
}

void CImagePopupWnd::SetImage(CStampImage* pImage, const std::string& strTitle, int nMode) {
  m_pImage = pImage;
  m_strTitle = strTitle;
  m_nMode = nMode;
  setWindowTitle(QString::fromStdString(m_strTitle));
  Refresh();
}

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

void CImagePopupWnd::closeEvent(QCloseEvent* pEvent) {
  pEvent->accept();
  emit Closed(this);
}
