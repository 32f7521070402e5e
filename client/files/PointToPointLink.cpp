#include "client/files/PointToPointLink.h"

#include <algorithm>

#include "common/records/ControlTypes.h"

std::string PointToPointLink::Link(const std::string& name, const std::vector<std::string>& onlineNames) {
  Unlink();
  if (name.empty()) return "用户名不能为空";
  if (std::find(onlineNames.begin(), onlineNames.end(), name) == onlineNames.end()) return "无此用户";
  m_linked = name;
  m_requests.MediaSendSwitch(name, Medium::Audio, true);
  m_requests.AudioSubscribe(name);
  m_requests.MediaSendSwitch(m_own, Medium::Audio, true);
  m_requests.AudioStart(name);
  m_requests.SetPointToPoint(true);
  m_requests.OpenUserVideo(name);
  m_requests.MediaSendSwitch(name, Medium::Video, true);
  m_requests.OwnVideoRequest(m_own, name, true);
  return {};
}

void PointToPointLink::Unlink() {
  if (m_linked.empty()) return;
  const std::string name = m_linked;
  m_requests.MediaSendSwitch(name, Medium::Audio, false);
  m_requests.AudioUnsubscribe(name);
  m_requests.MediaSendSwitch(m_own, Medium::Audio, false);
  m_requests.AudioStop(name);
  m_requests.SetPointToPoint(false);
  m_requests.CloseUserVideo(name);
  m_requests.MediaSendSwitch(name, Medium::Video, false);
  m_requests.VideoUnsubscribe(name);
  m_requests.OwnVideoRequest(m_own, name, false);
  m_linked.clear();
}
