// File > Stamp Details: the dialog, the view's hook for the corrections file, and the
// details, resolution and perforation on the certificate.

#include "tests/app/QtTestEnvironment.h"
#include "grading/ScanGrader.h"

#include "certificate/CertificateData.h"
#include "certificate/CertificateLayout.h"
#include "dialogs/DialogIds.h"
#include "dialogs/StampDetailsDlg.h"
#include "resources/CommandIds.h"
#include "resources/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace {

// Tests the stamp-details command. Each test calls WhenDialog before OnCommand: OnCommand blocks
// in the dialog's modal loop, and the scheduled timer fires inside that loop to fill the fields
// and press a button. m_strShownCountry keeps the country the dialog opened with, so a later check
// can see what the view passed in. The last test reads the certificate data and exports a PDF.
class StampDetailsTest : public CFrameFixture {
protected:
  // Fills the dialog once it is open and presses a button.
  void WhenDialog(const char* pszCountry, const char* pszCatalogue, const char* pszNote,
                  int nButton, int nTriesLeft = 500) {
    // Each try waits 10 ms, so the default 500 tries give up after about five seconds. On giving
    // up, nothing is pressed.
    QTimer::singleShot(10, [=, this] {
      auto* pDialog = qobject_cast<CStampDetailsDlg*>(QApplication::activeModalWidget());
      if (pDialog == nullptr || !pDialog->isVisible()) {
        if (nTriesLeft > 0)
          WhenDialog(pszCountry, pszCatalogue, pszNote, nButton, nTriesLeft - 1);
        return;
      }
      m_strShownCountry = qobject_cast<QLineEdit*>(pDialog->GetDlgItem(IDC_SD_COUNTRY))->text();
      qobject_cast<QLineEdit*>(pDialog->GetDlgItem(IDC_SD_COUNTRY))->setText(pszCountry);
      qobject_cast<QLineEdit*>(pDialog->GetDlgItem(IDC_SD_CATALOGUE))->setText(pszCatalogue);
      qobject_cast<QLineEdit*>(pDialog->GetDlgItem(IDC_SD_NOTE))->setText(pszNote);
      qobject_cast<QAbstractButton*>(pDialog->GetDlgItem(nButton))->click();
    });
  }
  QString m_strShownCountry;
};

TEST_F(StampDetailsTest, EditedDetailsAreMarkedUnsavedAndAnnounced) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  int nEdited = 0;
  CStampDetails announced;
  QObject::connect(m_pView, &CGraderView::StampDetailsEdited, [&](const CStampDetails& details) {
    ++nEdited;
    announced = details;
  });

  WhenDialog("  Ruritania ", "SG 12a", "thin at top, \"mint\"", IDOK);
  m_pFrame->OnCommand(ID_FILE_STAMP_DETAILS);
  EXPECT_EQ(m_pView->StampDetails().m_strCountry, "Ruritania");
  EXPECT_EQ(m_pView->StampDetails().m_strCatalogue, "SG 12a");
  EXPECT_EQ(m_pView->StampDetails().m_strNote, "thin at top, \"mint\"");
  EXPECT_TRUE(m_pView->Document().IsUnsaved());
  // ASSERT stops the test here, so announced is never compared unless the signal fired.
  ASSERT_EQ(nEdited, 1);
  EXPECT_EQ(announced, m_pView->StampDetails());

  // Cancel, or OK without a change, leaves them as they were and says nothing.
  WhenDialog("Elbonia", "", "", IDCANCEL);
  m_pFrame->OnCommand(ID_FILE_STAMP_DETAILS);
  EXPECT_EQ(m_strShownCountry, "Ruritania");
  WhenDialog("Ruritania", "SG 12a", "thin at top, \"mint\"", IDOK);
  m_pFrame->OnCommand(ID_FILE_STAMP_DETAILS);
  EXPECT_EQ(m_pView->StampDetails().m_strCountry, "Ruritania");
  EXPECT_EQ(nEdited, 1);

  // Saved, they are not unsaved; another scan starts empty.
  ASSERT_TRUE(m_pView->SaveCorrections());
  EXPECT_FALSE(m_pView->Document().IsUnsaved());
  m_pView->OpenImageFile(RenderScan("other.bmp"));
  EXPECT_TRUE(m_pView->StampDetails().IsEmpty());
}

TEST_F(StampDetailsTest, TheCommandNeedsAScan) {
  // The action's enabled state is read only after UpdateCommandUI refreshes it.
  m_pFrame->UpdateCommandUI();
  EXPECT_FALSE(m_pFrame->GetAction(ID_FILE_STAMP_DETAILS)->isEnabled());
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  m_pFrame->UpdateCommandUI();
  EXPECT_TRUE(m_pFrame->GetAction(ID_FILE_STAMP_DETAILS)->isEnabled());
}

TEST_F(StampDetailsTest, TheCertificateCarriesDetailsResolutionNotationAndMillimetres) {
  m_pView->OpenImageFile(RenderScan("stamp.bmp"));
  m_pView->Document().SetDetails({"Ruritania", "SG 12a", "thin at top"});
  const CCertificateData data = m_pView->CertificateData();
  EXPECT_EQ(data.m_strResolution, "300 dpi (from the file)");
  EXPECT_EQ(data.m_strNotation, "Perf 12");
  EXPECT_FALSE(data.m_strMarginMm[ESide::Left].empty());
  // The three details are joined with middle dots padded by three spaces on each side.
  EXPECT_EQ(StampDetailsText(data.m_details), "Ruritania   \u00b7   SG 12a   \u00b7   thin at top");

  // The details sit at the top and push the pictures down; the figures are on the page.
  const std::string strPdf = PathInDir("certificate.pdf");
  const CResult<void> exported = m_pView->ExportCertificate(strPdf);
  ASSERT_TRUE(exported) << exported.Message();
  // The PDF is copied out only when this variable is set. Otherwise the test just checks that the
  // export succeeded.
  if (const char* pszOut = std::getenv("CENTROVA_SCREENSHOT_DIR"))
    QFile::copy(QString::fromStdString(strPdf), QString(pszOut) + "/certificate-details.pdf");
}

}  // namespace
