// The co-browsing tab: it loads libCobro.so beside the program (never
// unloaded: the browser engine's state does not survive it), makes the one
// co-browsing frame inside itself and keeps it filling the tab, sends the
// frame's records to the room and hands the room's records to the frame.
// Without the library, or with one that lacks an entry, the tab stays empty
// and received records are dropped.
//
// Threads: everything on the window thread; ProgramContent posts received
// records there.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "client/content/ProgramContent.h"
#include "cobro/Cobro.h"
#include "sys/PluginLibrary.h"

// What co-browsing needs of the meeting (the shell joins it to the core).
class CobroLink {
 public:
  virtual ~CobroLink() = default;
  // A record behind its 76-byte head (kind 10) on the screen connection,
  // with the meeting's rule: the right to share documents, the size bound,
  // the connection. False when refused.
  virtual bool SendDataRelay(std::span<const uint8_t> record) = 0;
  // The client's skin number: 2 paints the tab strip white.
  virtual int SkinNumber() const = 0;
};

class CVideoConferenceCobroView : public QWidget, public CoBrowsingPart {
 public:
  static constexpr const char* kLibraryName = "libCobro.so";
  // The sender name of this client's records.
  static constexpr const char* kSenderName = "ZIV";

  using Notice = std::function<void(const std::string& text)>;
  CVideoConferenceCobroView(CobroLink& link, Notice log, QWidget* parent = nullptr);
  ~CVideoConferenceCobroView() override;

  // Loads the library (by name beside the program, or a path) and makes the
  // frame; false, logged, when the tab stays empty.
  bool LoadCobroLibrary(const std::string& library = kLibraryName);
  QWidget* Frame() const { return m_frame; }

  // The library's callback.
  static int SendCobroRecord(intptr_t user, QWidget* frame, const uint8_t* record, int length);
  // A record another member sent (window thread).
  void Message(std::span<const uint8_t> record) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CobroLink& m_link;
  Notice m_log;
  sys::PluginLibrary m_library;
  decltype(&::SetCobroMessage) m_setMessage = nullptr;
  QWidget* m_frame = nullptr;  // a child of this view
  bool m_warnedDrop = false;
};
