#include "client/core/MeetingFixture.h"

#include "kernel/CZqKernel_String.h"

namespace coretest {

namespace {

constexpr uint8_t kMarker = 250;

ConferenceCore::Link LinkOf(Port port) {
  switch (port) {
    case Port::Control:
      return ConferenceCore::Link::Control;
    case Port::Audio:
      return ConferenceCore::Link::Audio;
    case Port::Video:
      return ConferenceCore::Link::Video;
    case Port::Screen:
      break;
  }
  return ConferenceCore::Link::Screen;
}

}  // namespace

void MeetingFixture::SetUp() {
  ASSERT_TRUE(diz.Bound());
  Dispatcher().SetMedia(&sinks);
  Dispatcher().SetContent(&sinks);
  h.Connect(diz.Settings(kOwn));
  for (const char* line : {"step 3", "step 1", "step 2", "system 屏幕信道已经连接"})
    ASSERT_TRUE(h.effects.lines.Wait(line)) << line;
  ASSERT_TRUE(diz.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::ControlRegister); }));
  ASSERT_TRUE(diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Screen); }));
  for (auto* p : {&diz.audio, &diz.video}) ASSERT_TRUE(p->WaitReceived([](auto&) { return true; }));
  for (auto* p : {&diz.control, &diz.audio, &diz.video, &diz.file}) p->Drain();
  State().SetOwnUserId(5);
  State().SetDownloadFolder(::testing::TempDir());
  AddMember(kOwn);
}

void MeetingFixture::Feed(const Blob& record) {
  OnWindow([&] { Dispatcher().OnControlPacket(record.data(), record.size()); });
}

void MeetingFixture::FeedFile(const Blob& message, FileChannel from) {
  if (from == FileChannel::Screen)
    OnWindow([&] { Dispatcher().HandleFileMessage(message.data(), message.size(), from); });
  else
    Dispatcher().HandleFileMessage(message.data(), message.size(), from);
}

std::vector<Blob> MeetingFixture::Sent(Port port) {
  scripted::ScriptedDiz& p = port == Port::Control ? diz.control
                             : port == Port::Audio ? diz.audio
                             : port == Port::Video ? diz.video
                                                   : diz.file;
  Blob marker(port == Port::Control ? 76 : 40, 0);
  marker[0] = kMarker;
  marker[1] = kMarker;
  EXPECT_TRUE(h.core().SendRecord(LinkOf(port), marker));
  std::vector<Blob> out;
  while (auto r = p.WaitReceived([](auto&) { return true; })) {
    if (*r == marker) return out;
    out.push_back(std::move(*r));
  }
  ADD_FAILURE() << "the marker did not come back";
  return out;
}

void MeetingFixture::AddMember(const std::string& name, std::array<uint8_t, 8> state) {
  State().InsertMember({name, state});
}

void MeetingFixture::BeChairman() {
  State().SetChairmanFlag(true);
  State().SetMemberByte(kOwn, MemberByte::Role, 1);
}

Blob Ctl(ControlType type, const std::function<void(ControlPacket&)>& fill) {
  ControlPacket p(type);
  p.room = MeetingFixture::kRoom;
  if (fill) fill(p);
  return scripted::Image(p);
}

Blob Text(ControlType type, const std::string& text) {
  ControlTextPacket p(type);
  SetTerminatedText(p.text, CZqKernel_String::UTF82Ansi(text));
  return scripted::Image(p);
}

Blob WithXml(ControlType type, uint8_t p43, const std::string& xml, uint8_t p41) {
  ControlPacket p(type);
  p.room = MeetingFixture::kRoom;
  p.p43 = p43;
  p.p41 = p41;
  return WithText(p, CZqKernel_String::UTF82Ansi(xml));
}

std::string Name(const Blob& r, size_t offset) { return NameAt(r, offset); }

int32_t I32(const Blob& r, size_t offset) {
  int32_t v = 0;
  if (r.size() >= offset + 4) std::memcpy(&v, r.data() + offset, 4);
  return v;
}

}  // namespace coretest
