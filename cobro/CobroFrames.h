// The library's live frames, so that an export handed a stale or foreign
// pointer does nothing, and a record posted from another thread never
// reaches a frame that is being destroyed: a frame leaves the set first
// thing in its destructor, under the lock that posting holds.
#pragma once

#include <functional>

class CMainFrame;
class QWidget;

namespace cobro {

void AddFrame(CMainFrame* frame);
void RemoveFrame(CMainFrame* frame);
// Calls `use` with the frame under the set's lock when `widget` is a live
// frame; false otherwise. `use` must not block.
bool WithFrame(QWidget* widget, const std::function<void(CMainFrame&)>& use);

// The library's log lines (stderr, through Qt's message handler).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cobro
