// One upload of a local file into the room's share on the DIZ: the start
// record (27, state 0), then chunks (27, state 1) of the chunk size in
// order, on a thread of its own. Sizes and offsets are 64-bit. A cancel is
// seen before the next chunk and deletes the partial file on the server
// (29) after the last chunk sent, so no chunk can follow the deletion; a
// stop ends it before the next chunk (a send that waits for room gives up
// at once) and sends nothing more: its owner joins the thread at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sys/WorkerThread.h"

class FileLink;

class FileUpload {
 public:
  enum class Result {
    Done,         // every byte sent
    NotOpened,    // the file could not be opened or read its size
    NoChannel,    // no file connection: nothing (or only the start) sent
    ChannelLost,  // the connection closed while sending
    ReadFailed,   // the file shrank or failed to read (the partial deleted)
    Cancelled,    // the partial deleted on the server
    Stopped,      // ended by Stop: nothing more was sent
  };

  struct Job {
    std::string path;      // the local file (UTF-8)
    std::string wireName;  // its plain base name on the wire (GBK, < 100 bytes)
    std::string roomName;  // the room's name (GBK)
    size_t chunkBytes = 0;
  };

  // The upload thread's reports; the owner moves them to its window.
  class Events {
   public:
    virtual ~Events() = default;
    // The file is open and its start record was sent.
    virtual void UploadStarted(uint64_t /*total*/) {}
    virtual void UploadProgress(uint64_t /*sent*/, uint64_t /*total*/) {}
    virtual void UploadEnded(Result /*result*/) {}
  };

  FileUpload(FileLink& channel, Events& events) : m_channel(channel), m_events(events) {}
  ~FileUpload() { Stop(); }
  FileUpload(const FileUpload&) = delete;
  FileUpload& operator=(const FileUpload&) = delete;

  // Starts the upload unless one runs (a finished one is joined first).
  bool Start(Job job);
  // Any thread.
  void Cancel() { m_cancel = true; }
  // Asks the upload to end before its next chunk (any thread).
  void RequestStop() { m_thread.RequestStop(); }
  // The owner's thread: ends the upload and joins its thread.
  void Stop() { m_thread.Stop(); }
  bool Running() const { return m_running.load(); }

  static std::string_view ResultName(Result result);

 private:
  Result run(const sys::WorkerThread& self, const Job& job);
  bool sendDelete(const Job& job);

  FileLink& m_channel;
  Events& m_events;
  sys::WorkerThread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_running{false};
};
