// The video send thread: it takes each new camera picture as it arrives and
// sends it only while the video connection has nothing waiting in its send
// queue and, with bandwidth limiting on, while the bits sent since the last
// statistics tick stay within the bit rate; every other picture is dropped,
// so video never queues behind itself. The frame rate caps how often a
// picture is taken (FrameRateCap): a camera at that rate has every picture
// sent once, a faster one is thinned out. The test mode sends dummy payloads
// of bit rate / 50 bytes at the frame rate instead.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/core/CameraSource.h"
#include "client/core/ConferenceCore.h"
#include "client/core/FrameRateCap.h"
#include "common/records/ProtocolRecords.h"
#include "common/records/VideoRecord.h"
#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_FPSEx.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "transport/CZqNetwork_U_Socket.h"

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sleeps until `seconds` of the steady clock, or until the stop.
void sleepUntil(double seconds, std::stop_token stop) {
  const double left = seconds - steadySeconds();
  if (left <= 0) return;
  sys::Mutex lock;
  sys::CondVar never;
  sys::MutexLock g(lock);
  never.WaitFor(lock, std::move(stop), std::chrono::duration<double>(left), [] { return false; });
}

}  // namespace

void ConferenceCore::startVideoSend(SocketRef socket) {
  auto ref = std::make_shared<SocketRef>(std::move(socket));
  m_videoSend.Start([this, ref](std::stop_token stop) { videoSendThread(std::move(*ref), stop); });
}

void ConferenceCore::videoSendThread(SocketRef socket, std::stop_token stop) {
  pthread_setname_np(pthread_self(), "video-send");
  const int fps = std::max(1, m_settings.videoFps);
  CZqKernel_FPSEx pacer;  // the test mode's and the idle loop's period
  pacer.SetDelay(1.0 / fps);
  FrameRateCap cap(fps);
  // A wait for a picture ends at least this often, so that the stop and the
  // connection's end are seen without a picture.
  const auto pictureWait = std::chrono::milliseconds(std::clamp(static_cast<int>(2000 / fps), 20, 200));
  std::vector<uint8_t> testRecord;
  if (m_settings.testVideo)
    testRecord.assign(sizeof(MediaHeader) + static_cast<size_t>(std::max(0, m_settings.videoBitrate) / 50),
                      0x01);
  m_log.Write("正打开视频发送线程");
  pacer.Delay();
  CameraFrame frame;
  uint64_t seen = 0;  // the number of the last camera picture taken
  std::vector<uint8_t> record;
  while (!stop.stop_requested()) {
    const int state = socket.State();
    if (m_settings.testVideo) {
      // Tagged 0xFF, a key frame of no known size; the test mode does not
      // advance the sequence.
      MediaHeader h = VideoDataHeader(ownName(), m_videoSequence.load(), true, 0, 0xFF);
      h.resolution = 0;
      std::memcpy(testRecord.data(), &h, sizeof h);
      if (state == CZqNetwork_U_Socket::STATE_ESTABLISHED &&
          socket.Send(testRecord.data(), testRecord.size(), true))
        m_stats.AddVideoSent(testRecord.size());
      pacer.Delay();
      continue;
    }
    if (m_videoSendPaused.load() || !m_camera || !socket) {
      if (state == CZqNetwork_U_Socket::STATE_CLOSED && m_videoSendPaused.load()) break;
      pacer.Delay();
      continue;
    }
    if (state == CZqNetwork_U_Socket::STATE_CLOSED) break;
    // A picture that came before the cap's earliest time waits for it; one
    // that comes later is taken at once.
    sleepUntil(cap.Earliest(), stop);
    const uint64_t before = seen;
    const bool taken = m_camera->NextFrame(frame, seen, pictureWait, stop);
    if (seen == before) continue;  // nothing new within the wait
    cap.Taken(steadySeconds());
    if (taken && socket.State() == CZqNetwork_U_Socket::STATE_ESTABLISHED) {
      const bool queued = socket.QueuedDatagrams() > 0;
      const bool overBudget =
          m_settings.limitVideoBandwidth &&
          m_stats.VideoSentBytes() * 8 > static_cast<uint64_t>(std::max(0, m_settings.videoBitrate));
      if (!queued && !overBudget && !frame.data.empty()) sendVideoFrame(frame, socket, record);
    }
    frame = {};  // the picture goes back to the camera
  }
  m_log.Write("关闭视频发送线程");
}

bool ConferenceCore::sendVideoFrame(const CameraFrame& frame, const SocketRef& socket,
                                    std::vector<uint8_t>& record) {
  if (!socket || !m_state.CameraOn() || !m_state.VideoSendEnabled()) return false;
  record.resize(kVideoRecordLimit);
  bool key = false;
  const int encoded = m_camera->Encode(frame, record.data() + sizeof(MediaHeader),
                                       kVideoRecordLimit - sizeof(MediaHeader), key);
  if (encoded <= 0 || static_cast<size_t>(encoded) + sizeof(MediaHeader) >= kVideoRecordLimit) {
    m_log.Write("数据量太多，超出500000");
    return false;
  }
  int32_t sequence = m_videoSequence.load();
  sequence = NextVideoSequence(sequence);
  m_videoSequence = sequence;
  // The frame was encoded in place behind the header's room.
  const MediaHeader h =
      VideoDataHeader(ownName(), sequence, key, frame.width, VideoCodecTagOf(m_settings.videoCodec));
  std::memcpy(record.data(), &h, sizeof h);
  const size_t length = static_cast<size_t>(encoded) + sizeof h;
  if (!socket.Send(record.data(), length, true)) return false;
  m_stats.AddVideoSent(length);
  return true;
}

bool ConferenceCore::SendVideoRecord(std::span<const uint8_t> record) {
  const SocketRef socket = socketOf(Link::Video);
  if (!socket || socket.State() != CZqNetwork_U_Socket::STATE_ESTABLISHED || !m_state.VideoSendEnabled())
    return false;
  if (!socket.Send(record.data(), record.size(), true)) return false;
  m_stats.AddVideoSent(record.size());
  return true;
}
