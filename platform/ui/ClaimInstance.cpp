#include "ui/ClaimInstance.h"

namespace ui {

namespace {
constexpr char kRequest[] = "SHOW";
}

InstanceClaim ClaimInstance(sys::SingleInstance& instance, MessageWindow& window, uint32_t messageId,
                            std::chrono::milliseconds answerTimeout) {
  if (instance.Acquire()) {
    instance.Listen([&window, messageId](const std::string& request, std::stop_token stop) -> std::string {
      if (request != kRequest) return {};
      auto shown = window.Send(messageId, 0, 0, {}, stop);
      return shown && *shown ? "1" : "0";
    });
    return InstanceClaim::First;
  }
  return instance.Ask(kRequest, answerTimeout) == "1" ? InstanceClaim::FirstCameForward
                                                      : InstanceClaim::FirstStaysHidden;
}

}  // namespace ui
