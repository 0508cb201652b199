// Zooming the image windows, dragging lines in the Identified Features window with the mouse,
// the live regrade on the form and the corrections file the desktop program writes and reads.

#include "tests/app/QtTestEnvironment.h"
#include "grading/ScanGrader.h"

#include "app/LineEditor.h"
#include "app/ZoomImageView.h"
#include "engine/Measurement.h"
#include "grading/Corrections.h"
#include "grading/GradeReport.h"
#include "resources/CommandIds.h"
#include "resources/ControlIds.h"
#include "tools/samplegen/SampleScan.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// The window fitting an 8-megapixel scan (2400 dpi, 2646 x 3024) and the 600-dpi one into the
// available area of a 1366 x 768 screen with a 30-pixel panel and a window frame.
TEST(PopupFitting, KeepsTheAspectAndStaysInsideTheArea) {
  const QSize available(1366, 738);
  const QMargins frame(1, 28, 1, 1);
  for (const QSize image : {QSize(2646, 3024), QSize(745, 992), QSize(3024, 300)}) {
    const QSize client = CImagePopupWnd::FitClientSize(image, available, frame, 2);
    const QSize window = client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    EXPECT_LE(window.width(), available.width()) << image.width();
    EXPECT_LE(window.height(), available.height()) << image.width();
    const double dAspect = static_cast<double>(image.width()) / image.height();
    EXPECT_NEAR(static_cast<double>(client.width() - 4) / (client.height() - 4), dAspect,
                0.01 * dAspect);
  }
  // Small enough: at its own size, never enlarged.
  EXPECT_EQ(CImagePopupWnd::FitClientSize(QSize(300, 200), available, frame, 2), QSize(304, 204));
  EXPECT_EQ(CImagePopupWnd::KeepInside(QPoint(1300, 20), QSize(300, 700), QRect(0, 30, 1366, 738)),
            QPoint(1066, 30));
}

class HandLinesTest : public CFrameFixture {
protected:
  // A scan taller than the test screen (1280 x 1024): 660 x 1060 pixels.
  std::string TallScan(const char* pszName) const {
    CSampleSpec spec;
    spec.m_nDpi = 600;
    spec.m_dPaperWidthMm = 22;
    spec.m_dPaperHeightMm = 39;
    spec.m_dMarginMm[0] = 1.5;
    spec.m_dMarginMm[2] = 2.5;
    return RenderScan(pszName, spec);
  }

  CZoomImageView* FeaturesView() const {
    return m_pView->m_pResultWnd ? m_pView->m_pResultWnd->ZoomView() : nullptr;
  }

  static void Send(QWidget* pWidget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, pWidget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
  }
  static void Key(QWidget* pWidget, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, nKey, modifiers);
    QApplication::sendEvent(pWidget, &event);
  }

  // Presses on the image point, moves by steps of the viewport offset, and releases unless
  // told to hold.
  void Drag(QPointF imagePoint, QPointF by, int nSteps = 5, bool bRelease = true) {
    CZoomImageView* pView = FeaturesView();
    QWidget* pViewport = pView->viewport();
    const QPointF start = pView->ImageToViewport(imagePoint);
    Send(pViewport, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    Send(pViewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= nSteps; ++i)
      Send(pViewport, QEvent::MouseMove, start + by * i / nSteps, Qt::NoButton, Qt::LeftButton);
    if (bRelease)
      Send(pViewport, QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
  }

  // The horizontal centering worked out from the lines' positions, as the collector would.
  static int HorzPercent(double dLeftMargin, double dRightMargin) {
    const double dSmall = std::min(dLeftMargin, dRightMargin);
    const double dLarge = std::max(dLeftMargin, dRightMargin);
    return static_cast<int>(dSmall / dLarge * 100 + 0.5);
  }

  std::string ReadFile(const std::string& strPath) const {
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(HandLinesTest, WindowsOpenFittedInsideTheScreenAndZoom) {
  m_pView->OpenImageFile(TallScan("tall.bmp"));
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  for (CImagePopupWnd* pWnd : {m_pView->m_pScanWnd.get(), m_pView->m_pResultWnd.get()}) {
    ASSERT_NE(pWnd, nullptr);
    pWnd->show();
    EXPECT_TRUE(available.contains(pWnd->frameGeometry())) << pWnd->windowTitle().toStdString();
    ASSERT_NE(pWnd->ZoomView(), nullptr);
  }
  QCoreApplication::processEvents();
  CZoomImageView* pView = FeaturesView();
  EXPECT_TRUE(pView->IsFitted());
  EXPECT_LT(pView->Zoom(), 1.0);
  EXPECT_EQ(pView->verticalScrollBar()->maximum(), 0);  // fitted: nothing to scroll

  // Ctrl + wheel zooms about the pointer: the image point under it stays.
  const QPointF at(100, 200);
  const QPointF imagePoint = pView->ViewportToImage(at);
  const double dFitted = pView->Zoom();
  QWheelEvent wheel(at, pView->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pView->viewport(), &wheel);
  EXPECT_DOUBLE_EQ(pView->Zoom(), dFitted * CZoomImageView::ZOOM_STEP * CZoomImageView::ZOOM_STEP);
  EXPECT_GT(pView->verticalScrollBar()->maximum(), 0);
  const QPointF back = pView->ImageToViewport(imagePoint);
  EXPECT_NEAR(back.x(), at.x(), 1.0);
  EXPECT_NEAR(back.y(), at.y(), 1.0);

  // 1:1 and Fit from the keys.
  Key(pView, Qt::Key_1, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(pView->Zoom(), 1.0);
  Key(pView, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(pView->Zoom(), 1.0 / CZoomImageView::ZOOM_STEP);
  Key(pView, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(pView->IsFitted());

  // Middle-button drag pans.
  pView->SetZoom(2.0, QPointF(0, 0));
  const int nBefore = pView->horizontalScrollBar()->value();
  Send(pView->viewport(), QEvent::MouseButtonPress, QPointF(200, 200), Qt::MiddleButton,
       Qt::MiddleButton);
  Send(pView->viewport(), QEvent::MouseMove, QPointF(150, 200), Qt::NoButton, Qt::MiddleButton);
  Send(pView->viewport(), QEvent::MouseButtonRelease, QPointF(150, 200), Qt::MiddleButton,
       Qt::NoButton);
  EXPECT_EQ(pView->horizontalScrollBar()->value(), nBefore + 50);
}

// Dragging the middle of the left frame moves it parallel; the form follows every step; Esc
// puts it back; undo, redo and Reset Lines; the file written holds the line.
TEST_F(HandLinesTest, DraggedLineIsRegradedLiveAndSaved) {
  const std::string strScan = RenderScan("stamp.bmp");
  m_pView->OpenImageFile(strScan);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  m_pView->m_pResultWnd->show();
  QCoreApplication::processEvents();
  CZoomImageView* pView = FeaturesView();
  ASSERT_NE(pView, nullptr);
  const std::shared_ptr<const CScanGrading> pMeasured = m_pView->Snapshot();
  const CMeasurement& m = *pMeasured->m_pMeasurement;
  const double dLeftEdge = m.m_pMargin[ESide::Left]->m_dPosition;
  const double dLeftFrame = m.m_pFrame[ESide::Left]->m_dPosition;
  const double dRightMargin =
      m.m_pMargin[ESide::Right]->m_dPosition - m.m_pFrame[ESide::Right]->m_dPosition;
  const QString strMeasuredHorz = m_pView->ControlText(IDC_HORZ_CENTERING);
  const CHandLine start = m_pView->Document().EndsOf(ESide::Left, ELineKind::Frame);
  const QPointF middle((start.m_dFromX + start.m_dToX) / 2, (start.m_dFromY + start.m_dToY) / 2);

  // Hovering names the grab: the middle of a left line moves sideways.
  const std::optional<CLineEditor::CHit> hit =
      m_pView->m_pLineEditor->HitTest(pView->ImageToViewport(middle));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->m_side, ESide::Left);
  EXPECT_EQ(hit->m_kind, ELineKind::Frame);
  EXPECT_EQ(hit->m_part, CLineEditor::EPart::Middle);

  // Held mid-drag: the form already shows the grade of the moved line.
  const double dShift = 12;  // image pixels to the right
  Drag(middle, QPointF(dShift * pView->Zoom(), 3), 4, false);
  ASSERT_TRUE(m_pView->m_pLineEditor->IsDragging());
  const CHandLine moved = *m_pView->Document().Settings().m_handLines.At(ESide::Left, ELineKind::Frame);
  const double dMovedFrame = (moved.m_dFromX + moved.m_dToX) / 2;
  EXPECT_NEAR(dMovedFrame, dLeftFrame + dShift, 0.02);
  EXPECT_DOUBLE_EQ(moved.m_dFromY, start.m_dFromY);  // only across the line
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING).toInt(),
            HorzPercent(dMovedFrame - dLeftEdge, dRightMargin));
  EXPECT_NE(m_pView->ControlText(IDC_HORZ_CENTERING), strMeasuredHorz);
  EXPECT_EQ(m_pView->ControlText(IDC_HAND_LINES), "Placed by hand: left frame");
  // The checks look at the line as placed: 12 px into the design, its margin darkens.
  EXPECT_EQ(m_pView->MeasurementNotice(),
            m_pView->ChecksNotice() + (m_pView->ChecksNotice().isEmpty() ? "" : " ") +
                "placed by hand: left frame");
  EXPECT_NE(m_pView->ChecksNotice().toStdString().find("left frame"), std::string::npos)
      << m_pView->ChecksNotice().toStdString();

  // Esc puts it back.
  Key(pView, Qt::Key_Escape);
  EXPECT_FALSE(m_pView->m_pLineEditor->IsDragging());
  EXPECT_TRUE(m_pView->Document().Settings().m_handLines.IsEmpty());
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMeasuredHorz);
  Send(pView->viewport(), QEvent::MouseButtonRelease, QPointF(), Qt::LeftButton, Qt::NoButton);

  // Dragged and let go; then undo, redo, reset and undo again.
  Drag(middle, QPointF(dShift * pView->Zoom(), 0));
  const QString strMovedHorz = m_pView->ControlText(IDC_HORZ_CENTERING);
  EXPECT_NE(strMovedHorz, strMeasuredHorz);
  Key(pView, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMeasuredHorz);
  EXPECT_EQ(m_pView->ControlText(IDC_HAND_LINES), "");
  Key(pView, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMovedHorz);
  m_pFrame->OnCommand(ID_EDIT_RESET_LINES);
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMeasuredHorz);
  m_pFrame->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMovedHorz);

  // Turning the bottom edge about its left end: its right end is grabbed.
  const CHandLine bottom = m_pView->Document().EndsOf(ESide::Bottom, ELineKind::Edge);
  Drag(QPointF(bottom.m_dToX, bottom.m_dToY), QPointF(0, -8 * pView->Zoom()));
  const CHandLine turned = *m_pView->Document().Settings().m_handLines.At(ESide::Bottom, ELineKind::Edge);
  EXPECT_DOUBLE_EQ(turned.m_dFromY, bottom.m_dFromY);
  EXPECT_NEAR(turned.m_dToY, bottom.m_dToY - 8, 0.02);
  EXPECT_EQ(m_pView->ControlText(IDC_HAND_LINES), "Placed by hand: left frame, bottom edge");

  // Saved beside the scan: only the placed lines, as numbers.
  m_pFrame->OnCommand(ID_FILE_SAVE_CORRECTIONS);
  const std::string strFile = strScan + ".centrova.json";
  const auto json = nlohmann::json::parse(ReadFile(strFile));
  EXPECT_EQ(json["format"], "centrova-corrections");
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["edges"], "PPPP");
  EXPECT_FALSE(json.contains("dpi"));
  ASSERT_EQ(json["lines"].size(), 2u);
  EXPECT_EQ(json["lines"]["left_frame"]["from"][0].get<double>(), moved.m_dFromX);
  EXPECT_EQ(json["lines"]["bottom_edge"]["to"][1].get<double>(), turned.m_dToY);

  // Opened again: the file applies, the form shows the same figures, the status bar says so.
  const QString strGrade = m_pView->ControlText(IDC_GRADE_LINE);
  m_pView->OpenImageFile(strScan);
  EXPECT_EQ(m_pView->ControlText(IDC_HORZ_CENTERING), strMovedHorz);
  EXPECT_EQ(m_pView->ControlText(IDC_GRADE_LINE), strGrade);
  EXPECT_TRUE(m_pView->MeasurementNotice().contains("Corrections applied from"))
      << m_pView->MeasurementNotice().toStdString();
  EXPECT_TRUE(m_pView->MeasurementNotice().contains("left frame, bottom edge"));
  EXPECT_TRUE(m_messages.empty());
}

// Clicking a line, even with the pointer trembling by a pixel or two, places nothing: no
// sky-blue line, no question about saving when the next scan opens.
TEST_F(HandLinesTest, ClickWithoutMovingPlacesNoLine) {
  const std::string strFirst = RenderScan("first.bmp");
  m_pView->OpenImageFile(strFirst);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  m_pView->m_pResultWnd->show();
  QCoreApplication::processEvents();
  CZoomImageView* pView = FeaturesView();
  ASSERT_NE(pView, nullptr);
  const struct {
    ESide side;
    ELineKind kind;
    QPointF by;  // screen pixels between press and release
  } kClicks[] = {{ESide::Left, ELineKind::Frame, QPointF(0, 0)},
                 {ESide::Top, ELineKind::Edge, QPointF(1, 1)},
                 {ESide::Right, ELineKind::Frame, QPointF(0, -2)}};
  for (const auto& click : kClicks) {
    const CHandLine ends = m_pView->Document().EndsOf(click.side, click.kind);
    const QPointF middle((ends.m_dFromX + ends.m_dToX) / 2, (ends.m_dFromY + ends.m_dToY) / 2);
    ASSERT_TRUE(m_pView->m_pLineEditor->HitTest(pView->ImageToViewport(middle)).has_value());
    Drag(middle, click.by, 2);
    EXPECT_TRUE(m_pView->Document().Settings().m_handLines.IsEmpty()) << click.by.y();
  }
  EXPECT_EQ(m_pView->ControlText(IDC_HAND_LINES), "");
  int nAsked = 0;
  SetSaveQuestionHook([&](const QString&) {
    ++nAsked;
    return ESaveAnswer::Discard;
  });
  m_pView->OpenImageFile(RenderScan("second.bmp"));
  SetSaveQuestionHook({});
  EXPECT_EQ(nAsked, 0);
}

// Unsaved lines are offered for saving before another scan opens: Cancel keeps the scan,
// Discard opens the other, Save writes the file first.
TEST_F(HandLinesTest, UnsavedLinesAreAskedAbout) {
  const std::string strFirst = RenderScan("first.bmp");
  const std::string strSecond = RenderScan("second.bmp");
  m_pView->OpenImageFile(strFirst);
  m_pView->m_pResultWnd->show();
  const CHandLine start = m_pView->Document().EndsOf(ESide::Top, ELineKind::Frame);
  Drag(QPointF((start.m_dFromX + start.m_dToX) / 2, start.m_dFromY), QPointF(0, 5));

  int nAsked = 0;
  for (const ESaveAnswer answer : {ESaveAnswer::Cancel, ESaveAnswer::Save}) {
    SetSaveQuestionHook([&](const QString& strText) {
      ++nAsked;
      EXPECT_TRUE(strText.contains("first.bmp")) << strText.toStdString();
      return answer;
    });
    m_pView->OpenImageFile(strSecond);
  }
  SetSaveQuestionHook({});
  EXPECT_EQ(nAsked, 2);
  EXPECT_EQ(m_pView->m_strImagePath, strSecond);
  EXPECT_TRUE(std::ifstream(strFirst + ".centrova.json").good());
  EXPECT_TRUE(m_pView->Document().Settings().m_handLines.IsEmpty());
}

// The file's codes and resolution apply before the scan is measured.
TEST_F(HandLinesTest, FileCodesAndResolutionApplyOnOpen) {
  const std::string strScan = RenderScan("stamp.bmp");
  std::ofstream(strScan + ".centrova.json")
      << R"({"format": "centrova-corrections", "version": 1, "edges": "PPPI", "dpi": 500})";
  m_pView->OpenImageFile(strScan);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  EXPECT_EQ(std::string(m_pView->Snapshot()->m_pMeasurement->m_chEdge, 4), "PPPI");
  // The file's resolution counts as the collector's own.
  EXPECT_EQ(m_pView->Snapshot()->m_nDpi, 500);
  EXPECT_EQ(m_pView->Snapshot()->m_dpiSource, EDpiSource::Given);
  EXPECT_NE(m_pView->MeasurementNotice().toStdString().find("Corrections applied from " + strScan +
                                                            ".centrova.json."),
            std::string::npos)
      << m_pView->MeasurementNotice().toStdString();
  EXPECT_TRUE(m_messages.empty());
}

// A corrections file that cannot be read: a message naming it, the scan as measured, and the
// file is never written over.
TEST_F(HandLinesTest, BadFileOpensTheScanAsMeasuredAndIsKept) {
  const std::string strScan = RenderScan("stamp.bmp");
  const std::string strFile = strScan + ".centrova.json";
  const std::string strBad =
      R"({"format": "centrova-corrections", "version": 1, "lines": {"left_perf": 3}})";
  std::ofstream(strFile) << strBad;
  m_pView->OpenImageFile(strScan);
  ASSERT_EQ(m_pView->m_bMeasured, 1);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].m_strDetail.contains(QString::fromStdString(strFile)));
  EXPECT_TRUE(m_messages[0].m_strDetail.contains("left_perf"));
  EXPECT_TRUE(m_pView->Document().Settings().m_handLines.IsEmpty());
  EXPECT_TRUE(m_pView->MeasurementNotice().contains("Corrections not applied"));

  m_pView->m_pResultWnd->show();
  const CHandLine start = m_pView->Document().EndsOf(ESide::Left, ELineKind::Edge);
  Drag(QPointF(start.m_dFromX, (start.m_dFromY + start.m_dToY) / 2), QPointF(4, 0));
  EXPECT_FALSE(m_pView->SaveCorrections());
  EXPECT_EQ(ReadFile(strFile), strBad);
}

}  // namespace
