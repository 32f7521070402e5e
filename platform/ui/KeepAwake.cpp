#include "ui/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <cstdlib>

namespace ui {
namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";

}  // namespace

KeepAwake::KeepAwake(const QString& application, const QString& reason, QObject* parent) : QObject(parent) {
  // Without an address the bus library would try to start a bus of its own.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Inhibit");
  call << application << reason;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint32_t> reply = *w;
    if (!reply.isError() && !m_ended) m_cookie = reply.value();
    w->deleteLater();
  });
}

KeepAwake::~KeepAwake() {
  m_ended = true;
  if (!m_cookie) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "UnInhibit");
  call << m_cookie;
  QDBusConnection::sessionBus().send(call);
}

}  // namespace ui
