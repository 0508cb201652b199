/*
 * Shows one scanned page in a CZoomImageView with a numbered box over each stamp, and turns a left
 * click inside a box into StampClicked with that stamp's index. SetPage swaps the image, marks and
 * title and clears the current stamp; SetMarks and SetCurrent change only what is drawn. The click
 * test and the paint overlay both map through the view between viewport and image coordinates, so
 * boxes and clicks follow zoom and scroll.
 */
#include "app/PageWnd.h"

#include "app/ZoomImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor MARK_COLOUR(0, 200, 255);
const QColor FLAG_COLOUR(255, 0, 255);
// A press and release further apart than this is a drag, not a click.
constexpr int CLICK_SLOP_PX = 4;

}  // namespace

CPageWnd::CPageWnd(QWidget* pParent) : QWidget(pParent) {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  m_pView = new CZoomImageView(this);
  pLayout->addWidget(m_pView);
  // The view calls this overlay when painting, so the marks are drawn over the page image.
  m_pView->m_paintOverlay = [this](QPainter& painter) { PaintMarks(painter); };
  // Only the viewport is filtered, as it is what receives the mouse events.
  m_pView->viewport()->installEventFilter(this);
  resize(900, 700);
}

void CPageWnd::SetPage(const QImage& page, const std::string& strTitle,
                       std::vector<CStampMark> marks) {
  m_marks = std::move(marks);
  m_nCurrent = -1;
  setWindowTitle(QString::fromStdString(strTitle));
  m_pView->SetImage(page);
}

void CPageWnd::SetMarks(std::vector<CStampMark> marks) {
  m_marks = std::move(marks);
  m_pView->viewport()->update();
}

void CPageWnd::SetCurrent(int nIndex) {
  // An index outside the marks leaves no current stamp, -1.
  m_nCurrent = nIndex >= 0 && nIndex < StampCount() ? nIndex : -1;
  m_pView->viewport()->update();
}

int CPageWnd::StampAt(QPointF imagePoint) const {
  for (int i = 0; i < StampCount(); ++i) {
    const CStampBox& box = m_marks[i].m_box;
    // Boxes are half-open: a point on the right or bottom edge lies outside. Where boxes overlap
    // the first wins; -1 when none holds the point.
    if (imagePoint.x() >= box.m_nX && imagePoint.x() < box.m_nX + box.m_nWidth &&
        imagePoint.y() >= box.m_nY && imagePoint.y() < box.m_nY + box.m_nHeight)
      return i;
  }
  return -1;
}

bool CPageWnd::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pObject == m_pView->viewport()) {
    if (pEvent->type() == QEvent::MouseButtonPress) {
      const auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      if (pMouse->button() == Qt::LeftButton)
        m_pressAt = pMouse->position().toPoint();
    } else if (pEvent->type() == QEvent::MouseButtonRelease) {
      const auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      const QPoint at = pMouse->position().toPoint();
      // Press and release within 4 pixels, along and across added, make a click; a longer travel
      // selects nothing.
      if (pMouse->button() == Qt::LeftButton &&
          (at - m_pressAt).manhattanLength() <= CLICK_SLOP_PX) {
        const int nIndex = StampAt(m_pView->ViewportToImage(at));
        if (nIndex >= 0)
          emit StampClicked(nIndex);
      }
    }
  }
  // Events are not consumed here, so the view still handles the presses and releases itself.
  return QWidget::eventFilter(pObject, pEvent);
}

void CPageWnd::PaintMarks(QPainter& painter) const {
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  for (int i = 0; i < StampCount(); ++i) {
    const CStampMark& mark = m_marks[i];
    const QPointF topLeft = m_pView->ImageToViewport(QPointF(mark.m_box.m_nX, mark.m_box.m_nY));
    const QPointF bottomRight = m_pView->ImageToViewport(
        QPointF(mark.m_box.m_nX + mark.m_box.m_nWidth, mark.m_box.m_nY + mark.m_box.m_nHeight));
    const QRectF rect(topLeft, bottomRight);
    QPen pen(mark.m_bFlagged ? FLAG_COLOUR : MARK_COLOUR);
    // The current stamp's outline is 3 pixels wide, the others 1.
    pen.setWidth(i == m_nCurrent ? 3 : 1);
    if (mark.m_bFlagged)
      pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    // Labels count from 1, with the grade after two spaces when one is set.
    const QString strLabel =
        QString::number(i + 1) +
        (mark.m_strGrade.empty() ? QString() : "  " + QString::fromStdString(mark.m_strGrade));
    // The label band sits just above the box, 8 pixels wider than its text, on translucent black.
    const QRectF label(rect.left(), rect.top() - painter.fontMetrics().height() - 2,
                       painter.fontMetrics().horizontalAdvance(strLabel) + 8,
                       painter.fontMetrics().height() + 2);
    painter.fillRect(label, QColor(0, 0, 0, 160));
    painter.drawText(label, Qt::AlignCenter, strLabel);
  }
}
