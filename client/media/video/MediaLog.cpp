#include "client/media/video/MediaLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

namespace media_log {

namespace {
bool enabled() {
  static const bool on = std::getenv("TANDORA_MEDIA_DEBUG") != nullptr;
  return on;
}
}  // namespace

void QuietCodecs() {
  if (!enabled()) av_log_set_level(AV_LOG_FATAL);
}

void Debug(const char* format, ...) {
  if (!enabled()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace media_log
