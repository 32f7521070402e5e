// The sound server's devices as the programs list them: microphones (the
// server's sources without the sinks' monitors) and speakers (sinks), each
// with its description, in the server's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

class PulseContext;

struct DeviceInfo {
  std::string name;         // the server's name of the device
  std::string description;  // what users see (the product name)
  uint32_t index = 0;
  uint32_t rate = 0;  // the device's own sample format
  uint8_t channels = 0;
  std::string monitorName;  // sinks: the source that records what the sink plays
};

enum class DeviceKind { Source, Sink };

// On a connected context. False with `error` set when the server does not
// answer.
bool ListDevices(PulseContext& context, DeviceKind kind, std::vector<DeviceInfo>& out,
                 std::string* error = nullptr);
// With a context of its own.
bool ListDevices(DeviceKind kind, std::vector<DeviceInfo>& out, std::string* error = nullptr);
// One sink by name ("" for the default sink).
bool FindSink(PulseContext& context, const std::string& name, DeviceInfo& out, std::string* error = nullptr);

// The index in `devices` of the description that equals `wanted` ignoring
// case, else the first that contains it; -1 when none (and for "").
int MatchDescription(const std::vector<DeviceInfo>& devices, const std::string& wanted);

}  // namespace audio
