// Writes the stamp pictures of the feature codes dialog.
//   centrova-featureart <dir>   <dir>/<bitmap number>.png for each of the 21 pictures

#include "tools/featureart/FeatureArt.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // Drawing needs fonts but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: centrova-featureart <dir>\n");
    return 2;
  }
  const QString strDir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(strDir)) {
    std::fprintf(stderr, "centrova-featureart: cannot make %s\n", qPrintable(strDir));
    return 1;
  }
  for (const auto& [nBitmap, image] : DrawFeaturePictures()) {
    const QString strPath = QString("%1/%2.png").arg(strDir).arg(nBitmap);
    if (!image.save(strPath)) {
      std::fprintf(stderr, "centrova-featureart: cannot write %s\n", qPrintable(strPath));
      return 1;
    }
  }
  return 0;
}
