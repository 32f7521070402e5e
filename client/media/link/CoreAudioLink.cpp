#include "client/media/link/CoreAudioLink.h"

#include "client/core/ConferenceCore.h"
#include "client/media/audio/AudioEngine.h"

void CoreAudioLink::SendAudioData(const uint8_t* payload, int length, int value) {
  if (payload && length > 0) m_core.SendAudioData(payload, static_cast<size_t>(length), value);
}

bool CoreAudioLink::MicrophoneOn() { return m_core.State().MicrophoneOn(); }

int CoreAudioLink::AudioSendQueueCount() { return static_cast<int>(m_core.AudioQueuedDatagrams()); }

void CoreAudioLink::CountPlayedFrame(bool played) {
  if (played)
    m_core.ReceiveStats().AddAudioPlayed();
  else
    m_core.ReceiveStats().AddAudioFailed();
}

bool CoreAudioLink::FindUserNameById(int userId, std::string& name) {
  return m_core.State().FindUserNameById(userId, name);
}

void CoreAudioLink::Attach(AudioEngine* engine) { m_core.SetAudioReceiver(engine); }
