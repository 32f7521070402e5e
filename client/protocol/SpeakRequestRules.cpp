#include "client/protocol/SpeakRequestRules.h"

#include "common/records/ControlTypes.h"

namespace speakrequest {

Choice CheckScreen(Choice c, bool on) {
  c.screen = on;
  if (on) c.document = false;
  return c;
}

Choice CheckDocument(Choice c, bool on) {
  c.document = on;
  if (on) c.screen = false;
  return c;
}

Plan PlanRequest(const Facts& facts, const Choice& choice) {
  Plan plan;
  if (choice.screen && facts.screenShared) {
    plan.step = Step::Refuse;
    plan.refusal = kScreenBusy;
    return plan;
  }
  if (choice.document && facts.documentShared) {
    plan.step = Step::Refuse;
    plan.refusal = kDocumentBusy;
    return plan;
  }
  if (facts.chairman || facts.mode == 0) {
    plan.step = Step::StartNow;
    plan.media.push_back(Medium::Audio);
    if (choice.video) plan.media.push_back(Medium::Video);
    if (choice.screen) plan.media.push_back(Medium::Screen);
    if (choice.document) plan.media.push_back(Medium::Documents);
    return plan;
  }
  if (facts.chairmanName.empty()) return plan;
  plan.step = Step::AskChairman;
  plan.chairman = facts.chairmanName;
  return plan;
}

}  // namespace speakrequest
