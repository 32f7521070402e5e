// The client's rule for a second start, over the one single-instance class
// (sys::SingleInstance, per user or per folder as the program chooses; the
// client holds its program folder): the first start holds the place and runs
// each later start's request as a message on its window thread (a Send
// that its shut-down cancels), answering whether its main window is
// visible now; a later start learns whether the first came forward.
#pragma once

#include <chrono>
#include <cstdint>

#include "sys/SingleInstance.h"
#include "ui/MessageWindow.h"

namespace ui {

enum class InstanceClaim {
  First,             // this process holds the name now
  FirstCameForward,  // another instance showed its window: this one should end
  FirstStaysHidden,  // another instance runs but did not show a window (or did not answer)
};

// `window` outlives `instance`; its handler of `messageId` brings the
// window forward and returns non-zero when it is visible.
InstanceClaim ClaimInstance(sys::SingleInstance& instance, MessageWindow& window, uint32_t messageId,
                            std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(2000));

}  // namespace ui
