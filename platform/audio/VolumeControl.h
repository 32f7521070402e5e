// One volume, mute or on/off control of a speaker (sink) or microphone
// (source) line, chosen by the device's description: the first device when
// the wanted name is empty, else one whose description equals it ignoring
// case or contains it, else the first device. Values are 0 .. 0xFFFF for
// muted .. normal volume; mute reads 1 when muted, on/off 1 when not muted.
// Changes made elsewhere (another program, the server) are told through
// the notify callback, on the control's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

class PulseContext;

class VolumeControl {
 public:
  enum class Line { Speakers, Microphone };
  enum class Type { Volume, Mute, OnOff };
  using Notify = std::function<void()>;

  static constexpr uint32_t kMaximum = 0xFFFF;

  VolumeControl();
  virtual ~VolumeControl();
  VolumeControl(const VolumeControl&) = delete;
  VolumeControl& operator=(const VolumeControl&) = delete;

  bool Open(Line line, Type type, const std::string& wantedName, Notify notify = {});
  void Close();
  bool IsOpen() const;
  int GetMinimum() const { return 0; }
  int GetMaximum() const { return m_type == Type::Volume ? static_cast<int>(kMaximum) : 1; }
  // One value (the mean of the channels for a volume); -1 when closed or
  // the read failed.
  int64_t GetValue();
  bool SetValue(uint32_t value);
  // Left and right (right 0 for a one-channel line): 1, or -1 with both -1.
  int GetVolume(int64_t& left, int64_t& right);
  bool SetVolume(uint32_t left, uint32_t right);
  // The chosen device: its description and the server's name.
  const std::string& ControlName() const { return m_controlName; }
  const std::string& DeviceName() const { return m_deviceName; }

  // 0 .. 0xFFFF <-> muted .. normal, both ways (above normal reads 0xFFFF).
  static uint32_t ToServerVolume(uint32_t value);
  static uint32_t FromServerVolume(uint32_t volume);

  // One reading of the device (public for the server's callbacks).
  struct Reading;

 private:
  bool read(Reading& out);
  static void subscribeCallback(void* c, int type, uint32_t index, void* self);

  std::unique_ptr<PulseContext> m_context;
  Line m_line = Line::Speakers;
  Type m_type = Type::Volume;
  uint32_t m_index = 0;
  std::string m_deviceName, m_controlName;
  Notify m_notify;
};

}  // namespace audio
