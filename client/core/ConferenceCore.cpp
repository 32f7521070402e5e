// The core's window side: the handlers of the messages its threads send
// and post, its effects on the window, and the control records' entry.
#include "client/core/ConferenceCore.h"

#include <cassert>

#include "client/core/MeetingDispatcher.h"
#include "client/core/WindowEffects.h"
#include "client/protocol/ControlRegistration.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"

namespace {

// The message ids whose handlers the core registers.
constexpr uint32_t kCoreMessages[] = {
    wm::kSetStatusText,      wm::kScreenChannelStatus,      wm::kSystemMessage,        wm::kControlMessage,
    wm::kControlReconnected, wm::kScreenChannelFileMessage, ConferenceCore::kCoreTask,
};

const std::string* TextOf(ui::Message& m) { return m.Payload<std::string>(); }

}  // namespace

ConferenceCore::ConferenceCore(ui::MessageWindow& window, WindowEffects& effects, CLogFile& log,
                               Options options)
    : m_window(window),
      m_effects(effects),
      m_log(log),
      m_stats(std::move(options.tick)),
      m_peerQuestionWait(options.peerQuestionWait) {
  m_dispatcher = std::make_unique<MeetingDispatcher>(*this, window, effects, log);
  registerHandlers();
}

ChannelHandlers& ConferenceCore::handlers() { return m_handlers ? *m_handlers : *m_dispatcher; }

void ConferenceCore::SetCameraSource(CameraSource* source) {
  assert(!ThreadsMayRun() && "the camera source is set before the core's threads start");
  m_camera = source;
}

ConferenceCore::~ConferenceCore() {
  Shutdown();
  // Messages still queued for the core find a handler that does nothing.
  for (uint32_t id : kCoreMessages) m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
}

void ConferenceCore::registerHandlers() {
  m_window.On(wm::kSetStatusText, [this](ui::Message& m) {
    if (const std::string* text = TextOf(m)) {
      m_effects.SetStatusPaneText(static_cast<int>(m.wParam), *text);
      applyStatus(*text);
    }
    return intptr_t{0};
  });
  m_window.On(wm::kScreenChannelStatus, [this](ui::Message& m) {
    if (const std::string* text = TextOf(m)) {
      m_effects.ScreenChannelStatus(*text);
      applyStatus(*text);
    }
    return intptr_t{1};
  });
  m_window.On(wm::kSystemMessage, [this](ui::Message& m) {
    if (const std::string* text = TextOf(m)) m_effects.AppendSystemMessage(*text);
    return intptr_t{0};
  });
  m_window.On(wm::kControlMessage, [this](ui::Message& m) {
    OnControlPacket(reinterpret_cast<const uint8_t*>(m.wParam), static_cast<size_t>(m.lParam));
    return intptr_t{0};
  });
  m_window.On(wm::kControlReconnected, [this](ui::Message&) {
    onControlReconnected();
    return intptr_t{1};
  });
  m_window.On(wm::kScreenChannelFileMessage, [this](ui::Message& m) {
    if (auto* bytes = m.Payload<std::vector<uint8_t>>()) {
      ChannelHandlers* h = &handlers();
      h->HandleFileMessage(bytes->data(), bytes->size(), FileChannel::Screen);
    }
    return intptr_t{0};
  });
  m_window.On(kCoreTask, [](ui::Message& m) {
    if (auto* task = m.Payload<std::function<void()>>()) (*task)();
    return intptr_t{0};
  });
}

void ConferenceCore::postTask(std::function<void()> task) { m_window.Post(kCoreTask, 0, 0, std::move(task)); }

void ConferenceCore::postStatus(int pane, const std::string& text) {
  m_window.Post(wm::kSetStatusText, pane, 0, text);
}

void ConferenceCore::postScreenStatus(const std::string& text) {
  m_window.Post(wm::kScreenChannelStatus, 0, 0, text);
}

void ConferenceCore::postSystemMessage(const std::string& text) {
  m_window.Post(wm::kSystemMessage, 0, 0, text);
}

void ConferenceCore::postStartupStep(int step) {
  postTask([this, step] { m_effects.StartupStepDone(step); });
}

void ConferenceCore::applyStatus(const std::string& text) {
  // Once the core stops or the server refused it, a channel's "not
  // connected" starts no reconnect timer any more.
  const auto state = ParseChannelStatus(text);
  if (!state) return;
  if (m_stopping.load() || m_refused.load())
    m_window.KillTimer(ReconnectTimerId(state->channel));
  else
    ApplyChannelStatus(m_window, text);
}

void ConferenceCore::OnControlPacket(const uint8_t* record, size_t size) {
  if (!record || size < sizeof(ControlPacket)) return;
  if (m_registration && m_registration->OnRecord(record, size)) {
    onRegistrationRefused();
    return;
  }
  m_inControlRecord = true;
  handlers().OnControlPacket(record, size);
  m_inControlRecord = false;
}

void ConferenceCore::onRegistrationRefused() {
  if (m_refused.exchange(true)) return;
  m_log.Write("控制信道登记被拒绝");
  for (Channel c : {Channel::Control, Channel::Video, Channel::Audio, Channel::P2p, Channel::Screen})
    m_window.KillTimer(ReconnectTimerId(c));
  m_window.KillTimer(kFileChannelTimer);
  // The media threads see their connections closed, report them and end;
  // the control thread finds none any more and stays idle.
  for (ChannelLink* link : {&m_controlLink, &m_audioLink, &m_videoLink, &m_screenLink}) {
    link->Close(ChannelLink::kMain);
    link->Close(ChannelLink::kSecond);
  }
  m_effects.SetStatusPaneText(kControlPane, ChannelStatusText(Channel::Control, false));
  m_effects.RegistrationRefused(ControlRegistration::kRefusedText);
}
