/*
 * Runs the feature codes dialog: eight codes (edge then frame, per side) live in m_chCodes, and
 * every control is redrawn from them. The constructor turns the table's buttons into tinted toggle
 * buttons and fits the stamp pictures; OnInitDialog stacks the pictures and loads the codes
 * through OnReset. Each button click, Reset or Auto changes m_chCodes and then calls
 * UpdateControls, which sets every check mark and picture again. Only OnOK copies the codes into
 * the measurement.
 */
#include "dialogs/FeatureSpecDlg.h"

#include "resources/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "dialogs/DialogTables.h"
#include "engine/Measurement.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

// The code of a side: edges in the first four places, frames in the last four.
int CodeIndex(bool bFrame, ESide side) {
  // Example: a frame code on a side whose SideIndex is 2 lands at 4 + 2 = 6.
  return (bFrame ? 4 : 0) + static_cast<int>(SideIndex(side));
}

}  // namespace

CFeatureSpecDlg::CFeatureSpecDlg(CMeasurement* pMeasurement, int bSkipMeasure, QWidget* pParent)
    : CTemplateDialog(FeatureSpecTemplate(), pParent),
      m_pMeasurement(pMeasurement),
      m_bSkipMeasure(bSkipMeasure) {
  MakePushLikeButtons();
  FitPictures();
  if (auto* pReset = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FS_RESET)))
    connect(pReset, &QAbstractButton::clicked, this, [this] { OnReset(); });
  // Auto stays disabled until SetEdgeReader supplies a non-empty reader.
  if (auto* pAuto = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FS_AUTO_EDGES))) {
    connect(pAuto, &QAbstractButton::clicked, this, [this] { OnAutoEdges(); });
    pAuto->setEnabled(false);
  }
}

void CFeatureSpecDlg::SetEdgeReader(EdgeReader reader) {
  m_edgeReader = std::move(reader);
  if (auto* pAuto = GetDlgItem(IDC_FS_AUTO_EDGES))
    pAuto->setEnabled(static_cast<bool>(m_edgeReader));
}

// Only the four edge codes change; the frame codes stay. A missing reader, or one that returns
// false, leaves every code and control as it was.
void CFeatureSpecDlg::OnAutoEdges() {
  char chEdge[4];
  if (!m_edgeReader || !m_edgeReader(chEdge))
    return;
  for (const ESide side : kSides)
    m_chCodes[CodeIndex(false, side)] = chEdge[SideIndex(side)];
  UpdateControls();
}

CFeatureSpecDlg::~CFeatureSpecDlg() = default;

void CFeatureSpecDlg::MakePushLikeButtons() {
  // The table's radio buttons are drawn as push buttons that stay pressed while selected.
  // They form one group in the table, so automatic exclusivity is off: UpdateControls sets
  // every check mark itself.
  for (const CFeatureButton& feature : g_featureButtons) {
    const CDialogItem* pItem = FindDialogItem(Template(), feature.m_nId);
    // A button id with no row in the template gets no button and no entry in m_buttons, so
    // FeatureButton returns nullptr for it.
    if (pItem == nullptr)
      continue;
    auto* pButton = new QPushButton;
    const QString strText = QString::fromUtf8(pItem->m_pszText);
    const QRect rect =
        Builder().MapDialogRect(pItem->m_nX, pItem->m_nY, pItem->m_nWidth, pItem->m_nHeight);
    pButton->setFont(Builder().Font());
    pButton->setText((pItem->m_nStyle & DS_MULTILINE)
                         ? CDialogBuilder::WrapText(strText, Builder().Font(), rect.width() - 4)
                         : strText);
    // The unwrapped resource text stays on the button, because the shown text may have line breaks
    // added to fit the width.
    pButton->setProperty("resourceText", strText);
    pButton->setCheckable(true);
    pButton->setAutoExclusive(false);
    // Without this, a focused feature button could become the default button and take the Enter
    // key.
    pButton->setAutoDefault(false);
    // A selected button is tinted as well as pressed, so that the choice on each side reads
    // at a glance.
    const QPalette normal = palette();
    QPalette selected = normal;
    const QColor button = normal.color(QPalette::Button),
                 highlight = normal.color(QPalette::Highlight);
    // Two parts button colour to one part highlight. Example: button (240,240,240) and highlight
    // (0,120,215) give (160,200,231).
    selected.setColor(QPalette::Button, QColor((2 * button.red() + highlight.red()) / 3,
                                               (2 * button.green() + highlight.green()) / 3,
                                               (2 * button.blue() + highlight.blue()) / 3));
    // The connection has the button as its context, so it ends when the button is destroyed.
    connect(pButton, &QAbstractButton::toggled, pButton,
            [pButton, normal, selected](bool bChecked) {
              pButton->setPalette(bChecked ? selected : normal);
            });
    ReplaceControl(feature.m_nId, pButton);
    m_buttons[feature.m_nId] = pButton;
    const int nId = feature.m_nId;
    connect(pButton, &QAbstractButton::clicked, this, [this, nId] { OnFeatureButton(nId); });
  }
}

void CFeatureSpecDlg::FitPictures() {
  // The pictures are drawn for the usual dialog font; with other metrics each is scaled to
  // its place so that the overlays still meet the stamp.
  for (const CFeaturePicture& picture : g_featurePictures) {
    // Only pictures found both as a label and as a template row go into m_pictures; Picture
    // returns nullptr for the rest.
    auto* pLabel = qobject_cast<QLabel*>(GetDlgItem(picture.m_nId));
    const CDialogItem* pItem = FindDialogItem(Template(), picture.m_nId);
    if (pLabel == nullptr || pItem == nullptr)
      continue;
    m_pictures[picture.m_nId] = pLabel;
    const QRect rect =
        Builder().MapDialogRect(pItem->m_nX, pItem->m_nY, pItem->m_nWidth, pItem->m_nHeight);
    const QPixmap bitmap = pLabel->pixmap();
    // Scaling ignores the aspect ratio, so the picture fills exactly the rectangle its row maps
    // to.
    if (!bitmap.isNull() && bitmap.size() != rect.size())
      pLabel->setPixmap(
          bitmap.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pLabel->setGeometry(rect);
    // The pictures overlap the buttons, so clicks must pass through them.
    pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

void CFeatureSpecDlg::StackPictures() {
  // Each overlay directly above the one before it, starting above the stamp, then the four
  // per-side "Perfs Cut" buttons above everything they overlap.
  for (const CFeaturePicture& picture : g_featurePictures)
    if (QLabel* pLabel = Picture(picture.m_nId))
      pLabel->raise();
  // These are raised last so that pictures raised in the loop above never cover them.
  for (const int nId : g_perfsCutButtons)
    if (QAbstractButton* pButton = FeatureButton(nId))
      pButton->raise();
}

QAbstractButton* CFeatureSpecDlg::FeatureButton(int nId) const {
  const auto it = m_buttons.find(nId);
  return it == m_buttons.end() ? nullptr : it->second;
}

QLabel* CFeatureSpecDlg::Picture(int nId) const {
  const auto it = m_pictures.find(nId);
  return it == m_pictures.end() ? nullptr : it->second;
}

bool CFeatureSpecDlg::OnInitDialog() {
  // The stacking has to come before OnReset makes pictures visible, and needs the labels
  // FitPictures collected.
  StackPictures();
  OnReset();
  return true;
}

void CFeatureSpecDlg::OnReset() {
  // Without a measurement the codes are those a new one starts with.
  const CMeasurement defaults;
  // Reset discards every change made since the dialog opened.
  const CMeasurement& source = m_pMeasurement != nullptr ? *m_pMeasurement : defaults;
  for (const ESide side : kSides) {
    m_chCodes[CodeIndex(false, side)] = source.EdgeCode(side);
    m_chCodes[CodeIndex(true, side)] = source.FrameCode(side);
  }
  UpdateControls();
}

void CFeatureSpecDlg::OnFeatureButton(int nId) {
  // Every table row with this id applies its code; an overall row writes all four sides of its
  // kind (edge or frame).
  for (const CFeatureButton& feature : g_featureButtons) {
    if (feature.m_nId != nId)
      continue;
    for (const ESide side : kSides)
      if (feature.m_side == kAllSides || feature.m_side == side)
        m_chCodes[CodeIndex(feature.m_bFrame, side)] = feature.m_chCode;
  }
  UpdateControls();
}

void CFeatureSpecDlg::SetCheck(int nId, bool bChecked) {
  if (QAbstractButton* pButton = FeatureButton(nId))
    pButton->setChecked(bChecked);
}

void CFeatureSpecDlg::UpdateControls() {
  // The overall buttons are cleared first, because the loop below only ever turns them on.
  for (const int nId :
       {IDC_FS_ALL_IMPERF, IDC_FS_ALL_PERFORATE, IDC_FS_ALL_FREEFORM, IDC_FS_ALL_PERFS_CUT,
        IDC_FS_ALL_ORNATE, IDC_FS_ALL_PARTIAL, IDC_FS_ALL_STRAIGHT})
    SetCheck(nId, false);

  // Per code: each side's button, and the overall button when all four sides carry it.
  struct CCodeGroup {
    bool m_bFrame;
    char m_chCode;
    int m_nBottom, m_nLeft, m_nRight, m_nTop, m_nOverall;
  };
  static const CCodeGroup groups[] = {
      {false, 'I', IDC_FS_BOTTOM_IMPERF, IDC_FS_LEFT_IMPERF, IDC_FS_RIGHT_IMPERF, IDC_FS_TOP_IMPERF,
       IDC_FS_ALL_IMPERF},
      {false, 'P', IDC_FS_BOTTOM_PERFORATE, IDC_FS_LEFT_PERFORATE, IDC_FS_RIGHT_PERFORATE,
       IDC_FS_TOP_PERFORATE, IDC_FS_ALL_PERFORATE},
      {true, 'F', IDC_FS_BOTTOM_FREEFORM, IDC_FS_LEFT_FREEFORM, IDC_FS_RIGHT_FREEFORM,
       IDC_FS_TOP_FREEFORM, IDC_FS_ALL_FREEFORM},
      {true, 'N', IDC_FS_BOTTOM_PERFS_CUT, IDC_FS_LEFT_PERFS_CUT, IDC_FS_RIGHT_PERFS_CUT,
       IDC_FS_TOP_PERFS_CUT, IDC_FS_ALL_PERFS_CUT},
      {true, 'O', IDC_FS_BOTTOM_ORNATE, IDC_FS_LEFT_ORNATE, IDC_FS_RIGHT_ORNATE, IDC_FS_TOP_ORNATE,
       IDC_FS_ALL_ORNATE},
      {true, 'P', IDC_FS_BOTTOM_PARTIAL, IDC_FS_LEFT_PARTIAL, IDC_FS_RIGHT_PARTIAL,
       IDC_FS_TOP_PARTIAL, IDC_FS_ALL_PARTIAL},
      {true, 'S', IDC_FS_BOTTOM_STRAIGHT, IDC_FS_LEFT_STRAIGHT, IDC_FS_RIGHT_STRAIGHT,
       IDC_FS_TOP_STRAIGHT, IDC_FS_ALL_STRAIGHT},
  };
  for (const CCodeGroup& group : groups) {
    auto carries = [&](ESide side) {
      // m_bFrame keeps the edge 'P' (perforate) apart from the frame 'P' (partial).
      return m_chCodes[CodeIndex(group.m_bFrame, side)] == group.m_chCode;
    };
    SetCheck(group.m_nBottom, carries(ESide::Bottom));
    SetCheck(group.m_nLeft, carries(ESide::Left));
    SetCheck(group.m_nRight, carries(ESide::Right));
    SetCheck(group.m_nTop, carries(ESide::Top));
    if (carries(ESide::Bottom) && carries(ESide::Left) && carries(ESide::Right) &&
        carries(ESide::Top))
      SetCheck(group.m_nOverall, true);
  }

  for (const CFeaturePicture& picture : g_featurePictures) {
    QLabel* pLabel = Picture(picture.m_nId);
    if (pLabel == nullptr)
      continue;
    // The side is dereferenced only for overlays; the stamp itself, with kAllSides, is always
    // shown.
    const bool bShown = picture.m_side == kAllSides ||
                        m_chCodes[CodeIndex(picture.m_bFrame, *picture.m_side)] == picture.m_chCode;
    pLabel->setVisible(bShown);
  }
}

void CFeatureSpecDlg::OnOK() {
  // Without a measurement the chosen codes are dropped, but the flag below is still cleared.
  if (m_pMeasurement != nullptr) {
    for (const ESide side : kSides) {
      m_pMeasurement->m_chEdge[SideIndex(side)] = m_chCodes[CodeIndex(false, side)];
      m_pMeasurement->m_chFrame[SideIndex(side)] = m_chCodes[CodeIndex(true, side)];
    }
  }
  // A cleared flag tells the caller to measure again after the dialog closes.
  m_bSkipMeasure = 0;
  EndDialog(IDOK);
}

// Cancel leaves both the measurement and m_bSkipMeasure unchanged.
void CFeatureSpecDlg::OnCancel() { EndDialog(IDCANCEL); }
