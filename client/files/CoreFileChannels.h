// The file jobs' connections over the conference core: the file
// connection of the share, and the direct connection to a peer.
#pragma once

#include "client/core/ConferenceCore.h"
#include "client/files/FileLink.h"

class CoreShareChannel : public FileLink {
 public:
  explicit CoreShareChannel(ConferenceCore& core) : m_core(core) {}
  bool Exists() const override { return m_core.HasLink(ConferenceCore::Link::File); }
  bool Send(std::span<const uint8_t> record, std::stop_token stop) override;

 private:
  ConferenceCore& m_core;
};

class CorePeerChannel : public FileLink {
 public:
  explicit CorePeerChannel(ConferenceCore& core) : m_core(core) {}
  bool Exists() const override { return m_core.HasLink(ConferenceCore::Link::Peer); }
  bool Send(std::span<const uint8_t> record, std::stop_token stop) override;
  void Close() override { m_core.ClosePeerConnection(); }

 private:
  ConferenceCore& m_core;
};
