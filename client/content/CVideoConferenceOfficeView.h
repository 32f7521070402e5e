// The tab "电子白板": the whiteboard's frame fills it. The shell loads the
// whiteboard when it makes the tab (else its first show does), a size
// change resizes the frame, and the library's host
// messages come to it by number (the scroll position while the own right
// to share documents is on; the page and document messages come with
// document sharing).
#pragma once

#include <QWidget>
#include <functional>
#include <map>

class CWhiteboardHost;
class SlateHostEvent;

class CVideoConferenceOfficeView : public QWidget {
 public:
  explicit CVideoConferenceOfficeView(CWhiteboardHost& host, QWidget* parent = nullptr);

  // A host message's handler by its number (later parts add theirs).
  using Handler = std::function<intptr_t(SlateHostEvent&)>;
  void SetHandler(int message, Handler handler) { m_handlers[message] = std::move(handler); }
  // Loads the whiteboard now if it is not yet loaded.
  void InitialUpdate();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CWhiteboardHost& m_host;
  bool m_initialised = false;
  std::map<int, Handler> m_handlers;
};
