// The chat's rules that need no window: what a sent line may hold and the
// record that carries it, the texts the chat area shows (headers, system
// lines, questions and their verdicts), the questions the window keeps
// until they are answered, and where the chat dialog's controls go.
// Texts are UTF-8 unless a name says GBK.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/ProtocolRecords.h"

namespace chat {

// The target that means the whole room.
inline constexpr const char* kEveryone = "全部";
// A line may hold 9,863 GBK bytes (with its line break and the record's
// head it fills the 10,000 bytes a chat record may take); a target name 29
// (its field keeps a terminating zero).
constexpr size_t kMaxTextBytes = 9863;
constexpr size_t kMaxTargetBytes = 29;

enum class SendCheck { Ok, Empty, NoTarget, TextTooLong, TargetTooLong };
// What becomes of an input (as typed, without its line break) sent to a
// target.
SendCheck CheckSend(std::string_view text, std::string_view target);
// The system line that says why nothing was sent (TextTooLong,
// TargetTooLong); empty for the others, which send nothing silently.
std::string RefusalText(SendCheck check);

// The chat record: the 136-byte head zeroed (so byte 0 and the room byte are
// 0), the sender at 8, the target at 44, the format at 76, then the text, its
// "\r\n" and a terminating zero. The text is converted to GBK; a character
// that GBK lacks becomes "?".
std::vector<uint8_t> MakeChatRecord(const std::string& sender, const std::string& target,
                                    const CharFormat& format, const std::string& text);

// UTF-8 to GBK keeping every character GBK has ("?" for the others), and
// back (a byte that starts no GBK character becomes "?").
std::string ToGbk(std::string_view utf8);
std::string FromGbk(std::string_view gbk);

// "%H:%M:%S" and "%Y年%m月%d日" of a local time.
std::string TimeText(std::time_t t);
std::string DateText(std::time_t t);
// The header and text of a chat line: name, two blanks, the time, "\r\n",
// the text.
std::string ChatLine(const std::string& sender, std::time_t t, const std::string& text);
// "(time)系统消息\r\n" + text + "\r\n".
std::string SystemLine(std::time_t t, const std::string& text);

// The questions of the chat area.
enum class PromptKind { Speak = 1, Chairman = 2, SignIn = 3, Stream = 4, Download = 5 };
enum class Answer { Agree, Disagree, Receive };
struct Prompt {
  int id = 0;
  PromptKind kind = PromptKind::Speak;
  std::string subject;  // the requester, the chairman, the offerer or the file
  std::string text;     // the question as shown
  bool music = false;   // a stream offer of background music
};
// The question a kind shows in the chat ("用户X 请求发言，是否同意？" ...);
// the download question is the file offer's own text.
std::string PromptText(PromptKind kind, const std::string& subject, bool music = false);
// The line that records an answer ("已同意 X 的发言申请" ...).
std::string VerdictText(const Prompt& prompt, Answer answer);
// The words of the answer links.
const char* AnswerWord(Answer answer);
// A link's target, carrying the prompt's id and the answer, and back.
std::string PromptHref(int id, Answer answer);
struct PromptLink {
  int id = 0;
  Answer answer = Answer::Agree;
};
std::optional<PromptLink> ParsePromptHref(std::string_view href);

// Whether a link found in chat text may be opened: http and https only
// ("www." counts as http). The address to open, or nullopt.
std::optional<std::string> OpenableUrl(std::string_view link);

// Where the chat dialog's controls go in a client area of w x h (s: the
// size factor of the display, 1 at 96 dots per inch).
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct ChatLayout {
  Rect display, label, target, input, fileButton, systemMessages, font, clear, send;
  bool operator==(const ChatLayout&) const = default;
};
ChatLayout ComputeChatLayout(int w, int h, int s);

}  // namespace chat
