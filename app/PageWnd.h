#pragma once
// The page window: a scan holding several stamps, shown whole and zoomable, with each stamp's
// box, number and grade drawn on it; flagged stamps (with checks, or not graded) are drawn in
// the flag colour. A left click on a stamp asks for it to become the current stamp; the window
// marks the current one. The window shows what it is given and keeps no figures of its own.

#include "engine/PageFinder.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

class CZoomImageView;

class CPageWnd : public QWidget {
  Q_OBJECT

public:
  struct CStampMark {
    CStampBox m_box;
    std::string m_strGrade;  // "VF 78"; empty when not graded
    bool m_bFlagged = false;
  };

  explicit CPageWnd(QWidget* pParent = nullptr);

  void SetPage(const QImage& page, const std::string& strTitle, std::vector<CStampMark> marks);
  // New marks for the same stamps (a stamp's grade changed).
  void SetMarks(std::vector<CStampMark> marks);
  // -1 for none.
  void SetCurrent(int nIndex);
  int Current() const { return m_nCurrent; }
  int StampCount() const { return static_cast<int>(m_marks.size()); }
  const CStampMark& Mark(int nIndex) const { return m_marks[nIndex]; }
  // The stamp whose box holds a point of the image, or -1.
  int StampAt(QPointF imagePoint) const;
  CZoomImageView* View() const { return m_pView; }

signals:
  void StampClicked(int nIndex);

protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
  void PaintMarks(QPainter& painter) const;

  CZoomImageView* m_pView = nullptr;
  std::vector<CStampMark> m_marks;
  int m_nCurrent = -1;
  QPoint m_pressAt;
};
