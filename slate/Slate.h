// The whiteboard library's interface: the exports the client resolves by
// name from libSlate.so, the record callback, and the host messages in both
// directions. Windows are QWidget*, the device context of a paint is a
// QPainter*, user data is pointer-sized. Every export but Slate_SetWND and
// Slate_Create first checks that its frame is one of the library's live
// frames and otherwise does nothing (0 or null).
//
// Threads: Slate_SetWND, Slate_Create, Slate_GetView and the box and pane
// exports belong to the window thread (the pane and box exports post to it
// when called elsewhere). Slate_SetMessage and Slate_SetSlateData copy and
// post, so any thread may call them. Slate_GetSlateData, Slate_ClearView,
// Slate_SetFileMsg and Slate_SetName take the canvas's lock and may run on
// any thread. The record callback runs on the canvas's record worker, one
// record at a time, in the order the records arose.
#pragma once

#include <QEvent>
#include <cstdint>

class QWidget;

struct SlateRect {
  int left, top, right, bottom;
};

// The host's callback for every local record; the buffer is the library's
// and is freed when the callback returns. The result is ignored.
using SlateRecordCallback = int (*)(intptr_t user, QWidget* frame, const uint8_t* record, int length);

// Host messages keep their numbers. From the library to the host window:
enum SlateHostMessage : int {
  kSlateCapture = 14900,
  kSlatePaste = 14901,
  kSlateOpenDocument = 15000,
  kSlateOpenWord = 15001,
  kSlateOpenPowerPoint = 15002,
  kSlateOpenExcel = 15003,
  kSlateDocCapture = 15004,
  kSlateDocPaste = 15005,
  kSlateNextPage = 15006,
  kSlatePrevPage = 15007,
  kSlateCloseDocument = 15008,
  kSlatePaintPage = 15009,         // wParam QPainter*, lParam SlateRect* (the canvas's client area)
  kSlateScrolled = 15010,          // wParam vertical, lParam horizontal scroll position
  kSlateZoom = 15011,              // wParam the zoom box's entry, 0 (200%) to 12 (10%)
  kSlateGotoPage = 15012,          // wParam the page number
  kSlateThumbnailClicked = 15013,  // wParam the page number of the thumbnail
  kSlateRightButtonUp = 0x0205,    // the canvas's context menu request
};
// From the host to the frame (the same numbers mean other things there):
enum SlateFrameMessage : int {
  kSlateShowThumbnails = 15010,  // wParam 1 shows, 0 clears and closes the pane
  kSlateReshow = 15011,          // hides the frame and shows it maximised
};

// Every host message is this one event type, delivered synchronously with
// QCoreApplication::sendEvent; the receiver sets `result`.
class SlateHostEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1511);
  SlateHostEvent(int message, intptr_t wParam, intptr_t lParam)
      : QEvent(kType), message(message), wParam(wParam), lParam(lParam) {}
  int message;
  intptr_t wParam;
  intptr_t lParam;
  intptr_t result = 0;
};

#define SLATE_EXPORT extern "C" __attribute__((visibility("default")))

SLATE_EXPORT QWidget* Slate_SetWND(QWidget* host);
SLATE_EXPORT QWidget* Slate_Create(SlateRecordCallback callback, intptr_t user);
SLATE_EXPORT QWidget* Slate_GetView(QWidget* frame);
SLATE_EXPORT void Slate_SetMessage(QWidget* frame, const uint8_t* record, int length);
SLATE_EXPORT void Slate_SetSlateData(QWidget* frame, const uint8_t* blob, int length);
// Appends, from *length on, an int32 length and the record of every shape in
// id order; false when an entry would pass `capacity` (the entries written
// are whole).
SLATE_EXPORT int Slate_GetSlateData(QWidget* frame, uint8_t* buffer, int* length, int capacity);
SLATE_EXPORT void Slate_ClearView(QWidget* frame);
// The status text in UTF-8, the name (the prefix of the ids the canvas
// makes from now on) in code page 936, as ids travel; null is empty.
SLATE_EXPORT void Slate_SetFileMsg(QWidget* frame, const char* text);
SLATE_EXPORT void Slate_SetName(QWidget* frame, const char* name);
SLATE_EXPORT void Slate_SetSizeTypeCombox(QWidget* frame);
SLATE_EXPORT void Slate_SetFilePageNumberCombox(QWidget* frame, int count);
SLATE_EXPORT void Slate_SetFilePageCurCombox(QWidget* frame, int page);
// -1 clears the thumbnail pane; otherwise adds the picture of page n.
SLATE_EXPORT void Slate_SetThumPIC(QWidget* frame, int page);
// Optional: the folder (UTF-8) whose tmp/N.jpg are the thumbnails; without
// it, the library's own folder + "/tmp".
SLATE_EXPORT void Slate_SetPageFolder(QWidget* frame, const char* folder);

#define SLATE_EXPORT_NAMES                                                                      \
  "Slate_SetWND", "Slate_Create", "Slate_GetView", "Slate_SetMessage", "Slate_SetSlateData",    \
      "Slate_GetSlateData", "Slate_ClearView", "Slate_SetFileMsg", "Slate_SetName",             \
      "Slate_SetSizeTypeCombox", "Slate_SetFilePageNumberCombox", "Slate_SetFilePageCurCombox", \
      "Slate_SetThumPIC"
