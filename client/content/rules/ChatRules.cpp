#include "client/content/rules/ChatRules.h"

#include <cctype>
#include <cstring>

#include "kernel/CZqKernel_String.h"

namespace chat {
namespace {

std::string Format(std::time_t t, const char* pattern) {
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, n);
}

constexpr std::string_view kHrefPrefix = "prompt:";

}  // namespace

SendCheck CheckSend(std::string_view text, std::string_view target) {
  if (text.empty()) return SendCheck::Empty;
  if (target.empty()) return SendCheck::NoTarget;
  if (ToGbk(text).size() > kMaxTextBytes) return SendCheck::TextTooLong;
  if (ToGbk(target).size() > kMaxTargetBytes) return SendCheck::TargetTooLong;
  return SendCheck::Ok;
}

std::string RefusalText(SendCheck check) {
  switch (check) {
    case SendCheck::TextTooLong:
      return "消息太长（最多" + std::to_string(kMaxTextBytes) + "字节），没有发送";
    case SendCheck::TargetTooLong:
      return "接收者的名字太长（最多" + std::to_string(kMaxTargetBytes) + "字节），没有发送";
    default:
      return {};
  }
}

std::vector<uint8_t> MakeChatRecord(const std::string& sender, const std::string& target,
                                    const CharFormat& format, const std::string& text) {
  ChatPacket head;
  std::memset(static_cast<void*>(&head), 0, sizeof head);
  head.control.type = static_cast<uint8_t>(ControlType::ChatText);
  SetName(head.control.nameA, ToGbk(sender));
  SetTerminatedText(head.control.nameB, ToGbk(target));
  head.format = format;
  return WithText(head, ToGbk(text) + "\r\n");
}

std::string ToGbk(std::string_view utf8) { return CZqKernel_String::UTF82AnsiLossy(utf8); }
std::string FromGbk(std::string_view gbk) { return CZqKernel_String::Ansi2UTF8Lossy(gbk); }

std::string TimeText(std::time_t t) { return Format(t, "%H:%M:%S"); }
std::string DateText(std::time_t t) { return Format(t, "%Y年%m月%d日"); }

std::string ChatLine(const std::string& sender, std::time_t t, const std::string& text) {
  return sender + "  " + TimeText(t) + "\r\n" + text;
}

std::string SystemLine(std::time_t t, const std::string& text) {
  return "(" + TimeText(t) + ")系统消息\r\n" + text + "\r\n";
}

std::string PromptText(PromptKind kind, const std::string& subject, bool music) {
  switch (kind) {
    case PromptKind::Speak:
      return "用户" + subject + " 请求发言，是否同意？";
    case PromptKind::Chairman:
      return "用户" + subject + " 请求主席权限，您同意后主席权限将赋予对方，您将失去主席权限，是否同意？";
    case PromptKind::SignIn:
      return "用户" + subject + " 发起会议签到，是否参加？";
    case PromptKind::Stream:
      return "用户" + subject + (music ? " 正在播放会议背景音乐，是否播放？" : " 正在播放流媒体，是否播放？");
    case PromptKind::Download:
      break;
  }
  return "文件" + subject + " 需要下载";
}

const char* AnswerWord(Answer answer) {
  switch (answer) {
    case Answer::Agree:
      return "同意";
    case Answer::Disagree:
      return "不同意";
    case Answer::Receive:
      break;
  }
  return "同意接收";
}

std::string VerdictText(const Prompt& p, Answer answer) {
  const std::string verdict = answer == Answer::Agree     ? "已同意"
                              : answer == Answer::Receive ? "已开始接收"
                                                          : "已拒绝";
  switch (p.kind) {
    case PromptKind::Speak:
      return verdict + " " + p.subject + " 的发言申请";
    case PromptKind::Chairman:
      return verdict + " " + p.subject + " 的主席权限申请";
    case PromptKind::SignIn:
      return std::string(answer == Answer::Agree ? "已参加" : "已拒绝") + " " + p.subject + " 发起的会议签到";
    case PromptKind::Stream:
      return verdict + "播放 " + p.subject + " 的流媒体";
    case PromptKind::Download:
      break;
  }
  return verdict + "文件 " + p.subject;
}

std::string PromptHref(int id, Answer answer) {
  const char* word = answer == Answer::Agree ? "agree" : answer == Answer::Disagree ? "disagree" : "receive";
  return std::string(kHrefPrefix) + std::to_string(id) + ":" + word;
}

std::optional<PromptLink> ParsePromptHref(std::string_view href) {
  if (href.substr(0, kHrefPrefix.size()) != kHrefPrefix) return std::nullopt;
  href.remove_prefix(kHrefPrefix.size());
  const size_t colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 9) return std::nullopt;
  PromptLink link;
  for (char c : href.substr(0, colon)) {
    if (c < '0' || c > '9') return std::nullopt;
    link.id = link.id * 10 + (c - '0');
  }
  const std::string_view word = href.substr(colon + 1);
  if (word == "agree")
    link.answer = Answer::Agree;
  else if (word == "disagree")
    link.answer = Answer::Disagree;
  else if (word == "receive")
    link.answer = Answer::Receive;
  else
    return std::nullopt;
  return link;
}

std::optional<std::string> OpenableUrl(std::string_view link) {
  auto startsWith = [&](std::string_view prefix) {
    if (link.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(link[i])) != prefix[i]) return false;
    return true;
  };
  // A control character or a blank would make the address mean something
  // other than what the line showed.
  for (char c : link)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
  if ((startsWith("http://") && link.size() > 7) || (startsWith("https://") && link.size() > 8))
    return std::string(link);
  if (startsWith("www.") && link.size() > 4) return "http://" + std::string(link);
  return std::nullopt;
}

ChatLayout ComputeChatLayout(int w, int h, int s) {
  if (s < 1) s = 1;
  ChatLayout l;
  const int row = 7 * h / 8;
  const int left = 4 * (3 * w / 5) / 5;  // (4 (3W/5))/5
  l.display = {0, 0, w, 4 * h / 5 + 10};
  l.label = {0, row + 3, w / 15 + 3, 22 * s};
  l.target = {w / 15 + 10, row, w / 5, 122 * s};
  l.input = {w / 5 + w / 15 + 10, row, left - 6 * w / 50 - 22 * s, 20 * s};
  l.fileButton = {l.input.x + l.input.width, row, 22 * s, 20 * s};
  l.systemMessages = {left + w / 5 + w / 15 - 6 * w / 50 + 15, row, 6 * w / 50, 20 * s};
  l.font = {left + w / 5 + w / 15 + 15, row, 3 * w / 50, 22 * s};
  l.clear = {l.font.x + 3 * w / 50, row, 3 * w / 50, 22 * s};
  l.send = {left + w / 5 + w / 15 + 3 * w / 25 + 15, row, w / 9, 22 * s};
  return l;
}

}  // namespace chat
