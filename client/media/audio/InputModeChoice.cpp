#include "client/media/audio/InputModeChoice.h"

#include "client/media/audio/AudioEngine.h"
#include "client/settings/CClientSettings.h"

bool ChooseInputMode(AudioEngine& engine, CClientSettings& settings, int mode,
                     const std::function<void(const char* text)>& systemMessage) {
  if (mode < 0 || mode > 2) return false;
  engine.SetInputMode(mode);
  if (mode == 0) {
    if (engine.HasComputerSound() && systemMessage) systemMessage(kMicrophoneChosen);
    engine.StopComputerSound();
  } else {
    if (systemMessage) systemMessage(mode == 1 ? kComputerSoundChosen : kBothInputsChosen);
    engine.StartComputerSound();
  }
  settings.SetScreenAudioMode(mode);
  return true;
}
