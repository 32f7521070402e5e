#include "client/media/link/EngineDevices.h"

#include "capture/CaptureDevices.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/CWaveIn.h"
#include "client/media/audio/CWaveOut.h"
#include "client/settings/CClientSettings.h"

std::vector<std::string> EngineDevices::AudioInputs() {
  CWaveIn in;
  in.EnumDevices();
  m_shownInputs = in.DeviceNames();
  return m_shownInputs;
}

std::vector<std::string> EngineDevices::AudioOutputs() {
  CWaveOut out;
  out.EnumDevices();
  m_shownOutputs = out.DeviceNames();
  return m_shownOutputs;
}

namespace {
// The name the stored number had in the list last shown; "" when none was
// shown since the last restart or the number is not in it.
std::string shownName(std::vector<std::string>& shown, int number) {
  std::string name;
  if (number >= 0 && static_cast<size_t>(number) < shown.size()) name = shown[static_cast<size_t>(number)];
  shown.clear();
  return name;
}
}  // namespace

std::vector<std::string> EngineDevices::Cameras() {
  std::vector<std::string> names;
  for (const auto& d : capture::ListDevices()) names.push_back(d.name);
  return names;
}

int EngineDevices::CaptureWidth() { return m_settings.GetImageWidth(); }

bool EngineDevices::RestartAudio() {
  // A number chosen from a list shown since the last restart names the
  // device it had there, wherever the device is now; else the engine's own
  // device stays chosen while the number is the one it has.
  const auto choose = [](int number, std::vector<std::string>& shown, int current, const std::string& open) {
    std::string name = shownName(shown, number);
    if (name.empty() && number == current) name = open;
    return name;
  };
  const int in = m_settings.GetAudioInputDeviceId(), out = m_settings.GetAudioOutputDeviceId();
  m_engine.SetInputDevice(in, choose(in, m_shownInputs, m_engine.InputDevice(), m_engine.InputDeviceName()));
  m_engine.SetOutputDevice(out,
                           choose(out, m_shownOutputs, m_engine.OutputDevice(), m_engine.OutputDeviceName()));
  m_engine.SetBufferSize(AudioSettings::ValidBufferSize(m_settings.GetAudioBufferSize()));
  m_engine.SetNsFlag(m_settings.GetIsNS() != 0);
  m_engine.SetG726(m_settings.GetAudioCodec() == "G726");
  m_engine.Opus().SetQuality(m_settings.GetAudioQuality());
  m_engine.RestartAudioDevices();
  return m_engine.WaveIn() && m_engine.WaveIn()->IsOpen() && m_engine.WaveOut() &&
         m_engine.WaveOut()->IsOpen();
}

void EngineDevices::StopMicrophone() {
  if (CMyWaveIn* in = m_engine.WaveIn()) {
    in->SetSending(false);
    in->Stop();
  }
}

void EngineDevices::SetSpeakerTracking(bool on) { m_engine.SetVoiceActivation(on ? 1 : 0); }

std::vector<std::string> EngineDevices::SteadySpeakers() { return m_engine.Speakers(); }
