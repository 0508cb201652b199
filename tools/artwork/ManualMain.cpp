// Turns the user manual (Markdown with pictures beside it) into the PDF the program shows.
//   centrova-manual <manual.md> <out.pdf>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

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
  document.print(&writer);
  if (!QFileInfo(QString::fromLocal8Bit(argv[2])).exists()) {
    std::fprintf(stderr, "centrova-manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
