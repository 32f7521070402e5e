// The choice of the audio input as the dialogs make it: 0 the microphone,
// 1 the computer's sound, 2 both. The engine takes the mode, its
// computer-sound capture goes (mode 0) or is made anew (1, 2),
// ScreenAudioMode is written, and the system message says what was
// chosen (the microphone's only when a capture went). Any other mode
// changes nothing. The window thread's.
#pragma once

#include <functional>

class AudioEngine;
class CClientSettings;

constexpr const char* kMicrophoneChosen = "已选择麦克风作为音频接入";
constexpr const char* kComputerSoundChosen =
    "已选择电脑音频作为音频接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入";
constexpr const char* kBothInputsChosen =
    "已选择麦克风和电脑音频同时接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入";

// False for a mode out of range.
bool ChooseInputMode(AudioEngine& engine, CClientSettings& settings, int mode,
                     const std::function<void(const char* text)>& systemMessage);
