#include "client/probe/ProbeFiles.h"

#include "client/files/FileRules.h"
#include "client/probe/ProbeConsole.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/UtilityFunctions.h"
#include "kernel/CZqKernel_String.h"

namespace {

long long msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

bool ProbeFiles::Upload(const std::string& path, int64_t fileBandwidthKbit) {
  const files::WireName name = files::WireNameOf(path);
  if (name.verdict != files::NameVerdict::Ok) return false;
  m_started = std::chrono::steady_clock::now();
  return m_upload.Start({path, name.gbk, CZqKernel_String::UTF82Ansi(m_core.State().RoomName()),
                         files::UploadChunkBytes(fileBandwidthKbit)});
}

bool ProbeFiles::SendToPeer(const std::string& user, const std::string& path) {
  const files::WireName name = files::WireNameOf(path);
  if (name.verdict != files::NameVerdict::Ok || m_send.Running()) return false;
  m_peerPath = path;
  m_peerName = name.gbk;
  FilePacket request(FileOp::P2pRequest);
  SetName(request.fileName, name.gbk);
  SetNameUtf8(request.roomName, user);
  GetLocalIPAddress(request.localAddress);
  return m_core.SendRecord(ConferenceCore::Link::Video, Bytes(request));
}

void ProbeFiles::PeerOfferAnswered(bool accepted) {
  if (!accepted || m_peerPath.empty()) return;
  m_peerStarted = std::chrono::steady_clock::now();
  m_send.Start({m_peerPath, m_peerName, PeerFileSend::kCloseDelay});
  m_peerPath.clear();
}

void ProbeFiles::UploadStarted(uint64_t total) { m_total = total; }
void ProbeFiles::PeerSendStarted(uint64_t total) { m_peerTotal = total; }

void ProbeFiles::UploadEnded(FileUpload::Result result) {
  if (result == FileUpload::Result::Done)
    ProbeConsole::Line("upload done " + std::to_string(m_total.load()) + " " +
                       std::to_string(msSince(m_started)));
  else
    ProbeConsole::Line("upload ended " + std::string(FileUpload::ResultName(result)));
}

void ProbeFiles::PeerSendEnded(PeerFileSend::Result result) {
  // The time to the last chunk queued and acknowledged, without the wait
  // before the close.
  if (result == PeerFileSend::Result::Done)
    ProbeConsole::Line("p2p done " + std::to_string(m_peerTotal.load()) + " " +
                       std::to_string(msSince(m_peerStarted) - PeerFileSend::kCloseDelay.count()));
  else
    ProbeConsole::Line("p2p ended " + std::to_string(static_cast<int>(result)));
}
