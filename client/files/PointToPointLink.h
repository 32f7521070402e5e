// The chairman's point-to-point audio and video link with one member: the
// requests that link the two (each receives the other's audio and video)
// and those that unlink them again, in their order. The window's dialog
// holds one; the requests go to the frame, on the window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LinkRequests {
 public:
  virtual ~LinkRequests() = default;
  virtual void MediaSendSwitch(const std::string& name, uint8_t medium, bool on) = 0;
  virtual void AudioSubscribe(const std::string& name) = 0;
  virtual void AudioStart(const std::string& name) = 0;
  virtual void AudioUnsubscribe(const std::string& name) = 0;
  virtual void AudioStop(const std::string& name) = 0;
  virtual void VideoUnsubscribe(const std::string& name) = 0;
  virtual void OwnVideoRequest(const std::string& first, const std::string& second, bool open) = 0;
  virtual void OpenUserVideo(const std::string& name) = 0;
  virtual void CloseUserVideo(const std::string& name) = 0;
  // The frame's point-to-point flag.
  virtual void SetPointToPoint(bool on) = 0;
};

class PointToPointLink {
 public:
  PointToPointLink(LinkRequests& requests, std::string ownName)
      : m_requests(requests), m_own(std::move(ownName)) {}

  // Links `name` (unlinking the one linked first); the refusal's text, or
  // "" when linked. A refused name is not kept: closing unlinks nobody.
  std::string Link(const std::string& name, const std::vector<std::string>& onlineNames);
  // Unlinks the member linked, if any.
  void Unlink();
  const std::string& Linked() const { return m_linked; }

 private:
  LinkRequests& m_requests;
  const std::string m_own;
  std::string m_linked;
};
