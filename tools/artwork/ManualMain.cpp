// Turns the user manual (Markdown with pictures beside it) into the PDF the program shows.
//   centrova-manual <manual.md> <out.pdf>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The rows of the document's tables, each as the band it takes on the layout.
struct CRowBand {
  QTextTable* m_pTable;
  int m_nRow;
  qreal m_dTop, m_dBottom;
};

std::vector<CRowBand> TableRows(QTextDocument& document) {
  std::vector<CRowBand> rows;
  QAbstractTextDocumentLayout* pLayout = document.documentLayout();
  for (QTextFrame* pFrame : document.rootFrame()->childFrames()) {
    auto* pTable = qobject_cast<QTextTable*>(pFrame);
    if (pTable == nullptr)
      continue;
    for (int r = 0; r < pTable->rows(); ++r) {
      CRowBand band{pTable, r, 1e300, -1e300};
      for (int c = 0; c < pTable->columns(); ++c) {
        const QTextTableCell cell = pTable->cellAt(r, c);
        for (QTextBlock block = cell.firstCursorPosition().block();
             block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
          const QRectF rect = pLayout->blockBoundingRect(block);
          band.m_dTop = std::min(band.m_dTop, rect.top());
          band.m_dBottom = std::max(band.m_dBottom, rect.bottom());
        }
      }
      if (band.m_dTop < band.m_dBottom)
        rows.push_back(band);
    }
  }
  return rows;
}

// A table row that would straddle a page break starts on the next page instead: its cells are
// padded down past the break (the manual's tables have no rules, so the padding does not show).
void KeepTableRowsWhole(QTextDocument& document) {
  const qreal dPage = document.pageSize().height();
  for (int nPass = 0; nPass < 200; ++nPass) {
    bool bMoved = false;
    for (const CRowBand& row : TableRows(document)) {
      const qreal dBreak = (std::floor(row.m_dTop / dPage) + 1) * dPage;
      if (row.m_dBottom <= dBreak || row.m_dBottom - row.m_dTop >= dPage)
        continue;
      for (int c = 0; c < row.m_pTable->columns(); ++c) {
        QTextTableCell cell = row.m_pTable->cellAt(row.m_nRow, c);
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setTopPadding(format.topPadding() + (dBreak - row.m_dTop) + 2);
        cell.setFormat(format);
      }
      // The whole layout again: the blocks after the table move too.
      document.markContentsDirty(0, document.characterCount());
      bMoved = true;
      break;
    }
    if (!bMoved)
      return;
  }
}

// Lays the document out on the writer's pages, keeps table rows whole and prints each page
// with its number at the foot.
bool PrintKeepingRowsWhole(QTextDocument& document, QPdfWriter& writer) {
  QPainter painter;
  if (!painter.begin(&writer))
    return false;
  document.documentLayout()->setPaintDevice(&writer);
  const QFontMetricsF metrics(document.defaultFont(), &writer);
  const qreal dNumberBand = 2 * metrics.height();
  const QSizeF page(writer.width(), writer.height() - dNumberBand);
  document.setPageSize(page);
  KeepTableRowsWhole(document);
  for (int nPage = 0; nPage < document.pageCount(); ++nPage) {
    if (nPage > 0 && !writer.newPage())
      return false;
    painter.save();
    const QRectF view(0, nPage * page.height(), page.width(), page.height());
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(document.defaultFont());
    painter.drawText(QRectF(0, page.height(), page.width(), dNumberBand),
                     Qt::AlignRight | Qt::AlignBottom, QString::number(nPage + 1));
  }
  return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: centrova-manual <manual.md> <out.pdf>\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "centrova-manual: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString strMarkdown = QString::fromUtf8(source.readAll());

  QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
  writer.setTitle("Centrova User Manual");
  writer.setCreator("Centrova");
  writer.setResolution(300);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));

  QTextDocument document;
  // Pictures are named relative to the manual's folder.
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/");
  document.setBaseUrl(folder);
  document.setMetaInformation(QTextDocument::DocumentUrl, folder.toString());
  document.setDefaultFont(QFont("Liberation Sans", 10));
  document.setMarkdown(strMarkdown, QTextDocument::MarkdownDialectGitHub);
  if (!PrintKeepingRowsWhole(document, writer)) {
    std::fprintf(stderr, "centrova-manual: cannot write %s\n", argv[2]);
    return 1;
  }
  if (!QFileInfo(QString::fromLocal8Bit(argv[2])).exists()) {
    std::fprintf(stderr, "centrova-manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
