// The program with its window: the application, the window over the
// server, the boxes, a second start that shows the window, and SIGTERM or
// SIGINT (blocked in every thread and taken here by a thread of its own),
// which close it without the question. Returns the program's exit code: 0
// after the close, 2 when a port could not be bound.
#pragma once

#include <signal.h>

#include "diz/program/ServerProgram.h"
#include "sys/SingleInstance.h"

int RunServerWindow(int argc, char** argv, ServerProgram& server, sys::SingleInstance& instance,
                    const sigset_t& stopSignals);
