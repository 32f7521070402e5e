// What the screen sharer and the screen recorder need of the program, and
// what the main window tells them, without Qt: the records go out through
// the host (the conference core's screen link), the re-open after a size
// change is asked of the window thread, and the main window's state that
// the split-screen sharing reads is kept in atomics the window thread
// writes and the capture threads read.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

class ScreenCaptureHost {
 public:
  virtual ~ScreenCaptureHost() = default;
  // Send thread: one kind-73 record on the screen link, waiting while its
  // queue is full; false when there is no link (the record is dropped).
  // The host counts the bytes in the screen statistics.
  virtual bool SendScreenRecord(std::span<const uint8_t> record) = 0;
  // Capture thread: the capture size no longer fits the source. The window
  // thread is asked (message 1336) to call CScreenCapture::Reopen; never
  // blocks.
  virtual void PostReopen() = 0;
  // Any thread: a system message for the chat view (UTF-8); never blocks.
  virtual void PostSystemMessage(const std::string& text) = 0;
  // Any thread: the own user name (UTF-8).
  virtual std::string OwnName() = 0;
};

// The main window as split-screen sharing sees it. The window thread
// writes, the sharer's threads read; single values, no lock.
struct ScreenShareWindowState {
  std::atomic<bool> splitScreenSharing{false};
  std::atomic<bool> mainWindowVisible{true};
  std::atomic<int> activeLayout{2};  // the frame's layout code (0, 1, 9: no split picture)
  // The video view's split area: its X window id (0 while it has none).
  std::atomic<uint32_t> splitAreaWindow{0};
};
