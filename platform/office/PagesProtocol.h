// What the client and its renderer program tandora-pages say to each other
// over the renderer's standard input and output. The renderer opens the PDF
// named on its command line and then answers one request per input line:
//   "info"               -> the page count, as decimal text
//   "size N"             -> page N's width and height in points, "w h"
//   "render N DPI"       -> page N as a JPEG at DPI (lowered so that its
//                           longer side stays within kMaxSidePixels)
// Each answer is one byte (kOk or kError), a little-endian uint32 length
// and that many bytes: the result, or for kError one of the error words.
#pragma once

#include <cstdint>

namespace office::pages {

inline constexpr char kOk = 'K';
inline constexpr char kError = 'E';
inline constexpr const char* kCannotOpen = "open";
inline constexpr const char* kLocked = "locked";
inline constexpr const char* kNoPages = "nopages";
inline constexpr const char* kBadRequest = "request";
inline constexpr const char* kRenderFailed = "render";
inline constexpr int kMaxSidePixels = 4096;
// No answer is longer (a 4096 x 4096 JPEG stays far below).
inline constexpr uint32_t kMaxAnswer = 64u << 20;
inline constexpr int kJpegQuality = 90;

// The dots per inch a page of `widthPt` x `heightPt` is drawn at when asked
// for `dpi`.
inline double EffectiveDpi(double widthPt, double heightPt, double dpi) {
  const double longer = widthPt > heightPt ? widthPt : heightPt;
  if (longer <= 0) return dpi;
  const double most = kMaxSidePixels * 72.0 / longer;
  return dpi < most ? dpi : most;
}

}  // namespace office::pages
