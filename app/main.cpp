#include "image/imageload/DibBlock.h"
#include "app/GraderApp.h"

#include <cstdio>

int main(int argc, char** argv) {
  DibKeepFreedMemory();  // each measurement copies the scan into blocks of the same sizes
  CGraderApp app(argc, argv);
  CStartupOptions options;
  QString strMessage;
  if (!CGraderApp::ParseCommandLine(app.arguments(), options, strMessage)) {
    std::fputs(strMessage.toLocal8Bit().constData(), stderr);
    return strMessage.startsWith("usage") ? 0 : 2;
  }
  if (!app.InitInstance(options))
    return 1;
  return app.exec();
}
