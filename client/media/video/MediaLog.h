// The media code's diagnostic lines (per-packet trouble, codec failures):
// written to the standard error when TANDORA_MEDIA_DEBUG is set, so a
// lossy stream does not flood the terminal.
#pragma once

namespace media_log {

void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// FFmpeg's own lines about damaged packets are kept quiet too, unless the
// variable is set.
void QuietCodecs();

}  // namespace media_log
