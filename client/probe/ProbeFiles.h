// The probe's files: an upload into the room's share ("upload PATH") and a
// peer-to-peer file to a member ("p2p USER PATH", sent once the member
// agreed), each reported with its bytes and milliseconds when it ends
// ("upload done BYTES MS", "p2p done BYTES MS", or "... ended RESULT").
// Commands come on the window thread; the jobs' reports on their threads.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "client/core/MeetingContent.h"
#include "client/files/CoreFileChannels.h"
#include "client/files/FileUpload.h"
#include "client/files/PeerFileSend.h"

class ProbeFiles : public MeetingContent, private FileUpload::Events, private PeerFileSend::Events {
 public:
  explicit ProbeFiles(ConferenceCore& core)
      : m_core(core), m_share(core), m_peer(core), m_upload(m_share, *this), m_send(m_peer, *this) {}
  ~ProbeFiles() override { Stop(); }

  bool Upload(const std::string& path, int64_t fileBandwidthKbit);
  bool SendToPeer(const std::string& user, const std::string& path);
  void Stop() {
    m_upload.Stop();
    m_send.Stop();
  }

  void PeerOfferAnswered(bool accepted) override;

 private:
  void UploadStarted(uint64_t total) override;
  void UploadEnded(FileUpload::Result result) override;
  void PeerSendStarted(uint64_t total) override;
  void PeerSendEnded(PeerFileSend::Result result) override;

  ConferenceCore& m_core;
  CoreShareChannel m_share;
  CorePeerChannel m_peer;
  FileUpload m_upload;
  PeerFileSend m_send;
  std::string m_peerPath, m_peerName;  // window thread
  std::atomic<uint64_t> m_total{0}, m_peerTotal{0};
  std::chrono::steady_clock::time_point m_started, m_peerStarted;
};
