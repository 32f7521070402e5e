// Keeps the screen saver and the display's power saving away while it
// lives, through the desktop's ScreenSaver service on the session bus.
// Without a session bus (or without the service) it does nothing. Nothing
// here waits for the bus: the request and its end are sent without waiting
// for an answer.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace ui {

class KeepAwake : public QObject {
 public:
  KeepAwake(const QString& application, const QString& reason, QObject* parent = nullptr);
  ~KeepAwake() override;
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // True once the service granted the inhibition.
  bool Active() const { return m_cookie != 0; }

 private:
  uint32_t m_cookie = 0;
  bool m_ended = false;
};

}  // namespace ui
