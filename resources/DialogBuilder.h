#pragma once
// Turns a dialog table into widgets. Positions and sizes are dialog units, converted to
// pixels from the dialog font's metrics as the original dialog manager does: x by a quarter
// of the average character width, y by an eighth of the character height.

#include "resources/DialogTemplate.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>

class QWidget;

class CDialogBuilder {
public:
  explicit CDialogBuilder(const CDialogTemplate& dialog);
  virtual ~CDialogBuilder() = default;

  // The dialog font, with faces this platform lacks replaced by metric-compatible ones.
  const QFont& Font() const { return m_font; }
  int BaseUnitX() const { return m_nBaseUnitX; }
  int BaseUnitY() const { return m_nBaseUnitY; }

  QRect MapDialogRect(int x, int y, int nWidth, int nHeight) const;
  // Client size of the whole dialog.
  QSize DialogSize() const;

  // Creates every control of the table as a child of pParent (whose font it sets) and
  // returns the controls that have a number of their own, by number.
  std::map<int, QWidget*> Build(QWidget* pParent) const;

  // Greedy word wrap of a button's text to the given width, as a multi-line button shows it.
  static QString WrapText(const QString& strText, const QFont& font, int nWidth);
  // Face used on this platform for a face named in a table.
  static QString SubstituteFace(const QString& strFace);

private:
  QWidget* CreateControl(const CDialogItem& item, QWidget* pParent) const;

  const CDialogTemplate& m_dialog;
  QFont m_font;
  int m_nBaseUnitX = 0;
  int m_nBaseUnitY = 0;
};

// A read-only edit box: shows a text it never takes back. When a figure is wider than the
// box, the text is set a little smaller rather than cut off.
class CReadOnlyBox : public QLabel {
  Q_OBJECT

public:
  explicit CReadOnlyBox(QWidget* pParent = nullptr);
  void SetText(const QString& strText);
};

// Rounded a * b / c, as the system's MulDiv (half away from zero).
int MulDiv(int a, int b, int c);

// Bitmap and icon resources compiled into the program (":/bitmaps/<number>.png").
QPixmap LoadBitmapResource(int nId);
QIcon LoadIconResource(int nId);
