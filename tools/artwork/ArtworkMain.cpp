// Writes the program's artwork.
//   centrova-artwork resources <dir>   compiled-in pictures: bitmaps/<n>.png, icons/<n>-<size>.png
//   centrova-artwork runtime <dir>     pictures the program reads beside itself: cvospl.bmp,
//   CertLogo.bmp centrova-artwork manual <dir>      pictures of the user manual (docs/images)

#include "tools/artwork/Artwork.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

bool Write(const QImage& image, const QString& strPath) {
  if (image.save(strPath))
    return true;
  std::fprintf(stderr, "centrova-artwork: cannot write %s\n", qPrintable(strPath));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs fonts but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: centrova-artwork resources|runtime|manual <dir>\n");
    return 2;
  }
  const QString strDir = QString::fromLocal8Bit(argv[2]);
  bool bOk = true;
  if (std::strcmp(argv[1], "resources") == 0) {
    bOk = QDir().mkpath(strDir + "/bitmaps") && QDir().mkpath(strDir + "/icons");
    bOk = bOk && Write(DrawToolbarStrip(), strDir + "/bitmaps/128.png");
    bOk = bOk && Write(DrawLogo(), strDir + "/bitmaps/138.png");
    bOk = bOk && Write(DrawIcon(32), strDir + "/icons/128-32.png");
    bOk = bOk && Write(DrawIcon(48), strDir + "/icons/128-48.png");
  } else if (std::strcmp(argv[1], "runtime") == 0) {
    bOk = QDir().mkpath(strDir);
    bOk = bOk && Write(DrawStartupPicture(), strDir + "/cvospl.bmp");
    bOk = bOk && Write(DrawCertificateLogo(), strDir + "/CertLogo.bmp");
  } else if (std::strcmp(argv[1], "manual") == 0) {
    bOk = QDir().mkpath(strDir);
    for (const auto& [strName, image] : DrawManualPictures())
      bOk = bOk && Write(image, strDir + "/" + strName);
  } else {
    std::fprintf(stderr, "centrova-artwork: unknown kind %s\n", argv[1]);
    return 2;
  }
  return bOk ? 0 : 1;
}
