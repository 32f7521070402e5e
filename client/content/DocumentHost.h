// What the document converter thread and its thumbnail worker ask of the
// view and the main window. Every call may come from those threads and
// none blocks on the window thread: the view posts what touches widgets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // The page to the room (kind 11 for JPEG, 12 for GIF; empty clears the
  // room's pages); may wait for the screen connection's queue.
  virtual bool SendSharedImage(std::span<const uint8_t> image, bool jpeg) = 0;
  // The last shared page is forgotten: newcomers get none.
  virtual void ClearSharedImage() = 0;
  virtual void InvalidateCanvas() = 0;
  // The whiteboard's status box, its page boxes (the count and the current
  // page), its thumbnail pane (shown or emptied and hidden, a page's
  // picture added from its page file, -1 empties it) and its board.
  virtual void SetFileMsg(const std::string& text) = 0;
  virtual void SetPageCombos(int pageCount, int currentPage) = 0;
  virtual void ShowThumbnails(bool show) = 0;
  virtual void AddThumbnail(int page) = 0;
  virtual void ClearWhiteboard() = 0;
  // The progress window: 0 opens it (range 0 to 3), 1 to 3 move it, -1
  // closes it.
  virtual void Progress(int step) = 0;
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A document opened (the thumbnail worker starts).
  virtual void DocumentOpened() = 0;
  virtual void Log(const std::string& text) = 0;
};
