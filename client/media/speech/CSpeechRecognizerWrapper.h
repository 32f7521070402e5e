// The binding of a local speech recogniser (one whose model lies in the
// program's folder "ASRModel"). No such recogniser is built: the binding
// keeps frames only while recognition is active and paints only while a
// recogniser is loaded, and both flags are clear from construction, so
// until a recogniser sets them it keeps nothing and paints nothing. The
// queue is bounded as the cloud client's is (8 blocks; the oldest goes).
// PushAudio runs on an audio thread, DrawSubtitle on the send thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/media/audio/COpusAudio.h"
#include "render/TextPainter.h"
#include "sys/Mutex.h"

class CSpeechRecognizerWrapper final : public ISpeechRecognition {
 public:
  static constexpr size_t kMaxBlocks = 8;
  using SubtitleText = std::function<std::string()>;

  void SetSubtitleText(SubtitleText text) { m_subtitleText = std::move(text); }
  // The local recogniser's switches (set by it once it runs).
  void SetRecognitionActive(bool on) { m_active = on; }
  void SetRecognizerLoaded(bool on) { m_loaded = on; }

  // 960 samples; false when recognition is not active.
  bool PushAudio(const int16_t* pcm, int samples) override;
  // The oldest block waiting, or an empty one.
  std::vector<int16_t> TakeBlock();
  size_t QueuedBlocks();
  void DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter);

 private:
  std::atomic<bool> m_active{false}, m_loaded{false};
  SubtitleText m_subtitleText;
  sys::Mutex m_lock;
  std::deque<std::vector<int16_t>> m_blocks GUARDED_BY(m_lock);
};
