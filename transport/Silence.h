// How long a connection may hear nothing from its peer before it closes:
// 30 s. Tests lower it through WIRELAY_SILENCE_MS (whole milliseconds, 100
// to 30000) so as not to wait the 30 s out; any other value keeps 30 s.
#pragma once

#include <cstdint>

namespace wirelay {

constexpr uint32_t kSilenceMs = 30000;

// The silence a value of WIRELAY_SILENCE_MS gives (null: unset).
uint32_t SilenceMsFrom(const char* value);
// The silence of every connection of this process: WIRELAY_SILENCE_MS as it
// was when the first connection counted its silence.
uint32_t SilenceMs();

}  // namespace wirelay
