#include "client/media/speech/CSpeechRecognizerWrapper.h"

#include "client/media/speech/CAsrClient.h"

bool CSpeechRecognizerWrapper::PushAudio(const int16_t* pcm, int samples) {
  if (!m_active || !pcm || samples <= 0) return false;
  std::vector<int16_t> block(pcm, pcm + samples);
  sys::MutexLock lock(m_lock);
  if (m_blocks.size() >= kMaxBlocks) m_blocks.pop_front();
  m_blocks.push_back(std::move(block));
  return true;
}

std::vector<int16_t> CSpeechRecognizerWrapper::TakeBlock() {
  sys::MutexLock lock(m_lock);
  if (m_blocks.empty()) return {};
  std::vector<int16_t> block = std::move(m_blocks.front());
  m_blocks.pop_front();
  return block;
}

size_t CSpeechRecognizerWrapper::QueuedBlocks() {
  sys::MutexLock lock(m_lock);
  return m_blocks.size();
}

void CSpeechRecognizerWrapper::DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter) {
  if (!m_loaded || !m_subtitleText) return;
  CAsrClient::PaintSubtitle(picture, painter, m_subtitleText());
}
