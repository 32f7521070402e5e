#include "client/shell/FrameDialogs.h"

QWidget* FrameDialogs::Make(FrameDialog id, QWidget* owner) {
  if (QWidget* w = Find(id)) return w;
  auto it = m_makers.find(id);
  if (it == m_makers.end()) return nullptr;
  QWidget* w = it->second(owner);
  m_open[id] = w;
  return w;
}

QWidget* FrameDialogs::Show(FrameDialog id, QWidget* owner) {
  QWidget* w = Make(id, owner);
  if (!w) return nullptr;
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

QWidget* FrameDialogs::Run(FrameDialog id, QWidget* owner, bool modal) {
  auto it = m_makers.find(id);
  if (it == m_makers.end()) return nullptr;
  QWidget* w = it->second(owner);
  if (!w) return nullptr;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (w->isWindow() && modal) w->setWindowModality(Qt::WindowModal);
  m_open[id] = w;
  w->show();
  return w;
}

QWidget* FrameDialogs::Find(FrameDialog id) const {
  auto it = m_open.find(id);
  return it == m_open.end() ? nullptr : it->second.data();
}
