#include "client/protocol/LayoutSync.h"

bool LayoutSync::remember(std::optional<int>& last, int value, const Facts& facts) {
  const bool send = facts.chairman && facts.conferenceMode == 1 && last != value;
  last = value;
  return send;
}

bool LayoutSync::SyncActiveLayout(int code, const Facts& facts) {
  if ((facts.pollingRunning && facts.chairman) || facts.splitScreenSync) return false;
  return remember(m_activeLayout, code, facts);
}

bool LayoutSync::SyncLayoutModel(int model, const Facts& facts) {
  return remember(m_layoutModel, model, facts);
}

bool LayoutSync::SyncLayoutModelNow(int model) {
  if (m_layoutModel == model) return false;
  m_layoutModel = model;
  return true;
}
