// What the library keeps for the whole process: the host window every host
// message goes to (Slate_SetWND), and the set of live frames every export
// checks its frame against.
#pragma once

#include <cstdint>

class QWidget;

namespace slate {

class CDrawFrame;

void SetHostWindow(QWidget* host);
QWidget* HostWindow();
// Sends a host message to the host window, synchronously; 0 without one.
intptr_t SendToHost(int message, intptr_t wParam, intptr_t lParam);

void AddLiveFrame(CDrawFrame* frame);
void RemoveLiveFrame(CDrawFrame* frame);
// The frame behind a handle, or null when it is not a live frame.
CDrawFrame* LiveFrame(QWidget* handle);

}  // namespace slate
