// The page window: clicks on a stamp's box make it current, drags and clicks beside the stamps
// do not.

#include "app/PageWnd.h"
#include "app/ZoomImageView.h"
#include "tests/app/QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

// Checks that the page window maps image points to stamp boxes, emits StampClicked for a click
// inside a box but not for a click beside the boxes or a drag, and reports -1 as current after
// SetCurrent is given an index beyond its stamps.
class PageWndTest : public CFrameFixture {};

// Presses at from and releases at to; equal points make a click, different ones a drag.
void Click(QWidget* pViewport, QPointF from, QPointF to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, pViewport->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pViewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, to, pViewport->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pViewport, &release);
}

TEST_F(PageWndTest, AClickOnAStampAsksForItAndNothingElseDoes) {
  CPageWnd wnd;
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::black);
  wnd.SetPage(page, "page.png",
              {{{20, 20, 100, 120}, "VF 78", false},
               {{200, 30, 90, 110}, "", true},
               {{40, 170, 100, 100}, "Fine 50", false}});
  wnd.show();
  wnd.View()->ActualSize();
  std::vector<int> clicked;
  QObject::connect(&wnd, &CPageWnd::StampClicked, [&](int n) { clicked.push_back(n); });

  const struct {
    QPointF image;
    int nStamp;
  } cases[] = {{{70, 80}, 0}, {{245, 85}, 1}, {{90, 269}, 2}, {{160, 100}, -1}, {{20, 19}, -1}};
  for (const auto& test : cases) {
    EXPECT_EQ(test.nStamp, wnd.StampAt(test.image));
    clicked.clear();
    const QPointF at = wnd.View()->ImageToViewport(test.image);
    Click(wnd.View()->viewport(), at, at);
    EXPECT_EQ(test.nStamp < 0 ? std::vector<int>{} : std::vector<int>{test.nStamp}, clicked);
  }
  // A drag that ends on a stamp is a pan, not a choice.
  clicked.clear();
  const QPointF at = wnd.View()->ImageToViewport({70, 80});
  // The press lands 30 viewport pixels left of where the release lands.
  Click(wnd.View()->viewport(), at - QPointF(30, 0), at);
  EXPECT_TRUE(clicked.empty());

  wnd.SetCurrent(2);
  EXPECT_EQ(2, wnd.Current());
  // Only three stamps exist, so index 7 leaves none current.
  wnd.SetCurrent(7);
  EXPECT_EQ(-1, wnd.Current());
}

}  // namespace
