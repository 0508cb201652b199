#pragma once
// One QApplication for every test of a program, on the offscreen platform with a 1280 x 1024
// screen at 96 dpi: no display is needed and sizes in dialog units come out the same anywhere.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

class COffscreenApplication : public ::testing::Environment {
public:
  explicit COffscreenApplication(const char* pszName) : m_name(pszName) {}

  void SetUp() override {
    m_strConfig = QDir::temp().filePath(QString("centrova-%1-%2.json")
                                            .arg(QString::fromLatin1(m_name))
                                            .arg(QCoreApplication::applicationPid()));
    QFile config(m_strConfig);
    if (config.open(QIODevice::WriteOnly))
      config.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1280, "height": 1024,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    m_platform = QString("offscreen:configfile=%1").arg(m_strConfig).toLocal8Bit();
    m_argv = {m_name.data(), m_option.data(), m_platform.data(), nullptr};
    m_argc = 3;
    m_pApp = std::make_unique<QApplication>(m_argc, m_argv.data());
  }
  void TearDown() override {
    m_pApp.reset();
    QFile::remove(m_strConfig);
  }

private:
  QString m_strConfig;
  QByteArray m_name;
  QByteArray m_option = "-platform";
  QByteArray m_platform;
  std::vector<char*> m_argv;
  int m_argc = 0;
  std::unique_ptr<QApplication> m_pApp;
};
