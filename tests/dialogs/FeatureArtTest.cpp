#include "tests/dialogs/DialogTestEnvironment.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "tools/featureart/FeatureArt.h"
#include "dialogs/FeatureSpecDlg.h"
#include "engine/Measurement.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include <string>

namespace {

// The sides as this test counts them: indexes of the codes, left, top, right, bottom.
constexpr int kLeft = static_cast<int>(SideIndex(ESide::Left));
constexpr int kTop = static_cast<int>(SideIndex(ESide::Top));
constexpr int kRight = static_cast<int>(SideIndex(ESide::Right));
constexpr int kBottom = static_cast<int>(SideIndex(ESide::Bottom));

using FeatureArtTest = CDialogFixture;

TEST_F(FeatureArtTest, CommittedPicturesAreWhatTheToolDraws) {
  for (const auto& [nBitmap, drawn] : DrawFeaturePictures()) {
    const QString strPath =
        QString("%1/resources/featurespec/%2.png").arg(CENTROVA_SOURCE_DIR).arg(nBitmap);
    const QImage committed(strPath);
    ASSERT_FALSE(committed.isNull()) << strPath.toStdString();
    EXPECT_TRUE(committed.convertToFormat(QImage::Format_ARGB32) ==
                drawn.convertToFormat(QImage::Format_ARGB32))
        << "bitmap " << nBitmap << ": run the target centrova_featurespec_pictures";
  }
}

// The stamp as the dialog shows it for a set of codes, cut from the dialog's own drawing.
class CShownStamp {
public:
  explicit CShownStamp(const char* pszCodes) {
    CMeasurement measurement;
    for (int i = 0; i < 4; ++i) {
      measurement.m_chEdge[i] = pszCodes[i];
      measurement.m_chFrame[i] = pszCodes[4 + i];
    }
    CFeatureSpecDlg dlg(&measurement, 1);
    dlg.OnInitDialog();
    const QRect stamp = dlg.Picture(IDC_FS_PIC_STAMP)->geometry();
    m_image = dlg.grab(stamp).toImage().convertToFormat(QImage::Format_RGB32);
    auto place = [&](int nId) { return dlg.Picture(nId)->geometry().translated(-stamp.topLeft()); };
    m_strip[kLeft] = place(IDC_FS_PIC_LEFT_CUT);
    m_strip[kTop] = place(IDC_FS_PIC_TOP_CUT);
    m_strip[kRight] = place(IDC_FS_PIC_RIGHT_CUT);
    m_strip[kBottom] = place(IDC_FS_PIC_BOTTOM_CUT);
    m_band[kLeft] = place(IDC_FS_PIC_LEFT_STRAIGHT);
    m_band[kTop] = place(IDC_FS_PIC_TOP_STRAIGHT);
    m_band[kRight] = place(IDC_FS_PIC_RIGHT_STRAIGHT);
    m_band[kBottom] = place(IDC_FS_PIC_BOTTOM_STRAIGHT);
  }
  // A point u pixels in from a side, at a fraction of the way along it.
  QPoint At(int nSide, int u, double dAlong) const {
    const int w = m_image.width(), h = m_image.height();
    switch (nSide) {
      case kLeft:
        return QPoint(u, static_cast<int>(dAlong * h));
      case kRight:
        return QPoint(w - 1 - u, static_cast<int>(dAlong * h));
      case kTop:
        return QPoint(static_cast<int>(dAlong * w), u);
      default:
        return QPoint(static_cast<int>(dAlong * w), h - 1 - u);
    }
  }
  bool IsPaper(QPoint point) const {
    const QColor c = m_image.pixelColor(point);
    return c.red() > 200 && c.green() > 190 && c.blue() > 160 && c.red() >= c.blue();
  }
  bool IsInk(QPoint point) const {
    const QColor c = m_image.pixelColor(point);
    return c.blue() > c.red() + 25 && c.value() < 170;
  }
  // Changes between paper and not-paper along a side, u pixels in, over its middle part.
  int PaperChanges(int nSide, int u) const {
    int nChanges = 0;
    bool bLast = IsPaper(At(nSide, u, 0.15));
    for (double t = 0.15; t < 0.85; t += 0.002) {
      const bool bPaper = IsPaper(At(nSide, u, t));
      nChanges += bPaper != bLast;
      bLast = bPaper;
    }
    return nChanges;
  }
  // Thickness of a side's perforation strip, and the depth of the frame band's inner edge.
  int StripDepth(int nSide) const {
    return nSide == kLeft || nSide == kRight ? m_strip[nSide].width() : m_strip[nSide].height();
  }
  int BandInner(int nSide) const {
    const QRect band = m_band[nSide];
    switch (nSide) {
      case kLeft:
        return band.right();
      case kTop:
        return band.bottom();
      case kRight:
        return m_image.width() - 1 - band.left();
      default:
        return m_image.height() - 1 - band.top();
    }
  }

  QImage m_image;
  QRect m_strip[4];
  QRect m_band[4];
};

// A perforated side shows teeth along its edge; a cut side a straight edge: background out
// to the cut, paper after it, all along.
TEST_F(FeatureArtTest, EachSideShowsTeethOrAStraightCut) {
  for (const char* pszEdges : {"PPPP", "IIII", "IPIP", "PIPI"}) {
    const std::string codes = std::string(pszEdges) + "SSSS";
    const CShownStamp stamp(codes.c_str());
    for (int nSide = 0; nSide < 4; ++nSide) {
      SCOPED_TRACE(codes + " side " + std::to_string(nSide));
      const int nDepth = stamp.StripDepth(nSide);
      int nMost = 0;
      for (int u = 0; u < nDepth; ++u)
        nMost = std::max(nMost, stamp.PaperChanges(nSide, u));
      if (pszEdges[nSide] == 'P') {
        EXPECT_GE(nMost, 10) << "teeth along the edge";
      } else {
        EXPECT_EQ(nMost, 0) << "a straight edge";
        EXPECT_FALSE(stamp.IsPaper(stamp.At(nSide, 0, 0.5)));
        EXPECT_TRUE(stamp.IsPaper(stamp.At(nSide, nDepth - 1, 0.5)));
      }
    }
  }
}

// A frame of any kind leaves a paper margin inside the perforations, where a design cut by
// its perforations is printed; and the kinds look different from each other on every side.
TEST_F(FeatureArtTest, EachFrameKindHasItsOwnLookOnEachSide) {
  const char kinds[] = {'S', 'O', 'P', 'F', 'N'};
  QImage bands[4][5];
  for (int k = 0; k < 5; ++k) {
    const std::string codes = std::string("PPPP") + std::string(4, kinds[k]);
    const CShownStamp stamp(codes.c_str());
    for (int nSide = 0; nSide < 4; ++nSide) {
      SCOPED_TRACE(codes + " side " + std::to_string(nSide));
      const QPoint inMargin = stamp.At(nSide, stamp.StripDepth(nSide) + 4, 0.3);
      if (kinds[k] == 'N')
        EXPECT_TRUE(stamp.IsInk(inMargin));
      else
        EXPECT_TRUE(stamp.IsPaper(inMargin));
      // Beyond every band the design is the same whatever the frame.
      EXPECT_TRUE(stamp.IsInk(stamp.At(nSide, stamp.BandInner(nSide) + 6, 0.3)) || kinds[k] == 'F');
      bands[nSide][k] = stamp.m_image.copy(stamp.m_band[nSide]);
    }
  }
  for (int nSide = 0; nSide < 4; ++nSide) {
    for (int a = 0; a < 5; ++a) {
      for (int b = a + 1; b < 5; ++b) {
        int nDiffering = 0;
        for (int y = 0; y < bands[nSide][a].height(); ++y)
          for (int x = 0; x < bands[nSide][a].width(); ++x)
            nDiffering += bands[nSide][a].pixel(x, y) != bands[nSide][b].pixel(x, y);
        EXPECT_GT(nDiffering, 60) << "side " << nSide << ": " << kinds[a] << " and " << kinds[b];
      }
    }
  }
}

// Changing one side's code changes the picture on that side only.
TEST_F(FeatureArtTest, AChoiceChangesOnlyItsOwnSide) {
  const CShownStamp plain("PPPPSSSS");
  const char* changed[] = {"IPPPOSSS", "PIPPSFSS", "PPIPSSPS", "PPPISSSN"};
  for (int nSide = 0; nSide < 4; ++nSide) {
    const CShownStamp stamp(changed[nSide]);
    const QPoint far = stamp.At((nSide + 2) % 4, stamp.StripDepth((nSide + 2) % 4) + 2, 0.5);
    int nDiffering = 0;
    for (int y = 0; y < plain.m_image.height(); ++y) {
      for (int x = 0; x < plain.m_image.width(); ++x) {
        if (plain.m_image.pixel(x, y) == stamp.m_image.pixel(x, y))
          continue;
        ++nDiffering;
        // Nothing changes on the opposite half of the stamp.
        const bool bNearSide = nSide == kLeft    ? x < far.x() / 2
                               : nSide == kRight ? x > (far.x() + plain.m_image.width()) / 2
                               : nSide == kTop   ? y < far.y() / 2
                                                 : y > (far.y() + plain.m_image.height()) / 2;
        ASSERT_TRUE(bNearSide) << changed[nSide] << " changes " << x << "," << y;
      }
    }
    EXPECT_GT(nDiffering, 100) << changed[nSide];
  }
}

}  // namespace
