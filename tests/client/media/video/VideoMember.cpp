#include "VideoMember.h"

#include <cstring>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "common/records/VideoRecord.h"

using namespace std::chrono_literals;

namespace videotest {

namespace {

std::vector<uint8_t> mediaRecord(uint8_t op, const std::string& name) {
  MediaHeader h(op, MediaKind::Video);
  SetName(h.nameA, name);
  return {reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h};
}

}  // namespace

bool RoomMember::Join(const std::string& name, const std::string& password, const std::string& room) {
  member = testclient::JoinAsMember(name, password, room);
  if (!member.control || !member.control->WaitType(ControlType::AssignUserId)) return false;
  video = std::make_unique<testclient::ProtocolClient>();
  if (!video->Connect("127.0.0.1", 7204)) return false;
  // The hello carries the session token after its 40-byte head.
  std::vector<uint8_t> hello = mediaRecord(MediaOp::Hello, name);
  hello.insert(hello.end(), member.login.token.begin(), member.login.token.end());
  return Send(hello);
}

bool RoomMember::Send(const std::vector<uint8_t>& record) {
  return video && video->Send(record.data(), record.size());
}

VideoPublisher::VideoPublisher(std::string name, MediaHost* host)
    : m_name(std::move(name)),
      m_engine(host),
      m_step(m_engine, &m_banner),
      m_out(CMediaEngine::kMaxPayload) {}

bool VideoPublisher::OpenCamera(int width, int height, int fps, int bitRate) {
  int w = width, h = height;
  if (!m_engine.OpenCamera(CCaptureGraph::CountDevices(), &w, &h, "H264", bitRate, fps, 0, false, false,
                           false, false))
    return false;
  m_width = w;
  return true;
}

bool VideoPublisher::SendProbe(RoomMember& member) {
  return member.Send(MakeVideoRecord(m_name, -1, false, {}, m_width));
}

bool VideoPublisher::SendFrame(RoomMember& member) {
  if (!m_step.TakePicture(m_picture)) return false;
  const EncodedFrame f = m_step.Encode(m_picture, m_out.data(), int(m_out.size()), false);
  if (f.size <= 0) return false;
  auto record =
      MakeVideoRecord(m_name, nextSequence++, f.keyFrame, std::span(m_out.data(), size_t(f.size)), f.width);
  if (keepSources) {
    sources.push_back(m_picture);
    sentRecords.push_back(record);
  }
  return member.Send(record);
}

VideoViewer::VideoViewer(MediaHost* host, render::Size windowSize) : surface(windowSize), engine(host) {
  engine.Renderer().SetWindow(&surface);
}

VideoViewer::~VideoViewer() {
  m_stop.store(true);
  if (m_thread.joinable()) m_thread.join();
  engine.Renderer().SetWindow(nullptr);
}

bool VideoViewer::Subscribe(RoomMember& member, const std::string& publisher,
                            const std::function<void()>& poke) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  const auto subscribe = mediaRecord(MediaOp::Subscribe, publisher);
  while (std::chrono::steady_clock::now() < deadline) {
    member.Send(subscribe);
    poke();
    if (member.video->WaitFor([](const testclient::Record& r) { return bool(ReadVideoRecord(r)); }, 100ms)) {
      m_thread = std::thread([this, v = member.video.get()] { receive(v); });
      return true;
    }
  }
  return false;
}

void VideoViewer::receive(testclient::ProtocolClient* video) {
  while (!m_stop.load()) {
    auto r = video->WaitFor([](const testclient::Record& x) { return bool(ReadVideoRecord(x)); }, 50ms);
    if (!r) continue;
    const auto v = ReadVideoRecord(*r);
    if (v->payload.empty()) continue;
    if (onRecord) onRecord(*r);
    engine.PushVideoPacket(v->payload.data(), int(v->payload.size()), &counters, v->publisher, v->codecFlag,
                           v->sequence, v->keyFrame);
  }
}

}  // namespace videotest
