// A member of a real DIZ room for the video tests and the benchmark: it
// logs in with the protocol test client, opens its video connection, and
// either publishes its camera (a camera engine over the lavfi camera,
// frames encoded by the send step and sent as video records) or views a
// publisher (a receive thread giving each record to its engine by
// PushVideoPacket, pictures into a memory surface).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoTestSupport.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CMediaEngine.h"
#include "client/media/video/CameraSendStep.h"
#include "render/MemorySurface.h"
#include "support/ProtocolClient.h"

namespace videotest {

// Logs in to room `room` and connects the video connection; null control
// on failure.
struct RoomMember {
  testclient::Member member;
  std::unique_ptr<testclient::ProtocolClient> video;
  bool Join(const std::string& name, const std::string& password, const std::string& room);
  bool Send(const std::vector<uint8_t>& record);
};

class VideoPublisher {
 public:
  VideoPublisher(std::string name, MediaHost* host);
  // Opens the camera (the last listed device) and its encoder.
  bool OpenCamera(int width, int height, int fps, int bitRate);
  // A record with no picture, to make the relay's subscription visible.
  bool SendProbe(RoomMember& member);
  // Encodes and sends the next camera picture; false when there was none.
  bool SendFrame(RoomMember& member);
  CMediaEngine& Engine() { return m_engine; }
  // The picture of each sent sequence number, from 1.
  std::vector<std::vector<uint8_t>> sources;
  std::vector<std::vector<uint8_t>> sentRecords;
  bool keepSources = true;
  int32_t nextSequence = 1;

 private:
  std::string m_name;
  CMediaEngine m_engine;
  BannerSnapshot m_banner;
  CameraSendStep m_step;
  std::vector<uint8_t> m_picture;  // the picture being sent
  std::vector<uint8_t> m_out;
  int m_width = 0;
};

class VideoViewer {
 public:
  VideoViewer(MediaHost* host, render::Size windowSize);
  ~VideoViewer();
  // Subscribes to `publisher` until a record of it arrives, while `poke`
  // makes the publisher send; then receives on a thread of its own.
  bool Subscribe(RoomMember& member, const std::string& publisher, const std::function<void()>& poke);
  // Called on the receive thread for each video record, before the engine.
  std::function<void(const std::vector<uint8_t>&)> onRecord;
  render::MemorySurface surface;
  CMediaEngine engine;
  VideoLossCounters counters;

 private:
  void receive(testclient::ProtocolClient* video);
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

}  // namespace videotest
