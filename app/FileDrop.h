#pragma once
// Opening a scan by dropping its file on any of the program's windows.

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

// The first local file a drop carries; empty when it carries none.
QString DroppedFile(const QMimeData* pData);

// Watches windows for dropped files and hands the first one to the open function.
class CFileDropFilter : public QObject {
  Q_OBJECT

public:
  explicit CFileDropFilter(std::function<void(const std::string&)> fnOpen,
                           QObject* pParent = nullptr);
  // Lets the window take drops; its children that take none pass them up to it.
  void Watch(QWidget* pWindow);

protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
  std::function<void(const std::string&)> m_fnOpen;
};
