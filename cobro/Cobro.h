// The co-browsing library's interface: the four exports the client resolves
// by name from libCobro.so and the callback that carries each local
// navigation to the host. Windows are QWidget*, user data is pointer-sized
// (the host passes its view). SetCobroMessage and Slate_SetDrawColor check
// that their frame is one of the library's live frames and otherwise do
// nothing.
//
// Threads: CreateCobroWnd, Slate_SetDrawColor and Slate_SetWND belong to the
// window thread. SetCobroMessage may be called on any thread: it copies the
// page id and the URL and posts them to the frame, never waiting. The
// callback runs on the window thread.
#pragma once

#include <cstdint>

class QWidget;

// The host's callback for every navigation to share; the record lies in a
// buffer of the library that is valid during the call only. The result is
// ignored.
using CobroSyncCallback = int (*)(intptr_t user, QWidget* frame, const uint8_t* record, int length);

#define COBRO_EXPORT extern "C" __attribute__((visibility("default")))

// The frame, hidden, owned by the window last given to Slate_SetWND; the host
// re-parents and shows it. `name` (code page 936, null: empty) is the sender
// name of the frame's records.
COBRO_EXPORT QWidget* CreateCobroWnd(CobroSyncCallback callback, intptr_t user, const char* name);
// Applies a record another member sent; 1 when it was posted to the frame.
COBRO_EXPORT int SetCobroMessage(QWidget* frame, const uint8_t* record, int length);
// Non-zero (low byte): the tab strip is painted white, else with its band;
// seen at the strip's next paint.
COBRO_EXPORT void Slate_SetDrawColor(QWidget* frame, int flag);
COBRO_EXPORT QWidget* Slate_SetWND(QWidget* owner);
