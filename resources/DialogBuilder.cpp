/*
 * Builds Qt widgets from dialog templates whose positions are given in dialog units. The
 * constructor picks the template's font, swapped for a Liberation face where one matches, and
 * derives the horizontal and vertical base units from its metrics; MapDialogRect turns template
 * coordinates into pixels with them. CreateControl makes one widget for each template item
 * according to its kind and style bits, and Build does this for every item and returns the widgets
 * by control id. WrapText, CReadOnlyBox and the resource loaders help with button captions,
 * read-only fields, bitmaps and icons.
 */
#include "resources/DialogBuilder.h"

#include <QCheckBox>
#include <QPainter>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <cstdlib>

namespace {

// A group box drawn as the original dialogs draw it: an etched rectangle whose top line runs
// through the middle of the caption. Qt's own group box puts the caption above its frame.
class CGroupFrame : public QWidget {
public:
  CGroupFrame(const QString& strText, bool bCentred, QWidget* pParent)
      : QWidget(pParent), m_strText(strText), m_bCentred(bCentred) {
    // Clicks pass through the frame to the controls drawn inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(strText);
  }
  QString Text() const { return m_strText; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The top line sits half a text height down, so it runs through the middle of the caption.
    const int nTop = metrics.height() / 2;
    // Two pixels are left at the right and bottom for the light copy of the rectangle, drawn one
    // pixel lower and to the right, which gives the etched look.
    const QRect frame(0, nTop, width() - 2, height() - nTop - 2);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    if (m_strText.isEmpty())
      return;
    const int nTextWidth = metrics.horizontalAdvance(m_strText);
    // A centred caption is placed in the middle of the frame; any other starts one average
    // character width plus 2 pixels from the left.
    const int nLeft = m_bCentred ? (width() - nTextWidth) / 2 : metrics.averageCharWidth() + 2;
    const QRect caption(nLeft - 2, 0, nTextWidth + 4, metrics.height());
    // The caption's background is painted over the frame line, with 2 pixels to spare on each side
    // of the text.
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, m_strText);
  }

private:
  QString m_strText;
  bool m_bCentred;
};

}  // namespace

// Computes a * b / c in 64 bits and rounds to the nearest, halves away from zero: MulDiv(7, 6, 4)
// is (42 + 2) / 4 = 11 and MulDiv(-7, 6, 4) is -11; a zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  const long long nProduct = static_cast<long long>(a) * b;
  const long long nHalf = std::llabs(static_cast<long long>(c)) / 2;
  const bool bNegative = (nProduct < 0) != (c < 0);
  const long long nResult = (std::llabs(nProduct) + nHalf) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(bNegative ? -nResult : nResult);
}

QString CDialogBuilder::SubstituteFace(const QString& strFace) {
  // Liberation Sans has the metrics of the faces the tables name.
  if (strFace == "MS Sans Serif" || strFace == "Arial" || strFace == "MS Shell Dlg")
    return "Liberation Sans";
  if (strFace == "Times New Roman")
    return "Liberation Serif";
  if (strFace == "Courier New")
    return "Liberation Mono";
  return strFace;
}

CDialogBuilder::CDialogBuilder(const CDialogTemplate& dialog)
    : m_dialog(dialog), m_font(SubstituteFace(dialog.m_pszFontFace), dialog.m_nFontPoints) {
  m_font.setStyleHint(QFont::SansSerif);
  const QFontMetrics metrics(m_font);
  const int nAlphabet =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The width of the 52 letters, divided by 26 and halved with rounding, is the average character
  // width: 312 pixels gives (12 + 1) / 2 = 6.
  m_nBaseUnitX = (nAlphabet / 26 + 1) / 2;
  m_nBaseUnitY = metrics.height();
}

QRect CDialogBuilder::MapDialogRect(int x, int y, int nWidth, int nHeight) const {
  // A horizontal base unit is 4 dialog units and a vertical one 8: with a base unit of 6, x = 10
  // maps to (60 + 2) / 4 = 15 pixels.
  return QRect(MulDiv(x, m_nBaseUnitX, 4), MulDiv(y, m_nBaseUnitY, 8),
               MulDiv(nWidth, m_nBaseUnitX, 4), MulDiv(nHeight, m_nBaseUnitY, 8));
}

QSize CDialogBuilder::DialogSize() const {
  return MapDialogRect(0, 0, m_dialog.m_nWidth, m_dialog.m_nHeight).size();
}

QString CDialogBuilder::WrapText(const QString& strText, const QFont& font, int nWidth) {
  const QFontMetrics metrics(font);
  QStringList lines;
  QString strLine;
  int nStart = 0;
  // Words keep the blanks in front of them, so leading blanks stay on the first line.
  while (nStart < strText.size()) {
    int nEnd = nStart;
    while (nEnd < strText.size() && strText[nEnd] == ' ')
      ++nEnd;
    while (nEnd < strText.size() && strText[nEnd] != ' ')
      ++nEnd;
    const QString strWord = strText.mid(nStart, nEnd - nStart);
    // A line that is still empty takes the word even when it is too wide, so a word longer than
    // the width gets a line of its own.
    if (!strLine.isEmpty() && metrics.horizontalAdvance(strLine + strWord) > nWidth) {
      lines << strLine;
      // The word that starts a new line loses the blanks in front of it.
      strLine = strWord.trimmed();
    } else {
      strLine += strWord;
    }
    nStart = nEnd;
  }
  if (!strLine.isEmpty())
    lines << strLine;
  return lines.join('\n');
}

// The text can be selected with the mouse but not edited, and is never read as rich text.
CReadOnlyBox::CReadOnlyBox(QWidget* pParent) : QLabel(pParent) {
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextFormat(Qt::PlainText);
}

void CReadOnlyBox::SetText(const QString& strText) {
  // Each call starts again from the parent's font, so a size shrunk for an earlier text does not
  // carry over.
  QFont font = parentWidget() != nullptr ? parentWidget()->font() : QFont();
  const int nRoom = contentsRect().width() - 2;
  // Shrinks in steps of half a point while the text is too wide, stopping once the size is 6
  // points or less; with no room measured, nothing shrinks.
  while (nRoom > 0 && QFontMetrics(font).horizontalAdvance(strText) > nRoom &&
         font.pointSizeF() > 6.0)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  setFont(font);
  setText(strText);
}

QWidget* CDialogBuilder::CreateControl(const CDialogItem& item, QWidget* pParent) const {
  const QString strText = QString::fromUtf8(item.m_pszText);
  QRect rect = MapDialogRect(item.m_nX, item.m_nY, item.m_nWidth, item.m_nHeight);
  QWidget* pControl = nullptr;
  switch (item.m_nKind) {
    case DI_GROUPBOX:
      // The centred-caption style bit chooses where the frame puts its caption.
      pControl = new CGroupFrame(strText, item.m_nStyle & DS_CAPTION_CENTER, pParent);
      break;
    case DI_LTEXT:
    case DI_CTEXT:
    case DI_RTEXT: {
      auto* pLabel = new QLabel(strText, pParent);
      const Qt::Alignment horizontal = item.m_nKind == DI_LTEXT   ? Qt::AlignLeft
                                       : item.m_nKind == DI_CTEXT ? Qt::AlignHCenter
                                                                  : Qt::AlignRight;
      pLabel->setAlignment(horizontal | Qt::AlignTop);
      pLabel->setWordWrap(true);
      if (item.m_nStyle & DS_SUNKEN)
        pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      pControl = pLabel;
      break;
    }
    case DI_EDITTEXT: {
      // The left style wins when both left and right are set; with neither, the text is centred.
      const Qt::Alignment horizontal = (item.m_nStyle & DS_LEFT)    ? Qt::AlignLeft
                                       : (item.m_nStyle & DS_RIGHT) ? Qt::AlignRight
                                                                    : Qt::AlignHCenter;
      // A read-only edit becomes a selectable label; its frame is none, sunken or a plain box, in
      // that order of precedence.
      if (item.m_nStyle & DS_READONLY) {
        auto* pBox = new CReadOnlyBox(pParent);
        pBox->setAlignment(horizontal | Qt::AlignVCenter);
        if (item.m_nStyle & DS_NOBORDER)
          pBox->setFrameStyle(QFrame::NoFrame);
        else if (item.m_nStyle & DS_CLIENTEDGE)
          pBox->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        else
          pBox->setFrameStyle(QFrame::Box | QFrame::Plain);
        pBox->SetText(strText);
        pControl = pBox;
        break;
      }
      auto* pEdit = new QLineEdit(strText, pParent);
      pEdit->setFrame(!(item.m_nStyle & DS_NOBORDER));
      pEdit->setAlignment(horizontal | Qt::AlignVCenter);
      pControl = pEdit;
      break;
    }
    case DI_PICTURE: {
      auto* pPicture = new QLabel(pParent);
      const QPixmap bitmap = LoadBitmapResource(item.m_nBitmap);
      pPicture->setPixmap(bitmap);
      pPicture->setAlignment(Qt::AlignCenter);
      if (item.m_nStyle & DS_SUNKEN)
        pPicture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      pControl = pPicture;
      // A plain picture control takes the size of its bitmap.
      if (!(item.m_nStyle & DS_CENTERIMAGE) && !bitmap.isNull())
        rect.setSize(bitmap.size() + QSize(2 * pPicture->frameWidth(), 2 * pPicture->frameWidth()));
      break;
    }
    case DI_PUSHBUTTON:
    case DI_DEFPUSHBUTTON: {
      auto* pButton = new QPushButton(pParent);
      // A multiline caption is wrapped to the button's width less 6 pixels, measured with the
      // dialog font.
      const QString strShown =
          (item.m_nStyle & DS_MULTILINE) ? WrapText(strText, m_font, rect.width() - 6) : strText;
      pButton->setText(strShown);
      // The caption as the template gives it, before any wrapping.
      pButton->setProperty("resourceText", strText);
      pButton->setDefault(item.m_nKind == DI_DEFPUSHBUTTON);
      // Without auto-default, only a DI_DEFPUSHBUTTON item is the default button.
      pButton->setAutoDefault(false);
      pControl = pButton;
      break;
    }
    case DI_RADIOBUTTON:
      pControl = new QRadioButton(strText, pParent);
      break;
    case DI_CHECKBOX:
      pControl = new QCheckBox(strText, pParent);
      break;
    case DI_COMBOBOX:
      pControl = new QComboBox(pParent);
      break;
    case DI_LISTBOX:
      pControl = new QListWidget(pParent);
      break;
  }
  // Geometry, control id and the disabled and hidden style bits are applied the same way to every
  // kind of control.
  pControl->setGeometry(rect);
  pControl->setProperty("controlId", item.m_nId);
  pControl->setEnabled(!(item.m_nStyle & DS_DISABLED));
  pControl->setVisible(!(item.m_nStyle & DS_HIDDEN));
  return pControl;
}

std::map<int, QWidget*> CDialogBuilder::Build(QWidget* pParent) const {
  // Set on the parent first, so each control created below inherits the dialog font.
  pParent->setFont(m_font);
  std::map<int, QWidget*> controls;
  for (std::size_t i = 0; i < m_dialog.m_nItems; ++i) {
    const CDialogItem& item = m_dialog.m_pItems[i];
    QWidget* pControl = CreateControl(item, pParent);
    // Items with id -1 are created but left out of the map; when two items share an id, the later
    // one is kept.
    if (item.m_nId != -1)
      controls[item.m_nId] = pControl;
  }
  return controls;
}

// Looks the bitmap up in the Qt resources by id; a missing one gives a null pixmap.
QPixmap LoadBitmapResource(int nId) { return QPixmap(QString(":/bitmaps/%1.png").arg(nId)); }

QIcon LoadIconResource(int nId) {
  QIcon icon;
  // Each of the 16, 32 and 48 pixel files that exists is added, for example ":/icons/128-16.png"
  // for id 128; with none found the icon stays empty.
  for (const int nSize : {16, 32, 48}) {
    const QString strPath = QString(":/icons/%1-%2.png").arg(nId).arg(nSize);
    if (QPixmap(strPath).isNull())
      continue;
    icon.addFile(strPath, QSize(nSize, nSize));
  }
  return icon;
}
