// The client's side of the whiteboard library: it loads libSlate.so beside
// the program (never unloaded: the library's worker and widgets must not
// outlive their code), makes the one whiteboard frame inside the office
// view, sends the library's records to the room on the screen connection
// and hands the room's records and the whole board back to the library.
// Without the library the program runs without a whiteboard.
//
// Threads: Load, SetScroll and SendScrollPosition on the window thread;
// the record callback on the library's record worker; Message, Content and
// SetContent on any thread (the library copies and posts, or takes its
// board's lock).
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/content/ProgramContent.h"
#include "slate/Slate.h"
#include "sys/PluginLibrary.h"

class QObject;
class QWidget;

// What the whiteboard needs of the meeting (the shell joins it to the core).
class WhiteboardLink {
 public:
  virtual ~WhiteboardLink() = default;
  // Any thread. A record on the screen connection; false without one.
  virtual bool SendScreenRecord(std::span<const uint8_t> record) = 0;
  // The own right to share documents, and the room's annotation switch.
  virtual bool DocumentsAllowed() const = 0;
  virtual bool AnnotationOn() const = 0;
  // UTF-8.
  virtual std::string OwnName() const = 0;
};

class CWhiteboardHost : public WhiteboardPart {
 public:
  static constexpr const char* kLibraryName = "libSlate.so";
  // A record and its 76-byte head must stay below this.
  static constexpr std::size_t kMaxRecord = 100000;

  using Notice = std::function<void(const std::string& text)>;
  // `warn` shows a message box (window thread); `log` writes the log (any thread).
  CWhiteboardHost(WhiteboardLink& link, Notice warn, Notice log);
  ~CWhiteboardHost() override;
  CWhiteboardHost(const CWhiteboardHost&) = delete;
  CWhiteboardHost& operator=(const CWhiteboardHost&) = delete;

  // Loads the library (by name beside the program, or a path) and makes the
  // frame inside `view`; false, logged, when there is no whiteboard.
  bool Load(QWidget* view, const std::string& library = kLibraryName);
  bool Loaded() const { return m_frame != nullptr; }
  QWidget* Frame() const { return m_frame.data(); }
  QWidget* Canvas() const { return m_canvas.data(); }
  // The frame fills the view (its size change).
  void FitFrame();
  // Shown again after the main window's start-up steps.
  void Reshow();
  // The room's whiteboard page images live in this folder's tmp (tmp/N.jpg);
  // kept for a frame made later.
  void SetPageFolder(const std::string& folderUtf8);

  // The library's record callback.
  static int SendSlateRecord(intptr_t user, QWidget* frame, const uint8_t* record, int length);
  // The record with its head, as it goes out; false when refused.
  bool SendRecord(std::span<const uint8_t> record);

  // WhiteboardPart.
  void Message(std::span<const uint8_t> record) override;
  std::vector<uint8_t> Content() override;
  void SetContent(std::span<const uint8_t> content) override;
  void SetScroll(int32_t horizontal, int32_t vertical) override;
  void SendScrollPosition() override;
  // The scroll position (kind 69) the canvas reported, to the room.
  void SendScroll(int32_t horizontal, int32_t vertical);

  // The document view's calls into the library: the status box and the
  // board's clearing (any thread), the page boxes, the thumbnail pane and
  // the canvas's repaint (window thread). Each does nothing without a frame.
  void SetFileMsg(const std::string& textUtf8);
  void ClearView();
  void SetFilePageNumberCombox(int count);
  void SetFilePageCurCombox(int page);
  // -1 empties the pane; otherwise the picture of page `page` is added.
  void SetThumPIC(int page);
  // 15010 to the frame: the pane shown, or emptied and hidden.
  void ShowThumbnails(bool show);
  void InvalidateCanvas();

 private:
  template <typename F>
  F get(const char* name) const {
    return m_library.Get<F>(name);
  }

  WhiteboardLink& m_link;
  Notice m_warn, m_log;
  sys::PluginLibrary m_library;
  // The library's frame, deleted with the host (its worker hands over the
  // last records while the host still stands) unless its view went first.
  QPointer<QWidget> m_frame;
  QPointer<QWidget> m_canvas;  // Slate_GetView, asked once
  QPointer<QWidget> m_view;
  std::string m_pageFolder;
  // On the window thread: the box of a refused record is shown there.
  std::unique_ptr<QObject> m_window;
};
