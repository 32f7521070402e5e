#include "client/media/video/MediaLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace media_log {

void Debug(const char* format, ...) {
  static const bool on = std::getenv("TANDORA_MEDIA_DEBUG") != nullptr;
  if (!on) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace media_log
