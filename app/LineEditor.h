#pragma once
// Grabbing the eight lines (paper edges and frames) in the Identified Features window: the
// middle of a line moves it parallel, near either end it turns about the other end. Esc puts
// a dragged line back, Ctrl+Z and Ctrl+Y undo and redo; a click that does not move the pointer
// leaves the line as measured. Paints the measured lines, the points and the placed lines (sky
// blue, with their two ends marked) over a zoomable image.

#include "grading/Checks.h"
#include "grading/HandLines.h"

#include <QObject>

#include <vector>
#include <QPointF>

#include <optional>

class CScanDocument;
class CZoomImageView;
class QPainter;

class CLineEditor : public QObject {
  Q_OBJECT

public:
  enum class EPart { Middle, From, To };
  struct CHit {
    ESide m_side;
    ELineKind m_kind;
    EPart m_part;
  };

  explicit CLineEditor(QObject* pParent = nullptr);

  // The document whose lines are placed (the current stamp's; null for none). The lines and
  // their history are the document's: the editor repaints when it changes.
  void SetDocument(CScanDocument* pDocument);
  // Paints over the view and takes its mouse and keys; a null view lets go.
  void Attach(CZoomImageView* pView);
  CZoomImageView* View() const { return m_pView; }
  // Measured lines the checks doubt: drawn dashed in the flag colour until placed by hand.
  void SetFlagged(std::vector<CCheckLine> lines);

  // The line under a viewport point, within a few screen pixels; near an end (the outer fifth
  // of the line or its end mark) the end is grabbed.
  std::optional<CHit> HitTest(QPointF viewportPoint) const;
  bool IsDragging() const { return m_drag.has_value(); }
  // Puts the dragged line back where the drag started.
  void CancelDrag();

  // Screen pixels within which a line is grabbed.
  static constexpr double GRAB_DISTANCE = 6;
  // Screen pixels (along and across added) the pointer must travel before a press moves a line.
  static constexpr double CLICK_TOLERANCE = 3;

protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
  void Paint(QPainter& painter) const;
  void UpdateCursor(QPointF viewportPoint);
  void DragTo(QPointF viewportPoint);
  // The line's two points where it crosses the image's border, in image coordinates.
  bool SpanOfLine(const CHandLine& ends, ESide side, QPointF& first, QPointF& second) const;

  std::vector<CCheckLine> m_flagged;

  struct CDrag {
    CHit m_hit;
    CHandLine m_start;
    QPointF m_startImage;
    QPointF m_pressViewport;
    CHandLines m_before;
    bool m_bMoved = false;
  };

  CScanDocument* m_pDocument = nullptr;
  CZoomImageView* m_pView = nullptr;
  std::optional<CDrag> m_drag;
  std::optional<CHit> m_hover;
};
