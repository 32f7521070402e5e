#include "audio/VolumeControl.h"

#include <pulse/pulseaudio.h>

#include <vector>

#include "audio/AudioDevices.h"
#include "audio/PulseContext.h"

namespace audio {

struct VolumeControl::Reading {
  bool done = false;
  bool found = false;
  pa_cvolume volume{};
  int mute = 0;
};

namespace {

struct ReadState {
  PulseContext* context;
  void* reading;
};

template <class Info>
void onInfo(const Info* info, int eol, void* p) {
  auto* s = static_cast<ReadState*>(p);
  auto* r = static_cast<VolumeControl::Reading*>(s->reading);
  if (eol) {
    r->done = true;
    s->context->Notify();
    return;
  }
  if (!info) return;
  r->found = true;
  r->volume = info->volume;
  r->mute = info->mute;
}

void sinkInfo(pa_context*, const pa_sink_info* i, int eol, void* p) { onInfo(i, eol, p); }
void sourceInfo(pa_context*, const pa_source_info* i, int eol, void* p) { onInfo(i, eol, p); }

}  // namespace

VolumeControl::VolumeControl() = default;
VolumeControl::~VolumeControl() { Close(); }

uint32_t VolumeControl::ToServerVolume(uint32_t value) {
  if (value >= kMaximum) return PA_VOLUME_NORM;
  return static_cast<uint32_t>((uint64_t(value) * PA_VOLUME_NORM + kMaximum / 2) / kMaximum);
}

uint32_t VolumeControl::FromServerVolume(uint32_t volume) {
  if (volume >= PA_VOLUME_NORM) return kMaximum;
  return static_cast<uint32_t>((uint64_t(volume) * kMaximum + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

bool VolumeControl::Open(Line line, Type type, const std::string& wantedName, Notify notify) {
  Close();
  m_line = line;
  m_type = type;
  auto context = std::make_unique<PulseContext>();
  if (!context->Connect("Tandora volume")) return false;
  std::vector<DeviceInfo> devices;
  if (!ListDevices(*context, line == Line::Speakers ? DeviceKind::Sink : DeviceKind::Source, devices) ||
      devices.empty())
    return false;
  int chosen = wantedName.empty() ? 0 : MatchDescription(devices, wantedName);
  if (chosen < 0) chosen = 0;
  m_index = devices[chosen].index;
  m_deviceName = devices[chosen].name;
  m_controlName = devices[chosen].description;
  m_notify = std::move(notify);
  m_context = std::move(context);
  PulseContext::Lock lock(*m_context);
  pa_context_set_subscribe_callback(
      m_context->Context(),
      [](pa_context*, pa_subscription_event_type_t t, uint32_t index, void* self) {
        subscribeCallback(nullptr, static_cast<int>(t), index, self);
      },
      this);
  const auto mask = line == Line::Speakers ? PA_SUBSCRIPTION_MASK_SINK : PA_SUBSCRIPTION_MASK_SOURCE;
  m_context->WaitOperationLocked(
      pa_context_subscribe(m_context->Context(), mask, &PulseContext::SuccessCallback, m_context.get()));
  return true;
}

void VolumeControl::subscribeCallback(void*, int type, uint32_t index, void* p) {
  auto* self = static_cast<VolumeControl*>(p);
  if (index != self->m_index) return;
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) return;
  if (self->m_notify) self->m_notify();
}

void VolumeControl::Close() {
  if (!m_context) return;
  {
    PulseContext::Lock lock(*m_context);
    pa_context_set_subscribe_callback(m_context->Context(), nullptr, nullptr);
  }
  m_context->Disconnect();
  m_context.reset();
}

bool VolumeControl::IsOpen() const { return m_context != nullptr; }

bool VolumeControl::read(Reading& out) {
  if (!m_context) return false;
  ReadState state{m_context.get(), &out};
  PulseContext::Lock lock(*m_context);
  pa_operation* op =
      m_line == Line::Speakers
          ? pa_context_get_sink_info_by_index(m_context->Context(), m_index, &sinkInfo, &state)
          : pa_context_get_source_info_by_index(m_context->Context(), m_index, &sourceInfo, &state);
  return m_context->WaitOperationLocked(op) && out.found;
}

int64_t VolumeControl::GetValue() {
  Reading r;
  if (!read(r)) return -1;
  switch (m_type) {
    case Type::Mute:
      return r.mute ? 1 : 0;
    case Type::OnOff:
      return r.mute ? 0 : 1;
    case Type::Volume:
      break;
  }
  return FromServerVolume(pa_cvolume_avg(&r.volume));
}

int VolumeControl::GetVolume(int64_t& left, int64_t& right) {
  left = right = -1;
  Reading r;
  if (m_type != Type::Volume || !read(r) || r.volume.channels == 0) return -1;
  left = FromServerVolume(r.volume.values[0]);
  right = r.volume.channels > 1 ? FromServerVolume(r.volume.values[1]) : 0;
  return 1;
}

bool VolumeControl::SetValue(uint32_t value) {
  if (!m_context) return false;
  if (m_type == Type::Volume) return SetVolume(value, value);
  const int mute = m_type == Type::Mute ? (value != 0) : (value == 0);
  PulseContext::Lock lock(*m_context);
  pa_operation* op =
      m_line == Line::Speakers
          ? pa_context_set_sink_mute_by_index(m_context->Context(), m_index, mute,
                                              &PulseContext::SuccessCallback, m_context.get())
          : pa_context_set_source_mute_by_index(m_context->Context(), m_index, mute,
                                                &PulseContext::SuccessCallback, m_context.get());
  return m_context->WaitOperationLocked(op);
}

bool VolumeControl::SetVolume(uint32_t left, uint32_t right) {
  Reading r;
  if (m_type != Type::Volume || !read(r) || r.volume.channels == 0) return false;
  pa_cvolume v = r.volume;
  for (unsigned c = 0; c < v.channels; ++c) v.values[c] = ToServerVolume(c == 1 ? right : left);
  if (v.channels == 1) v.values[0] = ToServerVolume(left);
  PulseContext::Lock lock(*m_context);
  pa_operation* op =
      m_line == Line::Speakers
          ? pa_context_set_sink_volume_by_index(m_context->Context(), m_index, &v,
                                                &PulseContext::SuccessCallback, m_context.get())
          : pa_context_set_source_volume_by_index(m_context->Context(), m_index, &v,
                                                  &PulseContext::SuccessCallback, m_context.get());
  return m_context->WaitOperationLocked(op);
}

}  // namespace audio
