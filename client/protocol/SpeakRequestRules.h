// What asking to speak with a choice of media does, without a window: the
// chairman and a member in free mode start the chosen media at once (audio
// always, then video, screen, documents), a member in chairman-control mode
// asks the chairman; a screen or documents that another member shares
// already refuse the asking first. And the choice's check rules: audio
// cannot be left out, screen and documents exclude each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace speakrequest {

struct Choice {
  bool video = true;
  bool screen = false;
  bool document = false;
  // Audio, video, documents, screen: the requested-media flags' order.
  std::array<bool, 4> Flags() const { return {true, video, document, screen}; }
};
// Checking one of screen and documents clears the other.
Choice CheckScreen(Choice c, bool on);
Choice CheckDocument(Choice c, bool on);

struct Facts {
  bool chairman = false;
  int mode = 0;                 // 0 free, 1 chairman control
  bool screenShared = false;    // another member shares a screen
  bool documentShared = false;  // another member shares documents
  std::string chairmanName;     // empty: none
};

enum class Step {
  Refuse,       // a message box with `refusal`, nothing else
  StartNow,     // `media` switched on under the own name, the floor held
  AskChairman,  // the question, then the request to `chairman`
  Close,        // nothing (no chairman to ask)
};
struct Plan {
  Step step = Step::Close;
  std::string refusal;
  std::vector<uint8_t> media;  // the media numbers, in the order they go on
  std::string chairman;
};

inline constexpr const char* kScreenBusy = "会议室里正在进行屏幕共享，请在其停止屏幕共享后再申请屏幕共享";
inline constexpr const char* kDocumentBusy = "会议室里正在进行文档共享，请在其停止文档共享后再申请文档共享";
inline constexpr const char* kFloorTaken = "您已经取得了发言权，正在发言";
inline constexpr const char* kAskChairman = "是否向主席申请发言";

Plan PlanRequest(const Facts& facts, const Choice& choice);

}  // namespace speakrequest
