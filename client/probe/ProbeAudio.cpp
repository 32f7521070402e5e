#include "client/probe/ProbeAudio.h"

#include <cstdio>
#include <vector>

#include "audio/AudioDevices.h"
#include "client/probe/ProbeConsole.h"
#include "client/settings/WindowMessages.h"
#include "ui/MessageWindow.h"

namespace {

// Whether the server has a device of `kind` named `name` ("" the first).
bool Listed(audio::DeviceKind kind, const std::string& name) {
  std::vector<audio::DeviceInfo> devices;
  audio::ListDevices(kind, devices);
  if (name.empty()) return !devices.empty();
  for (const auto& d : devices)
    if (d.name == name) return true;
  return false;
}

AudioSettings SettingsOf(const ProbeAudio::Options& o) {
  AudioSettings s;
  // By the server's names: numbers change as other devices come and go.
  s.inputDeviceServerName = o.microphone;
  s.outputDeviceServerName = o.speakers;
  s.aec = o.echoCancel;
  return s;
}

}  // namespace

ProbeAudio::ProbeAudio(ConferenceCore& core, ui::MessageWindow& window, const Options& options)
    : m_window(window),
      m_options(options),
      m_link(core),
      m_settings(SettingsOf(options)),
      m_engine(m_link, &window, m_settings) {}

ProbeAudio::~ProbeAudio() { Stop(); }

bool ProbeAudio::Start() {
  // The engine's system messages reach the console through the core's
  // handler of that message.
  m_window.On(wm::kSpeakingText, [](ui::Message& m) {
    if (const auto* text = m.Payload<std::string>()) ProbeConsole::Line("speaking " + *text);
    return intptr_t{0};
  });
  const bool speakers = Listed(audio::DeviceKind::Sink, m_options.speakers);
  if ((m_options.microphoneOn && !Listed(audio::DeviceKind::Source, m_options.microphone)) || !speakers) {
    std::fprintf(stderr, "tandora-probe: no sound device %s\n",
                 !speakers ? m_options.speakers.c_str() : m_options.microphone.c_str());
    return false;
  }
  m_engine.StartDevices(m_options.microphoneOn);
  const bool open = m_engine.WaveOut() && m_engine.WaveOut()->IsOpen() &&
                    (!m_options.microphoneOn || (m_engine.WaveIn() && m_engine.WaveIn()->IsOpen()));
  if (!open) {
    std::fprintf(stderr, "tandora-probe: the sound devices did not open\n");
    return false;
  }
  ProbeConsole::Line(std::string("audio ready ") + (m_engine.Opus().EchoboxLoaded() ? "echobox" : "plain") +
                     " on " + (m_options.microphoneOn ? m_engine.InputDeviceName() : "-") + " and " +
                     m_engine.OutputDeviceName());
  return true;
}

void ProbeAudio::SetOwnUser(int32_t id, const std::string& name) {
  m_engine.SetOwnUserId(id);
  m_engine.SetOwnUserName(name);
}

void ProbeAudio::Stop() { m_engine.StopAll(); }

void ProbeAudio::OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) {
  bool first;
  {
    sys::MutexLock guard(m_heardLock);
    first = m_heard.insert(senderUserId).second;
  }
  if (first) ProbeConsole::Line("audio from " + std::to_string(senderUserId));
  m_engine.OnAudioRecord(senderUserId, frame, size, codingMode);
}
