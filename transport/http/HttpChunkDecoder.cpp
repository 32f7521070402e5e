#include "transport/http/HttpChunkDecoder.h"

#include <algorithm>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool HttpChunkDecoder::Feed(const char* data, size_t size, const Sink& sink) {
  size_t i = 0;
  while (i < size) {
    if (m_step == Step::kFailed) return false;
    if (m_step == Step::kDone) return true;  // anything after the body is ignored
    if (m_step == Step::kData) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(m_remaining, size - i));
      if (!sink(data + i, take)) {
        m_step = Step::kFailed;
        return false;
      }
      i += take;
      m_remaining -= take;
      if (m_remaining == 0) m_step = Step::kDataCR;
      continue;
    }
    const char c = data[i++];
    switch (m_step) {
      case Step::kSize: {
        const int v = HexValue(c);
        if (v >= 0) {
          m_remaining = m_remaining * 16 + static_cast<uint64_t>(v);
          if (++m_digits > 16 || m_remaining > kMaxChunk) m_step = Step::kFailed;
        } else if (m_digits == 0) {
          m_step = Step::kFailed;
        } else if (c == ';' || c == ' ' || c == '\t') {
          m_step = Step::kExtension;
          m_lineLength = 0;
        } else if (c == '\r') {
          m_step = Step::kSizeEnd;
        } else if (c == '\n') {
          m_step = m_remaining ? Step::kData : Step::kTrailerStart;
        } else {
          m_step = Step::kFailed;
        }
        break;
      }
      case Step::kExtension:
        if (c == '\r') {
          m_step = Step::kSizeEnd;
        } else if (c == '\n') {
          m_step = m_remaining ? Step::kData : Step::kTrailerStart;
        } else if (++m_lineLength > kMaxLine) {
          m_step = Step::kFailed;
        }
        break;
      case Step::kSizeEnd:
        m_step = c != '\n' ? Step::kFailed : m_remaining ? Step::kData : Step::kTrailerStart;
        break;
      case Step::kDataCR:
        m_step = c == '\r' ? Step::kDataLF : c == '\n' ? Step::kSize : Step::kFailed;
        if (m_step == Step::kSize) m_digits = 0;
        break;
      case Step::kDataLF:
        m_step = c == '\n' ? Step::kSize : Step::kFailed;
        m_digits = 0;
        break;
      case Step::kTrailerStart:
        m_lineLength = 0;
        m_step = c == '\r' ? Step::kFinalLF : c == '\n' ? Step::kDone : Step::kTrailerLine;
        break;
      case Step::kTrailerLine:
        if (c == '\n') {
          m_step = Step::kTrailerStart;
        } else if (++m_lineLength > kMaxLine) {
          m_step = Step::kFailed;
        }
        break;
      case Step::kFinalLF:
        m_step = c == '\n' ? Step::kDone : Step::kFailed;
        break;
      case Step::kData:
      case Step::kDone:
      case Step::kFailed:
        break;
    }
  }
  return m_step != Step::kFailed;
}
