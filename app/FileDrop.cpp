/*
 * Makes windows accept dropped files and opens the first local file a drop carries. Watch turns on
 * drops for a window and installs this object as its event filter. For each drag entering or
 * moving, eventFilter accepts only when DroppedFile finds a local file, so other drags pass on
 * untouched. On the drop itself, it hands the cleaned path to the open function on a later turn of
 * the event loop.
 */
#include "app/FileDrop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

QString DroppedFile(const QMimeData* pData) {
  if (pData == nullptr || !pData->hasUrls())
    return QString();
  // Links that are not local files are skipped; the first local file wins, even when later ones
  // are files too.
  for (const QUrl& url : pData->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      return url.toLocalFile();
  return QString();
}

CFileDropFilter::CFileDropFilter(std::function<void(const std::string&)> fnOpen, QObject* pParent)
    : QObject(pParent), m_fnOpen(std::move(fnOpen)) {}

void CFileDropFilter::Watch(QWidget* pWindow) {
  if (pWindow == nullptr)
    return;
  pWindow->setAcceptDrops(true);
  pWindow->installEventFilter(this);
}

bool CFileDropFilter::eventFilter(QObject* pObject, QEvent* pEvent) {
  switch (pEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* pDrag = static_cast<QDragMoveEvent*>(pEvent);
      // Returning false passes the event on to the watched object, which decides about this drag
      // on its own.
      if (DroppedFile(pDrag->mimeData()).isEmpty())
        return false;
      pDrag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* pDrop = static_cast<QDropEvent*>(pEvent);
      const QString strFile = DroppedFile(pDrop->mimeData());
      if (strFile.isEmpty())
        return false;
      pDrop->acceptProposedAction();
      // Opened after the drop returns: opening closes the window the file may have been
      // dropped on.
      const std::string strPath = QDir::cleanPath(strFile).toStdString();
      // A zero timer runs the open once the event loop is back, after the drop handling has
      // returned.
      QTimer::singleShot(0, this, [this, strPath] { m_fnOpen(strPath); });
      return true;
    }
    default:
      return QObject::eventFilter(pObject, pEvent);
  }
}
