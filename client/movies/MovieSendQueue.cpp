#include "client/movies/MovieSendQueue.h"

#include <cstring>
#include <new>

namespace movies {

MoviePacketNode* MoviePacketPool::Take() {
  if (!m_head) {
    std::unique_ptr<MoviePacketNode[]> block(new (std::nothrow) MoviePacketNode[kGrowth]);
    if (!block) return nullptr;
    for (size_t i = 0; i < kGrowth; ++i) {
      block[i].next = m_head;
      m_head = &block[i];
    }
    m_free += kGrowth;
    m_blocks.push_back(std::move(block));
  }
  MoviePacketNode* node = m_head;
  m_head = node->next;
  node->next = nullptr;
  --m_free;
  return node;
}

void MoviePacketPool::Give(MoviePacketNode* node) {
  node->next = m_head;
  m_head = node;
  ++m_free;
}

MovieSendQueue::MovieSendQueue(Send send, Log log) : m_send(std::move(send)), m_log(std::move(log)) {}

MovieSendQueue::~MovieSendQueue() { Stop(); }

bool MovieSendQueue::QueueVideo(std::span<const uint8_t> data, int32_t length, bool keyFrame) {
  return queue(data, length, MOVIE_VIDEO_PACKET_MAX, true, keyFrame ? 1 : 0, 0, 0);
}

bool MovieSendQueue::QueueAudio(std::span<const uint8_t> data, int32_t length, int32_t streamValue,
                                uint8_t streamByte) {
  return queue(data, length, MOVIE_AUDIO_PACKET_MAX, false, 0, streamValue, streamByte);
}

bool MovieSendQueue::queue(std::span<const uint8_t> data, int32_t length, int32_t max, bool video,
                           int32_t keyFrame, int32_t streamValue, int32_t streamByte) {
  // The length is checked before anything is copied into the node.
  if (length < 0 || length > max || data.size() < static_cast<size_t>(length)) return false;
  sys::MutexLock guard(m_lock);
  MoviePacketNode* node = m_pool.Take();
  if (!node) return false;
  if (m_queue.size() > kMaxWaiting) {
    m_pool.Give(node);
    if (m_log) m_log("电影数据队列已满");
    return false;
  }
  if (length > 0) std::memcpy(node->data, data.data(), static_cast<size_t>(length));
  node->length = length;
  node->video = video ? 1 : 0;
  node->keyFrame = keyFrame;
  node->streamValue = streamValue;
  node->streamByte = streamByte;
  m_queue.push_back(node);
  return true;
}

void MovieSendQueue::Start() {
  m_thread.Start([this](sys::WorkerThread& w) { run(w); });
}

void MovieSendQueue::Stop() { m_thread.Stop(); }

size_t MovieSendQueue::Waiting() {
  sys::MutexLock guard(m_lock);
  return m_queue.size();
}

size_t MovieSendQueue::PoolNodes() {
  sys::MutexLock guard(m_lock);
  return m_pool.Nodes();
}

MovieSendQueue::Statistics MovieSendQueue::TakeStatistics() {
  sys::MutexLock guard(m_lock);
  const Statistics s = m_statistics;
  m_statistics = {};
  return s;
}

void MovieSendQueue::run(sys::WorkerThread& worker) {
  while (!worker.StopRequested()) {
    MoviePacketNode* node = nullptr;
    {
      sys::MutexLock guard(m_lock);
      if (!m_queue.empty()) {
        node = m_queue.front();
        m_queue.pop_front();
        if (node->length > kLargestSent) {
          m_pool.Give(node);
          continue;
        }
      }
    }
    if (!node) {
      worker.WaitStop(std::chrono::milliseconds(1));
      continue;
    }
    if (m_send) m_send(*node);
    sys::MutexLock guard(m_lock);
    m_statistics.bytes += node->length;
    if (node->video) ++m_statistics.frames;
    m_pool.Give(node);
  }
}

}  // namespace movies
