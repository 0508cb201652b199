#pragma once
// The feature codes dialog (139): the edge and frame of each side of the stamp, chosen
// with 35 buttons around a picture of a stamp that changes with every choice. It edits a
// copy of the measurement's eight codes and writes them back only with the grading button.

#include "dialogs/TemplateDialog.h"

#include <functional>
#include <map>

class CMeasurement;
class QAbstractButton;
class QLabel;

class CFeatureSpecDlg : public CTemplateDialog {
  Q_OBJECT

public:
  // bSkipMeasure: whether a measurement exists already; the grading button clears it, and
  // the caller measures again when it is clear after the dialog has closed.
  CFeatureSpecDlg(CMeasurement* pMeasurement, int bSkipMeasure, QWidget* pParent = nullptr);
  ~CFeatureSpecDlg() override;

  bool OnInitDialog() override;
  // Starts again from the measurement's codes.
  void OnReset();
  // A feature button: sets its code on its side, or on all four sides.
  void OnFeatureButton(int nId);
  // Every check mark and picture from the codes.
  void UpdateControls();
  void OnOK() override;
  void OnCancel() override;

  // Reads the four edge codes (left, top, right, bottom) from the scan; false when it cannot.
  using EdgeReader = std::function<bool(char chEdge[4])>;
  // Enables the Auto button, which sets the edge codes the reader finds.
  void SetEdgeReader(EdgeReader reader);
  void OnAutoEdges();

  QAbstractButton* FeatureButton(int nId) const;
  QLabel* Picture(int nId) const;

  // Edge codes left, top, right, bottom, then the frame codes in the same order.
  char m_chCodes[8] = {'P', 'P', 'P', 'P', 'S', 'S', 'S', 'S'};
  CMeasurement* m_pMeasurement = nullptr;
  int m_bSkipMeasure = 0;

private:
  void MakePushLikeButtons();
  void FitPictures();
  void StackPictures();
  void SetCheck(int nId, bool bChecked);

  EdgeReader m_edgeReader;
  std::map<int, QAbstractButton*> m_buttons;
  std::map<int, QLabel*> m_pictures;
};
