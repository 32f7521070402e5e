#include "audio/AudioDevices.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "audio/PulseContext.h"

namespace audio {

namespace {

struct ListState {
  PulseContext* context;
  std::vector<DeviceInfo>* out;
  bool done = false;
};

// One entry of a source or sink list (pa_source_info or pa_sink_info);
// the end of the list wakes the waiter. Sources that are sinks' monitors
// are left out.
template <class Info>
void listCallback(pa_context*, const Info* info, int eol, void* p) {
  auto* s = static_cast<ListState*>(p);
  if (eol) {
    s->done = true;
    s->context->Notify();
    return;
  }
  if (!info) return;
  DeviceInfo d;
  if constexpr (std::is_same_v<Info, pa_source_info>) {
    if (info->monitor_of_sink != PA_INVALID_INDEX) return;
  } else {
    d.monitorName = info->monitor_source_name ? info->monitor_source_name : "";
  }
  d.name = info->name ? info->name : "";
  d.description = info->description ? info->description : d.name;
  d.index = info->index;
  d.rate = info->sample_spec.rate;
  d.channels = info->sample_spec.channels;
  s->out->push_back(std::move(d));
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

bool ListDevices(PulseContext& context, DeviceKind kind, std::vector<DeviceInfo>& out, std::string* error) {
  std::vector<DeviceInfo> found;
  ListState state{&context, &found};
  PulseContext::Lock lock(context);
  pa_operation* op =
      kind == DeviceKind::Source
          ? pa_context_get_source_info_list(context.Context(), &listCallback<pa_source_info>, &state)
          : pa_context_get_sink_info_list(context.Context(), &listCallback<pa_sink_info>, &state);
  if (!context.WaitOperationLocked(op) || !state.done) {
    if (error) *error = "the sound server did not list its devices: " + context.ServerError();
    return false;
  }
  std::sort(found.begin(), found.end(),
            [](const DeviceInfo& a, const DeviceInfo& b) { return a.index < b.index; });
  out = std::move(found);
  return true;
}

bool ListDevices(DeviceKind kind, std::vector<DeviceInfo>& out, std::string* error) {
  PulseContext context;
  if (!context.Connect("Tandora devices")) {
    if (error) *error = context.Error();
    return false;
  }
  return ListDevices(context, kind, out, error);
}

bool FindSink(PulseContext& context, const std::string& name, DeviceInfo& out, std::string* error) {
  std::vector<DeviceInfo> found;
  ListState state{&context, &found};
  PulseContext::Lock lock(context);
  pa_operation* op = pa_context_get_sink_info_by_name(
      context.Context(), name.empty() ? "@DEFAULT_SINK@" : name.c_str(), &listCallback<pa_sink_info>, &state);
  if (!context.WaitOperationLocked(op) || found.empty()) {
    if (error) *error = "no sink " + (name.empty() ? std::string("(default)") : name);
    return false;
  }
  out = found.front();
  return true;
}

int MatchDescription(const std::vector<DeviceInfo>& devices, const std::string& wanted) {
  if (wanted.empty()) return -1;
  const std::string w = lower(wanted);
  for (size_t i = 0; i < devices.size(); ++i)
    if (lower(devices[i].description) == w) return static_cast<int>(i);
  for (size_t i = 0; i < devices.size(); ++i)
    if (lower(devices[i].description).find(w) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace audio
