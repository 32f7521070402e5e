// Pieces the three movie windows share: a filter on a picture that turns
// its double click and ESC into calls (the picture may be a window of its
// own while it is over the whole screen), and the library's messages
// delivered on the window thread.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "client/movies/CReelpushLib.h"

namespace movies {

class PictureKeys : public QObject {
 public:
  PictureKeys(QObject* owner, std::function<void()> doubleClick, std::function<void()> escape)
      : QObject(owner), m_doubleClick(std::move(doubleClick)), m_escape(std::move(escape)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && m_doubleClick) {
      m_doubleClick();
      return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_escape) {
      m_escape();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_doubleClick, m_escape;
};

// The notification a binding's Play takes: each message of the library
// copied and queued to `receiver` on its thread. The receiver clears the
// binding's notification before it goes, so no call is under way then, and
// what was queued for it is dropped with it.
template <class Receiver>
CReelpushLib::Notify PostTo(Receiver* receiver) {
  return [receiver](CReelpushLib::Message m) {
    QMetaObject::invokeMethod(
        receiver, [receiver, m = std::move(m)]() mutable { receiver->OnLibraryMessage(std::move(m)); },
        Qt::QueuedConnection);
  };
}

}  // namespace movies
