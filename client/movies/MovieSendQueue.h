// The movie dialog's way to the network: packets the sending library hands
// to the window thread are copied into nodes of a pool and queued; a send
// thread of its own takes them in order and sends them, so the window
// thread never waits on the file connection. At most 21 packets wait (a
// 22nd is dropped with the log line "电影数据队列已满"); a packet longer
// than its structure holds is refused before it is copied; the pool grows
// by 32 nodes and keeps returned ones; the bytes and frames sent are
// counted for the dialog's statistics.
//
// Threads: Queue* and the statistics on the window thread, the send
// thread its own; the queue lock is held only to move a node, never across
// a send.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "movie/MovieFormats.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

namespace movies {

struct MoviePacketNode {
  uint8_t data[MOVIE_VIDEO_PACKET_MAX];
  int32_t length = 0;
  int32_t streamValue = 0;          // audio
  int32_t keyFrame = 0;             // video
  int32_t video = 0;                // 0 audio, 1 video
  int32_t streamByte = 0;           // audio
  MoviePacketNode* next = nullptr;  // the pool's link
};

// Fixed-size nodes handed out and taken back; grows a block of 32 at a
// time, never shrinks; frees every block when it goes.
class MoviePacketPool {
 public:
  static constexpr size_t kGrowth = 32;
  // A node, or null when no memory can be had.
  MoviePacketNode* Take();
  void Give(MoviePacketNode* node);
  size_t Nodes() const { return m_blocks.size() * kGrowth; }
  size_t Free() const { return m_free; }

 private:
  std::vector<std::unique_ptr<MoviePacketNode[]>> m_blocks;
  MoviePacketNode* m_head = nullptr;
  size_t m_free = 0;
};

class MovieSendQueue {
 public:
  static constexpr size_t kMaxWaiting = 20;  // more waiting than this: the packet is dropped
  static constexpr int32_t kLargestSent = 499'999;
  using Send = std::function<void(const MoviePacketNode& node)>;
  using Log = std::function<void(const char* line)>;

  MovieSendQueue(Send send, Log log);
  ~MovieSendQueue();
  MovieSendQueue(const MovieSendQueue&) = delete;
  MovieSendQueue& operator=(const MovieSendQueue&) = delete;

  // False when the packet is refused (length out of range, no node, the
  // queue full).
  bool QueueVideo(std::span<const uint8_t> data, int32_t length, bool keyFrame);
  bool QueueAudio(std::span<const uint8_t> data, int32_t length, int32_t streamValue, uint8_t streamByte);
  void Start();
  // Signals the send thread and waits for it.
  void Stop();
  bool Running() const { return m_thread.Running(); }
  size_t Waiting();
  size_t PoolNodes();

  struct Statistics {
    double bytes = 0;
    int32_t frames = 0;
  };
  // What was sent since the last call.
  Statistics TakeStatistics();

 private:
  bool queue(std::span<const uint8_t> data, int32_t length, int32_t max, bool video, int32_t keyFrame,
             int32_t streamValue, int32_t streamByte);
  void run(sys::WorkerThread& worker);

  Send m_send;
  Log m_log;
  sys::Mutex m_lock;
  std::deque<MoviePacketNode*> m_queue GUARDED_BY(m_lock);
  MoviePacketPool m_pool GUARDED_BY(m_lock);
  Statistics m_statistics GUARDED_BY(m_lock);
  sys::WorkerThread m_thread;
};

}  // namespace movies
